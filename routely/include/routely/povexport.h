// Export of the terrain and the first camera and LookAt points as a still
// scene for the POV-Ray ray tracer.
#pragma once
#include "common/bytes.h"
#include "routely/routely.h"

#include <string>

namespace routely {

inline constexpr const char* kPovQuestion =
    "This option will produce a POV scene file and a 16-bit Targa image file based on the current "
    "terrain.\r\n"
    "\r\n"
    "The POV camera information will be based on the first camera path point and the first lookat path "
    "point. "
    "Lighting information will be taken from the starting sun location (if sun movement is on).\r\n"
    "\r\n"
    "This will produce two files in the directory you select: \"RouteTerrain.tga\" and \"RoutePOV.pov\"\r\n"
    "\r\n"
    "Continue?";
inline constexpr const char* kPovFolderText = "Select a directory to place the TGA and POV files. If "
                                              "rendering from this directory, make sure a copy of "
                                              "ROUTEPOV.INC is placed in this same location. ROUTEPOV.INC "
                                              "contains texture information and is required by "
                                              "the POV file Routely produces.";

// Negates an angle the way the camera orientation does: a in [0, pi] gives
// -a, any other a gives 2 pi - a.
double negateAngle(double a);
// The up vector of a camera at `cam` looking at `target` with a bank in
// degrees, as used by the scene and the 3-D view.
Vec3 upVector(const Vec3& cam, const Vec3& target, double bankRadians);
Vec3 skyVector(const PathPoint& cam, const PathPoint& look);

// RouteTerrain.tga: the terrain as 16-bit heights in the red and green bytes.
common::Bytes targaBytes(const Terrain& t);
// The same written to a file row by row, never held whole; an existing file
// is replaced only when all of it was written.
bool writeTarga(const Terrain& t, const std::string& path, std::string* error = nullptr);
// RoutePOV.pov.
std::string povText(const Routely& r, bool smooth);
// The scene's include, global settings and background, with `br` line ends.
std::string povSceneSettings(const std::string& br);
// The water plane (when there is water) and the height field at the
// terrain's own heights, with `br` line ends.
std::string povTerrainObjects(const Routely& r, bool smooth, const std::string& br);

// Refuses without a terrain or without a camera and a LookAt point.
bool povSceneAllowed(Routely& r);
// Writes both files into `dir` (asking whether to smooth the height field)
// and reports "POV Output Complete".
bool writePovScene(Routely& r, const std::string& dir);

} // namespace routely
