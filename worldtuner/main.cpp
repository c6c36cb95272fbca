// worldtuner [file [script [output]]]
//
// With an output name, or an option, the program works without a window
// (cli.h). Otherwise the editor window opens, with the file (and the script
// applied to it) loaded.
#include "cli.h"
#include "common/suite_version.h"
#include "wtversion.h"
#include <cstring>
#include <iostream>
#include <string>
#include <vector>
#ifdef WORLDTUNER_WINDOW
#include "ui/app.h"
#endif

int main(int argc, char** argv) {
    // The caption's version text: the program's release and the suite's version.
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << worldtuner::VersionText("worldtuner", common::kSuiteVersion) << "\n"
                  << common::kSuiteLicenceNotice << "\n";
        return 0;
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
#ifdef WORLDTUNER_WINDOW
    if (!worldtuner::isCommandLineMode(args)) return worldtuner::ui::RunWindow(argc, argv, args);
#endif
    return worldtuner::runCommandLine(args, std::cout, std::cerr);
}
