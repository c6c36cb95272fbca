// Routely: the window without arguments, the command line with them.
#include "common/qt/fontpolicy.h"
#include "common/qt/qtprompter.h"
#include "common/suite_version.h"
#include "mainform.h"
#include "routely/cli.h"
#include "routely/options.h"
#include "ui/oglwindow.h"
#include "ui/programicon.h"
#include "ui/views.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <iostream>

int main(int argc, char** argv) {
    if (common::printVersionIfAsked(argc, argv, "routely")) return 0;
    // One name without a dash opens that file in the window; options run without one.
    const bool openInWindow = argc == 2 && argv[1][0] != '-';
    if (argc > 1 && !openInWindow) return routely::runCli(argc, argv, std::cout, std::cerr);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Routely");
    common::applyFontPolicy(app);
    // Every window's title bar carries the program's icon.
    QApplication::setWindowIcon(QIcon(routely::programIcon(32)));
    common::QtPrompter prompter(nullptr);
    // OpenGL is set up before the main window reads its options.
    const bool openGL = routely::PreOpenGLInit(routely::probeOpenGL(), prompter);
    MainForm form(prompter);
    routely::MainFormViews views(form, openGL, routely::optionsFilePath());
    prompter.setParent(&form);
    // The other windows (3-D view, preview) end with the main window.
    QObject::connect(&form, &MainForm::exiting, &app, &QApplication::quit, Qt::QueuedConnection);
    form.show();
    if (openInWindow) {
        const std::string file = argv[1];
        QTimer::singleShot(0, &form, [&form, file] { form.OpenFile(file); });
    }
    return app.exec();
}
