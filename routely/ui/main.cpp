// Routely: the window without arguments, the command line with them.
#include "common/qt/fontpolicy.h"
#include "common/qt/qtprompter.h"
#include "common/suite_version.h"
#include "mainform.h"
#include "routely/cli.h"

#include <QApplication>
#include <iostream>

int main(int argc, char** argv) {
    if (common::printVersionIfAsked(argc, argv, "routely")) return 0;
    if (argc > 1) return routely::runCli(argc, argv, std::cout, std::cerr);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Routely");
    common::applyFontPolicy(app);
    common::QtPrompter prompter(nullptr);
    MainForm form(prompter);
    prompter.setParent(&form);
    form.show();
    return app.exec();
}
