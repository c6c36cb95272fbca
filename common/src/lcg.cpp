/*
 * Draws numbers from the state in seed_, which randomize sets from the local time of day. Each
 * draw calls step() first and then scales the new seed_ either to an integer range or to a real in
 * [0, 1).
 */
#include "common/lcg.h"

#include <chrono>
#include <ctime>

namespace common {

std::uint32_t PlatformRandom::clockSeed() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    // Milliseconds since local midnight, so the value lies in 0..86,399,999; for example,
    // 01:02:03.456 gives ((60 + 2) * 60 + 3) * 1000 + 456 = 3,723,456.
    return static_cast<std::uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ms);
}

void PlatformRandom::randomize() {
    seed_ = clockSeed();
}

std::int32_t PlatformRandom::nextInt(std::int32_t n) {
    step();
    // step() runs before this check, so a draw with n <= 0 still uses up one state.
    if (n <= 0) return 0;
    // The high 32 bits of seed_ * n fall in 0..n-1; for example, seed_ 0x80000000 with n 10 gives
    // 5.
    return static_cast<std::int32_t>((static_cast<std::uint64_t>(seed_) * static_cast<std::uint32_t>(n)) >>
                                     32);
}

double PlatformRandom::nextReal() {
    step();
    return static_cast<double>(seed_) / 4294967296.0;
}

} // namespace common
