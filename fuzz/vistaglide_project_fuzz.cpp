// vistaglide's project reader on the bytes, then the curves through its points.
#include "common/ini.h"
#include "fuzz_support.h"
#include "io/projectfile.h"
#include "model/splines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One project for the whole run, as a new one paints its map picture. A
    // project read replaces what the last input left; a refused one keeps it.
    static vistaglide::Project pr;
    vistaglide::ReadProject(pr, common::IniFile::fromBytes(fuzzsupport::text(data, size)));
    vistaglide::BuildCurves(pr);
    return 0;
}
