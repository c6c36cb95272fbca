/*
 * Chooses one of three ways to run: print the version, run the command-line tool without any Qt
 * application, or show the main window in the Qt event loop.
 */
#include "cli.h"
#include "common/qt/fontpolicy.h"
#include "common/suite_version.h"
#include "ui/mainwindow.h"
#include <QApplication>
#include <iostream>

int main(int argc, char** argv) {
    if (common::printVersionIfAsked(argc, argv, "bandloom")) return 0;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (bandloom::isCommandLineMode(args)) return bandloom::runCommandLine(args, std::cout, std::cerr);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Bandloom 2");
    common::applyFontPolicy(app);
    bandloom::ui::TfrmMain::Options options;
    options.args = args;
    bandloom::ui::TfrmMain window(options);
    // A language file that fails while the window is being built sets this flag, and the program
    // ends with 1 without showing the window.
    if (window.closedAtStart()) return 1;
    window.show();
    return app.exec();
}
