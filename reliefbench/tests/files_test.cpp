/*
 * Exercises the terrain, raw, bitmap and 16-bit heightmap readers and writers against a
 * Heightfield. The inputs are hand-built terrain bytes, bitmaps from the common writers, and, when
 * GDAL's programs are installed, rasters made and cross-read with them. Recurring rules are
 * checked across kinds. A failed load leaves every height and the replace flag as they were, and
 * the error names the file. Raw, bitmap and heightmap loads set the replace flag, but terrain
 * loads do not. Terrain file rows run from the bottom of the picture, while raw and heightmap rows
 * run from the top.
 */
#include "common/bmp.h"
#include "common/testing/files.h"
#include "common/testing/gdal.h"
#include "common/testing/terrainbuilder.h"
#include "files.h"
#include "testutil.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

using namespace reliefbench;
using suitetest::readBytes;
using suitetest::TempDir;
using suitetest::writeBytes;

namespace {

// Elevation of file row r, column x in the hand-made terrains.
std::int16_t elevationAt(int x, int r) {
    // Differs along both axes so a transposed or flipped read shows. The int16 cast wraps values
    // outside the signed range, which the expected heights reproduce through the same formula.
    return static_cast<std::int16_t>(x * 131 - r * 257 + 100);
}

// Header48 is the magic text, SIZE, XPTS, YPTS and ALTW in 48 bytes. WithScalCradCrvm inserts 32
// bytes of extra chunks before ALTW, SizeOnly drops XPTS and YPTS (16 bytes), and NoMagic replaces
// the 16-byte magic text.
enum class Layout { Header48, WithScalCradCrvm, SizeOnly, NoMagic };

// A 257 x 257 terrain file written by hand in one of the layouts that occur.
common::Bytes handMadeTerrain(Layout layout, int xpts = 257, int ypts = 257) {
    // Both texts are 16 characters, so NoMagic keeps the elevations at offset 48 with nothing
    // marking the file as a terrain.
    suitetest::TerrainBuilder b(layout == Layout::NoMagic ? "NOT A TERRAIN!!!" : "TERRAGENTERRAIN ");
    // SIZE is the shorter side minus one: 256 for the 257 grid, 199 for the 300 x 200 file.
    b.size(static_cast<std::uint16_t>(std::min(xpts, ypts) - 1));
    if (layout != Layout::SizeOnly)
        b.xpts(static_cast<std::uint16_t>(xpts)).ypts(static_cast<std::uint16_t>(ypts));
    // The values are never checked; these chunks exist only to be skipped by the reader.
    if (layout == Layout::WithScalCradCrvm) b.scal(30.f, 30.f, 30.f).crad(6370.f).crvm(0);
    // Elevations go file row after file row, each row from x = 0.
    std::vector<std::int16_t> elev;
    for (int r = 0; r < ypts; ++r)
        for (int x = 0; x < xpts; ++x)
            elev.push_back(elevationAt(x, r));
    // HeightScale and BaseHeight of another writer
    return b.altw(43, 1, elev).eof().bytes();
}

// The height scale and base height written into ALTW play no part here. A height is the elevation
// plus 32768, read from file row 256 - y, so picture y = 256 is file row 0. For example, x = 0, y
// = 256 gives 100 + 32768 = 32868.
std::uint16_t expectedHeight(int x, int y) {
    return static_cast<std::uint16_t>(elevationAt(x, kGrid - 1 - y) + 32768);
}

// ASSERT_EQ stops at the first mismatch instead of reporting all 66049 points.
void expectHandMadeHeights(const Heightfield& hf) {
    for (int x = 0; x < kGrid; ++x)
        for (int y = 0; y < kGrid; ++y)
            ASSERT_EQ(hf.height(x, y), expectedHeight(x, y)) << x << "," << y;
}

} // namespace

