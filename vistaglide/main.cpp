// Vistaglide: the windows, with the project when one is given; the command
// line (cli.h) for everything else.
#include "cli.h"
#include "common/suite_version.h"
#include "model/version.h"
#ifdef VISTAGLIDE_WINDOWS
#include "ui/app.h"
#endif
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--version") {
        std::cout << "vistaglide " << vistaglide::VersionText() << "\n"
                  << common::kSuiteLicenceNotice << "\n";
        return 0;
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
#ifdef VISTAGLIDE_WINDOWS
    if (!vistaglide::isCommandLineMode(args)) return vistaglide::ui::RunWindows(argc, argv, args);
#endif
    return vistaglide::runCommandLine(args, std::cout, std::cerr);
}
