/*
 * Reads and writes BMP files held as Image32 pictures. parseLayout checks the headers and palette,
 * read from the file's first bytes, against the whole file's size and fills a BmpLayout; decodeBmp
 * decodes a file held in memory, uncompressed or run-length. BmpRowReader reads a regular,
 * uncompressed file one row at a time through pread with that layout, and otherwise decodes the
 * whole file into decoded_ and serves its rows from there. The encoders write a 40-byte header
 * with bottom-up rows, 24-bit or 8-bit with a palette, and the write functions store them with
 * writeFileAtomic.
 */
#include "common/bmp.h"

#include "common/fileio.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

namespace {

// Stores the text only when the caller asked for it, and returns false so callers can write return
// fail(...).
bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// One colour channel of a bit-field pixel: shift moves the field down to bit 0 and max is the mask
// at that position.
struct Mask {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;
    void set(std::uint32_t m) {
        mask = m;
        // A zero mask is kept apart: countr_zero(0) is 32, and shifting a 32-bit value by 32 is
        // undefined.
        shift = m ? std::countr_zero(m) : 0;
        max = m ? (m >> shift) : 0;
    }
    int get(std::uint32_t v) const {
        if (!mask) return 0;
        std::uint32_t x = (v & mask) >> shift;
        if (max == 255) return static_cast<int>(x);
        int bits = std::popcount(max);
        // A contiguous field of fewer than 8 bits. A 5-bit x = 22 goes 22, then 22 << 5 | 22 = 726
        // with 10 bits filled, and 726 >> 2 = 181, the same as 22 << 3 | 22 >> 2.
        if (bits < 8 && max == (1u << bits) - 1) {
            // Narrow channels widen by repeating their bits (5 bits: x<<3 | x>>2).
            std::uint32_t out = 0;
            int filled = 0;
            while (filled < 8) {
                out = (out << bits) | x;
                filled += bits;
            }
            return static_cast<int>(out >> (filled - 8));
        }
        // Wider or gapped fields scale with rounding: 10 bits (max 1023) and x = 512 give (130560
        // + 511) / 1023 = 128.
        return static_cast<int>((static_cast<std::uint64_t>(x) * 255 + max / 2) / max);
    }
};

} // namespace

// Everything the headers and the palette say, checked against the file's size.
struct BmpLayout {
    int w = 0, h = 0;
    bool topDown = false;
    int bpp = 0;
    std::uint32_t compression = 0;
    bool rle = false;
    std::uint32_t offBits = 0;
    // Bytes per stored row, padded to a multiple of 4.
    std::uint64_t stride = 0;
    Mask rm, gm, bm;
    std::vector<std::uint32_t> palette;

    // Indices past the palette read as opaque black.
    std::uint32_t pal(std::uint32_t idx) const { return idx < palette.size() ? palette[idx] : 0xFF000000u; }
    // Stored row of picture row y (0 = top).
    int storedRow(int y) const { return topDown ? y : h - 1 - y; }
    // One uncompressed stored row into w pixels.
    void decodeRow(const std::uint8_t* row, std::uint32_t* dst) const;
};

