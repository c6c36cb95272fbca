// The main window's menus: their items, access letters and shortcuts, and
// the commands they run.
#include "ui/tune.h"

#include "ui/anim.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QUndoGroup>

namespace worldtuner::ui {

namespace {

// The object name lets the action be found by name with findChild. An empty key sequence leaves
// the action without a shortcut.
QAction* makeAction(QMenu* menu, const QString& caption, const char* name, const QKeySequence& key = {}) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    return a;
}

} // namespace

// UndoGroup must exist before this runs, since the undo and redo actions come from it. Those
// actions follow the group's active stack and enable themselves only when it has something to undo
// or redo.
void TTune::buildMenus() {
    QMenuBar* bar = menuBar();
    FileMenu = bar->addMenu("&File");
    NewAction = makeAction(FileMenu, "&New", "NewAction", QKeySequence("Ctrl+N"));
    OpenAction = makeAction(FileMenu, "&Open...", "OpenAction", QKeySequence("Ctrl+O"));
    OpenSurfaceAction =
        makeAction(FileMenu, "Open S&urface File...", "OpenSurfaceAction", QKeySequence("Ctrl+U"));
    OpenWorldAction = makeAction(FileMenu, "Open &World File...", "OpenWorldAction", QKeySequence("Ctrl+W"));
    OpenAtmosAction = makeAction(FileMenu, "Open Atmos&phere File...", "OpenAtmosAction");
    CompareAction = makeAction(FileMenu, "Co&mpare With...", "CompareAction");
    LoadDirectoryAction =
        makeAction(FileMenu, "&Load Directory", "LoadDirectoryAction", QKeySequence("Ctrl+L"));
    FileMenu->addSeparator();
    // Ctrl+A is given to Save As, so it is not available for select-all in this window.
    SaveAsAction = makeAction(FileMenu, "&Save As...", "SaveAsAction", QKeySequence("Ctrl+A"));
    FileMenu->addSeparator();
    CloseAction = makeAction(FileMenu, "&Close", "CloseAction");
    CloseAllAction = makeAction(FileMenu, "Close &All", "CloseAllAction");
    FileMenu->addSeparator();
    ExitAction = makeAction(FileMenu, "E&xit", "ExitAction");

    EditMenu = bar->addMenu("&Edit");
    EditMenu->setObjectName("EditMenu");
    // The group puts the prefix before the command's text, so after a value is set the item reads
    // like "Undo Set …".
    UndoAction = UndoGroup->createUndoAction(this, "&Undo");
    UndoAction->setObjectName("UndoAction");
    UndoAction->setShortcut(QKeySequence("Ctrl+Z"));
    RedoAction = UndoGroup->createRedoAction(this, "&Redo");
    RedoAction->setObjectName("RedoAction");
    RedoAction->setShortcut(QKeySequence("Ctrl+Shift+Z"));
    EditMenu->addAction(UndoAction);
    EditMenu->addAction(RedoAction);

    LayerMenu = bar->addMenu("&Layer");
    LayerSaveAsAction = makeAction(LayerMenu, "&Save As...", "LayerSaveAsAction");
    WriteTextAction = makeAction(LayerMenu, "&Write to Text File...", "WriteTextAction");
    WriteSurfaceInfoAction =
        makeAction(LayerMenu, "Write Surface &Info to Text File...", "WriteSurfaceInfoAction");
    LayerMenu->addSeparator();
    MoveUpAction = makeAction(LayerMenu, "Move &Up", "MoveUpAction");
    MoveDownAction = makeAction(LayerMenu, "Move &Down", "MoveDownAction");
    CloneAction = makeAction(LayerMenu, "Cl&one Layer", "CloneAction");
    LayerDeleteAction = makeAction(LayerMenu, "D&elete", "LayerDeleteAction");
    LayerDeleteAction->setEnabled(false);
    DeleteLayerAction = makeAction(LayerMenu, "Delete &Layer", "DeleteLayerAction", QKeySequence("Ctrl+D"));
    DeleteChildrenAction = makeAction(LayerMenu, "Delete all C&hildren", "DeleteChildrenAction");
    LayerMenu->addSeparator();
    RescaleAction = makeAction(LayerMenu, "&Rescale Surface...", "RescaleAction");
    BlendNextAction = makeAction(LayerMenu, "Blend with Ne&xt...", "BlendNextAction");
    BlendChildAction = makeAction(LayerMenu, "Blend with (first) &Child...", "BlendChildAction");
    ComplicateAction = makeAction(LayerMenu, "Com&plicate...", "ComplicateAction");

    ViewMenu = bar->addMenu("&View");
    TagsAction = makeAction(ViewMenu, "Terragen &Tags", "TagsAction");
    TagsAction->setCheckable(true);
    PreviewMenu = ViewMenu->addMenu("&Preview");
    NoPreviewAction = makeAction(PreviewMenu, "&No Preview", "NoPreviewAction");
    FastPreviewAction = makeAction(PreviewMenu, "&Fast Preview", "FastPreviewAction");
    DetailedPreviewAction = makeAction(PreviewMenu, "&Detailed Preview", "DetailedPreviewAction");
    QualityPreviewAction = makeAction(PreviewMenu, "&Quality Preview", "QualityPreviewAction");
    // A QActionGroup is exclusive by default, so exactly one preview quality stays checked. These
    // actions call PreviewMenuClick directly, not through guard.
    auto* quality = new QActionGroup(this);
    for (QAction* a : {NoPreviewAction, FastPreviewAction, DetailedPreviewAction, QualityPreviewAction}) {
        a->setCheckable(true);
        quality->addAction(a);
        connect(a, &QAction::triggered, this, &TTune::PreviewMenuClick);
    }
    // Detailed preview is the starting choice, and the quality preview cannot be picked.
    DetailedPreviewAction->setChecked(true);
    QualityPreviewAction->setEnabled(false);
    PreviewMenu->addSeparator();
    ShadowAction = makeAction(PreviewMenu, "&Shadow", "ShadowAction");
    ShadowAction->setCheckable(true);
    ShadowAction->setChecked(true);
    // Toggling the shadow redraws through the same handler as the quality choices.
    connect(ShadowAction, &QAction::triggered, this, &TTune::PreviewMenuClick);
    TreeHackingAction = makeAction(ViewMenu, "&Enable Tree Hacking", "TreeHackingAction");
    TreeHackingAction->setCheckable(true);

    TerrainMenu = bar->addMenu("&Terrain");
    OpenTerrainAction =
        makeAction(TerrainMenu, "Open &Terrain File...", "OpenTerrainAction", QKeySequence("Ctrl+T"));
    SaveTerrainAction = makeAction(TerrainMenu, "&Save Terrain...", "SaveTerrainAction");
    CloseAllTerrainsAction = makeAction(TerrainMenu, "&Close All Terrains", "CloseAllTerrainsAction");

    AnimateMenu = bar->addMenu("&Animate");
    CreateAnimationAction = makeAction(AnimateMenu, "&Create Animation...", "CreateAnimationAction");
    LoadFramesAction = makeAction(AnimateMenu, "&Load Frames", "LoadFramesAction");
    LoadFramesAction->setEnabled(false);
    AnimateMenu->addSeparator();
    RenderFrameAction = makeAction(AnimateMenu, "&Render Frame", "RenderFrameAction");
    RenderAllAction = makeAction(AnimateMenu, "Render &All Frames", "RenderAllAction");
    StopRenderAction = makeAction(AnimateMenu, "&Stop Rendering", "StopRenderAction");
    AnimateMenu->addSeparator();
    SingleProcessorAction = makeAction(AnimateMenu, "Si&ngle processor", "SingleProcessorAction");
    DualProcessorAction = makeAction(AnimateMenu, "D&ual processor", "DualProcessorAction");
    // Exclusive, so only one of the two processor settings is checked, with single as the start.
    auto* cpus = new QActionGroup(this);
    for (QAction* a : {SingleProcessorAction, DualProcessorAction}) {
        a->setCheckable(true);
        cpus->addAction(a);
    }
    SingleProcessorAction->setChecked(true);
    DashSwitchesAction = makeAction(AnimateMenu, "Terragen 0.9.08 &bug", "DashSwitchesAction");
    DashSwitchesAction->setCheckable(true);

    OptionsMenu = bar->addMenu("&Options");
    HideTerragenAction = makeAction(OptionsMenu, "&Hide Terragen", "HideTerragenAction");
    HideTerragenAction->setCheckable(true);
    HideTerragenAction->setChecked(true);
    LoadInTerragenAction = makeAction(OptionsMenu, "Load in &Terragen", "LoadInTerragenAction");
    PreferencesAction = makeAction(OptionsMenu, "&Preferences...", "PreferencesAction");

    HelpMenu = bar->addMenu("&Help");
    HelpMenu->setObjectName("HelpMenu");
    HelpAction = makeAction(HelpMenu, "Worldtuner &Help", "HelpAction", QKeySequence(Qt::Key_F1));
    // F1 works in the program's other windows too.
    HelpAction->setShortcutContext(Qt::ApplicationShortcut);

    // Each command below runs through guard, so an error it throws is handled there and does not
    // leave the Qt slot. The function is copied into the connection.
    auto on = [this](QAction* a, std::function<void()> f) {
        connect(a, &QAction::triggered, this, [this, f] { guard(f); });
    };
    on(NewAction, [this] { FileNewClick(); });
    // The general Open uses filter 5, all Terragen files, with "srf" as the default extension.
    on(OpenAction, [this] { FileOpenClick(5, "*.srf"); });
    on(OpenSurfaceAction, [this] { FileOpenClick(2, "*.srf"); });
    on(OpenWorldAction, [this] { FileOpenClick(1, "*.tgw"); });
    on(OpenAtmosAction, [this] { FileOpenClick(4, "*.atm"); });
    on(CompareAction, [this] { CompareWithClick(); });
    on(LoadDirectoryAction, [this] { LoadDirectoryClick(); });
    on(SaveAsAction, [this] { SaveAsClick(); });
    on(CloseAction, [this] { CloseClick(); });
    on(CloseAllAction, [this] { CloseAllClick(); });
    on(ExitAction, [this] { close(); });
    on(LayerSaveAsAction, [this] { LayerSaveAsClick(); });
    on(WriteTextAction, [this] { WriteTextClick(); });
    on(WriteSurfaceInfoAction, [this] { WriteSurfaceInfoClick(); });
    on(MoveUpAction, [this] { MoveClick(true); });
    on(MoveDownAction, [this] { MoveClick(false); });
    on(CloneAction, [this] { CloneClick(); });
    on(DeleteLayerAction, [this] { DeleteClick(); });
    on(DeleteChildrenAction, [this] { DeleteChildrenClick(); });
    on(RescaleAction, [this] { RescaleClick(); });
    on(BlendNextAction, [this] { BlendClick(false); });
    on(BlendChildAction, [this] { BlendClick(true); });
    on(ComplicateAction, [this] { ComplicateClick(); });
    on(TagsAction, [this] { TagsClick(); });
    on(TreeHackingAction, [this] { TreeHackingClick(); });
    // Terrains open through the same file dialog with filter 3; LoadFile sends them to the terrain
    // list.
    on(OpenTerrainAction, [this] { FileOpenClick(3, "*.ter"); });
    on(SaveTerrainAction, [this] { SaveTerrainClick(); });
    on(CreateAnimationAction, [this] {
        // Its two panes of lists and the row of boxes between them are
        // cramped below this size: where no side of the main window has room
        // for it, it rather covers a corner of the main window.
        if (!Anim->isVisible()) placeWindow(Anim, QSize(480, 360));
        Anim->show();
        Anim->raise();
    });
    on(RenderFrameAction, [this] { RenderFrameClick(); });
    on(RenderAllAction, [this] { StartFramesClick(); });
    on(StopRenderAction, [this] { AbortFramesClick(); });
    on(DashSwitchesAction, [this] {
        // The checked state is copied to Terragen1, to both frame renderers and to Frames itself,
        // so single renders and animations use the same setting.
        const bool on = DashSwitchesAction->isChecked();
        Terragen1->DashSwitches = on;
        Frames->FrameRenderer1.DashSwitches = Frames->FrameRenderer2.DashSwitches = on;
        Frames->DashSwitches = on;
    });
    on(HideTerragenAction, [this] {
        // Unlike the switch above, Frames itself is not given this setting; only Terragen1 and the
        // two frame renderers are.
        const bool on = HideTerragenAction->isChecked();
        Terragen1->HideTerragen = on;
        Frames->FrameRenderer1.HideTerragen = Frames->FrameRenderer2.HideTerragen = on;
    });
    on(LoadInTerragenAction, [this] { LoadInTerragenClick(); });
    on(PreferencesAction, [this] { PreferencesClick(); });
    on(HelpAction, [this] { HelpClick(); });
}

} // namespace worldtuner::ui
