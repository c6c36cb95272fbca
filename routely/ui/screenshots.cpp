// Pictures of Routely's windows for the demo: loads a terrain and a path file
// as a user would and saves the main window, the map, the height graph, the
// lighting control, the POV-Ray render dialog and the whole screen as PNG files.
//   routely_screenshots TERRAIN.ter PATH.cpf OUTDIR
#include "common/qt/fontpolicy.h"
#include "heightform.h"
#include "liteform.h"
#include "mainform.h"
#include "mapform.h"
#include "povrenderform.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <iostream>

using namespace routely::ui;

namespace {

// Messages are printed, questions answered Yes: nothing waits for a user.
class PrintingPrompter : public common::ScriptedPrompter {
  public:
    void message(const std::string& title, const std::string& text, common::Icon icon) override {
        std::cerr << "routely_screenshots: message: " << text << "\n";
        ScriptedPrompter::message(title, text, icon);
    }
};

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

bool save(QWidget* w, const QString& dir, const char* name) {
    const QString file = QDir(dir).filePath(name);
    if (!w->grab().save(file)) {
        std::cerr << "routely_screenshots: cannot write " << file.toStdString() << "\n";
        return false;
    }
    std::cout << file.toStdString() << "\n";
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: routely_screenshots TERRAIN.ter PATH.cpf OUTDIR\n";
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Routely");
    common::applyFontPolicy(app);
    const QString out = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(out);
    PrintingPrompter prompter;
    MainForm form(prompter);
    form.show();
    settle(300);
    if (!form.ReadTerrain(argv[1])) return 1;
    prompter.files = {std::string(argv[2])};
    form.OpenPathFile();
    // The third camera point selected, as after a click in the list.
    if (form.engine().camCount > 2) {
        form.engine().selectPoint(3);
        form.refresh();
    }
    form.action("mnuHeightGraph")->trigger();
    settle(800);
    bool ok = save(&form, out, "routely-main.png") && save(form.mapForm(), out, "routely-map.png") &&
              save(form.heightForm(), out, "routely-height-graph.png");
    if (QScreen* sc = QGuiApplication::primaryScreen()) {
        const QString file = QDir(out).filePath("routely-screen.png");
        if (sc->grabWindow(0).save(file)) std::cout << file.toStdString() << "\n";
    }
    liteform* lite = form.lightingControl();
    lite->show();
    settle(200);
    ok = ok && save(lite, out, "routely-lighting.png");
    lite->hide();
    // "Render Flight with POV-Ray...", as it opens.
    form.runPovRender = [&](povrenderform& f) {
        f.show();
        settle(300);
        ok = ok && save(&f, out, "routely-render-pov.png");
        f.hide();
    };
    form.action("mnuRenderPov")->trigger();
    prompter.defaultAnswer = common::Answer::Yes;
    form.close();
    return ok ? 0 : 1;
}