// The hand-made file carries another writer's height scale and base height. The saved file must
// carry its own header values, yet write back the very same elevations.
TEST(TerrainFile, LoadThenSaveKeepsElevationsWithOurHeader) {
    TempDir dir;
    const std::string in = dir.file("in.ter"), out = dir.file("out.ter");
    writeBytes(in, handMadeTerrain(Layout::Header48));
    Heightfield hf;
    std::string error;
    ASSERT_TRUE(loadTerrainFile(hf, in, {}, &error)) << error;
    // File row 0 is the picture's bottom row.
    EXPECT_EQ(hf.height(0, 256), static_cast<std::uint16_t>(elevationAt(0, 0) + 32768));
    // Picture row 0 is file row 256, the last one in the file.
    EXPECT_EQ(hf.height(5, 0), static_cast<std::uint16_t>(elevationAt(5, 256) + 32768));
    EXPECT_EQ(hf.picture().at(5, 0), greyPixel(static_cast<std::uint8_t>(hf.height(5, 0) >> 8)));
    // Loading a terrain file leaves the replace flag unset.
    EXPECT_FALSE(hf.replaceFlag());

    ASSERT_TRUE(saveTerrainFile(hf, out, {}, &error)) << error;
    common::Bytes b = readBytes(out);
    // 48 header bytes, 257 x 257 x 2 = 132098 elevation bytes and a 6-byte end make 132152.
    ASSERT_EQ(b.size(), kTerrainFileBytes);
    common::ByteReader r(b);
    EXPECT_TRUE(r.match("TERRAGENTERRAIN SIZE"));
    EXPECT_EQ(*r.u16(), 256);
    // A zero 16-bit word follows the SIZE value.
    EXPECT_EQ(*r.u16(), 0);
    EXPECT_TRUE(r.match("XPTS"));
    EXPECT_EQ(*r.u16(), 257);
    EXPECT_EQ(*r.u16(), 257);
    EXPECT_TRUE(r.match("YPTS"));
    EXPECT_EQ(*r.u16(), 257);
    EXPECT_EQ(*r.u16(), 257);
    EXPECT_TRUE(r.match("ALTW"));
    // The written header gives height scale 64 and base height 0, whatever the loaded file held.
    EXPECT_EQ(*r.i16(), 64);
    EXPECT_EQ(*r.i16(), 0);
    for (int row = 0; row < kGrid; ++row)
        for (int x = 0; x < kGrid; ++x)
            ASSERT_EQ(*r.i16(), elevationAt(x, row)) << x << "," << row;
    // Two zero bytes and "EOF " end the file, with nothing after.
    EXPECT_TRUE(r.match(std::string("\0\0EOF ", 6)));
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(TerrainFile, ReadsEveryLayoutOfA257Grid) {
    struct Case {
        const char* name;
        Layout layout;
        std::size_t size;
    } cases[] = {
        {"48-byte header", Layout::Header48, 132152},
        {"SCAL, CRAD and CRVM before ALTW", Layout::WithScalCradCrvm, 132152 + 32},
        {"SIZE without XPTS and YPTS", Layout::SizeOnly, 132152 - 16},
        {"no terrain header: elevations from offset 48", Layout::NoMagic, 132152},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        common::Bytes data = handMadeTerrain(c.layout);
        // The sizes follow from the layouts: 132152 for the 48-byte header, plus 32 for SCAL, CRAD
        // and CRVM, minus 16 without XPTS and YPTS. The file without a header keeps the full
        // 132152.
        ASSERT_EQ(data.size(), c.size);
        Heightfield hf;
        std::string error;
        ASSERT_TRUE(loadTerrainBytes(hf, data, "t.ter", {}, &error)) << error;
        expectHandMadeHeights(hf);
        // The statistics are recomputed after the load, so the highest height matches a scan of
        // all heights.
        EXPECT_EQ(hf.highest(), *std::max_element(hf.heights().begin(), hf.heights().end()));
    }
}

TEST(TerrainFile, RefusesWhatIsNotA257TerrainAndKeepsTheHeightfield) {
    TempDir dir;
    common::Bytes big = handMadeTerrain(Layout::Header48, 300, 200);
    common::Bytes cut = handMadeTerrain(Layout::WithScalCradCrvm);
    // Cutting 40 bytes removes the 6-byte end and the last 34 bytes of elevations.
    cut.resize(cut.size() - 40);
    // 1000 bytes with no terrain text are too few for elevations from offset 48.
    common::Bytes shortNoHeader(1000, 7);
    writeBytes(dir.file("big.ter"), big);
    writeBytes(dir.file("cut.ter"), cut);
    writeBytes(dir.file("short.ter"), shortNoHeader);
    struct Case {
        std::string file;
        std::string mentions;
    } cases[] = {
        {dir.file("big.ter"), "300 x 200"},    {dir.file("cut.ter"), "ends before"},
        {dir.file("short.ter"), "1000 bytes"}, {dir.file("missing.ter"), "No such file"},
        {dir.file(""), "Cannot read"}, // the folder itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Heightfield hf;
        // A known height in the corners shows afterwards that the refused load changed nothing.
        blankTerrain(hf, 1234);
        std::string error;
        EXPECT_FALSE(loadTerrainFile(hf, c.file, {}, &error));
        // Every refusal must name the path as well as the cause.
        EXPECT_NE(error.find(c.file), std::string::npos) << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(hf.height(0, 0), 1234);
        EXPECT_EQ(hf.height(256, 256), 1234);
    }
}

TEST(TerrainFile, ReportsRowsDoneAndStopsWhenAsked) {
    common::Bytes data = handMadeTerrain(Layout::Header48);
    std::vector<int> seen;
    std::atomic<bool> stop{false};
    // The callback records each reported percentage and sets the stop flag on the tenth call. The
    // loader then stops, yet still returns true.
    common::Progress p{[&](int v) {
                           seen.push_back(v);
                           if (seen.size() == 10) stop = true;
                       },
                       &stop};
    Heightfield hf;
    ASSERT_TRUE(loadTerrainBytes(hf, data, "t.ter", p, nullptr));
    ASSERT_EQ(seen.size(), 10u);
    // After one row of 257 the report is 0.
    EXPECT_EQ(seen.front(), 0); // 1 row of 257
    EXPECT_EQ(seen.back(), 4);  // 10 rows of 257 = 3.9%
    // The rows read so far are changed, the rest not.
    EXPECT_EQ(hf.height(3, 9), expectedHeight(3, 9));
    // Picture rows 0 to 9, that is file rows 256 to 247, were filled. Row 10 keeps the 0 of a
    // fresh Heightfield.
    EXPECT_EQ(hf.height(3, 10), 0);
    // The statistics are recomputed even for a stopped load.
    EXPECT_EQ(hf.highest(), *std::max_element(hf.heights().begin(), hf.heights().end()));
}

TEST(RawFile, RoundTripsByteForByteAndSetsTheReplaceFlag) {
    TempDir dir;
    common::Bytes raw(kRawFileBytes);
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<std::uint8_t>(i * 7 + i / 257);
    writeBytes(dir.file("in.raw"), raw);
    Heightfield hf;
    std::string error;
    ASSERT_EQ(loadRawFile(hf, dir.file("in.raw"), {}, &error), RawResult::Ok) << error;
    // A raw load sets the replace flag, unlike a terrain load.
    EXPECT_TRUE(hf.replaceFlag());
    EXPECT_EQ(hf.height(1, 0), raw[1] * 256); // rows from the top of the picture
    // Byte 257 starts the second row, so it is point (0, 1).
    EXPECT_EQ(hf.height(0, 1), raw[257] * 256);
    ASSERT_TRUE(saveRawFile(hf, dir.file("out.raw"), {}, &error)) << error;
    // Every height is byte x 256 and saves back as height >> 8, so the file returns unchanged.
    EXPECT_EQ(readBytes(dir.file("out.raw")), raw);
}

TEST(RawFile, SaveTakesTheGreenChannelOfThePicture) {
    TempDir dir;
    Heightfield hf;
    blankTerrain(hf, 0x4000);
    // The picture is changed without the height, which stays 0x4000.
    hf.picture().at(2, 3) = common::makeRgb(10, 20, 30);
    std::string error;
    ASSERT_TRUE(saveRawFile(hf, dir.file("out.raw"), {}, &error)) << error;
    common::Bytes b = readBytes(dir.file("out.raw"));
    // Byte 3 x 257 + 2 = 773 holds point (2, 3) and gets the green 20, not red, blue or the
    // height's 0x40.
    EXPECT_EQ(b[3 * 257 + 2], 20);
    // Point (0, 0) still has the blank grey 0x4000 >> 8 = 0x40.
    EXPECT_EQ(b[0], 0x40);
    // A successful raw save sets the replace flag too.
    EXPECT_TRUE(hf.replaceFlag());
}

TEST(RawFile, FailedSaveNamesTheFileAndLeavesTheReplaceFlagUnset) {
    TempDir dir;
    Heightfield hf;
    std::string error;
    // The folder does not exist, so the write fails before the flag would be set.
    EXPECT_FALSE(saveRawFile(hf, dir.file("no-such-folder/out.raw"), {}, &error));
    EXPECT_NE(error.find("out.raw"), std::string::npos) << error;
    EXPECT_FALSE(hf.replaceFlag());
}

TEST(RawFile, WrongSizesAreRefusedAndChangeNothing) {
    TempDir dir;
    // Empty, one short, one over and a whole terrain file's size are all refused on size alone.
    for (std::size_t size : {std::size_t{0}, kRawFileBytes - 1, kRawFileBytes + 1, kTerrainFileBytes}) {
        SCOPED_TRACE(size);
        writeBytes(dir.file("x.raw"), common::Bytes(size, 200));
        Heightfield hf;
        blankTerrain(hf, 777);
        std::string error;
        EXPECT_EQ(loadRawFile(hf, dir.file("x.raw"), {}, &error), RawResult::WrongDimensions);
        // The size message is fixed and carries no file name.
        EXPECT_EQ(error, "Raw File is of wrong dimensions");
        EXPECT_EQ(hf.height(10, 10), 777);
        EXPECT_FALSE(hf.replaceFlag());
    }
    Heightfield hf;
    std::string error;
    // A missing file is an input/output failure rather than a size failure, and its message does
    // name the file.
    EXPECT_EQ(loadRawFile(hf, dir.file("none.raw"), {}, &error), RawResult::IoError);
    EXPECT_NE(error.find("none.raw"), std::string::npos);
}

TEST(BitmapFile, Exact257IsTakenPixelForPixelWithTheGreyRule) {
    TempDir dir;
    // A grey pixel takes its channel directly: 77 gives 77 x 256 = 19712.
    common::Image32 img(257, 257, common::makeRgb(77, 77, 77));
    // Colour 200/100/50 gives (6000 + 5900 + 550) / 100 = 124, so 124 x 256 = 31744.
    img.at(10, 20) = common::makeRgb(200, 100, 50);
    // Pure blue gives 11 x 255 / 100 = 2805 / 100 = 28 after integer division.
    img.at(256, 0) = common::makeRgb(0, 0, 255);
    ASSERT_TRUE(common::writeBmp24(dir.file("a.bmp"), img));
    Heightfield hf;
    std::string error;
    ASSERT_TRUE(loadBitmapFile(hf, dir.file("a.bmp"), {}, &error)) << error;
    EXPECT_EQ(hf.height(0, 0), 19712);   // grey 77
    EXPECT_EQ(hf.height(10, 20), 31744); // grey 124
    EXPECT_EQ(hf.height(256, 0), 28 * 256);
    EXPECT_EQ(hf.picture().at(10, 20), greyPixel(124));
    EXPECT_TRUE(hf.replaceFlag());
    // 124 is the largest grey in the picture, so the highest height is 31744.
    EXPECT_EQ(hf.highest(), 31744);
}

TEST(BitmapFile, ReadsPalettedBitmapsToo) {
    TempDir dir;
    std::vector<std::uint8_t> idx(257 * 257, 1);
    idx[0] = 0;
    // Palette colours follow the same grey rule, so index 0 gives 124 and index 1 gives 16.
    std::uint32_t palette[] = {0x00C86432, 0x00101010}; // 200/100/50 and grey 16
    ASSERT_TRUE(common::writeBmp8(dir.file("p.bmp"), 257, 257, idx, palette));
    Heightfield hf;
    std::string error;
    ASSERT_TRUE(loadBitmapFile(hf, dir.file("p.bmp"), {}, &error)) << error;
    // Index 0 was written only at point (0, 0), giving 124 x 256.
    EXPECT_EQ(hf.height(0, 0), 31744);
    EXPECT_EQ(hf.height(1, 0), 16 * 256);
}

TEST(BitmapFile, OtherSizesAreStretchedFromTheNearestPixel) {
    // 256 x 256: every target pixel takes the source pixel under its centre.
    common::Image32 src(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            src.at(x, y) = common::makeRgb(x, y, 0);
    common::Image32 out = stretchDraw(src, 257, 257);
    for (int d = 0; d < 257; ++d) {
        // Target d samples the source under its centre, (d + 0.5) x 256 / 257, rounded down. For
        // example, d = 128 gives 257 x 256 / 514 = 128, and d = 256 gives 131328 / 514 = 255.
        const int s = (2 * d + 1) * 256 / 514;
        ASSERT_EQ(common::redOf(out.at(d, 0)), s);
        ASSERT_EQ(common::greenOf(out.at(0, d)), s);
    }
    EXPECT_EQ(common::redOf(out.at(256, 256)), 255);
    // 2 x 2 halves: a hard edge, no blending.
    common::Image32 two(2, 2, common::makeRgb(0, 0, 0));
    two.at(1, 0) = two.at(1, 1) = common::makeRgb(255, 255, 255);
    Heightfield hf;
    loadPicture(hf, two, {});
    // The centre of point 127 is 127.5, which scaled to 2 wide is 255 / 257, so it stays on the
    // left half.
    EXPECT_EQ(hf.height(127, 100), 0);
    EXPECT_EQ(hf.height(128, 100), 65280); // centre 128.5 of 257 lies on the right half
    // Loading a picture sets the replace flag just as loading a bitmap file does.
    EXPECT_TRUE(hf.replaceFlag());
}

TEST(BitmapFile, OtherSizesReadRowByRowMatchTheStretchOfTheWholePicture) {
    // The file reader reads only the rows it samples; the result must be
    // that of stretching the whole decoded picture.
    TempDir dir;
    struct Case {
        int width, height;
        bool palettised;
    } cases[] = {{600, 300, false}, {100, 401, false}, {257, 100, true}, {1031, 517, true}, {3, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        common::Image32 src(c.width, c.height);
        std::vector<std::uint8_t> idx;
        std::vector<std::uint32_t> palette;
        for (std::uint32_t i = 0; i < 256; ++i)
            palette.push_back((i * 0x00030507u) & 0xFFFFFF);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const auto v = static_cast<std::uint32_t>(x * 31 + y * 17 + (x * y) % 7);
                // The index keeps the low 8 bits of v, which is why the paletted source picture
                // looks up palette[v & 255].
                idx.push_back(static_cast<std::uint8_t>(v));
                src.at(x, y) = c.palettised ? (palette[v & 255] | 0xFF000000u)
                                            : common::makeRgb(static_cast<int>(v), static_cast<int>(v >> 3),
                                                              static_cast<int>(x ^ y));
            }
        const std::string file = dir.file("s.bmp");
        ASSERT_TRUE(c.palettised ? common::writeBmp8(file, c.width, c.height, idx, palette)
                                 : common::writeBmp24(file, src));
        Heightfield read, whole;
        std::string error;
        ASSERT_TRUE(loadBitmapFile(read, file, {}, &error)) << error;
        loadPicture(whole, src, {});
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x) {
                ASSERT_EQ(read.height(x, y), whole.height(x, y)) << x << ", " << y;
                // Both the heights and the main picture must match point for point.
                ASSERT_EQ(read.picture().at(x, y), whole.picture().at(x, y)) << x << ", " << y;
            }
        EXPECT_EQ(read.highest(), whole.highest());
        EXPECT_EQ(read.lowest(), whole.lowest());
    }
}

TEST(BitmapFile, BitmapTooLargeToHoldWholeIsReadFromTheRowsItTakes) {
    // 16385 x 16385 24-bit points (a sparse file of black rows) with one
    // white point under the centre of the heightfield's top-left point.
    TempDir dir;
    const int side = 16385;
    const std::string file = dir.file("big.bmp");
    // BMP rows are padded to a multiple of 4 bytes: 3 x 16385 = 49155 becomes 49156.
    const std::uint64_t stride = (3ull * side + 3) / 4 * 4;
    common::Image32 corner(1, 1);
    // A 1 x 1 bitmap is written only to obtain a 54-byte header to patch.
    ASSERT_TRUE(common::writeBmp24(file, corner));
    common::Bytes bytes = suitetest::readBytes(file);
    bytes.resize(54);
    // Offsets 18 and 22 of a BMP header hold the 32-bit little-endian width and height.
    for (int at : {18, 22}) // width and height
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<std::size_t>(at + i)] = static_cast<std::uint8_t>(side >> (8 * i));
    // The centre of point 0 is 0.5 x 16385 / 257 = 31.9, rounded down to 31, the same as 16385 /
    // 514.
    const int under = side / (2 * kGrid); // the point under the centre of point 0
    // BMP rows are stored bottom-up, so picture row 31 is file row 16385 - 1 - 31 = 16353. Each
    // point takes 3 bytes from the row's start.
    const std::uint64_t white = 54 + stride * static_cast<std::uint64_t>(side - 1 - under) + 3ull * under;
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fseek(f, static_cast<long>(white), SEEK_SET);
        // Three 0xFF bytes make one white 24-bit pixel.
        std::fputs("\xff\xff\xff", f);
        std::fclose(f);
    }
    // Extending the file leaves the unwritten rows reading as zero bytes, that is black, without
    // writing about 800 MB.
    std::filesystem::resize_file(file, 54 + stride * side);
    Heightfield hf;
    std::string error;
    ASSERT_TRUE(loadBitmapFile(hf, file, {}, &error)) << error;
    // White has grey 255, giving 255 x 256 = 65280.
    EXPECT_EQ(hf.height(0, 0), 255 * 256);
    EXPECT_EQ(hf.height(1, 0), 0);
    // The neighbours sample other black pixels, so only point (0, 0) meets the white one.
    EXPECT_EQ(hf.height(0, 1), 0);
    EXPECT_EQ(hf.highest(), 255 * 256);
}

