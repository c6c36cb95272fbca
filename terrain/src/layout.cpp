/*
 * Fills the 48-byte header of the simple writers and builds whole files from it. appendHeader48
 * and appendTrailer feed a ByteWriter, and buildFile48 puts the header, the elevations and the
 * trailer in that order.
 */
#include "terrain/layout.h"

#include <algorithm>
#include <cstring>

namespace terrain {

void writeHeader48(std::uint8_t* out, const Header48& h) {
    using common::storeLE16;
    std::memcpy(out, kMagic.data(), 16);
    std::memcpy(out + 16, kSize.data(), 4);
    // 513 by 257 points stores 256 here, 513 at offset 28 and 257 at offset 36.
    storeLE16(out + 20, static_cast<std::uint16_t>(std::min(h.xpts, h.ypts) - 1));
    storeLE16(out + 22, h.padSize);
    std::memcpy(out + 24, kXpts.data(), 4);
    storeLE16(out + 28, static_cast<std::uint16_t>(h.xpts));
    storeLE16(out + 30, h.padXpts);
    std::memcpy(out + 32, kYpts.data(), 4);
    storeLE16(out + 36, static_cast<std::uint16_t>(h.ypts));
    storeLE16(out + 38, h.padYpts);
    std::memcpy(out + 40, kAltw.data(), 4);
    storeLE16(out + 44, static_cast<std::uint16_t>(h.heightScale));
    storeLE16(out + 46, static_cast<std::uint16_t>(h.baseHeight));
}

void appendHeader48(common::ByteWriter& w, const Header48& h) {
    std::uint8_t buf[kHeader48];
    writeHeader48(buf, h);
    w.bytes(buf);
}

void appendTrailer(common::ByteWriter& w, std::uint64_t points) {
    w.zeros(paddingAfter(points));
    w.text(kEof);
}

common::Bytes buildFile48(const Header48& h, std::span<const std::int16_t> elevations) {
    // The writer is sized from the grid: 3 x 3 points gives 48 + 18 + 2 + 4 = 72 bytes.
    common::ByteWriter w(static_cast<std::size_t>(fileSize48(h.xpts, h.ypts)));
    appendHeader48(w, h);
    for (std::int16_t e : elevations)
        w.i16(e);
    // The padding follows the number of elevations actually given, not xpts x ypts.
    appendTrailer(w, elevations.size());
    return w.take();
}

} // namespace terrain
