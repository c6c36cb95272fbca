#include "io/commandstore.h"
#include "common/fileio.h"
#include "common/prompter.h"
#include <algorithm>

namespace vistaglide {

namespace {
// Counts come from files that may be damaged: keep them to sizes a real
// command list can have.
constexpr std::int64_t kMaxCount = 100000;

std::int32_t readCount(const common::IniFile& ini, std::string_view section, std::string_view key) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(ini.readInt(section, key, 0), 0, kMaxCount));
}
} // namespace

std::string CommandStorePath() {
    return common::settingsPath(common::programDir(), "Vistaglide.ini");
}

std::vector<TCommands> ReadCommands(const common::IniFile& ini, bool fromProject) {
    std::vector<TCommands> list;
    // A file written here holds a section for every command and two keys
    // for every parameter: a count beyond that (a damaged or hand-made
    // file) makes no entries out of nothing.
    const std::int32_t count = std::min<std::int32_t>(readCount(ini, "Main", "CommandNum"),
                                                      static_cast<std::int32_t>(ini.sections().size()));
    list.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string sec = "Command" + std::to_string(i);
        TCommands c;
        c.Name = ini.readString(sec, "Name", "");
        c.ScriptName = ini.readString(sec, "ScriptName", "");
        const std::int32_t params =
            std::min<std::int32_t>(readCount(ini, sec, "ParamNum"), static_cast<std::int32_t>(ini.keys(sec).size()));
        for (std::int32_t j = 0; j < params; ++j) {
            TParams p;
            p.Name = ini.readString(sec, "Param" + std::to_string(j), "");
            p.Default = ini.readDouble(sec, "Default" + std::to_string(j), 0.0);
            c.ParamList.push_back(std::move(p));
        }
        c.ParamNum = params;
        c.UsedDefault = ini.readBool(sec, "UsedDefault", false);
        c.Used = fromProject ? ini.readBool(sec, "Used", false) : c.UsedDefault;
        list.push_back(std::move(c));
    }
    return list;
}

void WriteCommands(const std::vector<TCommands>& commands, common::IniFile& ini, bool forProject) {
    ini.writeInt("Main", "CommandNum", static_cast<std::int64_t>(commands.size()));
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const auto& c = commands[i];
        const std::string sec = "Command" + std::to_string(i);
        ini.writeString(sec, "Name", c.Name);
        ini.writeString(sec, "ScriptName", c.ScriptName);
        ini.writeInt(sec, "ParamNum", static_cast<std::int64_t>(c.ParamList.size()));
        if (forProject) ini.writeBool(sec, "Used", c.Used);
        for (std::size_t j = 0; j < c.ParamList.size(); ++j) {
            ini.writeString(sec, "Param" + std::to_string(j), c.ParamList[j].Name);
            ini.writeDouble(sec, "Default" + std::to_string(j), c.ParamList[j].Default);
        }
        ini.writeBool(sec, "UsedDefault", c.UsedDefault);
    }
}

std::vector<TCommands> LoadCommandsFromStore(const std::string& storePath, common::Prompter* prompter) {
    if (storePath.empty() || !common::fileExists(storePath)) {
        if (prompter) prompter->message("Vistaglide", kStoreMissingMessage, common::Icon::Warning);
        return {};
    }
    common::IniFile ini;
    std::string error;
    if (!ini.load(storePath, &error)) {
        if (prompter) prompter->message("Vistaglide", error, common::Icon::Error);
        return {};
    }
    return ReadCommands(ini, false);
}

void LoadCommands(Project& pr, const std::string& storePath, common::Prompter* prompter) {
    ReplaceCommands(pr, LoadCommandsFromStore(storePath, prompter));
}

void LoadCommands(Project& pr, const common::IniFile& projectIni) {
    pr.Commands = ReadCommands(projectIni, true);
    pr.RecountParams();
}

bool SaveCommands(const Project& pr, const std::string& storePath, std::string* error) {
    common::IniFile ini; // from scratch: keys the program does not know are dropped
    WriteCommands(pr.Commands, ini, false);
    return ini.save(storePath, error);
}

void SaveCommands(const Project& pr, common::IniFile& projectIni) {
    WriteCommands(pr.Commands, projectIni, true);
}

} // namespace vistaglide
