/*
 * Terrain keeps the grid as signed 16-bit raw values in rows of width points. Each height is raw ×
 * heightScale / 65536 + baseHeight, and lookups outside the grid take the nearest edge point.
 * ReadFile checks the magic, scans 4-byte markers for the point counts until the altitude marker,
 * then reads scale, base and rows through the buffered Source. The rows are stored from the last
 * row index down to 0. statisticsText summarises a loaded grid.
 */
#include "routely/terrain.h"

#include "common/bytes.h"
#include "common/fileio.h"
#include "common/rounding.h"
#include "routely/numtext.h"
#include "terrain/layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace routely {

namespace {

// Runtime error numbers shown after the read-error message.
constexpr int kErrFileNotFound = 53;
constexpr int kErrPastEnd = 62;
constexpr int kErrAccess = 75;

const char* kReadError = "Possible error while opening or reading file. File may be being used, have "
                         "insufficient data, or be corrupt.";

} // namespace

float Terrain::atRow(int col, int row) const {
    return toHeight(rawAtRow(col, row));
}

// Writes count heights of one row starting at col. For example, with mapMaxX 9, col -2 and count
// 14: two copies of column 0, columns 0…9, then two copies of column 9. The row is clamped too.
void Terrain::readRow(int row, int col, int count, float* out) const {
    if (count <= 0) return;
    if (empty()) {
        std::fill_n(out, count, 0.0f);
        return;
    }
    const std::int16_t* e = &raw[static_cast<std::size_t>(std::clamp(row, 0, mapMaxY)) * width()];
    // For example, scale 200, base 10 and raw 32768 give 32768 × 200 / 65536 + 10 = 110.
    const double perUnit = heightScale / 65536.0, base = baseHeight;
    // Columns left and right of the grid take its edge points, as atRow does.
    int k = 0;
    for (; k < count && col + k < 0; ++k)
        out[k] = static_cast<float>(e[0] * perUnit + base);
    const int inside = std::min(count, mapMaxX + 1 - col);
    for (; k < inside; ++k)
        out[k] = static_cast<float>(e[col + k] * perUnit + base);
    for (; k < count; ++k)
        out[k] = static_cast<float>(e[mapMaxX] * perUnit + base);
}

std::int16_t Terrain::rawAtRow(int col, int row) const {
    col = std::clamp(col, 0, mapMaxX);
    row = std::clamp(row, 0, mapMaxY);
    return raw[static_cast<std::size_t>(row) * width() + col];
}

// Rounds both coordinates to the nearest grid point before the lookup.
float Terrain::heightAtRounded(double x, double y) const {
    return heightAt(common::roundToInt(x), common::roundToInt(y));
}

namespace {

// The file through a buffer: pieces of any length, in order. Big pieces
// go straight from the file into their place once the buffer is used up.
class Source {
  public:
    explicit Source(common::FileReader& f) : f_(f) {}
    // Fills dst with the next n bytes; false when the file ends first
    // (`failed` tells a read error apart).
    bool get(void* dst, std::size_t n) {
        auto* out = static_cast<std::uint8_t*>(dst);
        while (n > 0) {
            if (at_ == buf_.size()) {
                // With the buffer used up and at least 4096 bytes wanted, the rest is read
                // straight into dst. The result is true only if all of it arrived.
                if (n >= kDirect) {
                    std::size_t got = 0;
                    if (!f_.read(out, n, got)) failed = true;
                    total_ += got;
                    return got == n;
                }
                if (!refill()) return false;
            }
            const std::size_t k = std::min(n, buf_.size() - at_);
            std::memcpy(out, buf_.data() + at_, k);
            at_ += k;
            out += k;
            n -= k;
        }
        return true;
    }
    // Bytes taken so far.
    std::uint64_t consumed() const { return total_ - (buf_.size() - at_); }
    bool failed = false;

  private:
    static constexpr std::size_t kPiece = 1 << 20;
    static constexpr std::size_t kDirect = 1 << 12;
    // Loads up to 1 MiB. It returns false when nothing arrived, which is the file's end or a read
    // error; failed tells the two apart.
    bool refill() {
        buf_.resize(kPiece);
        std::size_t got = 0;
        if (!f_.read(buf_.data(), kPiece, got)) failed = true;
        buf_.resize(got);
        total_ += got;
        at_ = 0;
        return got > 0;
    }
    common::FileReader& f_;
    common::Bytes buf_;
    std::size_t at_ = 0;
    std::uint64_t total_ = 0;
};

} // namespace

