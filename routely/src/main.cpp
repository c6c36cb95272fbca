/*
 * Entry point: answers a version request, passes any arguments to routely::runCommandLine and
 * returns its result, and otherwise prints a notice and exits with 1.
 */
#include "routely/cli.h"

#include "common/suite_version.h"
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (common::printVersionIfAsked(argc, argv, "routely")) return 0;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty()) return routely::runCommandLine(args, std::cout, std::cerr);
    std::cerr << "routely: the window is not part of this build; see routely --help for the command line.\n";
    return 1;
}
