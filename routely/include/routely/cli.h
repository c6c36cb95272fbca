// The command line of Routely: script, frame count, POV scene and terrain
// statistics without a window.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace routely {

// True when the arguments (without the program name) are the command
// line's: any option, or more than one name. No arguments, or one file
// name, open the window.
bool isCommandLineMode(const std::vector<std::string>& args);

// Runs the command line (arguments without the program name); returns the
// exit status.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace routely
