// Little-endian byte buffers with bounds checks. Binary formats are read and
// written field by field through these, never by dumping structs.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common {

using Bytes = std::vector<std::uint8_t>;

class ByteWriter {
  public:
    ByteWriter() = default;
    explicit ByteWriter(std::size_t reserve) { buf_.reserve(reserve); }

    void u8(std::uint8_t v) { buf_.push_back(v); }
    void u16(std::uint16_t v) {
        buf_.push_back(static_cast<std::uint8_t>(v));
        buf_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void u16be(std::uint16_t v) {
        buf_.push_back(static_cast<std::uint8_t>(v >> 8));
        buf_.push_back(static_cast<std::uint8_t>(v));
    }
    void u32be(std::uint32_t v) {
        u16be(static_cast<std::uint16_t>(v >> 16));
        u16be(static_cast<std::uint16_t>(v));
    }
    void text(std::string_view s) { buf_.insert(buf_.end(), s.begin(), s.end()); }
    void bytes(std::span<const std::uint8_t> b) { buf_.insert(buf_.end(), b.begin(), b.end()); }
    void zeros(std::size_t n) { buf_.insert(buf_.end(), n, 0); }
    // Zero bytes up to the next multiple of `align`.
    void padTo(std::size_t align) {
        while (buf_.size() % align)
            buf_.push_back(0);
    }
    // Overwrites a 16-bit value at an earlier offset (must lie inside the buffer).
    void patchU16(std::size_t at, std::uint16_t v) {
        buf_.at(at) = static_cast<std::uint8_t>(v);
        buf_.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
    }
    void patchU32(std::size_t at, std::uint32_t v) {
        patchU16(at, static_cast<std::uint16_t>(v));
        patchU16(at + 2, static_cast<std::uint16_t>(v >> 16));
    }

    std::size_t size() const { return buf_.size(); }
    const Bytes& data() const { return buf_; }
    Bytes& data() { return buf_; }
    Bytes take() { return std::move(buf_); }

  private:
    Bytes buf_;
};

// Reads from a byte span; every getter checks the bounds and returns
// std::nullopt (leaving the position unchanged) when the data runs out.
class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> d) : d_(d) {}

    std::size_t pos() const { return pos_; }
    std::size_t size() const { return d_.size(); }
    std::size_t remaining() const { return d_.size() - pos_; }
    bool seek(std::size_t p) {
        if (p > d_.size()) return false;
        pos_ = p;
        return true;
    }
    bool skip(std::size_t n) {
        if (n > remaining()) return false;
        pos_ += n;
        return true;
    }
    bool has(std::size_t n) const { return n <= remaining(); }

    std::optional<std::uint8_t> u8() {
        if (!has(1)) return std::nullopt;
        return d_[pos_++];
    }
    std::optional<std::uint16_t> u16() {
        if (!has(2)) return std::nullopt;
        std::uint16_t v = static_cast<std::uint16_t>(d_[pos_] | (d_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    std::optional<std::int16_t> i16() {
        auto v = u16();
        if (!v) return std::nullopt;
        return static_cast<std::int16_t>(*v);
    }
    std::optional<std::uint32_t> u32() {
        if (!has(4)) return std::nullopt;
        std::uint32_t v = static_cast<std::uint32_t>(d_[pos_]) |
                          (static_cast<std::uint32_t>(d_[pos_ + 1]) << 8) |
                          (static_cast<std::uint32_t>(d_[pos_ + 2]) << 16) |
                          (static_cast<std::uint32_t>(d_[pos_ + 3]) << 24);
        pos_ += 4;
        return v;
    }
    std::optional<std::int32_t> i32() {
        auto v = u32();
        if (!v) return std::nullopt;
        return static_cast<std::int32_t>(*v);
    }
    std::optional<float> f32() {
        auto v = u32();
        if (!v) return std::nullopt;
        float f;
        std::uint32_t bits = *v;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    std::optional<std::uint16_t> u16be() {
        if (!has(2)) return std::nullopt;
        std::uint16_t v = static_cast<std::uint16_t>((d_[pos_] << 8) | d_[pos_ + 1]);
        pos_ += 2;
        return v;
    }
    std::optional<std::uint32_t> u32be() {
        if (!has(4)) return std::nullopt;
        std::uint32_t v =
            (static_cast<std::uint32_t>(d_[pos_]) << 24) | (static_cast<std::uint32_t>(d_[pos_ + 1]) << 16) |
            (static_cast<std::uint32_t>(d_[pos_ + 2]) << 8) | static_cast<std::uint32_t>(d_[pos_ + 3]);
        pos_ += 4;
        return v;
    }
    // The next n bytes as a view, or nullopt when fewer remain.
    std::optional<std::span<const std::uint8_t>> bytes(std::size_t n) {
        if (!has(n)) return std::nullopt;
        auto s = d_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    // True (and advances) when the next bytes equal `s`.
    bool match(std::string_view s) {
        if (!has(s.size()) || std::memcmp(d_.data() + pos_, s.data(), s.size()) != 0) return false;
        pos_ += s.size();
        return true;
    }
    bool peekIs(std::string_view s) const {
        return has(s.size()) && std::memcmp(d_.data() + pos_, s.data(), s.size()) == 0;
    }

  private:
    std::span<const std::uint8_t> d_;
    std::size_t pos_ = 0;
};

// Little-endian loads and stores at a fixed offset, for callers that have
// already checked the bounds.
inline std::uint16_t loadLE16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t loadLE32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void storeLE16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void storeLE32(std::uint8_t* p, std::uint32_t v) {
    storeLE16(p, static_cast<std::uint16_t>(v));
    storeLE16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

// n signed little-endian 16-bit values from `p` into `out`: a plain copy on a
// little-endian machine.
inline void loadLE16s(const std::uint8_t* p, std::size_t n, std::int16_t* out) {
    if constexpr (std::endian::native == std::endian::little) {
        if (n != 0) std::memcpy(out, p, 2 * n);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<std::int16_t>(loadLE16(p + 2 * i));
    }
}
// Values whose little-endian bytes were read straight into `v` turned into
// numbers in place; nothing to do on a little-endian machine.
inline void fromLE16s(std::int16_t* v, std::size_t n) {
    if constexpr (std::endian::native != std::endian::little) {
        for (std::size_t i = 0; i < n; ++i) {
            std::uint8_t b[2];
            std::memcpy(b, v + i, 2);
            v[i] = static_cast<std::int16_t>(loadLE16(b));
        }
    }
}

} // namespace common
