// The command line of Routely: script, frame count, POV scene and terrain
// statistics without a window.
#pragma once
#include <iosfwd>

namespace routely {

// Runs the command line; returns the exit status. Called with arguments
// only (no arguments opens the window).
int runCli(int argc, char** argv, std::ostream& out, std::ostream& err);

} // namespace routely