namespace {

// Reads the headers and the palette from the first bytes of a file of
// `fileSize` bytes (the first kBmpPrefix bytes, or all of a shorter file):
// no row is needed to accept or refuse it.
constexpr std::size_t kBmpPrefix = 2048;

// out is written only when every check passes, so a refused file leaves it unchanged.
bool parseLayout(std::span<const std::uint8_t> data, std::uint64_t fileSize, BmpLayout& out,
                 std::string* error) {
    const std::string invalid = "Bitmap image is not valid";
    ByteReader r(data);
    if (!r.match("BM")) return fail(error, invalid);
    // Skips the file size and the two reserved words of the 14-byte file header.
    if (!r.skip(8)) return fail(error, invalid);
    auto offBits = r.u32();
    auto hdrSize = r.u32();
    if (!offBits || !hdrSize) return fail(error, invalid);
    const std::size_t infoStart = 14;
    std::int64_t width = 0, height = 0;
    int bpp = 0;
    std::uint32_t compression = 0, clrUsed = 0;
    bool core = false;
    Mask rm, gm, bm;
    // The 12-byte core header: 16-bit width and height, no compression field, 3-byte palette
    // entries.
    if (*hdrSize == 12) {
        core = true;
        auto w = r.u16(), h = r.u16(), planes = r.u16(), bits = r.u16();
        if (!bits || !planes) return fail(error, invalid);
        width = *w;
        height = *h;
        bpp = *bits;
    } else if (*hdrSize >= 40 && *hdrSize <= 124) {
        auto w = r.i32();
        auto h = r.i32();
        auto planes = r.u16();
        auto bits = r.u16();
        auto comp = r.u32();
        // Skips the image size and the two resolutions to reach the palette count.
        if (!comp || !r.skip(12)) return fail(error, invalid);
        auto used = r.u32();
        if (!used || !planes) return fail(error, invalid);
        width = *w;
        height = *h;
        bpp = *bits;
        compression = *comp;
        clrUsed = *used;
        // The masks would end at byte 14 + 40 + 12 = 66; a pixel offset below that leaves no room
        // for them.
        if ((compression == 3 || compression == 6) && *hdrSize == 40 && *offBits < infoStart + 40 + 12) {
            // Bit fields announced but no room for the masks before the
            // pixels (some writers do this): take the usual layouts.
            if (bpp == 16) {
                rm.set(0xF800);
                gm.set(0x07E0);
                bm.set(0x001F);
            } else {
                rm.set(0x00FF0000);
                gm.set(0x0000FF00);
                bm.set(0x000000FF);
            }
        } else if (compression == 3 || compression == 6) {
            // Masks follow the 40-byte header (or are part of a longer one).
            ByteReader mr(data);
            // Seeks from the start of data, since the masks lie at byte 54 whatever the header's
            // length.
            if (!mr.seek(infoStart + 40)) return fail(error, invalid);
            auto a = mr.u32(), b = mr.u32(), c = mr.u32();
            if (!a || !b || !c) return fail(error, invalid);
            rm.set(*a);
            gm.set(*b);
            bm.set(*c);
        }
    } else {
        return fail(error, "Unsupported bitmap header");
    }
    if (width <= 0 || height == 0) return fail(error, invalid);
    const bool topDown = height < 0;
    if (topDown) height = -height;
    // Negating a height of INT32_MIN gives 2^31, which does not fit an int and is refused here.
    if (height > std::numeric_limits<std::int32_t>::max()) return fail(error, invalid);
    switch (bpp) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return fail(error, "Unsupported bitmap bit depth");
    }
    bool rle = compression == 1 || compression == 2;
    // Compression 1 is only taken at 8 bits and 2 only at 4; 3 and 6 take masks and need 16 or 32
    // bits.
    if (compression == 1 && bpp != 8) return fail(error, invalid);
    if (compression == 2 && bpp != 4) return fail(error, invalid);
    if ((compression == 3 || compression == 6) && bpp != 16 && bpp != 32) return fail(error, invalid);
    if (compression > 3 && compression != 6) return fail(error, "Unsupported bitmap compression");
    // Uncompressed 16-bit pixels use five bits per channel.
    if (compression == 0 && bpp == 16) {
        rm.set(0x7C00);
        gm.set(0x03E0);
        bm.set(0x001F);
    }

    // Palette.
    std::vector<std::uint32_t> palette;
    if (bpp <= 8) {
        // A count of 0 means a full palette; larger counts are cut to 2^bpp, so 4 bits with a
        // count of 300 read 16 entries.
        std::uint32_t n = clrUsed ? clrUsed : (1u << bpp);
        n = std::min<std::uint32_t>(n, 1u << bpp);
        std::size_t entry = core ? 3 : 4;
        std::size_t palStart = infoStart + *hdrSize + ((compression == 3) && *hdrSize == 40 ? 12 : 0);
        for (std::uint32_t i = 0; i < n; ++i) {
            std::size_t at = palStart + i * entry;
            // Entries past the bytes in data are left out, and pal() then returns opaque black for
            // them.
            if (at + 3 > data.size()) break; // missing entries read as black
            palette.push_back(makeRgb(data[at + 2], data[at + 1], data[at]));
        }
    }

