// routely's terrain reader on a file holding the bytes.
#include "common/prompter.h"
#include "fuzz_support.h"
#include "routely/terrain.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzsupport::writeInput(data, size, "in.ter");
    common::ScriptedPrompter prompter;
    routely::Terrain t;
    if (routely::ReadFile(path, t, prompter)) routely::statisticsText(t);
    return 0;
}