TEST(BitmapFile, UnreadableFileChangesNothing) {
    TempDir dir;
    // A file that starts like a bitmap but stops after five bytes.
    writeBytes(dir.file("bad.bmp"), common::Bytes{'B', 'M', 1, 2, 3});
    Heightfield hf;
    blankTerrain(hf, 999);
    std::string error;
    EXPECT_FALSE(loadBitmapFile(hf, dir.file("bad.bmp"), {}, &error));
    EXPECT_NE(error.find("bad.bmp"), std::string::npos);
    EXPECT_EQ(hf.height(0, 0), 999);
    EXPECT_FALSE(hf.replaceFlag());
}

TEST(BitmapFile, SaveQuantizesInMemoryAndWrites24Bits) {
    TempDir dir;
    Heightfield hf;
    blankTerrain(hf, 0x1234);
    // maxmin is called because setHeight does not update the statistics.
    hf.setHeight(4, 5, 0xFFFF);
    hf.maxmin();
    std::string error;
    ASSERT_TRUE(saveBitmapFile(hf, dir.file("s.bmp"), &error)) << error;
    // Saving a bitmap quantizes the heights in memory first: 0x1234 becomes 0x1200 and 0xFFFF
    // becomes 0xFF00, with the statistics recomputed.
    EXPECT_EQ(hf.height(0, 0), 0x1200);
    EXPECT_EQ(hf.highest(), 0xFF00);
    common::Bytes b = readBytes(dir.file("s.bmp"));
    ASSERT_GT(b.size(), 30u);
    // Bits per pixel sits at offset 28 of the BMP header.
    EXPECT_EQ(common::loadLE16(&b[28]), 24);
    common::Image32 back;
    ASSERT_TRUE(common::decodeBmp(b, back));
    EXPECT_EQ(back.width, 257);
    // The top byte of each pixel is masked off so only the colour is compared.
    EXPECT_EQ(back.at(4, 5) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(back.at(0, 0) & 0xFFFFFF, 0x121212u);
}

TEST(HeightmapFile, SixteenBitSavesRoundTripExactlyAndGdalAgrees) {
    TempDir dir;
    Heightfield hf;
    rbtest::fill(hf, rbtest::pattern);
    // Setting 0 and 65535 makes the saved data span the whole 16-bit range.
    hf.setHeight(0, 0, 0);
    hf.setHeight(256, 256, 65535);
    hf.maxmin();
    std::vector<std::uint16_t> topRowFirst;
    // The heights are stored column after column, so this reorders them to top row first for
    // comparison with GDAL and the r16 bytes.
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x)
            topRowFirst.push_back(hf.height(x, y));
    for (const char* name : {"h.png", "h.tif", "h.r16"}) {
        SCOPED_TRACE(name);
        const std::string file = dir.file(name);
        std::string error;
        // The kind comes from each file's extension.
        ASSERT_TRUE(saveHeightmapFile(hf, file, *common::heightmapKindOf(file), &error)) << error;
        // Saving a heightmap leaves the replace flag unset, unlike a raw save.
        EXPECT_FALSE(hf.replaceFlag());
        Heightfield back;
        ASSERT_TRUE(loadHeightmapFile(back, file, {}, &error)) << error;
        EXPECT_EQ(back.heights(), hf.heights());
        EXPECT_EQ(back.highest(), 65535);
        EXPECT_TRUE(back.replaceFlag());
        // Point (256, 256) holds 65535, whose grey 65535 >> 8 = 255 is white.
        EXPECT_EQ(back.picture().at(256, 256) & 0xFFFFFF, 0xFFFFFFu); // the picture follows
        // The r16 file has no header for GDAL to read, so only PNG and TIFF are cross-checked.
        if (suitetest::haveGdalPrograms() && std::string(name) != "h.r16") {
            EXPECT_EQ(suitetest::readBandWithGdal(dir.str(), file), topRowFirst);
            const auto info = suitetest::runGdal("gdalinfo", {"-stats", file});
            EXPECT_NE(info.out.find("Size is 257, 257"), std::string::npos) << info.out;
            EXPECT_NE(info.out.find("STATISTICS_MAXIMUM=65535"), std::string::npos) << info.out;
            EXPECT_NE(info.out.find("STATISTICS_MINIMUM=0"), std::string::npos) << info.out;
        }
    }
    // The r16 file is just the little-endian 16-bit heights, top row first.
    EXPECT_EQ(readBytes(dir.file("h.r16")), suitetest::le16(topRowFirst));
}

