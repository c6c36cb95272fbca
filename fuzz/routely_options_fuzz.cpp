// routely's options file reader on a file holding the bytes.
#include "common/prompter.h"
#include "fuzz_support.h"
#include "routely/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzsupport::writeInput(data, size, "options.dat");
    common::ScriptedPrompter prompter;
    routely::Options o;
    routely::SetOptions(path, o, prompter);
    routely::encodeOptions(o);
    return 0;
}
