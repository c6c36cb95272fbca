/*
 * Edits and packs a terrain's height grid, and scales the world values that belong with terrains.
 * Flip swaps heights in place through GetHeight and SetHeight. StoreMap turns the floating heights
 * back into ALTW's integers: a scale word, a base height, then one elevation per cell clamped to
 * the 16-bit range. SaveTerrain first writes a packed clone through WriteTerrainCopy and only then
 * touches the open tree. DescribeTerrain formats the grid's figures for display.
 */
#include "terrain/terramap.h"
#include "common/numtext.h"
#include "common/rounding.h"
#include "tagfile/tagfile.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace worldtuner {

void Flip(tTerraMap* m, int mode) {
    const int R = m->Rows, C = m->Cols;
    auto swap = [m](int a1, int b1, int a2, int b2) {
        float h1 = m->GetHeight(a1, b1);
        float h2 = m->GetHeight(a2, b2);
        m->SetHeight(a1, b1, h2);
        m->SetHeight(a2, b2, h1);
    };
    // The loops visit the top-left quadrant, rounding up for odd sizes. Each visited cell is
    // swapped with its mirror, and so is the matching cell across the other axis.
    for (int a = 0; a <= (R + 1) / 2 - 1; ++a) {
        for (int b = 0; b <= (C + 1) / 2 - 1; ++b) {
            // On a middle row or column (odd sizes only), the second swap would repeat the first
            // or swap a cell with itself. In a 5 x 5 mode 0 flip, b = 2 gives C - 1 - b = 2, and
            // swapping that pair twice would undo it.
            bool guard = a == R / 2 || b == C / 2;
            if (mode == 0) {
                swap(a, b, R - 1 - a, b);
                if (!guard) swap(a, C - 1 - b, R - 1 - a, C - 1 - b);
            } else {
                swap(a, b, a, C - 1 - b);
                if (!guard) swap(R - 1 - a, b, R - 1 - a, C - 1 - b);
            }
        }
    }
}

void StoreMap(tMapTree* tree) {
    if (!tree || !tree->Map) return;
    tTerraMap* m = tree->Map;
    tShortsLeaf* altw = tree->FindInts("ALTW", false);
    auto ints = altw->GetInts();
    // Example: heights from 0 to 100 give base 50 and a scale of (100 - 50 + 1) x 2 / 65536,
    // stored as the word 102. Height 100 then packs to round(50 x 65536 / 102) = 32125, and height
    // 0 packs to -32125.
    const std::int64_t base = common::roundHalfEven((static_cast<double>(m->MaxHeight) + m->MinHeight) / 2);
    const float scale = static_cast<float>((m->MaxHeight - base + 1.0) * 2 / 65536);
    const std::int64_t word = common::roundHalfEven(static_cast<double>(scale) * 65536);
    // The range check runs before any field is written, so a throw leaves both the map and ALTW
    // untouched.
    if (word > 32767 || base > 32767 || base < -32768)
        throw Error("The heights of this terrain span too wide a range to be stored.");
    // The elevations are packed with the scale as it is stored, so that they
    // read back as the heights they came from.
    const double stored = static_cast<double>(word) / 65536;
    m->BaseHeight = static_cast<std::int32_t>(base);
    m->HeightScale = static_cast<float>(stored);
    ints[0] = static_cast<std::int32_t>(word);
    ints[1] = static_cast<std::int32_t>(base);
    for (int a = 0; a < m->Rows; ++a) {
        for (int b = 0; b < m->Cols; ++b) {
            std::int64_t e = common::roundHalfEven((m->GetHeight(a, b) - static_cast<double>(base)) / stored);
            // Elevations follow the two header values column by column: cell (a, b) sits at 2 + b
            // x Rows + a.
            ints[2 + static_cast<std::size_t>(b) * static_cast<std::size_t>(m->Rows) +
                 static_cast<std::size_t>(a)] =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(e, -32768, 32767));
        }
    }
    altw->SetInts(ints);
}

void SaveTerrain(tTagFile& file, const std::string& fileName) {
    auto* tree = dynamic_cast<tMapTree*>(file.Root.get());
    if (!tree) throw Error("I can't save this type of file.");
    // When the packing or the write fails, the open terrain keeps its name
    // and its bytes.
    WriteTerrainCopy(tree, file.Header, fileName);
    // The open tree is packed and renamed only once the copy has been written.
    StoreMap(tree);
    file.FileName = fileName;
}

void WriteTerrainCopy(const tMapTree* tree, const std::string& header, const std::string& fileName) {
    tTagFile copy;
    copy.FileName = fileName;
    copy.Header = header;
    copy.Kind = kTerrain;
    // Only the deep clone is packed and saved, so the caller's tree keeps its ALTW as it was.
    copy.Root = tree->Clone(true);
    StoreMap(static_cast<tMapTree*>(copy.Root.get()));
    copy.Save();
}

TerrainInfo DescribeTerrain(const tTerraMap& m) {
    TerrainInfo t;
    t.TerrainSize = std::to_string(m.Rows) + " by " + std::to_string(m.Cols);
    t.BaseHeight = std::to_string(m.BaseHeight);
    // The scale is shown as the stored word, not as the fraction: a scale of 102 / 65536 shows as
    // the word 102.
    t.HeightScale = common::formatFixed(
        static_cast<double>(common::roundHalfEven(static_cast<double>(m.HeightScale) * 65536)), 2);
    t.HeightRange = common::formatFixed(m.MinHeight, 2) + " to " + common::formatFixed(m.MaxHeight, 2);
    return t;
}

void ScaleWorld(tTagTree* world, double factor) {
    auto* w = dynamic_cast<tWorldTree*>(world);
    if (!w) throw Error("Please select a world layer first.");
    // Every top-level surface layer is scaled, with the layers inside it;
    // everything is found before anything is changed.
    std::vector<tTagTree*> surfaces;
    // Only direct children of the world are gathered.
    for (tTagTree* c = w->Head; c; c = c->Next)
        if (IsSurface(c)) surfaces.push_back(c);
    if (surfaces.empty())
        throw Error(
            "This world has no surface layer (SRFL) whose altitudes could be scaled; nothing was changed.");
    ScaleProperty(world, "WATR.LEVL", 0, "", factor);
    for (tTagTree* srfl : surfaces)
        for (int i = 0; i < 2; ++i) {
            ScaleProperty(srfl, "DENS.ALTL", i, "", factor);
            ScaleProperty(srfl, "DENS.ALTF", i, "", factor);
        }
    for (const char* p : {"WLDG.CAMX", "WLDG.CAMY", "WLDG.CAMZ", "WLDG.TARX", "WLDG.TARY", "WLDG.TARZ"})
        ScaleProperty(world, p, 0, "", factor);
    if (tShortsLeaf* gfsz = world->FindInts("ATLI.CLDL.GFSZ", true)) {
        auto v = gfsz->GetInts();
        // The first GFSZ value steps by one: down when the factor is below 1, up otherwise. So
        // halving lowers it and doubling raises it.
        if (!v.empty()) gfsz->SetInt(0, v[0] + (factor < 1 ? -1 : 1));
    }
}

void StorePathInWorld(tTagTree* world, const std::string& terrainPath) {
    world->SetOrCreate("WLDG._TER", terrainPath, LeafClass::String, true);
}

} // namespace worldtuner
