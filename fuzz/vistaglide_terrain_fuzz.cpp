// vistaglide's terrain import on the bytes.
#include "io/terrainimport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vistaglide::Project pr;
    vistaglide::ImportTerrainBytes(pr, std::span<const std::uint8_t>(data, size), {});
    return 0;
}
