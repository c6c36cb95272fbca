/*
 * Entry point of the bitrelief command. It answers a version request and a lone --help itself and
 * hands every other argument list to bitrelief::run, whose printed lines and exit code make up the
 * rest of the program's behaviour.
 */
#include "common/suite_version.h"
#include "converter.h"

#include <cstdio>
#include <cstring>

namespace {
// Printed only for --help. The result lines and the usage line come from run instead.
const char* const kHelp =
    "Usage: bitrelief [--raw-values] INPUT OUTPUT.ter\n"
    "Converts a picture into a Terragen terrain file. Each pixel becomes one point.\n"
    "\n"
    "A Windows bitmap (INPUT ending in .bmp: 4, 8 or 24 bits, uncompressed): the grey value\n"
    "76 x red + 150 x green + 29 x blue minus 32768 is the elevation.\n"
    "\n"
    "Any other INPUT is read as a heightmap: 16-bit grayscale PNG, GeoTIFF (8, 16 or 32-bit\n"
    "integers or floating point), 16-bit raw (.r16: little-endian, square, top row first) and\n"
    "other single-band or colour rasters GDAL reads. Colour and 8-bit pixels use the grey value\n"
    "above. By default the input's lowest value becomes the lowest elevation (-32768) and its\n"
    "highest the highest (32767), linearly, so a 16-bit picture keeps all of its levels. The\n"
    "levels of a .r16 file are always taken as they are (elevation = level - 32768).\n"
    "Pictures are read a block of rows at a time; a terrain holds at most 65535 points a side.\n"
    "\n"
    "  --raw-values  keep the values as they are instead: unsigned 16-bit values v give\n"
    "                elevation v - 32768, signed 16-bit values are the elevations, 8-bit and\n"
    "                colour pixels give the grey value minus 32768 as for bitmaps; other\n"
    "                samples must be whole numbers 0..65535 (elevation = value - 32768)\n"
    "  --help        shows this text\n"
    "  --version     shows the version\n"
    "\n"
    "The output appears whole or not at all.\n"
    "Exit codes: 0 converted, 1 the input could not be loaded or the terrain written, 2 wrong arguments.\n";
} // namespace

int main(int argc, char** argv) {
    // When the helper reports that it handled a version request, the program stops here with exit
    // code 0.
    if (common::printVersionIfAsked(argc, argv, "bitrelief")) return 0;
    // --help counts only as the sole argument. Next to other arguments, run would take it as a
    // file name.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    return bitrelief::run(argc, argv, stdout);
}
