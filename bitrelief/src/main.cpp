#include "converter.h"
#include "common/suite_version.h"

#include <cstdio>
#include <cstring>

namespace {
const char* const kHelp =
    "Usage: bitrelief INPUT.bmp OUTPUT.ter\n"
    "Converts a Windows bitmap (4, 8 or 24 bits, uncompressed) into a Terragen terrain file.\n"
    "Each pixel becomes one point; its grey value (76 red, 150 green, 29 blue) sets the height.\n"
    "The output appears whole or not at all.\n"
    "\n"
    "  --help     shows this text\n"
    "  --version  shows the version\n"
    "\n"
    "Exit codes: 0 converted, 1 the bitmap could not be loaded or the terrain written, 2 wrong arguments.\n";
}

int main(int argc, char** argv) {
    if (common::printVersionIfAsked(argc, argv, "bitrelief")) return 0;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    return bitrelief::run(argc, argv, stdout);
}
