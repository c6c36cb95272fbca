// Reliefbench without a window: steps on one heightfield, in the order given.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace reliefbench {

// True when the arguments (without the program name) ask for the command
// line: any option, or more than one name. No arguments, or one name that
// does not start with a dash (the file to open), leave them to the window.
bool isCommandLineMode(const std::vector<std::string>& args);

// Runs the options (without the program name). One line per step on `out`;
// problems on `err`. Returns 0 on success, 1 when a step failed (nothing after
// it is done), 2 for unusable options (nothing is done at all).
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

std::string usageText();

} // namespace reliefbench
