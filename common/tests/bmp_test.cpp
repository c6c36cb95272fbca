/*
 * Tests the bitmap reader and writers: decodeBmp on files built in memory field by field by
 * makeBmp, round trips through encodeBmp24 and encodeBmp8, and the path-based readBmp and
 * BmpRowReader checked against the in-memory decode. A replacement global operator new records the
 * largest single allocation. Size tests reset that record to zero just before the call they
 * measure, then check it stays small. This shows that a header claiming a huge picture is refused
 * before memory for it is claimed. File tests work inside a fresh mkdtemp directory and remove
 * what they create.
 */
#include "common/bmp.h"

#include "common/bytes.h"
#include "common/fileio.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <new>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// The largest single allocation of this test program, to show that a header
// alone cannot make the reader claim memory.
static std::atomic<std::size_t> largestAllocation{0};

// The compare-exchange loop only ever raises the record. On failure compare_exchange_weak reloads
// seen, and the loop ends once seen is at least n. This stays right while the pipe tests' writer
// thread allocates at the same time.
void* operator new(std::size_t n) {
    std::size_t seen = largestAllocation.load();
    while (n > seen && !largestAllocation.compare_exchange_weak(seen, n)) {
    }
    // A zero-byte request asks malloc for one byte, because malloc(0) may return null, which would
    // wrongly throw bad_alloc.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// The pair is malloc/free underneath, which the compiler cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
// The sized form ignores the size, since free needs only the pointer.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace common;

namespace {

// Builds a bitmap file by hand, field by field.
Bytes makeBmp(int width, int height, int bpp, std::uint32_t compression,
              const std::vector<std::uint32_t>& palette, const Bytes& pixelData, std::uint32_t clrUsed,
              const std::vector<std::uint32_t>& masks = {}) {
    // Layout: a 14-byte file header, a 40-byte info header, the masks, the palette, then the
    // pixels. off is where the pixels start; for a 4-entry palette and no masks it is 14 + 40 + 16
    // = 70.
    ByteWriter w;
    std::uint32_t off = 14 + 40 + static_cast<std::uint32_t>(masks.size() * 4 + palette.size() * 4);
    w.text("BM");
    // The whole file size. The reserved word follows, then the pixel offset.
    w.u32(off + static_cast<std::uint32_t>(pixelData.size()));
    w.u32(0);
    w.u32(off);
    // The info header size is always 40, so masks are never counted in the header itself. The
    // bit-fields-without-masks test relies on this.
    w.u32(40);
    w.i32(width);
    // A negative height marks a top-down file, as the callers pass it.
    w.i32(height);
    w.u16(1);
    w.u16(static_cast<std::uint16_t>(bpp));
    w.u32(compression);
    w.u32(static_cast<std::uint32_t>(pixelData.size()));
    // Resolution is left at zero, then the colours-used count follows, and important colours are
    // zero.
    w.i32(0);
    w.i32(0);
    w.u32(clrUsed);
    w.u32(0);
    for (auto m : masks)
        w.u32(m);
    for (auto c : palette)
        w.u32(c);
    w.bytes(pixelData);
    return w.take();
}

} // namespace

// Palette entries are 0x00RRGGBB and must decode opaque. In the 24-bit case the bottom row bytes
// are B,G,R triples: 0xFF,0,0 is blue, then white, then 2 padding bytes to make 8. In 16-bit 5-5-5
// the bottom row is 0x001F blue and 0x7FFF white, and the top row is 0x7C00 red and 0x03E0 green.
TEST(Bmp, ReadsEveryDepthBottomUpAndTopDown) {
    // 2 x 2 pictures: top row red, green; bottom row blue, white.
    const std::uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF;
    std::vector<std::uint32_t> pal = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
    struct Case {
        const char* name;
        int bpp;
        std::uint32_t comp;
        std::vector<std::uint32_t> palette;
        Bytes bottomRow, topRow; // stored rows, padded to 4 bytes
        std::vector<std::uint32_t> masks;
    } cases[] = {
        {"24", 24, 0, {}, {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0}, {0, 0, 0xFF, 0, 0xFF, 0, 0, 0}, {}},
        {"32", 32, 0, {}, {0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}, {0, 0, 0xFF, 0, 0, 0xFF, 0, 0}, {}},
        {"8", 8, 0, pal, {2, 3, 0, 0}, {0, 1, 0, 0}, {}},
        {"4", 4, 0, pal, {0x23, 0, 0, 0}, {0x01, 0, 0, 0}, {}},
        {"1", 1, 0, {0x00FF0000, 0x0000FF00}, {0x40, 0, 0, 0}, {0x40, 0, 0, 0}, {}},
        {"16-555", 16, 0, {}, {0x1F, 0, 0xFF, 0x7F}, {0, 0x7C, 0xE0, 0x03}, {}},
        {"16-565", 16, 3, {}, {0x1F, 0, 0xFF, 0xFF}, {0, 0xF8, 0xE0, 0x07}, {0xF800, 0x07E0, 0x001F}},
    };
    for (const auto& c : cases) {
        for (bool topDown : {false, true}) {
            // Rows go into the file in storage order: a bottom-up file starts with the bottom row,
            // and a top-down file starts with the top row.
            Bytes px = topDown ? c.topRow : c.bottomRow;
            const Bytes& second = topDown ? c.bottomRow : c.topRow;
            px.insert(px.end(), second.begin(), second.end());
            Bytes file = makeBmp(2, topDown ? -2 : 2, c.bpp, c.comp, c.palette, px,
                                 static_cast<std::uint32_t>(c.palette.size()), c.masks);
            Image32 img;
            std::string err;
            ASSERT_TRUE(decodeBmp(file, img, &err)) << c.name << ": " << err;
            ASSERT_EQ(img.width, 2);
            ASSERT_EQ(img.height, 2);
            if (c.bpp == 1) {
                EXPECT_EQ(img.at(0, 0), R) << c.name;
                EXPECT_EQ(img.at(1, 0), G) << c.name;
                continue;
            }
            EXPECT_EQ(img.at(0, 0), R) << c.name << " topDown=" << topDown;
            EXPECT_EQ(img.at(1, 0), G) << c.name << " topDown=" << topDown;
            EXPECT_EQ(img.at(0, 1), B) << c.name << " topDown=" << topDown;
            EXPECT_EQ(img.at(1, 1), W) << c.name << " topDown=" << topDown;
        }
    }
}

TEST(Bmp, ReadsRunLengthData) {
    std::vector<std::uint32_t> pal = {0x00000000, 0x00FFFFFF, 0x00FF0000};
    // RLE8, 4 x 2: bottom row: run of 3 x index 1, absolute 1 pixel via run; top row: absolute 3 pixels "2 1
    // 2" + pad, then 1 x 0.
    Bytes rle8 = {3, 1, 1, 2, 0, 0, 0, 3, 2, 1, 2, 0, 1, 0, 0, 1};
    Image32 img;
    std::string err;
    ASSERT_TRUE(decodeBmp(makeBmp(4, 2, 8, 1, pal, rle8, 3), img, &err)) << err;
    EXPECT_EQ(img.at(0, 1), 0xFFFFFFFFu);
    EXPECT_EQ(img.at(3, 1), 0xFFFF0000u);
    EXPECT_EQ(img.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(img.at(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(img.at(3, 0), 0xFF000000u);
    // RLE4, 3 x 1: run of 3 alternating 1,2,1.
    Bytes rle4 = {3, 0x12, 0, 1};
    ASSERT_TRUE(decodeBmp(makeBmp(3, 1, 4, 2, pal, rle4, 3), img, &err)) << err;
    EXPECT_EQ(img.at(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(img.at(1, 0), 0xFFFF0000u);
    EXPECT_EQ(img.at(2, 0), 0xFFFFFFFFu);
}

TEST(Bmp, RunLengthPictureNoLargerThanItsDataCanReach) {
    // Four bytes reach column 509 (two runs of 255) or row 255 (one delta of
    // 255 rows); one pixel more either way cannot come from them.
    const std::vector<std::uint32_t> pal = {0x00000000, 0x00FFFFFF};
    // Two runs of 255 pixels fill columns 0 to 509.
    const Bytes runs = {255, 1, 255, 1};
    // Escape 0, code 2 is a delta of dx 0, dy 255, which moves the write position from row 0 to
    // row 255.
    const Bytes delta = {0, 2, 0, 255};
    struct Case {
        int width, height, bpp;
        const Bytes& data;
        bool ok;
    };
    const Case cases[] = {
        {510, 1, 8, runs, true},    {511, 1, 8, runs, false},       {510, 1, 4, runs, true},
        {511, 1, 4, runs, false},   {1, 256, 8, delta, true},       {1, 257, 8, delta, false},
        {1, -257, 8, delta, false}, {16384, 16384, 8, runs, false}, {16384, 16384, 4, delta, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " RLE" +
                     std::to_string(c.bpp));
        Image32 img;
        std::string err;
        largestAllocation = 0;
        const bool ok =
            decodeBmp(makeBmp(c.width, c.height, c.bpp, c.bpp == 8 ? 1 : 2, pal, c.data, 2), img, &err);
        EXPECT_EQ(ok, c.ok) << err;
        if (!c.ok) {
            EXPECT_EQ(err, "Bitmap is larger than its compressed data can describe");
            // The 16384 x 16384 cases show that the refusal comes before an image of that size is
            // allocated.
            EXPECT_LT(largestAllocation.load(), 1u << 16);
        }
    }
    Image32 img;
    ASSERT_TRUE(decodeBmp(makeBmp(510, 1, 8, 1, pal, runs, 2), img));
    EXPECT_EQ(img.at(509, 0), 0xFFFFFFFFu);
}

TEST(Bmp, RefusesBrokenFilesWithoutReadingPastTheBuffer) {
    Bytes good = makeBmp(2, 2, 24, 0, {}, Bytes(16, 0), 0);
    Image32 img;
    // Every strict prefix of the valid 70-byte file (54-byte header plus 2 rows of 8) must be
    // refused.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        Bytes part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(decodeBmp(part, img)) << "cut at " << cut;
    }
    Bytes huge = makeBmp(1 << 20, 1 << 20, 24, 0, {}, {}, 0);
    std::string err;
    EXPECT_FALSE(decodeBmp(huge, img, &err));
    Bytes zeroWidth = makeBmp(0, 2, 24, 0, {}, Bytes(16, 0), 0);
    EXPECT_FALSE(decodeBmp(zeroWidth, img));
    Bytes badDepth = makeBmp(2, 2, 7, 0, {}, Bytes(16, 0), 0);
    EXPECT_FALSE(decodeBmp(badDepth, img));
    // Within the reader's size limit, but the rows are not in the file.
    largestAllocation = 0;
    // This claims 16384 x 16384 x 3 bytes of rows but holds 16. The allocation bound shows the
    // missing rows are found before the image is allocated.
    Bytes noRows = makeBmp(16384, 16384, 24, 0, {}, Bytes(16, 0), 0);
    EXPECT_FALSE(decodeBmp(noRows, img));
    EXPECT_LT(largestAllocation.load(), 1u << 20);
}

TEST(Bmp, PaletteIndexPastTheEntriesIsBlack) {
    // Index 5 is past the single palette entry and must give opaque black.
    Bytes px = {5, 0, 0, 0};
    Image32 img;
    ASSERT_TRUE(decodeBmp(makeBmp(1, 1, 8, 0, {0x00FFFFFF}, px, 1), img));
    EXPECT_EQ(img.at(0, 0), 0xFF000000u);
}

TEST(Bmp, WritersRoundTrip) {
    Image32 img(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            img.at(x, y) = makeRgb(x * 80, y * 200, 7);
    Bytes b24 = encodeBmp24(img);
    // A row of 3 pixels is 9 bytes, padded to 12; 54 + 2 x 12 = 78.
    EXPECT_EQ(b24.size(), 54u + 2 * 12);
    Image32 back;
    ASSERT_TRUE(decodeBmp(b24, back));
    EXPECT_EQ(back.pixels, img.pixels);

    std::vector<std::uint8_t> idx = {0, 1, 2, 2, 1, 0};
    std::vector<std::uint32_t> pal = {0x000000, 0x808080, 0xFFFFFF};
    Bytes b8 = encodeBmp8(3, 2, idx, pal);
    // 54 header bytes, 3 palette entries of 4 bytes, and two 3-byte rows padded to 4.
    EXPECT_EQ(b8.size(), 54u + 3 * 4 + 2 * 4);
    // Offset 46 is 14 + 32, the colours-used field after the header size, width, height, planes,
    // depth, compression, image size and two resolutions.
    EXPECT_EQ(loadLE32(b8.data() + 46), 3u); // colours used
    ASSERT_TRUE(decodeBmp(b8, back));
    // The index rows are given top first: (1,0) is idx[1], grey, and (0,1) is idx[3], index 2,
    // white.
    EXPECT_EQ(back.at(1, 0), 0xFF808080u);
    EXPECT_EQ(back.at(0, 1), 0xFFFFFFFFu);
}

TEST(Bmp, BitFieldsWithoutRoomForMasksUseTheUsualLayout) {
    // 40-byte header, compression 3, pixels right after the header.
    Bytes px = {0x00, 0xF8, 0x1F, 0x00}; // red, blue in 5-6-5
    Bytes file = makeBmp(2, 1, 16, 3, {}, px, 0);
    Image32 img;
    ASSERT_TRUE(decodeBmp(file, img));
    EXPECT_EQ(img.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(img.at(1, 0), 0xFF0000FFu);
}

TEST(Bmp, NarrowChannelsWidenByBitRepetition) {
    // 5-5-5 pixels: channel values 3, 16, 31 -> 24, 132, 255.
    std::uint16_t v = static_cast<std::uint16_t>((3 << 10) | (16 << 5) | 31);
    Bytes px = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), 0, 0};
    Image32 img;
    ASSERT_TRUE(decodeBmp(makeBmp(1, 1, 16, 0, {}, px, 0), img));
    EXPECT_EQ(img.at(0, 0), makeRgb(24, 132, 255));
}

TEST(Bmp, RowReaderGivesTheRowsOfTheWholeDecode) {
    // 13 x 7: rows that end inside bytes and need padding, at every depth.
    const int w = 13, h = 7;
    std::vector<std::uint32_t> pal;
    for (std::uint32_t i = 0; i < 256; ++i)
        pal.push_back(i * 0x010203u & 0xFFFFFF);
    auto pixels = [&](int bpp) {
        // Rows are padded to whole 32-bit words. For example 13 x 24 = 312 bits gives 10 words, or
        // 40 bytes; 13 bits at one bit per pixel gives 4 bytes.
        const std::size_t stride = ((static_cast<std::size_t>(w) * bpp + 31) / 32) * 4;
        Bytes px(stride * h);
        for (std::size_t i = 0; i < px.size(); ++i)
            px[i] = static_cast<std::uint8_t>(i * 37 + 11);
        return px;
    };
    // The same two rows as the run-length test, then (0,0) ends the line, (9,7) gives nine of
    // index 7, and (0,1) ends the bitmap.
    Bytes rle8 = {3, 1, 1, 2, 0, 0, 0, 3, 2, 1, 2, 0, 1, 0, 0, 0, 9, 7, 0, 1};
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"24 bottom-up", makeBmp(w, h, 24, 0, {}, pixels(24), 0)},
        {"24 top-down", makeBmp(w, -h, 24, 0, {}, pixels(24), 0)},
        {"32 bit fields", makeBmp(w, h, 32, 3, {}, pixels(32), 0, {0xFF000000, 0x00FF0000, 0x0000FF00})},
        {"16", makeBmp(w, -h, 16, 0, {}, pixels(16), 0)},
        {"8", makeBmp(w, h, 8, 0, pal, pixels(8), 256)},
        {"4", makeBmp(w, h, 4, 0, {pal.begin(), pal.begin() + 16}, pixels(4), 16)},
        {"1", makeBmp(w, h, 1, 0, {0x00FF0000, 0x0000FF00}, pixels(1), 2)},
        {"RLE8", makeBmp(w, h, 8, 1, pal, rle8, 256)},
    };
    char dirName[] = "/tmp/bmp_testXXXXXX";
    ASSERT_NE(::mkdtemp(dirName), nullptr);
    const std::string path = std::string(dirName) + "/a.bmp";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFileAtomic(path, c.file));
        Image32 whole;
        std::string err;
        ASSERT_TRUE(decodeBmp(c.file, whole, &err)) << err;
        BmpRowReader reader;
        ASSERT_TRUE(reader.open(path, &err)) << err;
        ASSERT_EQ(reader.width(), w);
        ASSERT_EQ(reader.height(), h);
        std::vector<std::uint32_t> row(w);
        // Rows are asked for out of order, one of them twice, so the reader must not depend on
        // reading in sequence.
        for (int y : {6, 0, 3, 3, 5, 1, 2, 4}) {
            ASSERT_TRUE(reader.readRow(y, row.data(), &err)) << err;
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(row[static_cast<std::size_t>(x)], whole.at(x, y)) << x << ", " << y;
        }
        // Row h is one past the last row and must be refused.
        EXPECT_FALSE(reader.readRow(h, row.data(), &err));
        Image32 read;
        // readBmp from the path must agree with decodeBmp on the same bytes.
        ASSERT_TRUE(readBmp(path, read, &err)) << err;
        EXPECT_EQ(read.pixels, whole.pixels);
    }
    std::remove(path.c_str());
    ::rmdir(dirName);
}

TEST(Bmp, AFileWhoseHeaderClaimsTooMuchIsRefusedBeforeItsRowsAreRead) {
    char dirName[] = "/tmp/bmp_testXXXXXX";
    ASSERT_NE(::mkdtemp(dirName), nullptr);
    struct Case {
        const char* name;
        int width, height;
        const char* error;
    } cases[] = {
        // More pixels than the cap, and the rows (a hole) all there: too
        // large to hold whole, but its rows can be read one at a time.
        {"over the cap", 20000, 20000, "Bitmap is too large"},
        // Under the cap, but the file ends before the last row.
        {"rows missing", 16384, 16384, "Bitmap image is not valid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string(dirName) + "/big.bmp";
        ASSERT_TRUE(writeFileAtomic(path, makeBmp(c.width, c.height, 24, 0, {}, {}, 0)));
        // 20000 x 3 and 16384 x 3 are both multiples of 4, so the claimed size needs no row
        // padding.
        const std::uint64_t claimed = 54 + static_cast<std::uint64_t>(c.width) * 3 * c.height;
        // Truncating up to the full size leaves a hole that reads as zeros, so the rows exist
        // without being written. Truncating to half leaves the last rows missing.
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.width == 20000 ? claimed : claimed / 2)), 0);
        largestAllocation = 0;
        Image32 img;
        std::string err;
        EXPECT_FALSE(readBmp(path, img, &err));
        EXPECT_EQ(err, std::string(c.error) + ": \"" + path + "\"");
        BmpRowReader reader;
        const bool rowsThere = c.width == 20000;
        // Only the file over the cap opens, because the row reader holds one row at a time. The
        // truncated file fails with the same message as readBmp.
        EXPECT_EQ(reader.open(path, &err), rowsThere);
        if (!rowsThere) {
            EXPECT_EQ(err, std::string(c.error) + ": \"" + path + "\"");
        }
        EXPECT_LT(largestAllocation.load(), 1u << 16);
        if (rowsThere) {
            // The row starts filled with 1 so that the black read back proves it was overwritten
            // from the hole's zero bytes.
            std::vector<std::uint32_t> row(static_cast<std::size_t>(c.width), 1);
            EXPECT_TRUE(reader.readRow(c.height - 1, row.data(), &err)) << err;
            EXPECT_EQ(row.front(), 0xFF000000u);
        }
        std::remove(path.c_str());
    }
    ::rmdir(dirName);
}

TEST(Bmp, ABitmapThroughAPipeIsReadOnce) {
    char dirName[] = "/tmp/bmp-pipe-XXXXXX";
    ASSERT_NE(::mkdtemp(dirName), nullptr);
    const std::string pipe = std::string(dirName) + "/in.bmp";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    Image32 img(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            img.at(x, y) = makeRgb(x * 80, y * 200, 7);
    const Bytes bytes = encodeBmp24(img);
    // Should the reader open the pipe a second time, a last writer with
    // nothing to say ends its wait, so that the test fails instead of hanging.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::FILE* f = std::fopen(pipe.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        // The writer waits up to about two seconds (200 x 10 ms) for the reader to finish.
        for (int i = 0; i < 200 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) {
            // A non-blocking open for writing, closed at once, pairs with a second blocking open
            // by the reader and gives it end of file.
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        }
    });
    Image32 back;
    std::string error;
    const bool read = readBmp(pipe, back, &error);
    // This is set before join so that the writer stops waiting as soon as the read returns.
    done = true;
    writer.join();
    ::unlink(pipe.c_str());
    ::rmdir(dirName);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(back.pixels, img.pixels);
}
