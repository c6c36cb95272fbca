// Worldtuner without its window: batch scripts, dumps, comparisons and
// frame renders from the command line.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace worldtuner {

// True when the arguments (without the program name) are the command
// line's: an option, help, or a file with a script and an output name. A
// file (and a script for it) alone open the window.
bool isCommandLineMode(const std::vector<std::string>& args);

// Runs the command line (arguments without the program name): results on
// `out`, messages on `err`. Returns the exit status.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace worldtuner
