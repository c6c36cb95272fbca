// Pictures of the windows for the demo: opens a project as the program does,
// calculates its timeline and saves the main window, the map, the timeline,
// the control panel's pages, the 3-D preview and a parameter graph (when
// built with them), the script dialog, the about box and the whole screen as
// PNG files.
//   vistaglide_screenshots PROJECT.tap OUTDIR
#include "common/qt/fontpolicy.h"
#include "common/qt/qtprompter.h"
#include "io/commandstore.h"
#include "ui/session.h"
#include "ui/taboutform.h"
#include "ui/tcontrolform.h"
#include "ui/tmainform.h"
#include "ui/tmapform.h"
#include "ui/tokbottomdlg.h"
#include "ui/ttimeform.h"
#ifdef VISTAGLIDE_VIEWS
#include "ui/paramform.h"
#include "ui/previewform.h"
#include "ui/viewglue.h"
#endif

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <iostream>

using namespace vistaglide::ui;

namespace {

// Messages are printed, questions answered Yes: nothing waits for a user.
class PrintingPrompter : public common::ScriptedPrompter {
  public:
    void message(const std::string& title, const std::string& text, common::Icon icon) override {
        std::cerr << "vistaglide_screenshots: message: " << text << "\n";
        ScriptedPrompter::message(title, text, icon);
    }
};

void settle(Session& s, int ms = 300) {
    QElapsedTimer t;
    t.start();
    while ((s.runner.running() || t.elapsed() < ms) && t.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

bool save(QWidget* w, const QString& dir, const char* name) {
    const QString file = QDir(dir).filePath(name);
    if (!w->grab().save(file)) {
        std::cerr << "vistaglide_screenshots: cannot write " << file.toStdString() << "\n";
        return false;
    }
    std::cout << file.toStdString() << "\n";
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: vistaglide_screenshots PROJECT.tap OUTDIR\n";
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vistaglide");
    common::applyFontPolicy(app);
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    PrintingPrompter prompter;
    Session s(prompter, vistaglide::CommandStorePath(), QApplication::applicationDirPath());
    s.createWindows();
#ifdef VISTAGLIDE_VIEWS
    const std::unique_ptr<SessionViews> views = AttachViews(s);
#endif
    s.start({argv[1]});
    settle(s, 800);
    s.main->TimeLineButton->click();
    settle(s);
    s.timeline->CalcButton->click();
    settle(s);
    // The third camera point selected, as after a click on it.
    if (s.pr.PointCount(vistaglide::kCameraPath) > 2) {
        s.pr.Paths[vistaglide::kCameraPath].Points[2].Selected = true;
        s.UpdateEdits();
        s.RedrawMap(false);
    }
    s.main->ControlButton->click();
    settle(s, 800);
    bool ok = save(s.main, out, "vistaglide-main.png") && save(s.map, out, "vistaglide-map.png") &&
              save(s.timeline, out, "vistaglide-timeline.png") &&
              save(s.control, out, "vistaglide-control-scripting.png");
#ifdef VISTAGLIDE_VIEWS
    // The preview with its model, part way along the flight, and the graph.
    s.main->PreviewButton->click();
    settle(s, 300);
    views->preview()->CreateModelButton->click();
    settle(s, 300);
    views->preview()->SetPosition(2.5);
    settle(s, 500);
    ok = ok && save(views->preview(), out, "vistaglide-preview.png");
    if (!views->graphs()->forms().isEmpty()) {
        // For the whole-screen picture the graph sits beside the timeline.
        TParamForm* graph = views->graphs()->forms().front();
        graph->move(s.timeline->frameGeometry().right() + 8, s.control->frameGeometry().bottom() + 8);
        settle(s, 300);
        ok = ok && save(graph, out, "vistaglide-graph.png");
    }
#endif
    if (QScreen* sc = QGuiApplication::primaryScreen()) {
        const QString file = QDir(out).filePath("vistaglide-screen.png");
        if (sc->grabWindow(0).save(file)) std::cout << file.toStdString() << "\n";
    }
    s.control->PageControl->setCurrentIndex(TControlForm::MiscPage);
    settle(s, 100);
    ok = ok && save(s.control, out, "vistaglide-control-misc.png");
    s.control->PageControl->setCurrentIndex(TControlForm::CustomPage);
    settle(s, 100);
    ok = ok && save(s.control, out, "vistaglide-control-commands.png");
    s.main->CreateScriptButton->click();
    settle(s, 200);
    ok = ok && save(s.scriptDlg, out, "vistaglide-script.png");
    s.scriptDlg->CancelBtn->click();
    s.about->ShowAbout();
    settle(s, 200);
    ok = ok && save(s.about, out, "vistaglide-about.png");
    s.about->OkButton->click();
    prompter.defaultAnswer = common::Answer::Yes;
    s.main->close();
    return ok ? 0 : 1;
}
