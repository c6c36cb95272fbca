// One running Vistaglide: the project, the windows created at start-up and
// the operations that several windows share (enabling the windows, redrawing
// and rendering the map, importing a terrain, loading a project, running a
// worker behind the progress dialog).
#pragma once
#include "common/prompter.h"
#include "io/script.h"
#include "model/project.h"
#include "ui/extrawindows.h"
#include "ui/placement.h"
#include "ui/workerrunner.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRect>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vistaglide::ui {
class TMainForm;
class TMapForm;
class TControlForm;
class TOKBottomDlg;
class TProgressForm;
class TAboutForm;
class TTimeForm;

class Session : public QObject {
    Q_OBJECT
  public:
    // `storePath` is the command store (Vistaglide.ini); `programDir` the
    // folder of the program, where the help pages are looked for.
    Session(common::Prompter& prompter, std::string storePath, QString programDir = {});
    ~Session() override;

    Project pr;
    common::Prompter& prompter;
    const std::string storePath;
    const QString programDir;
    // The default command store that comes with the program; copied to
    // `storePath` on first use. Empty: none.
    std::string bundledStorePath;
    // Copies the bundled store into place when the user has none yet.
    void InstallCommandStore();
    WorkerRunner runner;

    // The windows, created by createWindows() in start-up order.
    TMainForm* main = nullptr;
    TMapForm* map = nullptr;
    TControlForm* control = nullptr;
    TOKBottomDlg* scriptDlg = nullptr;
    TProgressForm* progress = nullptr;
    TAboutForm* about = nullptr;
    TTimeForm* timeline = nullptr;
    // Attached by the program when built with them; null otherwise.
    PreviewWindow* preview = nullptr;
    GraphWindows* graphs = nullptr;

    // Frames a script may have before the script dialog's writer asks
    // whether to go on.
    std::int32_t maxScriptFrames = kDefaultMaxFrames;

    // Opens a help page; when empty, the desktop's opener (tests replace it).
    std::function<bool(const QUrl&)> openUrl;

    void createWindows();
    void attachPreview(PreviewWindow* p);
    void attachGraphs(GraphWindows* g);
    // Main window showing: size, first graph window, map window, edit
    // boxes, and a ".tap" argument loaded.
    void start(const std::vector<std::string>& args);

    // Enables or disables every window of the program except the progress
    // dialog and the script dialog.
    void EnableForms(bool enable);
    // A dialog in front of the windows (progress, script, about) closed;
    // for a double-click interval after it a press where it was belongs to
    // the dialog, not to the window under it.
    void DialogClosed(const QRect& frame);
    bool JustAfterDialog(const QPoint& global) const;
    bool formsEnabled() const { return formsEnabled_; }
    // The path chosen in the map window.
    int editedPath() const;
    // The point edit boxes of the main window from the selection.
    void UpdateEdits();
    // Fills the main window's parameter list (and the graph windows').
    void UpdateParamBox();
    // The map picture with its overlays, then the graph windows and the
    // timeline strip.
    void RedrawMap(bool rebuildCurves);
    // Renders the shaded map on a worker, then redraws it. A scale whose
    // picture would be too large is replaced by the largest one that fits.
    void RenderMap(std::function<void()> then = {});
    void ImportTerrain(const std::string& file);
    void LoadProject(const std::string& file);
    // The project in memory was replaced (New, Open): every window that
    // shows project values shows the new ones, and no box keeps a value of
    // the project before.
    void ProjectReplaced();
    // The file the project was last opened from or saved to; empty for a
    // new project. Relative locations in the project are taken from its folder.
    std::string projectFile;
    // Checks the scale items of the main window's and the map's menus.
    void CheckScale(std::optional<int> index);
    // Sets a map scale from either menu; renders the map when it changed.
    void ChooseScale(int index);
    void SetStatus(const QString& text);

    // The screen area the windows are placed on: the primary screen's
    // available area, unless set here (tests place on a screen of their own).
    std::optional<QRect> screenArea;
    QRect AvailableArea() const;
    // The windows' frames now (estimated for those never shown) and the
    // places they open at.
    WindowSlots PlanWindows() const;
    // A window's frame size: its frame once shown, else its size with the
    // main window's frame (or a usual one) around it.
    QSize FrameSize(const QWidget* w) const;
    // After the map changed its size: the map, the control panel and the
    // timeline move as little as needed so that none covers another.
    void KeepWindowsApart();

    bool previewShowing() const;
    void PreviewRefresh(bool updateControls);

    // Runs a worker behind the progress dialog with every window disabled.
    // `done` runs on the user-interface thread when it ends, after the
    // dialog closed and the windows were enabled again; a worker that ended
    // by an exception has its message shown first.
    void RunWorker(std::unique_ptr<Worker> worker, std::function<void(Worker&)> done = {});

    // Opens one of the help pages shipped beside the program.
    void ShowHelp(const QString& page = "index.html");
    QString helpDir() const;
    // The help page of a window of the program (F1 there); empty for another window.
    QString HelpPageFor(const QWidget* window) const;

  protected:
    // F1 in any window of the program opens its help page.
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    bool formsEnabled_ = true;
    QElapsedTimer dialogClosed_;
    QRect closedDialog_;
    // The last notice of a map drawn at a coarser scale than asked for.
    std::string toldScaleNotice_;
};

} // namespace vistaglide::ui
