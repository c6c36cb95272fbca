// Starts the editor window: with a file given it is loaded, and a script
// given with it is applied as an edit of the file.
#pragma once
#include <string>
#include <vector>

namespace worldtuner::ui {

int RunWindow(int argc, char** argv, const std::vector<std::string>& args);

} // namespace worldtuner::ui