TEST(HeightmapFile, OtherSizesAndSampleTypes) {
    if (!suitetest::haveGdalPrograms()) GTEST_SKIP() << "GDAL's programs (gdal-bin) are not installed";
    TempDir dir;
    // 2 x 2 unsigned 16-bit: each quarter is stretched over the grid as bitmaps are.
    const std::string quarters = dir.file("q.png");
    // 2 x 2 unsigned 16-bit samples, read row by row, give 1 and 2 on top and 3 and 65535 below.
    ASSERT_EQ(suitetest::makeRasterWithGdal(dir.str(), quarters, {"-of", "PNG"},
                                            {2, 2, 1, 16, "UNSIGNEDINT", suitetest::le16({1, 2, 3, 65535})}),
              "");
    Heightfield hf;
    std::string error;
    ASSERT_TRUE(loadHeightmapFile(hf, quarters, {}, &error)) << error;
    EXPECT_EQ(hf.height(127, 127), 1);
    EXPECT_EQ(hf.height(128, 127), 2); // centre 128.5 of 257 lies on the right half
    EXPECT_EQ(hf.height(127, 128), 3);
    EXPECT_EQ(hf.height(256, 256), 65535);

    // 8-bit grey gives grey x 256, as a bitmap would.
    const std::string grey = dir.file("g.tif");
    ASSERT_EQ(suitetest::makeRasterWithGdal(dir.str(), grey, {"-of", "GTiff"},
                                            {2, 1, 1, 8, "UNSIGNEDINT", {200, 200}}),
              "");
    ASSERT_TRUE(loadHeightmapFile(hf, grey, {}, &error)) << error;
    EXPECT_EQ(hf.height(100, 100), 200 * 256);

    // Floating point is stretched over the whole range.
    const common::Bytes f = suitetest::le32Floats({-10.0f, 30.0f});
    const std::string floats = dir.file("f.tif");
    ASSERT_EQ(suitetest::makeRasterWithGdal(dir.str(), floats, {"-of", "GTiff"}, {2, 1, 1, 32, "FLOAT", f}),
              "");
    ASSERT_TRUE(loadHeightmapFile(hf, floats, {}, &error)) << error;
    EXPECT_EQ(hf.height(0, 0), 0);
    EXPECT_EQ(hf.height(256, 0), 65535);
}

