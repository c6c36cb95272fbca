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
    // The other windows (3-D view, preview) end with the main window.
    QObject::connect(&form, &MainForm::exiting, &app, &QApplication::quit, Qt::QueuedConnection);
    form.show();
    return app.exec();
}
