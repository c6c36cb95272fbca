// Built without Qt: only the command line.
#include "cli.h"
#include "common/suite_version.h"
#include <iostream>

// --version is answered before any other argument is looked at.
int main(int argc, char** argv) {
    if (common::printVersionIfAsked(argc, argv, "bandloom")) return 0;
    std::vector<std::string> args(argv + 1, argv + argc);
    // This build cannot open a window, so an argument list without any option fails with exit code
    // 2.
    if (!bandloom::isCommandLineMode(args)) {
        std::cerr
            << "bandloom: this build has no window; use --settings FILE.bl2 --strata OUT.bmp (see --help)\n";
        return 2;
    }
    return bandloom::runCommandLine(args, std::cout, std::cerr);
}
