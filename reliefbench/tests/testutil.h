// Small helpers shared by the Reliefbench tests.
#pragma once
#include "heightfield.h"

#include <cstdint>

namespace rbtest {

// A height pattern that differs at every point and uses both bytes.
inline std::uint16_t pattern(int x, int y) {
    return static_cast<std::uint16_t>(x * 251 + y * 7919 + 3);
}

inline void fill(reliefbench::Heightfield& hf, std::uint16_t (*f)(int, int)) {
    for (int x = 0; x < reliefbench::kGrid; ++x)
        for (int y = 0; y < reliefbench::kGrid; ++y)
            hf.setHeight(x, y, f(x, y));
    hf.maxmin();
}

} // namespace rbtest
