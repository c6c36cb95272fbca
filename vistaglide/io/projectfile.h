// The project file (.tap): settings, command list, both paths and the name
// of the terrain, which is imported again on loading.
#pragma once
#include "common/ini.h"
#include "common/progress.h"
#include "model/project.h"
#include <optional>
#include <string>

namespace common {
class Prompter;
}

namespace vistaglide {

inline constexpr const char* kMsgTerrainMoved =
    "Terrain file has been moved or renamed and so will not be loaded";
// The message above for the terrain file a project names.
std::string TerrainMovedText(const std::string& terrain);

// The project as an INI document, sections and keys in file order.
common::IniFile ProjectToIni(const Project& pr);
// Writes the project file from scratch (atomically); false with an error.
bool SaveProject(const Project& pr, const std::string& file, std::string* error = nullptr);

// "Cannot open project file "<file>": <why>".
std::string CannotOpenProjectText(const std::string& file, const std::string& why);

// Why a project document is too large to read (a terrain grid or a number of
// point values no real project has), or empty when it is not.
std::string ProjectSizeError(const common::IniFile& ini);

// Reads settings, commands and paths from a document into the project after
// resetting it (the command list is not reloaded from the store). Returns the
// map scale menu index to check, if any. A document too large to read leaves
// the project as it was and sets `error` to ProjectSizeError's text.
std::optional<int> ReadProject(Project& pr, const common::IniFile& ini, std::string* error = nullptr);

// The terrain file a loaded project names, as it is found: a relative name
// beside the project file, else the name as it stands (from the working
// folder); empty when neither exists.
std::string ProjectTerrainPath(const std::string& terrain, const std::string& projectFile);

struct LoadResult {
    bool ok = false;   // the file could be read
    std::string error; // when not ok
    bool terrainFound = false;
    bool terrainImported = false;
    std::string terrainMessage; // an import refusal or the "moved or renamed" message
    std::optional<int> scaleIndex;
};

// Loads a project file headless: reads it, imports its terrain when the file
// exists (messages through the prompter when given) and renders the map;
// without drawMap only the height range of the map is found, and MapBitmap
// is left as it is.
LoadResult LoadProject(Project& pr, const std::string& file, common::Prompter* prompter,
                       const common::Progress& progress = {}, bool drawMap = true);

} // namespace vistaglide
