/*
 * Builds a terrain's height grid from its tag tree. The point counts come from XPTS and YPTS when
 * present, or else from SIZE plus one for a square map. The ALTW leaf holds a scale, a base and
 * then the elevations, stored column by column. Each height is elevation times scale plus base,
 * and the height range is widened as each height is set. GetMap makes the grid once per tree and
 * keeps it in the tree, which deletes it.
 */
#include "tagtree/mapgrid.h"
#include <cmath>

namespace worldtuner {

namespace {
const char* const kInconsistent =
    "Map height/width inconsistent on TerraMap.Create - broken map or broken Worldtuner.";

// A point count as stored: the 16-bit word read without its sign.
std::int32_t count16(tTagTree* tree, const char* path) {
    return tree->GetInt(path, 0) & 0xFFFF;
}
} // namespace

tTerraMap::tTerraMap(tMapTree* tree) : Tree(tree) {
    tShortsLeaf* altw = tree->FindInts("ALTW", false);
    if (tree->Find("XPTS", true)) {
        Cols = count16(tree, "XPTS");
        Rows = count16(tree, "YPTS");
    } else {
        Rows = Cols = count16(tree, "SIZE") + 1;
    }
    // ALTW's byte length must lie within 4 bytes of two bytes per point plus 4 for the scale and
    // base words; a 257 by 257 map expects 132102.
    const std::int64_t expected = 2LL * Rows * Cols + 4;
    const auto len = static_cast<std::int64_t>(altw->GetData().size());
    if (Rows < 1 || Cols < 1 || len > expected + 4 || len < expected - 4) throw Error(kInconsistent);
    auto ints = altw->GetInts();
    if (static_cast<std::int64_t>(ints.size()) < 2LL + static_cast<std::int64_t>(Rows) * Cols)
        throw Error(kInconsistent);
    // The scale is the first word divided by 65536, so 32768 gives 0.5.
    HeightScale = static_cast<float>(ints[0] / 65536.0);
    BaseHeight = ints[1];
    Heights.assign(static_cast<std::size_t>(Rows) * static_cast<std::size_t>(Cols), 0.0f);
    bool first = true;
    for (int a = 0; a < Rows; ++a) {
        for (int b = 0; b < Cols; ++b) {
            std::int32_t e = ints[2 + static_cast<std::size_t>(b) * static_cast<std::size_t>(Rows) +
                                  static_cast<std::size_t>(a)];
            auto h = static_cast<float>(static_cast<double>(e) * HeightScale + BaseHeight);
            if (first) {
                MaxHeight = MinHeight = h;
                first = false;
            }
            SetHeight(a, b, h);
        }
    }
    if (MaxHeight == MinHeight) {
        MaxHeight = static_cast<float>(MinHeight + 0.00001);
        // Far from 0 a float cannot hold that step: take the next float up,
        // so that height ranges never divide by zero.
        if (MaxHeight == MinHeight) MaxHeight = std::nextafter(MinHeight, HUGE_VALF);
    }
}

void tTerraMap::SetHeight(int a, int b, float h) {
    Heights[Index(a, b)] = h;
    if (h > MaxHeight) MaxHeight = h;
    if (h < MinHeight) MinHeight = h;
}

tTerraMap* GetMap(tMapTree* tree) {
    if (!tree) return nullptr;
    if (!tree->Map) tree->Map = new tTerraMap(tree);
    return tree->Map;
}

} // namespace worldtuner
