// The custom command list in the command store (Vistaglide.ini) and in
// project files.
#pragma once
#include "common/ini.h"
#include "model/project.h"
#include <string>
#include <vector>

namespace common {
class Prompter;
}

namespace vistaglide {

inline constexpr const char* kStoreMissingMessage =
    "Vistaglide INI file is missing! No custom commands loaded";

// Where the command store lives: beside the program when present there,
// else in the user's configuration folder.
std::string CommandStorePath();

// Reads the commands of an INI document; `Used` comes from the `Used` keys
// (a project file) or from `UsedDefault` (the store).
std::vector<TCommands> ReadCommands(const common::IniFile& ini, bool fromProject);
// Writes Main/CommandNum and the Command sections (with `Used` for a project).
void WriteCommands(const std::vector<TCommands>& commands, common::IniFile& ini, bool forProject);

// The default store that comes with the program: share/vistaglide beside
// the program's folder (installed, or in the build); empty when there is none.
std::string BundledCommandStorePath(const std::string& programDir);
// On first use the user's store is a copy of the bundled one: copies it when
// the store does not exist yet. False with an error text when the copy fails.
bool InstallCommandStore(const std::string& storePath, const std::string& bundledPath,
                         std::string* error = nullptr);

// How a missing store is taken: at start and by New it is normal (a first
// start with nothing bundled); asked for by the user it is told.
enum class MissingStore { Report, Quiet };

// The store's commands; a missing store is reported through the prompter
// (when given and asked to) and gives an empty list; a store that is there
// but cannot be read is always reported.
std::vector<TCommands> LoadCommandsFromStore(const std::string& storePath, common::Prompter* prompter,
                                             MissingStore missing = MissingStore::Report);

// A new project (ResetProject) with the store's command list; a missing
// store is normal here and gives none.
void ResetProjectFromStore(Project& pr, const std::string& storePath, common::Prompter* prompter);

// Restores the project's command list from the store, re-mapping the camera
// points' custom values.
void LoadCommands(Project& pr, const std::string& storePath, common::Prompter* prompter);
// Loads the command list of a project document (no re-mapping: the points
// are read afterwards).
void LoadCommands(Project& pr, const common::IniFile& projectIni);

// Rewrites the store from scratch; false with an error text on failure.
bool SaveCommands(const Project& pr, const std::string& storePath, std::string* error = nullptr);
// Writes the command sections into a project document.
void SaveCommands(const Project& pr, common::IniFile& projectIni);

} // namespace vistaglide
