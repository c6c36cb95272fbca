/*
 * Builds and reads rasters through the GDAL programs in one fixed folder. makeRasterWithGdal
 * writes the samples as a .bil file with a text .hdr beside it and has gdal_translate convert
 * them; readBandWithGdal converts a file's first band back to raw .bil and reads it as
 * little-endian 16-bit values. le16 and le32Floats pack values into the little-endian bytes the
 * .bil expects, and every program runs through runGdal.
 */
#include "common/testing/gdal.h"

#include "common/testing/files.h"

#include <cstring>
#include <filesystem>

namespace suitetest {

namespace {
const char* const kGdalFolder = "/usr/bin/";
}

bool haveGdalPrograms() {
    return std::filesystem::exists(std::string(kGdalFolder) + "gdal_translate") &&
           std::filesystem::exists(std::string(kGdalFolder) + "gdalinfo");
}

RunResult runGdal(const std::string& program, const std::vector<std::string>& args) {
    RunOptions o;
    // With GDAL_PAM_ENABLED=NO, GDAL writes no .aux.xml side files next to the files it touches.
    o.env["GDAL_PAM_ENABLED"] = "NO";
    return runProgram(kGdalFolder + program, args, o);
}

std::string makeRasterWithGdal(const std::string& workDir, const std::string& out,
                               const std::vector<std::string>& translateArgs, const RasterSpec& raster) {
    // Both files share this base name and are overwritten on every call, so calls with the same
    // workDir must not overlap.
    const std::string base = (std::filesystem::path(workDir) / "gdal-source").string();
    if (!writeBytes(base + ".bil", raster.samples)) return "cannot write " + base + ".bil";
    const std::string header = "BYTEORDER I\nLAYOUT BSQ\nNROWS " + std::to_string(raster.height) +
                               "\nNCOLS " + std::to_string(raster.width) + "\nNBANDS " +
                               std::to_string(raster.bands) + "\nNBITS " + std::to_string(raster.bits) +
                               "\nPIXELTYPE " + raster.pixelType + "\n";
    if (!writeText(base + ".hdr", header)) return "cannot write " + base + ".hdr";
    // The caller's options go between -q and the source and destination, which gdal_translate
    // takes last.
    std::vector<std::string> args = {"-q"};
    args.insert(args.end(), translateArgs.begin(), translateArgs.end());
    args.push_back(base + ".bil");
    args.push_back(out);
    const RunResult r = runGdal("gdal_translate", args);
    // An empty string means success; otherwise the message carries gdal_translate's standard
    // error.
    return r.exitCode == 0 ? std::string() : "gdal_translate failed: " + r.err;
}

std::vector<std::uint16_t> readBandWithGdal(const std::string& workDir, const std::string& file,
                                            const std::string& type) {
    const std::string raw = (std::filesystem::path(workDir) / "gdal-check.bil").string();
    const RunResult r = runGdal("gdal_translate", {"-q", "-of", "EHdr", "-ot", type, "-b", "1", file, raw});
    // A failed conversion gives an empty vector, the same as an empty band.
    if (r.exitCode != 0) return {};
    const common::Bytes b = readBytes(raw);
    // Two bytes per value; an odd trailing byte is ignored.
    std::vector<std::uint16_t> v(b.size() / 2);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = common::loadLE16(b.data() + 2 * i);
    return v;
}

common::Bytes le16(const std::vector<std::uint16_t>& values) {
    common::Bytes b(values.size() * 2);
    for (std::size_t i = 0; i < values.size(); ++i)
        common::storeLE16(b.data() + 2 * i, values[i]);
    return b;
}

common::Bytes le32Floats(const std::vector<float>& values) {
    common::Bytes b(values.size() * 4);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint32_t u;
        // memcpy takes the float's bit pattern without breaking aliasing rules; 1.0f is then
        // stored as 00 00 80 3F.
        std::memcpy(&u, &values[i], 4);
        common::storeLE32(b.data() + 4 * i, u);
    }
    return b;
}

} // namespace suitetest
