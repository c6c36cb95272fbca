// vistaglide's terrain import on the bytes.
#include "io/terrainimport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One project for the whole run: a new one paints its map picture, which
    // would cost more than the import. An import replaces the heights only
    // when it succeeds.
    static vistaglide::Project pr;
    vistaglide::ImportTerrainBytes(pr, std::span<const std::uint8_t>(data, size), {});
    return 0;
}
