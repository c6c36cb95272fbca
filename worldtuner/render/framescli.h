// worldtuner --render-frames [--farm local[:N]|slurm[:PARTITION]] [--terragen PROGRAM] WORLD...
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace worldtuner {

inline constexpr const char* kRenderFramesUsage =
    "       worldtuner --render-frames [--farm local[:N]|slurm[:PARTITION]] [--terragen PROGRAM] WORLD...\n";
inline constexpr const char* kRenderFramesHelp =
    "  --render-frames  renders each world as one frame with Terragen (the program\n"
    "           of the options, or --terragen) and waits for all: on this computer,\n"
    "           N at once (local:N; local: one per processor, the default), or as\n"
    "           one job array on a Slurm cluster (slurm, slurm:PARTITION), whose\n"
    "           nodes must see the worlds' folders; each picture is kept beside its\n"
    "           world (WORLD less .tgw, .bmp); Ctrl+C cancels the frames not done\n";

// Runs the command with the arguments after "--render-frames". 0 when every
// frame's picture exists; otherwise the failed frames and their logs are
// named on `err`.
int RenderFramesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace worldtuner
