// The window program: start-up of the application and its windows.
#pragma once
#include <string>
#include <vector>

namespace vistaglide::ui {

// Runs the windows until the main window closes; `args` are the command
// line's arguments (a single ".tap" file is opened at start).
int RunWindows(int argc, char** argv, const std::vector<std::string>& args);

} // namespace vistaglide::ui
