// GDAL's own programs as an independent maker and reader of rasters.
#pragma once
#include "common/bytes.h"
#include "common/testing/process.h"

#include <cstdint>
#include <string>
#include <vector>

namespace suitetest {

// True when gdal_translate and gdalinfo are installed.
bool haveGdalPrograms();

// Runs "gdal_translate", "gdalinfo", ... (without .aux.xml files beside what
// they read).
RunResult runGdal(const std::string& program, const std::vector<std::string>& args);

struct RasterSpec {
    int width = 1, height = 1, bands = 1;
    int bits = 16;                         // 8, 16 or 32
    std::string pixelType = "UNSIGNEDINT"; // or SIGNEDINT, FLOAT
    common::Bytes samples;                 // little-endian, band after band, top row first
};

// Writes the samples with an ESRI header in `workDir` and has gdal_translate
// turn them into `out` with the given options ("-of", "PNG", ...). Returns
// gdal_translate's complaint, empty on success.
std::string makeRasterWithGdal(const std::string& workDir, const std::string& out,
                               const std::vector<std::string>& translateArgs, const RasterSpec& raster);

// Band 1 of a file as GDAL reads it, converted to `type` ("UInt16" or
// "Int16"), top row first; empty when GDAL cannot read it.
std::vector<std::uint16_t> readBandWithGdal(const std::string& workDir, const std::string& file,
                                            const std::string& type = "UInt16");

// Little-endian bytes of 16-bit values, and of 32-bit floats.
common::Bytes le16(const std::vector<std::uint16_t>& values);
common::Bytes le32Floats(const std::vector<float>& values);

} // namespace suitetest
