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
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (common::printVersionIfAsked(argc, argv, "routely")) return 0;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (routely::isCommandLineMode(args)) return routely::runCommandLine(args, std::cout, std::cerr);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Routely");
    common::applyFontPolicy(app);
    // Every window's title bar carries the program's icon.
    QApplication::setWindowIcon(QIcon(routely::ui::programIcon(32)));
    common::QtPrompter prompter(nullptr);
    // OpenGL is set up before the main window reads its options.
    const bool openGL = routely::ui::PreOpenGLInit(routely::ui::probeOpenGL(), prompter);
    routely::ui::MainForm form(prompter);
    routely::ui::MainFormViews views(form, openGL, routely::optionsFilePath());
    prompter.setParent(&form);
    // The other windows (3-D view, preview) end with the main window.
    QObject::connect(&form, &routely::ui::MainForm::exiting, &app, &QApplication::quit, Qt::QueuedConnection);
    form.show();
    if (!args.empty()) {
        const std::string file = args[0];
        QTimer::singleShot(0, &form, [&form, file] { form.OpenFile(file); });
    }
    return app.exec();
}