    if (*offBits > fileSize) return fail(error, invalid);
    // Uncompressed rows must all be there before the picture is allocated, so
    // a few header bytes cannot make the reader claim a gigabyte.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bpp + 31) / 32) * 4;
    // Dividing instead of multiplying keeps stride * height from overflowing: 1000 bytes with
    // offBits 54 and height 10 allow 94 bytes a row.
    if (!rle && stride > (fileSize - *offBits) / static_cast<std::uint64_t>(height))
        return fail(error, invalid);
    if (rle) {
        // Neither may compressed data: a run sets at most 255 pixels for 2
        // bytes, an end of line moves one row down for 2 and a delta at
        // most 255 rows for 4. A picture whose last column or row these
        // bytes cannot reach is refused before it is allocated.
        const std::uint64_t n = fileSize - *offBits;
        // For n = 100 bytes: reachCols = 255 * 50 = 12750 and reachRows = 1 + max(50, 255 * 25) =
        // 6376.
        const std::uint64_t reachCols = 255 * (n / 2);
        const std::uint64_t reachRows = 1 + std::max(n / 2, 255 * (n / 4));
        if (static_cast<std::uint64_t>(width) > reachCols || static_cast<std::uint64_t>(height) > reachRows)
            return fail(error, "Bitmap is larger than its compressed data can describe");
    }
    out.w = static_cast<int>(width);
    out.h = static_cast<int>(height);
    out.topDown = topDown;
    out.bpp = bpp;
    out.compression = compression;
    out.rle = rle;
    out.offBits = *offBits;
    out.stride = stride;
    out.rm = rm;
    out.gm = gm;
    out.bm = bm;
    out.palette = std::move(palette);
    return true;
}

} // namespace

