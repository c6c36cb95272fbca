/*
 * Starts the window program: it builds the Qt application with its font policy, creates the
 * session with the user's and the bundled command store paths, and lets the session create its
 * windows. It then hands the command line to the session from inside the event loop and runs that
 * loop until the application quits.
 */
#include "ui/app.h"

#include "common/fileio.h"
#include "common/qt/fontpolicy.h"
#include "common/qt/qtprompter.h"
#include "io/commandstore.h"
#include "ui/session.h"
#include "ui/tmainform.h"
#ifdef VISTAGLIDE_VIEWS
#include "ui/viewglue.h"
#endif

#include <QApplication>
#include <QTimer>

namespace vistaglide::ui {

int RunWindows(int argc, char** argv, const std::vector<std::string>& args) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vistaglide");
    common::applyFontPolicy(app);
    // No window exists yet to parent the prompter.
    common::QtPrompter prompter(nullptr);
    Session session(prompter, CommandStorePath(), QApplication::applicationDirPath());
    session.bundledStorePath = BundledCommandStorePath(common::programDir());
    session.createWindows();
    // The main window exists only after createWindows, so the prompter gets its parent here.
    prompter.setParent(session.main);
#ifdef VISTAGLIDE_VIEWS
    // The 3-D preview and the graph windows; they go before the session.
    const std::unique_ptr<SessionViews> views = AttachViews(session);
#endif
    // A zero-delay shot runs start only once exec has begun, with every window already created;
    // args is captured by value.
    QTimer::singleShot(0, &session, [&session, args] { session.start(args); });
    return app.exec();
}

} // namespace vistaglide::ui
