#include "ui/app.h"

#include "common/qt/fontpolicy.h"
#include "common/qt/qtprompter.h"
#include "io/commandstore.h"
#include "ui/session.h"
#include "ui/tmainform.h"

#include <QApplication>
#include <QTimer>

namespace vistaglide::ui {

int RunWindows(int argc, char** argv, const std::vector<std::string>& args) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vistaglide");
    common::applyFontPolicy(app);
    common::QtPrompter prompter(nullptr);
    Session session(prompter, CommandStorePath(), QApplication::applicationDirPath());
    session.createWindows();
    prompter.setParent(session.main);
    // The 3-D preview and the graph windows attach here
    // (session.attachPreview, session.attachGraphs).
    QTimer::singleShot(0, &session, [&session, args] { session.start(args); });
    return app.exec();
}

} // namespace vistaglide::ui
