/*
 * Keeps the custom command list in INI form: Main/CommandNum, then one Command<i> section per
 * command with Name, ScriptName, ParamNum, Param<j> and Default<j> pairs and UsedDefault, plus
 * Used when the document is a project. ReadCommands and WriteCommands do the mapping. The store
 * functions wrap them for a file of its own, which InstallCommandStore first copies from the
 * bundled file when the user has none. The project overloads work inside an IniFile that the
 * caller loads or saves. LoadCommandsFromStore turns a missing or unreadable store into an empty
 * list.
 */
#include "io/commandstore.h"
#include "common/fileio.h"
#include "common/prompter.h"
#include <algorithm>
#include <unistd.h>

namespace vistaglide {

namespace {
// Counts come from files that may be damaged: keep them to sizes a real
// command list can have.
constexpr std::int64_t kMaxCount = 100000;

// Clamps before narrowing, so a negative or huge value cannot wrap: -3 reads as 0, 10^12 as
// 100000, and a missing key as 0.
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
        // The key count bounds ParamNum the same way; each parameter has two keys, so the bound is
        // loose, and a missing Param or Default key reads as an empty name or 0.0.
        const std::int32_t params = std::min<std::int32_t>(readCount(ini, sec, "ParamNum"),
                                                           static_cast<std::int32_t>(ini.keys(sec).size()));
        for (std::int32_t j = 0; j < params; ++j) {
            TParams p;
            p.Name = ini.readString(sec, "Param" + std::to_string(j), "");
            p.Default = ini.readDouble(sec, "Default" + std::to_string(j), 0.0);
            c.ParamList.push_back(std::move(p));
        }
        // ParamNum follows the parameters actually read, not the number in the file.
        c.ParamNum = params;
        c.UsedDefault = ini.readBool(sec, "UsedDefault", false);
        // Store commands start with Used equal to their default; only a project keeps its own
        // choice.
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
        // Written from the list size rather than c.ParamNum, so the count always matches the Param
        // and Default keys that follow.
        ini.writeInt(sec, "ParamNum", static_cast<std::int64_t>(c.ParamList.size()));
        if (forProject) ini.writeBool(sec, "Used", c.Used);
        for (std::size_t j = 0; j < c.ParamList.size(); ++j) {
            ini.writeString(sec, "Param" + std::to_string(j), c.ParamList[j].Name);
            ini.writeDouble(sec, "Default" + std::to_string(j), c.ParamList[j].Default);
        }
        ini.writeBool(sec, "UsedDefault", c.UsedDefault);
    }
}

std::string BundledCommandStorePath(const std::string& programDir) {
    const std::string file = common::joinPath(programDir, "../share/vistaglide/Vistaglide.ini");
    return common::fileExists(file) ? file : std::string();
}

bool InstallCommandStore(const std::string& storePath, const std::string& bundledPath, std::string* error) {
    // Nothing to copy, or a store already present, counts as success; only a failed read or write
    // returns false.
    if (storePath.empty() || bundledPath.empty() || common::fileExists(storePath) ||
        !common::fileExists(bundledPath))
        return true;
    // A name that is there but no file (a folder, say) is left alone: the
    // load reports it.
    if (::access(storePath.c_str(), F_OK) == 0) return true;
    std::string e;
    common::Bytes bytes;
    // e holds the text of whichever step failed.
    if (!common::readFile(bundledPath, bytes, &e) || !common::writeFileAtomic(storePath, bytes, &e)) {
        if (error)
            *error = "Could not copy the default commands " + bundledPath + " to " + storePath + ": " + e;
        return false;
    }
    return true;
}

std::vector<TCommands> LoadCommandsFromStore(const std::string& storePath, common::Prompter* prompter,
                                             MissingStore missing) {
    // An empty path, or a name not present on disk, gives an empty list; the user is told only
    // with MissingStore::Report and a prompter.
    if (storePath.empty() || ::access(storePath.c_str(), F_OK) != 0) {
        if (prompter && missing == MissingStore::Report)
            prompter->message("Vistaglide", kStoreMissingMessage, common::Icon::Warning);
        return {};
    }
    common::IniFile ini;
    std::string error;
    // A path that exists but is not a regular file leaves error empty, so it is reported as "not a
    // file"; a parse failure keeps the loader's text.
    if (!common::fileExists(storePath) || !ini.load(storePath, &error)) {
        if (error.empty()) error = "not a file";
        if (prompter)
            prompter->message("Vistaglide",
                              "The custom commands could not be read from " + storePath + ": " + error +
                                  ". No custom commands loaded",
                              common::Icon::Error);
        return {};
    }
    return ReadCommands(ini, false);
}

void ResetProjectFromStore(Project& pr, const std::string& storePath, common::Prompter* prompter) {
    // Quiet: a new project without a store simply has no commands.
    ResetProject(pr, LoadCommandsFromStore(storePath, prompter, MissingStore::Quiet));
}

void LoadCommands(Project& pr, const std::string& storePath, common::Prompter* prompter) {
    ReplaceCommands(pr, LoadCommandsFromStore(storePath, prompter));
}

void LoadCommands(Project& pr, const common::IniFile& projectIni) {
    // Done before the points are read, since ReadProject sizes each point's values by ParamTotal +
    // 4 right after this.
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
