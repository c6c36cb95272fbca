// The lasting settings of the program, kept in "wt.ini".
#pragma once
#include "common/ini.h"
#include <array>
#include <string>

namespace worldtuner {

// The three kinds of render.
enum RenderType { kRenderImage = 0, kRenderTerrain = 1, kRenderCloudscape = 2 };

struct RenderOverride {
    bool On = false;
    float AA = 0; // atmospheric accuracy
    float CS = 0; // cloud shading
    bool NoWater = false;
    bool SimpleWater = false;
};

// What renders the frame queue's frames: one or two renderers on this
// computer, several at once on it, or the tasks of a Slurm partition.
struct FarmChoice {
    enum Kind { OneRenderer, TwoRenderers, ThisComputer, Slurm };
    static constexpr int kMaxComputerAtOnce = 1024;
    static constexpr int kMaxSlurmAtOnce = 100000;
    static constexpr std::size_t kMaxPartition = 64;

    Kind On = OneRenderer;
    int ComputerAtOnce = 0; // 1 to kMaxComputerAtOnce; 0: one per processor
    std::string Partition;  // empty: the cluster's default
    int SlurmAtOnce = 0;    // 0 to kMaxSlurmAtOnce; 0: no limit

    // A partition's name as Slurm takes it: letters, digits, '_', '-' and
    // '.', at most kMaxPartition of them (empty: the default partition).
    static bool ValidPartition(const std::string& name);
    bool operator==(const FarmChoice&) const = default;
};

struct WtOptions {
    std::string TerragenPath = "terragen.exe";
    bool KeepRenderedImages = false;
    bool DeleteScripts = true;
    bool DeleteWorlds = false;
    double TGLoadTime = 4.0;
    std::array<RenderOverride, 3> Overrides{};
    FarmChoice Farm;

    void Load(const common::IniFile& ini);
    void Save(common::IniFile& ini) const;

    // "wt.ini" beside the program when present there, else in the user's
    // configuration folder.
    static std::string DefaultPath();
    // Missing file or keys give the defaults; an unreadable file fails.
    bool LoadFile(const std::string& path, std::string* error = nullptr);
    // Keeps the file's other content, order and encoding.
    bool SaveFile(const std::string& path, std::string* error = nullptr) const;
};

} // namespace worldtuner
