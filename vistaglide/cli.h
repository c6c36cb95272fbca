// Vistaglide without its windows: a project's Terragen script or its
// animation length.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace vistaglide {

// True when the arguments (without the program name) are the command
// line's: any option, or more than one name. No arguments, or one project
// file, open the windows.
bool isCommandLineMode(const std::vector<std::string>& args);

// Runs the command line (arguments without the program name): results on
// `out`, messages and progress on `err`. Returns 0 when done, 1 when refused
// or failed, 2 for wrong arguments. Ctrl+C stops the work.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace vistaglide
