// vistaglide's command store reader on the bytes, as a store and as a project.
#include "common/ini.h"
#include "fuzz_support.h"
#include "io/commandstore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const common::IniFile ini = common::IniFile::fromBytes(fuzzsupport::text(data, size));
    vistaglide::ReadCommands(ini, false);
    vistaglide::ReadCommands(ini, true);
    return 0;
}
