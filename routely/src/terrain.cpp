#include "routely/terrain.h"

#include "common/fileio.h"
#include "common/rounding.h"
#include "routely/numtext.h"
#include "terrain/layout.h"

#include <algorithm>
#include <cmath>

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
    col = std::clamp(col, 0, mapMaxX);
    row = std::clamp(row, 0, mapMaxY);
    return heights[static_cast<std::size_t>(row) * width() + col];
}

std::int16_t Terrain::rawAtRow(int col, int row) const {
    col = std::clamp(col, 0, mapMaxX);
    row = std::clamp(row, 0, mapMaxY);
    return raw[static_cast<std::size_t>(row) * width() + col];
}

float Terrain::heightAtRounded(double x, double y) const {
    return heightAt(common::roundToInt(x), common::roundToInt(y));
}

float Terrain::toHeight(int elevation) const {
    return static_cast<float>(static_cast<double>(elevation) * heightScale / 65536.0 + baseHeight);
}

int Terrain::toRaw(double height) const {
    if (heightScale == 0) return 0;
    return common::roundToInt((height - baseHeight) * 65536.0 / heightScale);
}

bool ReadFile(const std::string& path, Terrain& out, common::Prompter& prompter,
              const common::Progress& progress, int* errorNumber) {
    out = Terrain{};
    auto fail = [&](int number) {
        prompter.message("Error", kReadError, common::Icon::Error);
        prompter.message("", "Error = " + std::to_string(number), common::Icon::None);
        if (errorNumber) *errorNumber = number;
        out = Terrain{};
        return false;
    };

    common::Bytes data;
    std::string error;
    if (!common::readFile(path, data, &error))
        return fail(common::fileExists(path) ? kErrAccess : kErrFileNotFound);
    common::ByteReader r(data);
    if (!r.match(terrain::kMagic)) {
        prompter.message("Error", "File is not a Terragen Terrain file.", common::Icon::Error);
        return false;
    }

    int xCount = 0, yCount = 0;
    for (;;) {
        auto marker = r.bytes(4);
        if (!marker) {
            prompter.message("Error",
                             "End of file reached without finding terrain data. Probably not a Terragen "
                             "Terrain file.",
                             common::Icon::Error);
            return false;
        }
        std::string m(marker->begin(), marker->end());
        if (m == terrain::kSize) {
            auto v = r.i16();
            if (!v || !r.skip(2)) return fail(kErrPastEnd);
            xCount = yCount = *v + 1;
        } else if (m == terrain::kXpts) {
            auto v = r.u16();
            if (!v || !r.skip(2)) return fail(kErrPastEnd);
            xCount = *v;
        } else if (m == terrain::kYpts) {
            auto v = r.u16();
            if (!v || !r.skip(2)) return fail(kErrPastEnd);
            yCount = *v;
        } else if (m == terrain::kAltw) {
            break;
        }
    }
    // A grid without points cannot be shown or flown over.
    if (xCount < 1 || yCount < 1) return fail(kErrPastEnd);

    Terrain t;
    t.mapMaxX = xCount - 1;
    t.mapMaxY = yCount - 1;
    auto scale = r.i16();
    auto base = r.i16();
    if (!scale || !base) return fail(kErrPastEnd);
    t.heightScale = *scale;
    t.baseHeight = *base;
    const std::size_t w = static_cast<std::size_t>(xCount);
    if (!r.has(2 * w * static_cast<std::size_t>(yCount))) return fail(kErrPastEnd);
    t.heights.resize(w * yCount);
    t.raw.resize(w * yCount);
    int high = -32768, low = 32767;
    double percent = 0;
    for (int row = t.mapMaxY; row >= 0; --row) {
        for (std::size_t x = 0; x < w; ++x) {
            std::int16_t e = *r.i16();
            high = std::max<int>(high, e);
            low = std::min<int>(low, e);
            t.raw[row * w + x] = e;
            t.heights[row * w + x] = t.toHeight(e);
        }
        if (t.mapMaxY > 0) {
            percent += 100.0 / t.mapMaxY;
            progress(common::roundToInt(percent));
        }
        if (progress.stopRequested()) return fail(kErrPastEnd);
    }
    t.rawHighest = static_cast<std::int16_t>(high);
    t.rawLowest = static_cast<std::int16_t>(low);
    if (t.heightScale < 0) std::swap(t.rawHighest, t.rawLowest);
    out = std::move(t);
    return true;
}

std::string statisticsText(const Terrain& t) {
    const std::string br = "\r\n";
    const double points = static_cast<double>(t.width()) * t.length();
    // The mean raw value, summed in single precision as the program always did.
    float mean = 0;
    const float share = static_cast<float>(1.0 / points);
    for (std::int16_t e : t.raw)
        mean += static_cast<float>(e) * share;
    const float hi = t.highest(), lo = t.lowest();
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
