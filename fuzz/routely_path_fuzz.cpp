// routely's path file reader on the bytes, then the script the path gives.
#include "common/prompter.h"
#include "fuzz_support.h"
#include "routely/routely.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    common::ScriptedPrompter prompter;
    prompter.defaultAnswer = common::Answer::No;
    routely::Routely r(prompter);
    if (!r.loadCpfText(std::string(fuzzsupport::text(data, size)))) return 0;
    r.cpfText();
    return 0;
}
