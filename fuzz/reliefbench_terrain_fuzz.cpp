// reliefbench's terrain reader on the bytes.
#include "files.h"
#include "heightfield.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One heightfield for the whole run: building one paints five pictures,
    // which would cost more than the load itself. A load overwrites what an
    // earlier input left or fails before changing it.
    static reliefbench::Heightfield hf;
    std::string error;
    reliefbench::loadTerrainBytes(hf, std::span<const std::uint8_t>(data, size), "in.ter", {}, &error);
    return 0;
}
