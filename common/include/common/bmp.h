// Windows bitmap files: a reader for everything the platform's bitmap reader
// takes (1, 4, 8, 16, 24 and 32 bits; RLE4 and RLE8; bottom-up and top-down;
// 40-byte and later information headers, OS/2 12-byte headers) into 32-bit
// pixels, and writers for 24-bit and 8-bit palettised files.
#pragma once
#include "common/bytes.h"
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace common {

// 32-bit pixels 0xAARRGGBB, rows top to bottom as seen on screen.
struct Image32 {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    Image32() = default;
    Image32(int w, int h, std::uint32_t fill = 0xFF000000u)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}
    bool empty() const { return width <= 0 || height <= 0; }
    std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline std::uint32_t makeRgb(int r, int g, int b) {
    return 0xFF000000u | (static_cast<std::uint32_t>(r & 255) << 16) |
           (static_cast<std::uint32_t>(g & 255) << 8) | static_cast<std::uint32_t>(b & 255);
}
inline int redOf(std::uint32_t p) {
    return (p >> 16) & 255;
}
inline int greenOf(std::uint32_t p) {
    return (p >> 8) & 255;
}
inline int blueOf(std::uint32_t p) {
    return p & 255;
}

// Largest width x height held whole in memory (protects against absurd
// headers); rows read one at a time from a file need only be there.
inline constexpr std::uint64_t kMaxBmpPixels = 1ull << 28;

struct BmpLayout;

// A bitmap file read a row at a time: opening reads and checks the headers
// and the palette only (every uncompressed row must be in the file; the size
// cap applies to run-length files and readPicture()), each uncompressed row is read
// from the file when it is asked for. Run-length encoded files are decoded
// whole when opened. Errors name the file.
class BmpRowReader {
  public:
    BmpRowReader();
    ~BmpRowReader();
    BmpRowReader(const BmpRowReader&) = delete;
    BmpRowReader& operator=(const BmpRowReader&) = delete;

    bool open(const std::string& path, std::string* error = nullptr);
    int width() const;
    int height() const;
    // Picture row y (0 = top as seen on screen) into width() pixels.
    bool readRow(int y, std::uint32_t* out, std::string* error = nullptr);
    // The whole picture (once: a run-length picture is handed over).
    bool readPicture(Image32& out, std::string* error = nullptr);

  private:
    void close();
    bool openDecoded(const Bytes& bytes, std::string* error);
    bool readAt(std::uint64_t at, std::uint8_t* out, std::size_t n, std::string* error);

    std::string path_;
    int fd_ = -1;
    std::unique_ptr<BmpLayout> layout_; // set while rows are read from the file
    Image32 decoded_;                   // a run-length encoded picture
    Bytes row_;
};

// Decodes a bitmap file's bytes. On failure returns false with an error text.
bool decodeBmp(std::span<const std::uint8_t> data, Image32& out, std::string* error = nullptr);
// Reads and decodes a file; errors name the file.
bool readBmp(const std::string& path, Image32& out, std::string* error = nullptr);

// A 24-bit bottom-up bitmap file of the image.
Bytes encodeBmp24(const Image32& img);
// An 8-bit bottom-up bitmap file: `indices` hold one palette index per pixel,
// rows top to bottom; `palette` holds up to 256 colours 0x00RRGGBB.
Bytes encodeBmp8(int width, int height, std::span<const std::uint8_t> indices,
                 std::span<const std::uint32_t> palette);

// Atomic writes of the above; errors name the file.
bool writeBmp24(const std::string& path, const Image32& img, std::string* error = nullptr);
bool writeBmp8(const std::string& path, int width, int height, std::span<const std::uint8_t> indices,
               std::span<const std::uint32_t> palette, std::string* error = nullptr);

} // namespace common