// A picture larger than the heightfield gives the points under the centres of
// its cells, not what its reduced copies (overviews) hold; stretched values
// use the lowest and highest of the whole picture, wherever they lie.
TEST(HeightmapFile, LargePictureTakesThePointsUnderTheCentres) {
    if (!suitetest::haveGdalPrograms()) GTEST_SKIP() << "GDAL's programs (gdal-bin) are not installed";
    TempDir dir;
    const int w = 1000, h = 700;
    std::vector<std::uint16_t> v(static_cast<std::size_t>(w) * h);
    std::vector<float> f(v.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x);
            v[i] = static_cast<std::uint16_t>((x * 61 + y * 157) % 65536);
            // The unsigned samples wrap at 65536. The floats rise steadily, so every sampled point
            // has its own value.
            f[i] = static_cast<float>(x * 3 + y * 2);
        }
    // Column 0, row 0, column 999 and row 699 lie under no centre of 257.
    f[0] = -500.0f;
    // The lowest and highest floats lie at points no centre samples, so they can only enter
    // through the whole picture's range.
    f[f.size() - 1] = 10000.0f;
    const std::string ints = dir.file("big.tif"), floats = dir.file("bigf.tif");
    ASSERT_EQ(suitetest::makeRasterWithGdal(dir.str(), ints, {"-of", "GTiff", "-co", "TILED=YES"},
                                            {w, h, 1, 16, "UNSIGNEDINT", suitetest::le16(v)}),
              "");
    ASSERT_EQ(suitetest::makeRasterWithGdal(dir.str(), floats, {"-of", "GTiff", "-co", "TILED=YES"},
                                            {w, h, 1, 32, "FLOAT", suitetest::le32Floats(f)}),
              "");
    for (const std::string& file : {ints, floats}) {
        // Averaged reduced copies at 2 and 4 are added, which the reader must not use in place of
        // the full-size points.
        const auto added = suitetest::runGdal("gdaladdo", {"-q", "-r", "average", file, "2", "4"});
        ASSERT_EQ(added.exitCode, 0) << added.err;
    }
    // Grid point i samples source point (i + 0.5) x from / 257, rounded down. For 1000 wide, i = 0
    // gives 1 and i = 256 gives 998; for 700 high, they give 1 and 698.
    auto centre = [](int i, int from) { return (2 * i + 1) * from / (2 * 257); };
    Heightfield hf;
    std::string error;
    ASSERT_TRUE(loadHeightmapFile(hf, ints, {}, &error)) << error;
    for (int y = 0; y < 257; ++y)
        for (int x = 0; x < 257; ++x)
            ASSERT_EQ(hf.height(x, y), v[static_cast<std::size_t>(centre(y, h)) * w + centre(x, w)])
                << x << "," << y;
    ASSERT_TRUE(loadHeightmapFile(hf, floats, {}, &error)) << error;
    for (int y = 0; y < 257; ++y)
        for (int x = 0; x < 257; ++x) {
            // With lowest -500 and highest 10000 the range is 10500, so t runs from 0 to 1.
            const double t = (f[static_cast<std::size_t>(centre(y, h)) * w + centre(x, w)] + 500.0) / 10500.0;
            // nearbyint rounds to nearest in the default rounding mode, which must match the
            // loader's rounding.
            ASSERT_EQ(hf.height(x, y), static_cast<int>(std::nearbyint(t * 65535.0))) << x << "," << y;
        }
}

