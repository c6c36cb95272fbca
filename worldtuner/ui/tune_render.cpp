// The main window's renders: single renders in render windows, "Load in
// Terragen", and the frame queue of the page "Animation".
#include "ui/tune.h"

#include "common/qt/qtprompter.h"
#include "terrain/terramap.h"
#include "ui/dialogs.h"
#include "ui/farmpanel.h"
#include "ui/renderview.h"
#include "ui/tgfileview.h"

#include <QAction>
#include <QLabel>
#include <QTimer>
#include <algorithm>

using common::qs;
using common::ss;

// ---------------------------------------------------------------- rendering

namespace worldtuner::ui {

namespace {
// A render window comes out in front once Terragen is started, also when a
// box about the start has given the focus back to the main window meanwhile.
void bringToFront(QWidget* w) {
    // raise() puts the window above the others and activateWindow() gives it the keyboard focus;
    // both are needed because raising alone leaves the focus where a message box returned it.
    w->raise();
    w->activateWindow();
}
} // namespace

// Each render window is a top-level window that deletes itself when closed. It takes the state of
// the dash-switches menu item as it is now, so a later toggle only affects windows opened
// afterwards.
TRenderView* TTune::newRenderView() {
    auto* view = new TRenderView(env_, OptionsDlg->Options, prompter_, this);
    view->setWindowFlag(Qt::Window);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->Renderer.DashSwitches = DashSwitchesAction->isChecked();
    // Each render window opens clear of the main window and of the others,
    // tall enough for its text about the render.
    placeWindow(view, QSize(400, 340));
    // RenderViews holds plain pointers; the closed handler below removes the entry before the
    // self-deleting window goes away.
    RenderViews.push_back(view);
    connect(view, &TRenderView::closed, this, [this](TRenderView* v) {
        RenderViews.erase(std::remove(RenderViews.begin(), RenderViews.end(), v), RenderViews.end());
    });
    return view;
}

// Renders the selected world as it stands in memory. Nothing happens without a selected world. The
// label says where the terrain comes from, and the render timer starts only once the world has
// been prepared.
void TTune::RenderImageClick() {
    tTagTree* world = selectedWorldRoot();
    if (!world) return;
    TRenderView* view = newRenderView();
    view->Renderer.WorldFile.clear();
    view->Renderer.Folder = generatedFilesFolder();
    const worldtuner::RenderSettings settings = CurrentRenderSettings();
    SetupRenderer(&view->Renderer, world, kRenderImage, settings, Options());
    // Whether the world itself names a terrain, with no fallback to the selection; this only
    // chooses the wording of the label.
    const bool named = !TerrainFor(world, "").empty();
    if (view->Renderer.TerrainFile.empty())
        view->TerrainLabel->setText("Terrain: none (the world names none, and no terrain is selected)");
    else
        view->TerrainLabel->setText(
            qs("Terrain: " + view->Renderer.TerrainFile +
               (named ? " (named by the world)" : " (the selected terrain: the world names none)")));
    view->show();
    // If preparing fails, the window just shown is closed, and with it deleted and dropped from
    // RenderViews, before the error goes on to the caller.
    try {
        view->Renderer.PrepareWorld(world, false);
    } catch (...) {
        view->close();
        throw;
    }
    view->RenderTimer->start();
    bringToFront(view);
}

// A top view needs both a world and a selected terrain; the terrain's map rows are handed to
// RenderTopView. A failure closes the window, as in RenderImageClick.
void TTune::RenderTopViewClick(bool cloudscape) {
    tTagTree* world = selectedWorldRoot();
    tMapTree* terrain = SelectedTerrain();
    if (!world || !terrain) return;
    TRenderView* view = newRenderView();
    view->Renderer.Folder = generatedFilesFolder();
    view->show();
    try {
        RenderTopView(&view->Renderer, world, GetMap(terrain)->Rows, CurrentRenderSettings(), Options(),
                      cloudscape);
        view->TerrainLabel->setText(qs("Terrain: " + view->Renderer.TerrainFile + " (the selected terrain)"));
    } catch (...) {
        view->close();
        throw;
    }
    view->RenderTimer->start();
    bringToFront(view);
}

// Only a file node of the file list qualifies. The Yes/No answer is passed on to LoadInTerragen,
// and Cancel stops here. Without a selected terrain, an empty terrain name is passed.
void TTune::LoadInTerragenClick() {
    tTagFile* file = SelectedFile();
    tTagTree* world = selectedWorldRoot();
    if (!file || !world || !TerraFiles1->IsFileNode(TerraFiles1->currentItem())) return;
    common::Answer a = prompter_.ask("Worldtuner", kLoadInTerragenQuestion, common::Buttons::YesNoCancel);
    if (a == common::Answer::Cancel) return;
    Terragen1->HideTerragen = HideTerragenAction->isChecked();
    Terragen1->Folder = lastFolder_;
    tTagFile* terrain = SelectedTerrainFile();
    LoadInTerragen(Terragen1.get(), world, file->FileName, a, terrain ? terrain->FileName : std::string());
}

// Renders a frame file from disk by its own name, with no terrain override. The file's world is
// marked as rendering, and the file list is recoloured to show it.
void TTune::RenderFrameClick() {
    tTagFile* file = SelectedFile();
    if (!file) {
        prompter_.message("Worldtuner", "Please select a frame to render first.", common::Icon::Information);
        return;
    }
    TRenderView* view = newRenderView();
    view->Renderer.WorldFile = file->FileName;
    view->Renderer.Folder = generatedFilesFolder();
    view->Renderer.ScriptFile = common::joinPath(view->Renderer.Folder, "_wt.tgs");
    if (auto* w = dynamic_cast<tWorldTree*>(file->Root.get())) w->SetRenderPath("Rendering");
    TerraFiles1->ApplyFileColours();
    view->Renderer.TerrainFile.clear();
    view->Renderer.HideTerragen = HideTerragenAction->isChecked();
    view->show();
    view->Renderer.StartRender(false);
    view->RenderTimer->start();
    bringToFront(view);
    Frames->RenderingFrames = false;
}

// The queue takes its settings from the menus, the render settings, the animation page and the
// farm panel at the moment of starting. The log is shown whether Start succeeds or throws, and the
// timer runs only if a frame renderer is enabled.
void TTune::StartFramesClick() {
    Frames->DualProcessor = DualProcessorAction->isChecked();
    Frames->DashSwitches = DashSwitchesAction->isChecked();
    Frames->Settings = CurrentRenderSettings();
    Frames->ScriptFilePath = AnimationSheet->ScriptPath();
    Frames->Farm = FarmPanel->ChosenFarm();
    Frames->UserFolder = lastFolder_;
    try {
        Frames->Start();
    } catch (...) {
        ShowAnimLog();
        throw;
    }
    ShowAnimLog();
    TerraFiles1->ApplyFileColours();
    if (Frames->FrameRenderer1.Enabled || Frames->FrameRenderer2.Enabled) FrameTimer->start();
}

// The timer is stopped during the question and restarted only if it was running and the user
// cancels.
void TTune::AbortFramesClick() {
    // The frames rendering are abandoned and their Terragen ended.
    const char* question = "This will cause Worldtuner to abandon any images that are rendering and to close "
                           "the copies of Terragen that render them.  Are you sure you wish to do this?";
    // Nothing moves on while the user is asked: no frame starts, no box
    // about the end of the queue comes up over the question.
    const bool running = FrameTimer->isActive();
    FrameTimer->stop();
    if (prompter_.ask("Worldtuner", question, common::Buttons::OkCancel, common::Icon::Question) !=
        common::Answer::Ok) {
        if (running) FrameTimer->start();
        return;
    }
    Terragen1->Stop();
    Frames->Abort();
    FrameTimer->stop();
    ShowAnimLog();
    TerraFiles1->ApplyFileColours();
}

// Any std::exception from a tick stops the timer, abandons the queue and is reported after the log
// is shown. Otherwise the timer stops once neither frame renderer is enabled.
void TTune::FrameTimerTimer() {
    try {
        Frames->Tick();
    } catch (const std::exception& e) {
        FrameTimer->stop();
        Frames->Abort();
        ShowAnimLog();
        prompter_.message("Worldtuner", e.what(), common::Icon::Error);
        return;
    }
    ShowAnimLog();
    if (!Frames->FrameRenderer1.Enabled && !Frames->FrameRenderer2.Enabled) FrameTimer->stop();
}

void TTune::ShowAnimLog() {
    AnimationSheet->ShowLog(Frames->Log);
}

} // namespace worldtuner::ui
