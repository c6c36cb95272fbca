/*
 * Reads and writes the program's options in an INI file, in the sections "Options", "Atmospheric
 * Render Settings", "Water Render Settings" and "Render Farm". Load falls back to the defaults for
 * missing keys and for farm values that are unknown or out of range, so the farm choice holds only
 * values the controls can show. SaveFile reads the existing file before Save writes each key, so
 * keys it does not know are kept.
 */
#include "render/options.h"
#include "common/fileio.h"
#include "common/jobs.h"
#include <algorithm>
#include <cctype>
#include <filesystem>

namespace worldtuner {

namespace {
constexpr const char* kOptions = "Options";
constexpr const char* kAtmos = "Atmospheric Render Settings";
constexpr const char* kWater = "Water Render Settings";
constexpr const char* kFarm = "Render Farm";
// The words of FarmChoice::Kind in the file, in its order.
constexpr std::array<const char*, 4> kFarmKinds = {"OneRenderer", "TwoRenderers", "ThisComputer", "Slurm"};

// Compares without regard to case, so "slurm" and "SLURM" both match "Slurm".
bool sameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A count from the file, or `def` when it is missing or outside first..last.
int countIn(const common::IniFile& ini, const char* key, int first, int last, int def) {
    // Example: ThisComputerAtOnce=0 or 2000 lies outside 1..1024, so it gives the default 0, which
    // means one per processor.
    const std::int64_t v = ini.readInt(kFarm, key, def);
    return v >= first && v <= last ? static_cast<int>(v) : def;
}
// Key stems as read; the cloudscape keys are written with a capital S.
constexpr std::array<const char*, 3> kReadKind = {"Image", "Terrain", "Cloudscape"};
constexpr std::array<const char*, 3> kWriteKind = {"Image", "Terrain", "CloudScape"};
} // namespace

void WtOptions::Load(const common::IniFile& ini) {
    TerragenPath = ini.readString(kOptions, "TerragenPath", "terragen.exe");
    KeepRenderedImages = ini.readBool(kOptions, "KeepRenderedImages", false);
    DeleteScripts = ini.readBool(kOptions, "DeleteScripts", true);
    DeleteWorlds = ini.readBool(kOptions, "DeleteWorlds", false);
    TGLoadTime = ini.readDouble(kOptions, "TGLoadTime", 4.0);
    // The index k is the RenderType (0 image, 1 terrain, 2 cloudscape), giving keys such as
    // "OASTerrainAA" and "TerrainNoWateron".
    for (std::size_t k = 0; k < 3; ++k) {
        std::string kind = kReadKind[k];
        RenderOverride& o = Overrides[k];
        o.On = ini.readBool(kAtmos, "OAS" + kind + "On", false);
        o.AA = static_cast<float>(ini.readDouble(kAtmos, "OAS" + kind + "AA", 0));
        o.CS = static_cast<float>(ini.readDouble(kAtmos, "OAS" + kind + "CS", 0));
        o.NoWater = ini.readBool(kWater, kind + "NoWateron", false);
        o.SimpleWater = ini.readBool(kWater, kind + "SimpleWateron", false);
    }
    // What a file without these keys, or with values the controls cannot
    // show, holds: the defaults.
    Farm = FarmChoice{};
    // An unknown word matches none of the four and leaves OneRenderer. The index of a match is the
    // enum's value because kFarmKinds follows the enum's order.
    const std::string on = ini.readString(kFarm, "RenderFramesOn", kFarmKinds[0]);
    for (std::size_t k = 0; k < kFarmKinds.size(); ++k)
        if (sameWord(on, kFarmKinds[k])) Farm.On = static_cast<FarmChoice::Kind>(k);
    Farm.ComputerAtOnce = countIn(ini, "ThisComputerAtOnce", 1, FarmChoice::kMaxComputerAtOnce, 0);
    Farm.Partition = ini.readString(kFarm, "SlurmPartition", "");
    // A partition name that Slurm would not take falls back to the cluster's default.
    if (!FarmChoice::ValidPartition(Farm.Partition)) Farm.Partition.clear();
    // Unlike ThisComputerAtOnce, 0 is in range here and means no limit.
    Farm.SlurmAtOnce = countIn(ini, "SlurmAtOnce", 0, FarmChoice::kMaxSlurmAtOnce, 0);
}

void WtOptions::Save(common::IniFile& ini) const {
    ini.writeString(kOptions, "TerragenPath", TerragenPath);
    ini.writeBool(kOptions, "KeepRenderedImages", KeepRenderedImages);
    ini.writeBool(kOptions, "DeleteScripts", DeleteScripts);
    ini.writeBool(kOptions, "DeleteWorlds", DeleteWorlds);
    ini.writeDouble(kOptions, "TGLoadTime", TGLoadTime);
    for (std::size_t k = 0; k < 3; ++k) {
        std::string kind = kWriteKind[k];
        const RenderOverride& o = Overrides[k];
        ini.writeBool(kAtmos, "OAS" + kind + "On", o.On);
        ini.writeDouble(kAtmos, "OAS" + kind + "AA", o.AA);
        ini.writeDouble(kAtmos, "OAS" + kind + "CS", o.CS);
        ini.writeBool(kWater, kind + "NoWateron", o.NoWater);
        ini.writeBool(kWater, kind + "SimpleWateron", o.SimpleWater);
    }
    // Farm.On indexes kFarmKinds, so the word written is the one that Load maps back to the same
    // kind.
    ini.writeString(kFarm, "RenderFramesOn", kFarmKinds[static_cast<std::size_t>(Farm.On)]);
    ini.writeInt(kFarm, "ThisComputerAtOnce", Farm.ComputerAtOnce);
    ini.writeString(kFarm, "SlurmPartition", Farm.Partition);
    ini.writeInt(kFarm, "SlurmAtOnce", Farm.SlurmAtOnce);
}

bool FarmChoice::ValidPartition(const std::string& name) {
    // Besides the length limit, the job layer's own parser of "slurm:NAME" decides which names
    // pass.
    return name.empty() || (name.size() <= kMaxPartition && common::jobs::parseFarm("slurm:" + name));
}

std::string WtOptions::DefaultPath() {
    return common::settingsPath(common::programDir(), "wt.ini");
}

bool WtOptions::LoadFile(const std::string& path, std::string* error) {
    common::IniFile ini;
    if (!ini.load(path, error)) return false;
    Load(ini);
    return true;
}

bool WtOptions::SaveFile(const std::string& path, std::string* error) const {
    std::error_code ec;
    auto folder = std::filesystem::path(path).parent_path();
    // A folder that cannot be made is not reported here; the load or save below then fails with
    // its own error.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    common::IniFile ini;
    // The existing file is read first, so its other sections and keys survive. A file that cannot
    // be read stops the save before anything is written.
    if (!ini.load(path, error)) return false;
    Save(ini);
    return ini.save(path, error);
}

} // namespace worldtuner
