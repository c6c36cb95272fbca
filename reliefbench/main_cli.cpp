// Built without Qt: only the command line.
#include "cli.h"
#include "common/suite_version.h"

#include <iostream>

int main(int argc, char** argv) {
    if (common::printVersionIfAsked(argc, argv, "reliefbench")) return 0;
    const std::vector<std::string> args(argv + 1, argv + argc);
    // No arguments, or a single name without a dash, would open the window this build lacks, so it
    // stops here with exit code 2.
    if (!reliefbench::isCommandLineMode(args)) {
        std::cerr << "reliefbench: this build has no window; see reliefbench --help for the command line\n";
        return 2;
    }
    return reliefbench::runCommandLine(args, std::cout, std::cerr);
}
