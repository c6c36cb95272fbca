// The Terragen terrain file layout: a 16-byte magic, chunks of fixed length
// (a 4-byte marker, no length field), the elevations of ALTW, 0 or 2 zero
// bytes up to a multiple of 4, and the "EOF " marker. All numbers are
// little-endian. Readers are the programs' own; this unit fixes the layout
// and writes the 48-byte header that the simple writers share.
#pragma once
#include "common/bytes.h"
#include <cstdint>
#include <span>
#include <string_view>

namespace terrain {

inline constexpr std::string_view kMagic = "TERRAGENTERRAIN ";
inline constexpr std::string_view kSize = "SIZE";
inline constexpr std::string_view kXpts = "XPTS";
inline constexpr std::string_view kYpts = "YPTS";
inline constexpr std::string_view kScal = "SCAL";
inline constexpr std::string_view kCrad = "CRAD";
inline constexpr std::string_view kCrvm = "CRVM";
inline constexpr std::string_view kAltw = "ALTW";
inline constexpr std::string_view kEof = "EOF ";

inline constexpr std::size_t kMagicBytes = 16;
inline constexpr std::size_t kHeader48 = 48;
// Bytes after the marker for the fixed chunks; ALTW is 4 + 2 x points (+ pad).
inline constexpr std::size_t kSizeData = 4, kXptsData = 4, kYptsData = 4, kScalData = 12, kCradData = 4,
                             kCrvmData = 4;

// Largest count an XPTS or YPTS field can hold.
inline constexpr std::uint32_t kMaxPoints = 65535;

// Values of the 48-byte header of the simple writers.
struct Header48 {
    std::uint32_t xpts = 0;
    std::uint32_t ypts = 0;
    std::int16_t heightScale = 0;
    std::int16_t baseHeight = 0;
    std::uint16_t padSize = 0; // padding word after SIZE (offset 22)
    std::uint16_t padXpts = 0; // offset 30
    std::uint16_t padYpts = 0; // offset 38
};

// Number of zero bytes that follow `points` elevations (0 or 2).
inline constexpr std::size_t paddingAfter(std::uint64_t points) {
    return (points % 2) ? 2 : 0;
}
// Length of a file of the 48-byte header with this grid.
inline constexpr std::uint64_t fileSize48(std::uint64_t xpts, std::uint64_t ypts) {
    return kHeader48 + 2 * xpts * ypts + paddingAfter(xpts * ypts) + 4;
}

// Writes the 48 header bytes to `out` (which must hold 48 bytes). Only the
// low 16 bits of each count are stored; SIZE is min(xpts, ypts) - 1.
void writeHeader48(std::uint8_t* out, const Header48& h);
void appendHeader48(common::ByteWriter& w, const Header48& h);
// Appends the padding after `points` elevations and the end marker.
void appendTrailer(common::ByteWriter& w, std::uint64_t points);

// A complete file of the 48-byte layout from the elevations, row 0 first.
common::Bytes buildFile48(const Header48& h, std::span<const std::int16_t> elevations);

// Height in terrain units of an elevation.
inline double absoluteHeight(std::int16_t baseHeight, std::int16_t heightScale, std::int16_t elevation) {
    return baseHeight + static_cast<double>(elevation) * heightScale / 65536.0;
}

// The lowest and highest of n elevations (32767 and -32768 for none).
struct ElevationRange {
    std::int16_t lowest = 32767, highest = -32768;
};
inline ElevationRange elevationRange(const std::int16_t* e, std::size_t n) {
    // Blocks of a fixed length, which the compiler turns into vector code.
    constexpr std::size_t kBlock = 64;
    ElevationRange r;
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        std::int16_t lo = r.lowest, hi = r.highest;
        for (std::size_t k = 0; k < kBlock; ++k) {
            lo = e[i + k] < lo ? e[i + k] : lo;
            hi = e[i + k] > hi ? e[i + k] : hi;
        }
        r.lowest = lo;
        r.highest = hi;
    }
    for (; i < n; ++i) {
        r.lowest = e[i] < r.lowest ? e[i] : r.lowest;
        r.highest = e[i] > r.highest ? e[i] : r.highest;
    }
    return r;
}

} // namespace terrain