TEST(HeightmapFile, UnreadableFileOrAStopChangesNothing) {
    TempDir dir;
    writeBytes(dir.file("bad.png"), common::Bytes{'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G'});
    // One 16-bit sample short of 257 x 257.
    writeBytes(dir.file("short.r16"), common::Bytes(257 * 257 * 2 - 2, 0));
    Heightfield hf;
    blankTerrain(hf, 999);
    for (const char* name : {"bad.png", "short.r16", "missing.tif"}) {
        std::string error;
        EXPECT_FALSE(loadHeightmapFile(hf, dir.file(name), {}, &error)) << name;
        EXPECT_NE(error.find(dir.file(name)), std::string::npos) << error;
        EXPECT_EQ(hf.height(0, 0), 999);
        EXPECT_FALSE(hf.replaceFlag());
    }
    Heightfield other;
    rbtest::fill(other, rbtest::pattern);
    std::string error;
    ASSERT_TRUE(saveHeightmapFile(other, dir.file("good.tif"), common::HeightmapKind::GeoTiff, &error))
        << error;
    std::atomic<bool> stop{true};
    // The stop flag is already set when the load starts. The load still returns true but changes
    // neither a height nor the replace flag.
    EXPECT_TRUE(loadHeightmapFile(hf, dir.file("good.tif"), common::Progress{{}, &stop}, &error));
    EXPECT_EQ(hf.height(0, 0), 999);
    EXPECT_FALSE(hf.replaceFlag());
}
