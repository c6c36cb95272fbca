// The height grid of a terrain file's tag tree, and the world operations that
// belong with terrains.
#pragma once
#include "tagtree/tagtree.h"
#include <cstdint>
#include <vector>

namespace wt {

class tTerraMap {
  public:
    // Builds the grid from the tree's ALTW leaf.
    explicit tTerraMap(tMapTree* tree);

    std::int32_t Rows = 0;
    std::int32_t Cols = 0;
    std::int32_t BaseHeight = 0;
    float HeightScale = 0;
    float MaxHeight = 0;
    float MinHeight = 0;
    tMapTree* Tree = nullptr;
    std::vector<float> Heights; // Rows x Cols, Heights[a * Cols + b]

    float GetHeight(int a, int b) const { return Heights[Index(a, b)]; }
    void SetHeight(int a, int b, float h);

  private:
    std::size_t Index(int a, int b) const {
        return static_cast<std::size_t>(a) * static_cast<std::size_t>(Cols) + static_cast<std::size_t>(b);
    }
};

// The tree's map, made on the first call.
tTerraMap* GetMap(tMapTree* tree);
// Mode 0 mirrors the first index (east-west), mode 1 the second (north-south).
void Flip(tTerraMap* map, int mode);
// Packs the grid back into ALTW; nothing when the tree has no map yet.
void StoreMap(tMapTree* tree);

class tTagFile;
// Terrain > "Save Terrain...": packs the map into ALTW and writes the file
// under the new name, every chunk in the order it was read.
// A failure leaves the file's name and tree as they were.
void SaveTerrain(tTagFile& file, const std::string& fileName);
// Writes the terrain, its map packed, to a file of its own; the tree itself
// stays as it is.
void WriteTerrainCopy(const tMapTree* tree, const std::string& header, const std::string& fileName);

// The texts of the "Current Terrain" group.
struct TerrainInfo {
    std::string TerrainSize; // Rows + " by " + Cols
    std::string BaseHeight;
    std::string HeightScale; // the stored word, 2 decimals
    std::string HeightRange; // MinHeight + " to " + MaxHeight, 2 decimals
};
TerrainInfo DescribeTerrain(const tTerraMap& map);

// Halves (0.5) or doubles (2) the scale of a world.
void ScaleWorld(tTagTree* world, double factor);
// Stores a terrain's path in the world as WLDG._TER.
void StorePathInWorld(tTagTree* world, const std::string& terrainPath);

} // namespace wt
