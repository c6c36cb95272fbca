// Terrain file bytes written chunk by chunk, for tests of the readers.
#pragma once
#include "common/bytes.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace suitetest {

class TerrainBuilder {
  public:
    explicit TerrainBuilder(std::string_view magic = "TERRAGENTERRAIN ") { w_.text(magic); }

    TerrainBuilder& size(std::uint16_t v) { return chunk16("SIZE", v); }
    TerrainBuilder& xpts(std::uint16_t v) { return chunk16("XPTS", v); }
    TerrainBuilder& ypts(std::uint16_t v) { return chunk16("YPTS", v); }
    // A marker with a 16-bit value and a zero padding word.
    TerrainBuilder& chunk16(std::string_view marker, std::uint16_t v) {
        w_.text(marker);
        w_.u16(v);
        w_.u16(0);
        return *this;
    }
    TerrainBuilder& scal(float x, float y, float z) {
        w_.text("SCAL");
        w_.f32(x);
        w_.f32(y);
        w_.f32(z);
        return *this;
    }
    TerrainBuilder& crad(float radius) {
        w_.text("CRAD");
        w_.f32(radius);
        return *this;
    }
    TerrainBuilder& crvm(std::uint32_t mode) {
        w_.text("CRVM");
        w_.u32(mode);
        return *this;
    }
    // ALTW with its scale and base, the elevations and the zero padding up to 4.
    TerrainBuilder& altw(std::int16_t heightScale, std::int16_t baseHeight,
                         const std::vector<std::int16_t>& elevations) {
        w_.text("ALTW");
        w_.i16(heightScale);
        w_.i16(baseHeight);
        for (auto e : elevations)
            w_.i16(e);
        w_.padTo(4);
        return *this;
    }
    TerrainBuilder& eof() {
        w_.text("EOF ");
        return *this;
    }
    // Raw bytes, for damaged files.
    TerrainBuilder& raw(std::string_view text) {
        w_.text(text);
        return *this;
    }

    const common::Bytes& bytes() const { return w_.data(); }
    std::string str() const { return std::string(w_.data().begin(), w_.data().end()); }

  private:
    common::ByteWriter w_;
};

} // namespace suitetest
