// Tag bytes for the generated files of the benchmarks.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

namespace benchbytes {

// A tag: name, little-endian length, data and zero padding to 4.
inline std::string tag(const std::string& name, const std::string& data) {
    std::string s = name;
    auto n = static_cast<std::uint32_t>(data.size());
    for (int k = 0; k < 4; ++k)
        s += static_cast<char>((n >> (8 * k)) & 0xFF);
    s += data;
    while (s.size() % 4)
        s += '\0';
    return s;
}

inline std::string f32(float v) {
    char b[4];
    std::memcpy(b, &v, 4);
    return std::string(b, 4);
}

} // namespace benchbytes
