#include "routely/cli.h"

#include "common/suite_version.h"
#include <iostream>

int main(int argc, char** argv) {
    if (common::printVersionIfAsked(argc, argv, "routely")) return 0;
    if (argc > 1) return routely::runCli(argc, argv, std::cout, std::cerr);
    std::cerr << "routely: the window is not part of this build; see routely --help for the command line.\n";
    return 1;
}
