// reliefbench's terrain reader on the bytes.
#include "files.h"
#include "heightfield.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    reliefbench::Heightfield hf;
    std::string error;
    reliefbench::loadTerrainBytes(hf, std::span<const std::uint8_t>(data, size), "in.ter", {}, &error);
    return 0;
}
