#include "common/bigarray.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Sizes either side of the point where arrays come from the system already
// zeroed, and the empty array (a zero-point grid asks for one).
TEST(BigArray, ResetZeroGivesZerosAtEverySizeIncludingNone) {
    constexpr std::size_t big = common::BigArray<std::uint64_t>::kZeroedFrom / sizeof(std::uint64_t);
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, big - 1, big, big + 1}) {
        SCOPED_TRACE(n);
        common::BigArray<std::uint64_t> a(n);
        for (std::size_t i = 0; i < n; ++i)
            a[i] = 0x5555; // dirty what the allocator may hand back
        a.resetZero(n);
        ASSERT_EQ(a.size(), n);
        EXPECT_EQ(a.empty(), n == 0);
        bool zeros = true;
        for (std::size_t i = 0; i < n; ++i)
            zeros = zeros && a[i] == 0;
        EXPECT_TRUE(zeros);

        const common::BigArray<std::uint64_t> copy = a;
        EXPECT_EQ(copy.size(), n);
    }
}

} // namespace