void BmpLayout::decodeRow(const std::uint8_t* row, std::uint32_t* dst) const {
    for (int x = 0; x < w; ++x) {
        std::uint32_t p;
        switch (bpp) {
        case 1:
            // Bits are packed from the most significant one: pixel 0 is bit 7 of byte 0.
            p = pal((row[x >> 3] >> (7 - (x & 7))) & 1);
            break;
        case 4:
            // Even pixels take the high nibble, odd ones the low nibble.
            p = pal((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15);
            break;
        case 8:
            p = pal(row[x]);
            break;
        case 16: {
            std::uint32_t v = loadLE16(row + 2 * x);
            p = makeRgb(rm.get(v), gm.get(v), bm.get(v));
            break;
        }
        case 24:
            // Stored order is blue, green, red.
            p = makeRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
            break;
        default: {
            std::uint32_t v = loadLE32(row + 4 * x);
            // Uncompressed 32-bit pixels read bytes 2, 1 and 0 and ignore the top byte; with bit
            // fields the masks decide.
            p = compression == 0 ? makeRgb((v >> 16) & 255, (v >> 8) & 255, v & 255)
                                 : makeRgb(rm.get(v), gm.get(v), bm.get(v));
        }
        }
        dst[x] = p;
    }
}

bool decodeBmp(std::span<const std::uint8_t> data, Image32& out, std::string* error) {
    BmpLayout layout;
    // data.size() is passed as the file size, so every uncompressed row lies inside data by the
    // stride check.
    if (!parseLayout(data, data.size(), layout, error)) return false;
    const int w = layout.w, h = layout.h, bpp = layout.bpp;
    const bool rle = layout.rle;
    const std::uint32_t* offBits = &layout.offBits;
    const std::uint64_t stride = layout.stride;
    auto pal = [&](std::uint32_t idx) { return layout.pal(idx); };
    const std::string invalid = "Bitmap image is not valid";
    // The whole picture is held: the size cap.
    if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > kMaxBmpPixels)
        return fail(error, "Bitmap is too large");
    Image32 img;
    try {
        // Run-length pictures start filled with palette entry 0, which shows through wherever runs
        // and deltas skip; uncompressed ones are overwritten row by row.
        img = Image32(w, h, rle ? pal(0) | 0xFF000000u : 0xFF000000u);
    } catch (const std::bad_alloc&) {
        return fail(error, "Bitmap is too large");
    }
    auto rowY = [&](int stored) { return layout.storedRow(stored); };

    if (!rle) {
        for (int sy = 0; sy < h; ++sy) {
            const std::uint8_t* row = data.data() + *offBits + stride * static_cast<std::uint64_t>(sy);
            layout.decodeRow(row, &img.pixels[static_cast<std::size_t>(rowY(sy)) * w]);
        }
    } else {
        // Run-length data: pixels outside the picture are dropped.
        std::size_t pos = *offBits;
        int x = 0, sy = 0;
        auto put = [&](std::uint32_t idx) {
            if (x < w && sy < h) img.pixels[static_cast<std::size_t>(rowY(sy)) * w + x] = pal(idx);
            ++x;
        };
        // The loop also ends when data or rows run out, leaving the remaining pixels at their
        // fill.
        while (pos + 1 < data.size() && sy < h) {
            std::uint8_t n = data[pos], v = data[pos + 1];
            pos += 2;
            if (n > 0) {
                for (int i = 0; i < n; ++i)
                    put(bpp == 8 ? v : ((i & 1) ? (v & 15) : (v >> 4)));
            } else if (v == 0) {
                x = 0;
                ++sy;
            } else if (v == 1) {
                break;
            } else if (v == 2) {
                // A delta cut off by the end of data ends decoding rather than failing it.
                if (pos + 1 >= data.size()) break;
                x += data[pos];
                sy += data[pos + 1];
                pos += 2;
            } else {
                // A literal run holds v bytes at 8 bits, or (v + 1) / 2 at 4 bits.
                std::size_t bytes = bpp == 8 ? v : (v + 1u) / 2u;
                if (pos + bytes > data.size()) return fail(error, invalid);
                for (int i = 0; i < v; ++i) {
                    std::uint8_t b = data[pos + (bpp == 8 ? i : i / 2)];
                    put(bpp == 8 ? b : ((i & 1) ? (b & 15) : (b >> 4)));
                }
                // Literal runs are padded to an even byte count: 3 bytes advance pos by 4.
                pos += (bytes + 1) & ~std::size_t(1);
            }
        }
    }
    out = std::move(img);
    return true;
}

BmpRowReader::BmpRowReader() = default;
BmpRowReader::~BmpRowReader() {
    close();
}

// Leaves the reader empty: with layout_ null and decoded_ empty, width() and height() are 0 and
// every readRow fails.
void BmpRowReader::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    layout_.reset();
    decoded_ = Image32();
    row_.clear();
}