bool ReadFile(const std::string& path, Terrain& out, common::Prompter& prompter,
              const common::Progress& progress, int* errorNumber) {
    // Any failure leaves out as an empty terrain.
    out = Terrain{};
    auto fail = [&](int number) {
        prompter.message("Error", kReadError, common::Icon::Error);
        prompter.message("Error", "Error = " + std::to_string(number), common::Icon::None);
        if (errorNumber) *errorNumber = number;
        out = Terrain{};
        return false;
    };

    common::FileReader file;
    // A file that exists but cannot be opened reports the access number, and a missing file
    // reports the not-found number.
    if (!file.open(path)) return fail(common::fileExists(path) ? kErrAccess : kErrFileNotFound);
    Source in(file);
    // A read error anywhere counts as a file that cannot be read.
    auto short_ = [&](int number) { return fail(in.failed ? kErrAccess : number); };
    char magic[terrain::kMagicBytes];
    // A wrong magic shows its own message and sets no error number.
    if (!in.get(magic, sizeof magic) || std::memcmp(magic, terrain::kMagic.data(), sizeof magic) != 0) {
        if (in.failed) return fail(kErrAccess);
        prompter.message("Error", "File is not a Terragen Terrain file.", common::Icon::Error);
        return false;
    }

    int xCount = 0, yCount = 0;
    // Any other 4-byte group is passed over, and the next 4 bytes are tried as a marker.
    for (;;) {
        std::uint8_t marker[4];
        if (!in.get(marker, 4)) {
            if (in.failed) return fail(kErrAccess);
            prompter.message("Error",
                             "End of file reached without finding terrain data. Probably not a Terragen "
                             "Terrain file.",
                             common::Icon::Error);
            return false;
        }
        const std::string_view m(reinterpret_cast<const char*>(marker), 4);
        // Each count is 2 bytes and 2 bytes of padding.
        std::uint8_t v[4];
        if (m == terrain::kSize) {
            if (!in.get(v, 4)) return short_(kErrPastEnd);
            // The size marker gives points per side less one: 256 means a 257 × 257 grid. A later
            // XPTS or YPTS marker overrides it.
            xCount = yCount = static_cast<std::int16_t>(common::loadLE16(v)) + 1;
        } else if (m == terrain::kXpts) {
            if (!in.get(v, 4)) return short_(kErrPastEnd);
            xCount = common::loadLE16(v);
        } else if (m == terrain::kYpts) {
            if (!in.get(v, 4)) return short_(kErrPastEnd);
            yCount = common::loadLE16(v);
        } else if (m == terrain::kAltw) {
            break;
        }
    }
    // A grid without points cannot be shown or flown over.
    if (xCount < 1 || yCount < 1) return fail(kErrPastEnd);

    Terrain t;
    t.mapMaxX = xCount - 1;
    t.mapMaxY = yCount - 1;
    std::uint8_t sb[4];
    if (!in.get(sb, 4)) return short_(kErrPastEnd);
    t.heightScale = static_cast<std::int16_t>(common::loadLE16(sb));
    t.baseHeight = static_cast<std::int16_t>(common::loadLE16(sb + 2));
    const std::size_t w = static_cast<std::size_t>(xCount);
    const std::uint64_t need = 2ull * w * static_cast<std::uint64_t>(yCount);
    // A file too short for its grid is refused before anything is made.
    if (file.regular() && file.size() >= in.consumed() && file.size() - in.consumed() < need)
        return fail(kErrPastEnd);
    t.raw.reset(w * static_cast<std::size_t>(yCount));
    int high = -32768, low = 32767;
    double percent = 0;
    // Rows are read from index mapMaxY down to 0. Each is converted from little-endian in place,
    // and the raw range is widened.
    for (int row = t.mapMaxY; row >= 0; --row) {
        std::int16_t* raw = &t.raw[static_cast<std::size_t>(row) * w];
        if (!in.get(raw, 2 * w)) return short_(kErrPastEnd);
        common::fromLE16s(raw, w);
        const terrain::ElevationRange r = terrain::elevationRange(raw, w);
        high = std::max<int>(high, r.highest);
        low = std::min<int>(low, r.lowest);
        if (t.mapMaxY > 0) {
            percent += 100.0 / t.mapMaxY;
            progress(common::roundToInt(percent));
        }
        // A stop request during reading discards everything read so far.
        if (progress.stopRequested()) return fail(kErrPastEnd);
    }
    t.rawHighest = static_cast<std::int16_t>(high);
    t.rawLowest = static_cast<std::int16_t>(low);
    // A negative scale makes the lowest raw value the highest height, so the two swap.
    if (t.heightScale < 0) std::swap(t.rawHighest, t.rawLowest);
    out = std::move(t);
    return true;
}

// Reports size, height range and two averages. "Average height" is the midpoint of the raw range:
// raw -100 and 300 give 100 before conversion. "Weighted" is the converted mean of every raw
// value.
std::string statisticsText(const Terrain& t) {
    const std::string br = "\r\n";
    const double points = static_cast<double>(t.width()) * t.length();
    // The mean raw value, summed in single precision as the program always did.
    float mean = 0;
    const float share = static_cast<float>(1.0 / points);
    for (std::int16_t e : t.raw)
        mean += static_cast<float>(e) * share;
    const float hi = t.highest(), lo = t.lowest();
    // Integer division truncates toward zero, so raw -3 and 0 give -1.
    const int midRaw = (t.rawLowest + t.rawHighest) / 2;
    const float weighted =
        static_cast<float>(t.heightScale * static_cast<double>(mean) / 65536.0 + t.baseHeight);
    std::string s;
    s += "Width: " + std::to_string(t.width()) + br;
    s += "Length: " + std::to_string(t.length()) + br;
    s += "Total area: " + plainText(points) + " units\xC2\xB2" + br + br;
    s += "Maximum height: " + format2(hi) + br;
    s += "Minimum height: " + format2(lo) + br;
    s += "Height range: " + format2(static_cast<float>(hi - lo)) + br;
    s += "Average height: " + format2(t.toHeight(midRaw)) + br;
    s += "Weighted average: " + format2(weighted) + br;
    s += "(TG) Base height: " + std::to_string(t.baseHeight) + br;
    s += "(TG) Height scale: " + std::to_string(t.heightScale) + br + br;
    s += "(TG) = Values read from terrain file.";
    return s;
}

} // namespace routely
