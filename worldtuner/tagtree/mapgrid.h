// The height grid of a terrain file's tag tree: part of the tree's model,
// which owns it (tMapTree::Map); the operations on it are in
// terrain/terramap.h.
#pragma once
#include "tagtree/tagtree.h"
#include <cstdint>
#include <vector>

namespace worldtuner {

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

} // namespace worldtuner