bool BmpRowReader::open(const std::string& path, std::string* error) {
    close();
    path_ = path;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // A pipe or device is read through to its end via readRest from the descriptor already open,
    // then decoded whole.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        // What cannot be read a row at a time (a pipe, say) is read whole,
        // through the descriptor already open: a pipe cannot be opened twice.
        Bytes b;
        const bool read = readRest(fd, path, b, error);
        ::close(fd);
        return read && openDecoded(b, error);
    }
    // An open or fstat failure, or a directory, goes through readFile, whose message names the
    // problem.
    if (fd < 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        // readFile names the problem of a file that cannot be read at all.
        Bytes b;
        if (!readFile(path, b, error)) return false;
        return openDecoded(b, error);
    }
    fd_ = fd;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // Only the first kBmpPrefix bytes are read, or the whole file when it is shorter.
    Bytes prefix(static_cast<std::size_t>(std::min<std::uint64_t>(size, kBmpPrefix)));
    if (!readAt(0, prefix.data(), prefix.size(), error)) return false;
    auto layout = std::make_unique<BmpLayout>();
    std::string e;
    // The parse message gets the path appended, and the descriptor is closed.
    if (!parseLayout(prefix, size, *layout, &e)) {
        close();
        return fail(error, e + ": \"" + path + "\"");
    }
    // Run-length rows cannot be found by offset, so the file is read again whole and decoded.
    if (layout->rle) {
        // Run-length data is decoded whole.
        Bytes b;
        close();
        if (!readFile(path, b, error)) return false;
        return openDecoded(b, error);
    }
    layout_ = std::move(layout);
    // One stored row's worth of bytes, reused by every readRow call.
    row_.resize(static_cast<std::size_t>(layout_->stride));
    return true;
}

bool BmpRowReader::openDecoded(const Bytes& bytes, std::string* error) {
    std::string e;
    // On success decoded_ holds the picture and layout_ stays null, which sends readRow and
    // readPicture to decoded_.
    if (!decodeBmp(bytes, decoded_, &e)) return fail(error, e + ": \"" + path_ + "\"");
    return true;
}

