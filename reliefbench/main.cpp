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
    // One name without a dash opens that file in the window; options run without one.
    const bool openInWindow = argc == 2 && argv[1][0] != '-';
    if (argc > 1 && !openInWindow) {
        std::vector<std::string> args(argv + 1, argv + argc);
        return reliefbench::runCommandLine(args, std::cout, std::cerr);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Reliefbench");
    common::applyFontPolicy(app);
    common::QtPrompter prompter(nullptr);
    TForm1 form(prompter);
    prompter.setParent(&form);
    form.show();
    if (openInWindow) {
        const std::string file = argv[1];
        QTimer::singleShot(0, &form, [&form, file] { form.OpenFile(file); });
    }
    return app.exec();
}
