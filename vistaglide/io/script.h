// The Terragen animation script: its text, the checks of the script dialog
// and the writer.
#pragma once
#include "common/progress.h"
#include "model/project.h"
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace common {
class Prompter;
}

namespace vistaglide {

inline constexpr const char* kMsgNotEnoughForScript = "Not enough control points to create script";
inline constexpr const char* kMsgSelectLocations =
    "Please select locations for the script and the output bitmaps";
inline constexpr const char* kMsgFileExists = "File exists. Do you wish to overwrite it?";
inline constexpr const char* kMsgNoScriptDir = "Directory for writing script does not exist";

// The checks of the dialog's "Continue", in order, stopping at the first
// failure; messages and the overwrite question go through the prompter.
// The default folder of the script and bitmaps is made once the checks
// before it pass. True when the script may be written.
bool ScriptContinueChecks(const Project& pr, const std::string& scriptPath, const std::string& outputBase,
                          common::Prompter& prompter);

// A script or bitmap location, as typed in the script dialog or stored in a
// project, made a path of this computer: "~/" stands for the user's home
// folder; a relative location is taken from the folder of `projectFile` (the
// working folder when that is empty); a location in the old Windows default
// folder (c:\anim\...) goes to the same name in ~/anim. Any other Windows
// drive or network path is refused: nothing, with `error` naming it. `what`
// names the location in that message ("script", "bitmap").
std::optional<std::string> LocalLocation(const std::string& text, const std::string& projectFile,
                                         const std::string& what, std::string* error = nullptr);
// The default folder of scripts and bitmaps (~/anim, as a full path).
std::string DefaultAnimFolder();
// Makes the default folder when `path` lies in it and it is not there yet;
// false with an error text when it cannot be made.
bool MakeDefaultFolderFor(const std::string& path, std::string* error = nullptr);
// The two locations of the script dialog made local; a refusal is told
// through the prompter and gives false.
bool PrepareScriptLocations(std::string& script, std::string& output, const std::string& projectFile,
                            common::Prompter& prompter);

// The output box text for a bitmap name chosen in the save dialog: the name
// up to the first ".bmp" (case-sensitive), empty when it has none.
std::string OutputBaseFromBitmapName(const std::string& name);

// The frame block at camera parameter t (lines end with CR LF).
std::string FrameBlock(const Project& pr, double t);

// The frames a script may have unless the user allows more: a path of zero
// or tiny velocity finds a frame at almost every step of its walk.
inline constexpr std::int32_t kDefaultMaxFrames = 1000000;

// A bound on the frames of a script. When the path needs more than
// `maxFrames` frames the writer calls `onLimit` once, before writing frame
// number `maxFrames`: true goes on without a bound, false stops (as does no
// callback). The callback runs on the writer's thread.
struct FrameLimit {
    std::int32_t maxFrames = 0; // 0: no bound
    std::function<bool(std::int32_t maxFrames)> onLimit;
};

// Why a path needs so many frames: a frame rate beyond any film's (more
// than 1000 frames per second), else a camera that is very slow somewhere.
std::string FrameLimitCause(double frameRate);
// The question the window asks (Yes/No) when a script passes its limit.
std::string FrameLimitQuestion(std::int32_t maxFrames, double frameRate);

struct ScriptResult {
    bool ok = false; // the text was written (also when stopped)
    bool stopped = false;
    bool limitReached = false; // ended at the frame limit; nothing was kept
    std::int32_t lastFrame = 0;
    std::string error;
};

// Writes the whole script text to a stream. The curves are rebuilt first.
// Progress 0..100 by the distance walked; polls the stop flag after every
// frame and every 65536 steps of the walk between frames. At the frame limit
// the result has limitReached (ok stays true: what was written is sound).
ScriptResult WriteScript(Project& pr, const std::string& outputBase, std::ostream& out,
                         const common::Progress& progress, const FrameLimit& limit = {});
// Writes the script file through a temporary file renamed at the end, so a
// failed write leaves any earlier file as it was; a stopped run keeps the
// part written so far. A run ended at the frame limit removes its partial
// file and fails (limitReached, an error naming the frames reached).
ScriptResult WriteScriptFile(Project& pr, const std::string& scriptPath, const std::string& outputBase,
                             const common::Progress& progress, const FrameLimit& limit = {});

} // namespace vistaglide
