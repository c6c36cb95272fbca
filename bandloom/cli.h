// The command line without a window: strata or gradients from a settings file.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace bandloom {

// True when the arguments ask for the command-line mode (any option).
bool isCommandLineMode(const std::vector<std::string>& args);
// Runs it; returns the exit code. `args` excludes the program name.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace bandloom
