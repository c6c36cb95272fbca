// The INI reader on the bytes: every key of every section read in each
// form, one written, the document written back.
#include "common/ini.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    common::IniFile ini = common::IniFile::fromBytes(fuzzsupport::text(data, size));
    for (const std::string& section : ini.sections()) {
        for (const std::string& key : ini.keys(section)) {
            ini.readString(section, key);
            ini.readInt(section, key, 0);
            ini.readDouble(section, key, 0);
            ini.readBool(section, key, false);
        }
    }
    ini.writeString("Main", "Key", "value");
    ini.deleteKey("Main", "Key");
    ini.toBytes();
    return 0;
}
