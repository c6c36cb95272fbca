// The flight as a POV-Ray animation: the height picture, one scene that
// reads each frame's camera and sun from a data file written from the same
// frame sampling as the Terragen script, and an .ini with the frame range and
// the output names; then every frame rendered by POV-Ray, on this computer or
// on a Slurm cluster.
#pragma once
#include "common/jobs.h"
#include "routely/routely.h"

#include <string>
#include <vector>

namespace routely {

inline constexpr const char* kAnimScene = "RouteFlight.pov";
inline constexpr const char* kAnimData = "RouteFlight.dat";
inline constexpr const char* kAnimIni = "RouteFlight.ini";
inline constexpr const char* kAnimFramesDir = "frames";

struct PovAnimationSettings {
    int width = 320, height = 240;
    int first = 1, last = 0; // frames to render, from 1; last 0: to the end of the flight
    bool smooth = false;     // smooth the height field
};

// What writePovAnimation wrote.
struct PovAnimation {
    std::string dir;
    int totalFrames = 0;
    int first = 1, last = 0;
    int width = 0, height = 0;
    // The picture of frame k (first <= k <= last), as POV-Ray names it.
    std::string frameFile(int k) const;
};

// Reads "WxH" and "A-B" (or a single frame "A").
bool parseSize(const std::string& text, int& w, int& h);
bool parseFrameRange(const std::string& text, int& first, int& last);

// Writes RouteTerrain.tga, RouteFlight.pov, RouteFlight.dat and RouteFlight.ini
// into `dir` (made when missing), and routepov.inc with plain materials when
// the folder has none (a file of the user's is kept). Refuses, with *error
// set, without a terrain, camera and LookAt point, or with a frame range
// outside the flight.
bool writePovAnimation(Routely& r, const std::string& dir, const PovAnimationSettings& s, PovAnimation& out,
                       std::string* error);

// One POV-Ray run per frame, each with the same .ini and its own frame.
std::vector<common::jobs::Task> povFrameTasks(const PovAnimation& a, const std::string& povray = "povray");

// Removes what makes two renders of the same frame differ: the time chunk
// and the "Render Date" comment that POV-Ray puts into its PNG files.
bool stripRenderDate(const std::string& pngPath, std::string* error);

// Renders every frame of the animation on the farm and removes the render
// dates from the finished frames.
common::jobs::RunResult renderPovAnimation(const PovAnimation& a, const common::jobs::Farm& farm,
                                           const common::jobs::RunOptions& options,
                                           const std::string& povray = "povray");

} // namespace routely
