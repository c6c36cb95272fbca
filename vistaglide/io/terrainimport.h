// Reading a Terragen terrain file into the project's height grid.
#pragma once
#include "common/progress.h"
#include "model/project.h"
#include <cstdint>
#include <span>
#include <string>

namespace vistaglide {

inline constexpr const char* kMsgCouldNotOpen = "Could not open terrain file";
inline constexpr const char* kMsgNotTerrain = "Not a terragen terrain file!";
inline constexpr const char* kMsgNoTerrainData = "Could not find terrain data";
inline constexpr const char* kMsgTruncated =
    "Terrain file ends before all of its elevations; nothing was loaded";
inline constexpr const char* kMsgBadSize = "Terrain file has an unusable grid size; nothing was loaded";

struct ImportResult {
    bool ok = false;
    bool stopped = false;
    std::string message; // the refusal, empty when ok
};

// Parses the bytes of a terrain file into the project. On a refusal nothing
// of the project changes; a stop keeps the rows read so far.
ImportResult ImportTerrainBytes(Project& pr, std::span<const std::uint8_t> data,
                                const common::Progress& progress);
// Whether a file dropped on the map is imported: it exists and ends in
// ".ter" (case-sensitive).
bool IsTerrainDrop(const std::string& path);

// Reads the file and parses it. Does not touch CurrentTerrain. Refusals of
// the program's own name the file.
ImportResult ImportTerrainFile(Project& pr, const std::string& path, const common::Progress& progress);

} // namespace vistaglide
