// The platform's 32-bit linear congruential generator:
//   seed = seed * 134775813 + 1 (mod 2^32)
// whole-number draw in 0..n-1 = high 32 bits of the 64-bit product seed * n,
// real draw in [0, 1) = seed / 2^32.
#pragma once
#include <cstdint>

namespace common {

class PlatformRandom {
  public:
    explicit PlatformRandom(std::uint32_t seed = 0) : seed_(seed) {}

    std::uint32_t seed() const { return seed_; }
    void setSeed(std::uint32_t s) { seed_ = s; }

    // Seeds from the local clock: ((hour*60+minute)*60+second)*1000+millisecond.
    void randomize();

    // Whole number in 0..n-1 (0 for n = 0 or negative n); advances the seed.
    std::int32_t nextInt(std::int32_t n);
    // Real in [0, 1); advances the seed.
    double nextReal();

    // The seed the clock would give now.
    static std::uint32_t clockSeed();

  private:
    void step() { seed_ = seed_ * 134775813u + 1u; }
    std::uint32_t seed_;
};

} // namespace common
