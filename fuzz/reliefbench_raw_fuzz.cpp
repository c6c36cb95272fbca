// reliefbench's raw reader on a file holding the bytes.
#include "files.h"
#include "fuzz_support.h"
#include "heightfield.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzsupport::writeInput(data, size, "in.raw");
    // One heightfield for the whole run: building one paints five pictures,
    // which would cost more than the load itself. A load overwrites what an
    // earlier input left or fails before changing it.
    static reliefbench::Heightfield hf;
    std::string error;
    reliefbench::loadRawFile(hf, path, {}, &error);
    return 0;
}