// pread at explicit offsets, so no file position is shared between calls; short reads are
// continued and EINTR is retried.
bool BmpRowReader::readAt(std::uint64_t at, std::uint8_t* out, std::size_t n, std::string* error) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(at + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // End of file before n bytes reports EIO, and any failure closes the reader.
            const int e = got < 0 ? errno : EIO;
            close();
            return fail(error, "Cannot read file \"" + path_ + "\": " + std::strerror(e));
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

int BmpRowReader::width() const {
    return layout_ ? layout_->w : decoded_.width;
}

int BmpRowReader::height() const {
    return layout_ ? layout_->h : decoded_.height;
}

bool BmpRowReader::readRow(int y, std::uint32_t* out, std::string* error) {
    if (y < 0 || y >= height()) return fail(error, "No row " + std::to_string(y) + " in \"" + path_ + "\"");
    if (!layout_) {
        const std::uint32_t* src = &decoded_.pixels[static_cast<std::size_t>(y) * decoded_.width];
        std::copy(src, src + decoded_.width, out);
        return true;
    }
    // Bottom-up files store picture row y at h - 1 - y: with h = 100, row 0 is read from offBits +
    // 99 * stride.
    const std::uint64_t at =
        layout_->offBits + layout_->stride * static_cast<std::uint64_t>(layout_->storedRow(y));
    if (!readAt(at, row_.data(), row_.size(), error)) return false;
    layout_->decodeRow(row_.data(), out);
    return true;
}

bool BmpRowReader::readPicture(Image32& out, std::string* error) {
    if (!layout_) {
        // A decoded run-length picture is handed over as it is.
        out = std::move(decoded_);
        return true;
    }
    Image32 img;
    try {
        // The same pixel cap as decodeBmp, applied before the picture is allocated.
        if (static_cast<std::uint64_t>(width()) * static_cast<std::uint64_t>(height()) > kMaxBmpPixels)
            throw std::bad_alloc();
        img = Image32(width(), height());
    } catch (const std::bad_alloc&) {
        return fail(error, "Bitmap is too large: \"" + path_ + "\"");
    }
    // The first failing row ends the read; the reader is closed by then and out is left unchanged.
    for (int y = 0; y < img.height; ++y)
        if (!readRow(y, &img.pixels[static_cast<std::size_t>(y) * img.width], error)) return false;
    out = std::move(img);
    return true;
}

bool readBmp(const std::string& path, Image32& out, std::string* error) {
    // The headers are checked (the size cap too) before any row is read.
    BmpRowReader reader;
    return reader.open(path, error) && reader.readPicture(out, error);
}

namespace {
void fileHeaders(ByteWriter& w, int width, int height, int bpp, std::uint32_t paletteEntries,
                 std::uint32_t imageBytes) {
    // Pixel data begin after the 14-byte file header, the 40-byte info header and 4 bytes per
    // palette entry: 256 entries give 1078.
    std::uint32_t off = 14 + 40 + paletteEntries * 4;
    w.text("BM");
    w.u32(off + imageBytes);
    w.u32(0);
    w.u32(off);
    w.u32(40);
    // A positive height makes the rows bottom-up, which is the order both encoders write.
    w.i32(width);
    w.i32(height);
    w.u16(1);
    w.u16(static_cast<std::uint16_t>(bpp));
    w.u32(0);
    w.u32(imageBytes);
    w.i32(2835); // 72 dpi
    w.i32(2835);
    w.u32(paletteEntries);
    // The important-colour count is 0.
    w.u32(0);
}
} // namespace

Bytes encodeBmp24(const Image32& img) {
    // Width 5: 15 bytes of pixels padded to a 16-byte stride.
    const std::size_t stride = ((static_cast<std::size_t>(img.width) * 3 + 3) / 4) * 4;
    const std::size_t imageBytes = stride * static_cast<std::size_t>(img.height);
    ByteWriter w(54 + imageBytes);
    fileHeaders(w, img.width, img.height, 24, 0, static_cast<std::uint32_t>(imageBytes));
    Bytes& b = w.data();
    std::size_t base = b.size();
    // resize zero-fills, which also sets every row's padding bytes.
    b.resize(base + imageBytes, 0);
    for (int y = 0; y < img.height; ++y) {
        std::uint8_t* row = b.data() + base + stride * static_cast<std::size_t>(img.height - 1 - y);
        const std::uint32_t* src = &img.pixels[static_cast<std::size_t>(y) * img.width];
        for (int x = 0; x < img.width; ++x) {
            // Blue, green and red are the low three bytes of each pixel; the top byte is not
            // written.
            row[3 * x] = static_cast<std::uint8_t>(src[x]);
            row[3 * x + 1] = static_cast<std::uint8_t>(src[x] >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(src[x] >> 16);
        }
    }
    return w.take();
}

Bytes encodeBmp8(int width, int height, std::span<const std::uint8_t> indices,
                 std::span<const std::uint32_t> palette) {
    const std::size_t stride = ((static_cast<std::size_t>(width) + 3) / 4) * 4;
    const std::size_t imageBytes = stride * static_cast<std::size_t>(height);
    // At most 256 palette entries are written; any beyond that are dropped.
    const auto entries = static_cast<std::uint32_t>(std::min<std::size_t>(palette.size(), 256));
    ByteWriter w(54 + entries * 4 + imageBytes);
    fileHeaders(w, width, height, 8, entries, static_cast<std::uint32_t>(imageBytes));
    for (std::uint32_t i = 0; i < entries; ++i) {
        // Each entry is written blue, green, red, then a zero byte.
        w.u8(static_cast<std::uint8_t>(palette[i]));
        w.u8(static_cast<std::uint8_t>(palette[i] >> 8));
        w.u8(static_cast<std::uint8_t>(palette[i] >> 16));
        w.u8(0);
    }
    Bytes& b = w.data();
    std::size_t base = b.size();
    b.resize(base + imageBytes, 0);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = b.data() + base + stride * static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * width + x;
            // Indices past the end of the span are written as 0.
            row[x] = i < indices.size() ? indices[i] : 0;
        }
    }
    return w.take();
}

bool writeBmp24(const std::string& path, const Image32& img, std::string* error) {
    return writeFileAtomic(path, encodeBmp24(img), error);
}

bool writeBmp8(const std::string& path, int width, int height, std::span<const std::uint8_t> indices,
               std::span<const std::uint32_t> palette, std::string* error) {
    return writeFileAtomic(path, encodeBmp8(width, height, indices, palette), error);
}

} // namespace common
