// The operations on a terrain's height grid (tagtree/mapgrid.h) and the
// world operations that belong with terrains.
#pragma once
#include "tagtree/mapgrid.h"
#include "tagtree/tagtree.h"
#include <cstdint>
#include <vector>

namespace worldtuner {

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

} // namespace worldtuner
