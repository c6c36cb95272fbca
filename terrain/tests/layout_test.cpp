/*
 * Checks the binary terrain file writer and the elevation range scan. fileSize48 and buildFile48
 * must agree on the length for any grid, and the written header must put its four-byte tags and
 * little-endian values at fixed offsets. The samples follow from offset 48, padded to a multiple
 * of four and closed by a four-byte trailer.
 */
#include "terrain/layout.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace terrain;

TEST(TerrainLayout, FileSizesFollowThePaddingRule) {
    // Each size is 48 header bytes plus two per sample, rounded up to four, plus 4 trailer bytes:
    // 3 by 3 gives 48 + 18 = 66, padded to 68, then 72; 257 by 257 gives 48 + 132098 = 132146,
    // padded to 132148, then 132152.
    struct Case {
        std::uint32_t x, y;
        std::uint64_t size;
    } cases[] = {{3, 3, 72}, {2, 2, 60}, {1, 1, 56}, {257, 257, 132152}, {300, 200, 120052}};
    for (const auto& c : cases) {
        EXPECT_EQ(fileSize48(c.x, c.y), c.size);
        // The samples are all zero because only their count matters to the length.
        std::vector<std::int16_t> elev(static_cast<std::size_t>(c.x) * c.y, 0);
        EXPECT_EQ(buildFile48({c.x, c.y, 43, 1}, elev).size(), c.size);
    }
}

TEST(TerrainLayout, HeaderFieldsAndTrailer) {
    Header48 h{300, 200, 64, 0, 0, 257, 257};
    std::vector<std::int16_t> elev(300 * 200, -2);
    common::Bytes f = buildFile48(h, elev);
    std::string s(f.begin(), f.end());
    EXPECT_EQ(s.substr(0, 16), "TERRAGENTERRAIN ");
    EXPECT_EQ(s.substr(16, 4), "SIZE");
    // For a 300 by 200 grid the value after the size tag is 199, one less than the 200 y points.
    EXPECT_EQ(common::loadLE16(f.data() + 20), 199);
    EXPECT_EQ(s.substr(24, 4), "XPTS");
    EXPECT_EQ(common::loadLE16(f.data() + 28), 300);
    EXPECT_EQ(common::loadLE16(f.data() + 30), 257);
    EXPECT_EQ(s.substr(32, 4), "YPTS");
    EXPECT_EQ(common::loadLE16(f.data() + 36), 200);
    EXPECT_EQ(common::loadLE16(f.data() + 38), 257);
    EXPECT_EQ(s.substr(40, 4), "ALTW");
    EXPECT_EQ(common::loadLE16(f.data() + 44), 64);
    // The first sample starts right after the header; -2 is stored as two's complement 0xFFFE.
    EXPECT_EQ(common::loadLE16(f.data() + 48), 0xFFFE);
    EXPECT_EQ(s.substr(s.size() - 4), "EOF ");

    // Nine samples take 18 bytes, so two zero bytes of padding come before the trailer.
    std::vector<std::int16_t> odd(9, 0x1234);
    common::Bytes g = buildFile48({3, 3, 43, 1}, odd);
    EXPECT_EQ(std::string(g.end() - 6, g.end()), std::string("\0\0EOF ", 6));
    EXPECT_EQ(common::loadLE16(g.data() + 46), 1);
}

// The extremes are found wherever they lie: in the whole blocks, in the
// tail after them, or nowhere (no elevations).
TEST(TerrainLayout, ElevationRangeFindsTheExtremesAnywhere) {
    // With no samples the range stays at its starting values, lowest at the int16 maximum and
    // highest at the minimum.
    EXPECT_EQ(terrain::elevationRange(nullptr, 0).lowest, 32767);
    EXPECT_EQ(terrain::elevationRange(nullptr, 0).highest, -32768);
    for (std::size_t n : {1u, 63u, 64u, 65u, 128u, 200u}) {
        // The low and high can land on the same index (n of 1, or odd n with lowAt n/2), where the
        // low value overwrites the high one, so the expected values come from minmax_element
        // rather than fixed numbers.
        for (std::size_t lowAt : {std::size_t{0}, n / 2, n - 1}) {
            std::vector<std::int16_t> e(n, 5);
            const std::size_t highAt = n - 1 - lowAt;
            e[highAt] = 32767;
            e[lowAt] = -32768;
            const auto r = terrain::elevationRange(e.data(), n);
            const auto [lo, hi] = std::minmax_element(e.begin(), e.end());
            EXPECT_EQ(r.lowest, *lo) << n << " " << lowAt;
            EXPECT_EQ(r.highest, *hi) << n << " " << lowAt;
        }
    }
}
