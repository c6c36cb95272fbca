// Reliefbench: the window without arguments, the command line with them.
#include "cli.h"
#include "common/qt/fontpolicy.h"
#include "common/qt/qtprompter.h"
#include "common/suite_version.h"
#include "ui/tform1.h"

#include <QApplication>
#include <QTimer>
#include <iostream>

int main(int argc, char** argv) {
    if (common::printVersionIfAsked(argc, argv, "reliefbench")) return 0;
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The command line runs before, and without, any Qt application.
    if (reliefbench::isCommandLineMode(args)) return reliefbench::runCommandLine(args, std::cout, std::cerr);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Reliefbench");
    common::applyFontPolicy(app);
    common::QtPrompter prompter(nullptr);
    reliefbench::ui::TForm1 form(prompter);
    prompter.setParent(&form);
    form.show();
    // One name without a dash opens that file in the window.
    if (!args.empty()) {
        const std::string file = args.front();
        QTimer::singleShot(0, &form, [&form, file] { form.OpenFile(file); });
    }
    return app.exec();
}
