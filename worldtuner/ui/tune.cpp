// The main window: its layout of panels and pages, the selection handlers,
// the status bar, help and options. The commands live beside it: files in
// tune_files.cpp, edits in tune_edits.cpp, renders and the frame queue in
// tune_render.cpp, the menus in tune_menus.cpp, the preview in
// tune_preview.cpp.
#include "ui/tune.h"

#include "edit/edit.h"

#include "common/numtext.h"
#include "common/qt/helppages.h"
#include "common/qt/qtprompter.h"
#include "terrain/terramap.h"
#include "ui/anim.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/farmpanel.h"
#include "ui/leftpanels.h"
#include "ui/placement.h"
#include "ui/previewimage.h"
#include "ui/previewwindow.h"
#include "ui/renderview.h"
#include "ui/tagtreeview.h"
#include "ui/terrainviewer.h"
#include "ui/tgfileview.h"
#include "view/viewmodel.h"
#include "wtversion.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QUndoGroup>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

using common::qs;
using common::ss;

namespace worldtuner::ui {

namespace {

// Text shown in WebLabel at the top of the left panel.
const char* const kWebAddress = "Worldtuner, the world file editor of the Terragen suite";

} // namespace

// setup.prompter is dereferenced unconditionally, so it must not be null; without setup.env,
// DefaultEnvironment() is used.
TTune::TTune(Setup setup) : prompter_(*setup.prompter), env_(setup.env ? *setup.env : DefaultEnvironment()) {
    setObjectName("Tune");
    // The program's own number and the suite's version (the one --version tells).
    programCaption_ = qs(worldtuner::VersionText("Worldtuner", setup.version));
    setWindowTitle(programCaption_);
    // One undo group holds the per-file stacks; the selection handlers choose which stack is
    // active.
    UndoGroup = new QUndoGroup(this);

    auto* central = new QWidget(this);
    auto* h = new QHBoxLayout(central);
    h->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Horizontal, central);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setHandleWidth(4);
    Splitter1->setStyleSheet("QSplitter::handle { background: blue; }");
    auto* left = new QWidget(Splitter1);
    left->setObjectName("LeftPanel");
    left->setMinimumWidth(380);
    // The left panel is built before the pages because buildPages uses TerraFiles1, which
    // buildLeftPanel creates.
    buildLeftPanel(left);
    PageControl1 = new QTabWidget(Splitter1);
    PageControl1->setObjectName("PageControl1");
    buildPages();
    // addWidget fixes the order: index 0 is the left panel and index 1 the pages, which the
    // collapse, stretch and size calls below refer to.
    Splitter1->addWidget(left);
    Splitter1->addWidget(PageControl1);
    Splitter1->setCollapsible(0, false);
    Splitter1->setCollapsible(1, false);
    // Only the pages grow when the window widens; the left panel keeps its width.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({400, 461});
    h->addWidget(Splitter1);
    setCentralWidget(central);

    buildMenus();
    // The status panels must exist before TagView1 reports hovers into StatusPanels[5] and
    // TagView1Change writes panels 6 and 7.
    buildStatusBar();

    // The other windows, in the order the program makes them.
    TerrainViewer = new TTerrainViewer(prompter_, this);
    TerrainViewer->setWindowFlag(Qt::Window);
    Anim = new TAnim(prompter_, this);
    Anim->setWindowFlag(Qt::Window);
    // Lets the animation window bring the main window back to the front and give it focus.
    Anim->ShowMain = [this] {
        show();
        raise();
        activateWindow();
    };
    Blend = new TBlend(prompter_, this);
    ComplicateDlg = new TComplicate(this);
    Rescale = new TRescale(prompter_, this);
    // An empty ini path means the default options location.
    const std::string ini = setup.iniPath.empty() ? WtOptions::DefaultPath() : setup.iniPath;
    OptionsDlg = new TOptionsDlg(ini, prompter_, this);
    // Each time options are loaded, the rendering page and the farm panel show the stored values
    // again.
    OptionsDlg->OnLoaded = [this] { ShowStoredOptions(); };
    // RenderingSheet was made in buildPages; it gets the options only now that the dialog exists.
    RenderingSheet->Options = &OptionsDlg->Options;

    Terragen1 = std::make_unique<TTerragen>(env_, OptionsDlg->Options, &prompter_);
    Frames = std::make_unique<FrameQueue>(env_, OptionsDlg->Options, &prompter_);
    // The frame queue asks for the open world files each time it needs them, through queueFiles.
    Frames->Files = [this] { return queueFiles(); };
    // After queue progress, file colours show render states, and the log and farm panel are
    // redrawn.
    Frames->Repaint = [this] {
        TerraFiles1->ApplyFileColours();
        ShowAnimLog();
        FarmPanel->ShowFrames();
    };
    FarmPanel->Bind(Frames.get(), SingleProcessorAction, DualProcessorAction);
    FarmPanel->Stored = &OptionsDlg->Options.Farm;
    // Both file lists share the same closing and modified hooks.
    for (tTGFileView* view : {TerraFiles1, TerrainFiles}) {
        view->OnClosing = [this](tTagFile* f) {
            // The closing file's trees are forgotten, and any remembered tag-view place in it is
            // reset, so no freed file pointer is compared later.
            forgetTree(f->Root.get());
            if (keptTagPlace_.File == f) keptTagPlace_ = {};
            if (shownTagPlace_.File == f) shownTagPlace_ = {};
            // Its undo stack leaves the map before it is deleted, and its signals to this window
            // are cut first, so the deletion reports nothing here.
            auto it = stacks_.find(f);
            if (it != stacks_.end()) {
                QUndoStack* stack = it->second;
                stacks_.erase(it);
                stack->disconnect(this);
                delete stack;
            }
        };
        view->IsModified = [this](const tTagFile* f) { return IsModified(f); };
    }
    // Edits from the world file list run through this window's RunEdit, together with the file
    // they belong to.
    TerraFiles1->RunEdit = [this](tTagFile* f, const std::string& name, const std::function<void()>& change) {
        RunEdit(f, name, change);
    };
    TagView1->RunEdit = [this](const std::string& name, const std::function<void()>& change) {
        // Tag edits apply to the file selected in TerraFiles1.
        RunEdit(SelectedFile(), name, change);
    };
    connect(TagView1, &tTagTreeView::failed, this,
            [this](const QString& t) { prompter_.message("Worldtuner", ss(t), common::Icon::Error); });
    FrameTimer = new QTimer(this);
    FrameTimer->setObjectName("FrameTimer");
    FrameTimer->setInterval(1000);
    connect(FrameTimer, &QTimer::timeout, this, &TTune::FrameTimerTimer);
    // Terragen processes that have ended are collected, also when no render
    // is polled any more: none stays behind as a zombie.
    auto* reaper = new QTimer(this);
    reaper->setObjectName("ReapTimer");
    reaper->setInterval(1000);
    connect(reaper, &QTimer::timeout, this, [this] { env_.ReapChildren(); });
    reaper->start();
    PreviewTimer = new QTimer(this);
    PreviewTimer->setObjectName("PreviewTimer");
    PreviewTimer->setInterval(9);
    connect(PreviewTimer, &QTimer::timeout, this, &TTune::PreviewTimerTimer);

    // Starting state: stored options shown, the preview side set up, then the selection handlers
    // run once, disabling commands when nothing is selected.
    ShowStoredOptions();
    setupPreviewSide();
    TerraFiles1Change();
    ShowTerrainPage();
    resize(865, 612);
}

TTune::~TTune() {
    // The views go after this window's part: no more selection handlers.
    for (QObject* o : std::initializer_list<QObject*>{TerraFiles1, TerrainFiles, TagView1, PageControl1})
        o->disconnect(this);
    // The edits let go of their trees while the frame queue is still there.
    // A stack going tells of its clean state; nobody here listens any more.
    for (auto& [file, stack] : stacks_) {
        stack->disconnect(this);
        delete stack;
    }
    stacks_.clear();
    // Render views are cut off too, so none of their later signals reach this window.
    for (TRenderView* v : RenderViews)
        v->disconnect(this);
}

// ---------------------------------------------------------------- layout

void TTune::buildLeftPanel(QWidget* panel) {
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);
    WebLabel = new QLabel(kWebAddress, panel);
    WebLabel->setObjectName("WebLabel");
    v->addWidget(WebLabel);

    RenderSettings = new TRenderSettingsGroup(panel);
    // The group's inner widgets are copied into members of this window, so other code reaches them
    // by name.
    OverrideBox = RenderSettings->OverrideBox;
    WidthBox = RenderSettings->WidthBox;
    HeightBox = RenderSettings->HeightBox;
    DetailSlider = RenderSettings->DetailSlider;
    BlendedDetailBox = RenderSettings->BlendedDetailBox;
    v->addWidget(RenderSettings);

    auto* renders = new QHBoxLayout;
    RenderImageButton = MakeButton("Render Image...", "RenderImageButton", panel);
    RenderTerrainButton = MakeButton("Render Terrain", "RenderTerrainButton", panel);
    RenderCloudscapeButton = MakeButton("Render Cloudscape", "RenderCloudscapeButton", panel);
    renders->addWidget(RenderImageButton);
    renders->addWidget(RenderTerrainButton);
    renders->addWidget(RenderCloudscapeButton);
    v->addLayout(renders);
    // Each handler runs inside guard, so a std::exception becomes an error box instead of leaving
    // the Qt event loop.
    connect(RenderImageButton, &QPushButton::clicked, this,
            [this] { guard([this] { RenderImageClick(); }); });
    connect(RenderTerrainButton, &QPushButton::clicked, this,
            [this] { guard([this] { RenderTopViewClick(false); }); });
    connect(RenderCloudscapeButton, &QPushButton::clicked, this,
            [this] { guard([this] { RenderTopViewClick(true); }); });

    // The layer preview: choice, picture, water slider, description, big preview.
    PreviewPanel = new TPreviewPanel(panel);
    PreviewChoice = PreviewPanel->PreviewChoice;
    TerraPreview1 = PreviewPanel->TerraPreview1;
    WaterSlider = PreviewPanel->WaterSlider;
    PreviewDescription = PreviewPanel->PreviewDescription;
    BigPreview = PreviewPanel->BigPreview;
    v->addWidget(PreviewPanel);

    FileLists = new TFileListsPanel(panel);
    DragLabel = FileLists->DragLabel;
    UpButton = FileLists->UpButton;
    DownButton = FileLists->DownButton;
    DeleteButton = FileLists->DeleteButton;
    TerraFiles1 = FileLists->TerraFiles1;
    TerrainFilesLabel = FileLists->TerrainFilesLabel;
    TerrainFiles = FileLists->TerrainFiles;
    LoadDirButton = FileLists->LoadDirButton;
    v->addWidget(FileLists, 1);
    connect(UpButton, &QPushButton::clicked, this, [this] { guard([this] { MoveClick(true); }); });
    connect(DownButton, &QPushButton::clicked, this, [this] { guard([this] { MoveClick(false); }); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { guard([this] { DeleteClick(); }); });
    connect(LoadDirButton, &QPushButton::clicked, this, [this] { guard([this] { LoadDirButtonClick(); }); });

    // A selection change in either list refreshes the pages and commands that depend on it.
    connect(TerraFiles1, &QTreeWidget::currentItemChanged, this,
            [this] { guard([this] { TerraFiles1Change(); }); });
    connect(TerrainFiles, &QTreeWidget::currentItemChanged, this,
            [this] { guard([this] { TerrainFilesChange(); }); });
    // Errors from drops and renames in the world list show as error boxes.
    connect(TerraFiles1, &tTGFileView::failed, this,
            [this](const QString& t) { prompter_.message("Worldtuner", ss(t), common::Icon::Error); });
    for (tTGFileView* view : {TerraFiles1, TerrainFiles})
        connect(view, &tTGFileView::filesDropped, this, [this](const std::vector<std::string>& paths) {
            guard([this, paths] { OpenFiles(paths); });
        });
    // After an in-place rename, the selected file is rebuilt and the current branch is selected
    // again.
    connect(TerraFiles1, &tTGFileView::layerRenamed, this,
            [this](QTreeWidgetItem*) { guard([this] { refreshSelectedFile(); }); });
}

void TTune::buildPages() {
    TuneSheet = new TTunePage;
    TuneGroups = TuneSheet->TuneGroups;
    TuneHint = TuneSheet->TuneHint;
    SurfaceGroup = TuneSheet->SurfaceGroup;
    RescaleButton = TuneSheet->RescaleButton;
    WorldGroup = TuneSheet->WorldGroup;
    HalveScaleButton = TuneSheet->HalveScaleButton;
    DoubleScaleButton = TuneSheet->DoubleScaleButton;
    LoadInTerragenButton = TuneSheet->LoadInTerragenButton;
    AtmosGroup = TuneSheet->AtmosGroup;
    HazePanels = AtmosGroup->HazePanels;
    HalfHeightLabels = AtmosGroup->HalfHeightLabels;
    DensityLabels = AtmosGroup->DensityLabels;
    HazeArea = AtmosGroup->HazeArea;
    CloudXBox = AtmosGroup->CloudXBox;
    CloudYBox = AtmosGroup->CloudYBox;
    StoreCloudButton = AtmosGroup->StoreCloudButton;
    ContactLabel = TuneSheet->ContactLabel;
    connect(TuneSheet, &TTunePage::rescaleClicked, this, [this] { guard([this] { RescaleClick(); }); });
    // The factor is captured by copy for the guarded call.
    connect(TuneSheet, &TTunePage::scaleClicked, this,
            [this](double factor) { guard([=, this] { ScaleWorldClick(factor); }); });
    connect(TuneSheet, &TTunePage::loadInTerragenClicked, this,
            [this] { guard([this] { LoadInTerragenClick(); }); });
    connect(AtmosGroup, &TAtmosphereGroup::storeClicked, this,
            [this] { guard([this] { StoreCloudClick(); }); });
    EditSheet = new TEditPage;
    TagFilter = EditSheet->TagFilter;
    TagView1 = EditSheet->TagView1;
    CurrentItem = EditSheet->CurrentItem;
    ValueGrid = CurrentItem->ValueGrid;
    SetButton = CurrentItem->SetButton;
    PickColourButton = CurrentItem->PickColourButton;
    TerraFiles1->PropertiesView = TagView1;
    connect(TagFilter, &QLineEdit::textChanged, this, [this](const QString& t) {
        TagView1->Filter = ss(t);
        // The filter is applied by showing the selected tree again; showTagView first keeps the
        // view's state.
        showTagView(TerraFiles1->SelectedTree());
    });
    connect(TagView1, &QTreeWidget::currentItemChanged, this,
            [this] { guard([this] { TagView1Change(); }); });
    connect(TagView1, &tTagTreeView::hovered, this,
            [this](const QString& t) { StatusPanels[5]->setText(t); });
    connect(TagView1, &tTagTreeView::textEdited, this, [this](tTagLeaf* leaf) {
        guard([this, leaf] {
            // After a text edit the file is rebuilt, and the edited leaf is found again by pointer
            // and reselected if it is still shown.
            refreshSelectedFile();
            if (QTreeWidgetItem* i = TagView1->ItemFor(leaf)) TagView1->setCurrentItem(i);
        });
    });
    connect(CurrentItem, &TCurrentItemPanel::setClicked, this, [this] { guard([this] { SetClick(); }); });
    connect(CurrentItem, &TCurrentItemPanel::pickColourClicked, this,
            [this] { guard([this] { PickColourClick(); }); });
    TerrainSheet = new TTerrainPage;
    CurrentTerrain = TerrainSheet->CurrentTerrain;
    TerrainSize = TerrainSheet->TerrainSize;
    BaseHeight = TerrainSheet->BaseHeight;
    HeightScale = TerrainSheet->HeightScale;
    HeightRange = TerrainSheet->HeightRange;
    NoTerrainLabel = TerrainSheet->NoTerrainLabel;
    LoadTerrainButton = TerrainSheet->LoadTerrainButton;
    FlipNSButton = TerrainSheet->FlipNSButton;
    FlipEWButton = TerrainSheet->FlipEWButton;
    FlipUDButton = TerrainSheet->FlipUDButton;
    StorePathButton = TerrainSheet->StorePathButton;
    EditTerrainButton = TerrainSheet->EditTerrainButton;
    connect(TerrainSheet, &TTerrainPage::flipClicked, this,
            [this](int mode) { guard([=, this] { FlipClick(mode); }); });
    connect(TerrainSheet, &TTerrainPage::storePathClicked, this,
            [this] { guard([this] { StorePathClick(); }); });
    connect(TerrainSheet, &TTerrainPage::editClicked, this,
            [this] { guard([this] { EditTerrainClick(); }); });
    connect(TerrainSheet, &TTerrainPage::loadClicked, this,
            [this] { guard([this] { FileOpenClick(3, "*.ter"); }); });
    AnimationSheet = new TAnimationPage(prompter_);
    AnimLog = AnimationSheet->AnimLog;
    ScriptPathBox = AnimationSheet->ScriptPathBox;
    ScriptBrowseButton = AnimationSheet->ScriptBrowseButton;
    StartFramesButton = AnimationSheet->StartFramesButton;
    AbortFramesButton = AnimationSheet->AbortFramesButton;
    FarmPanel = AnimationSheet->FarmPanel;
    connect(AnimationSheet, &TAnimationPage::startClicked, this,
            [this] { guard([this] { StartFramesClick(); }); });
    connect(AnimationSheet, &TAnimationPage::abortClicked, this,
            [this] { guard([this] { AbortFramesClick(); }); });
    RenderingSheet = new TRenderingPage;
    UseTerrainSize = RenderingSheet->UseTerrainSize;
    UseLandscapeSize = RenderingSheet->UseLandscapeSize;
    LandscapeSizeBox = RenderingSheet->LandscapeSizeBox;
    RenderKindTabs = RenderingSheet->RenderKindTabs;
    OverrideAtmos = RenderingSheet->OverrideAtmos;
    AccuracyLabel = RenderingSheet->AccuracyLabel;
    AccuracySlider = RenderingSheet->AccuracySlider;
    ShadingLabel = RenderingSheet->ShadingLabel;
    ShadingSlider = RenderingSheet->ShadingSlider;
    SimpleWater = RenderingSheet->SimpleWater;
    NoWater = RenderingSheet->NoWater;
    PageControl1->addTab(TuneSheet, "Tune");
    PageControl1->addTab(EditSheet, "Edit");
    PageControl1->addTab(TerrainSheet, "Terrain");
    PageControl1->addTab(AnimationSheet, "Animation");
    PageControl1->addTab(RenderingSheet, "Rendering");
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
        // Only switching to the Terrain page refreshes it; the other pages keep what they show.
        if (PageControl1->widget(i) == TerrainSheet) guard([this] { ShowTerrainPage(); });
    });
}

void TTune::buildStatusBar() {
    // Width per status panel. A 0 hides the panel and keeps it out of the status bar, as for
    // panels 3 and 4; panel 7 gets stretch 1 and takes the spare room.
    static const int widths[8] = {100, 100, 50, 0, 0, 250, 200, 50};
    for (int i = 0; i < 8; ++i) {
        // Every panel is created, hidden or not, so StatusPanels[0] to StatusPanels[7] are all
        // non-null.
        StatusPanels[i] = new QLabel(this);
        StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
        if (widths[i] == 0) {
            StatusPanels[i]->hide();
            continue;
        }
        StatusPanels[i]->setMinimumWidth(widths[i]);
        StatusPanels[i]->setFrameShape(QFrame::StyledPanel);
        statusBar()->addWidget(StatusPanels[i], i == 7 ? 1 : 0);
    }
}

QString TTune::panelText(int i) const {
    // No range check is made: i must be between 0 and 7.
    return StatusPanels[static_cast<std::size_t>(i)]->text();
}

// ---------------------------------------------------------------- helpers

void TTune::guard(const std::function<void()>& f) {
    // Only std::exception is caught and shown; any other exception passes on.
    try {
        f();
    } catch (const std::exception& e) {
        prompter_.message("Worldtuner", e.what(), common::Icon::Error);
    }
}

bool TTune::execDialog(QDialog& d) {
    // When runDialog is set, it replaces the modal exec.
    if (runDialog) return runDialog(d);
    return d.exec() == QDialog::Accepted;
}

void TTune::placeWindow(QWidget* window, QSize least, bool square, int squareExtra) {
    PlaceBeside(window, this, least, square, squareExtra, ScreenArea);
}

const WtOptions& TTune::Options() const {
    return OptionsDlg->Options;
}

worldtuner::RenderSettings TTune::CurrentRenderSettings() const {
    worldtuner::RenderSettings s;
    // Settings are gathered from the hide-Terragen action, the render settings group, the selected
    // terrain's file and the rendering page.
    s.HideTerragen = HideTerragenAction->isChecked();
    RenderSettings->FillSettings(s);
    // With no terrain selected, the path keeps its default.
    if (tTagFile* t = SelectedTerrainFile()) s.SelectedTerrainPath = t->FileName;
    s.UseTerrainSize = UseTerrainSize->isChecked();
    s.LandscapeSize = common::parseLenient(ss(LandscapeSizeBox->text()));
    return s;
}

tTagFile* TTune::SelectedFile() const {
    return TerraFiles1->FileOf(TerraFiles1->currentItem());
}

tTagFile* TTune::SelectedTerrainFile() const {
    return TerrainFiles->FileOf(TerrainFiles->currentItem());
}

tMapTree* TTune::SelectedTerrain() const {
    tTagFile* f = SelectedTerrainFile();
    // Null when no terrain is selected or when its root is not a map tree.
    return f ? dynamic_cast<tMapTree*>(f->Root.get()) : nullptr;
}

tTagTree* TTune::selectedWorldRoot() const {
    tTagFile* f = SelectedFile();
    // Null unless the selected world-list file's root is a tWorldTree.
    return f ? dynamic_cast<tWorldTree*>(f->Root.get()) : nullptr;
}

std::string TTune::generatedFilesFolder() const {
    tTagFile* f = SelectedFile();
    // Without a selected file, an empty name is passed along with lastFolder_.
    return GeneratedFilesFolder(f ? f->FileName : std::string(), lastFolder_);
}

std::vector<QueueFile> TTune::queueFiles() const {
    std::vector<QueueFile> out;
    // One entry per world-list file, in list order, with the file's root.
    for (tTagFile* f : TerraFiles1->Files())
        out.push_back({f->FileName, f->Root.get()});
    return out;
}

void TTune::refreshSelectedFile(tTagTree* select) {
    QTreeWidgetItem* item = TerraFiles1->currentItem();
    if (!item) return;
    // RefreshFile reselects select, or the current branch when select is null.
    TerraFiles1->RefreshFile(TerraFiles1->FileNodeOf(item), select);
}

void TTune::keepTagViewState() {
    // Nothing is kept when no branch is shown, so an earlier kept state survives.
    if (!TagView1->ShownBranch()) return;
    keptTagState_ = TagView1->SaveState();
    keptTagPlace_ = shownTagPlace_;
}

void TTune::showTagView(tTagTree* tree) {
    keepTagViewState();
    TagView1->ShowBranch(tree);
    tTagFile* file = SelectedFile();
    if (!tree || !file) return;
    // The place names the branch by its file and its path from the root, not by pointer.
    const TagViewPlace place{file, PathInTree(file->Root.get(), tree)};
    // Example: the filter text changes while branch A is shown. keepTagViewState stores A's state
    // and place, A is shown again, the places match and the state is restored. Going from A to B
    // and back does not match, because leaving B kept B's place.
    if (place == keptTagPlace_) TagView1->RestoreState(keptTagState_);
    shownTagPlace_ = place;
}

void TTune::reselect() {
    TerraFiles1Change();
}

void TTune::setFileCommandsEnabled(bool on) {
    for (QAction* a : {SaveAsAction, LayerSaveAsAction})
        a->setEnabled(on);
}

// ---------------------------------------------------------------- selection

void TTune::TerraFiles1Change() {
    QTreeWidgetItem* item = TerraFiles1->currentItem();
    tTagTree* tree = TerraFiles1->SelectedTree();
    showTagView(tree);

    // Everything starts disabled and is enabled below only where the selection allows it.
    for (QWidget* w :
         std::initializer_list<QWidget*>{UpButton, DownButton, DeleteButton, RescaleButton, RenderImageButton,
                                         RenderTerrainButton, RenderCloudscapeButton})
        w->setEnabled(false);
    for (QAction* a : {MoveUpAction, MoveDownAction, CloneAction, DeleteLayerAction, DeleteChildrenAction,
                       RescaleAction, BlendNextAction, BlendChildAction, ComplicateAction,
                       WriteSurfaceInfoAction, CompareAction, WriteTextAction})
        a->setEnabled(false);

    tTagTree* layer = nullptr;
    TuneGroup group = TuneGroup::None;
    if (item) {
        setFileCommandsEnabled(true);
        tTagFile* file = TerraFiles1->FileOf(item);
        CompareAction->setEnabled(file != nullptr);
        WriteTextAction->setEnabled(true);
        // ViewOfSelection works out which groups, buttons and values apply from the file, the tree
        // and whether a file node is selected.
        const SelectionView view = ViewOfSelection(file, tree, TerraFiles1->IsFileNode(item));
        if (view.World) {
            RenderImageButton->setEnabled(true);
            // Terrain and cloudscape renders also need a terrain selected in the terrain list.
            const bool terrain = SelectedTerrain() != nullptr;
            RenderTerrainButton->setEnabled(terrain);
            RenderCloudscapeButton->setEnabled(terrain);
            if (view.HasWaterLevel) {
                WaterSlider->setValue(
                    WaterSliderPosition(view.WaterLevel, WaterSlider->minimum(), WaterSlider->maximum()));
                // The world's own level, also where the slider cannot reach it.
                SetWaterLevel(view.WaterLevel);
            }
        }
        layer = view.PreviewLayer;
        if (view.SurfaceLayer) {
            ComplicateAction->setEnabled(true);
            RescaleAction->setEnabled(true);
            RescaleButton->setEnabled(true);
            WriteSurfaceInfoAction->setEnabled(true);
            DownButton->setEnabled(view.Layer.Down);
            BlendNextAction->setEnabled(view.Layer.BlendNext);
            UpButton->setEnabled(view.Layer.Up);
            BlendChildAction->setEnabled(view.Layer.BlendChild);
            DeleteChildrenAction->setEnabled(view.Layer.DeleteChildren);
        }
        if (view.Atmosphere) fillAtmosphereGroup(view.Atmosphere);
        DeleteButton->setEnabled(view.Deletable);
        CloneAction->setEnabled(view.Deletable);
        group = view.Group;
    } else {
        setFileCommandsEnabled(false);
    }
    // A preview is drawn only when the selection has a preview layer and No Preview is off;
    // otherwise the previews are cleared.
    if (layer && !NoPreviewAction->isChecked())
        PreviewSelection(layer);
    else
        ClearPreviews();
    // A tag still selected after the view was shown again keeps its buttons.
    if (!TagView1->currentItem()) {
        SetButton->setEnabled(false);
        PickColourButton->setEnabled(false);
    }
    // The menu actions mirror the buttons' final state.
    DeleteLayerAction->setEnabled(DeleteButton->isEnabled());
    MoveUpAction->setEnabled(UpButton->isEnabled());
    MoveDownAction->setEnabled(DownButton->isEnabled());
    // Load in Terragen needs a file node whose root is a world.
    LoadInTerragenButton->setEnabled(item && TerraFiles1->IsFileNode(item) && selectedWorldRoot());
    LoadInTerragenAction->setEnabled(LoadInTerragenButton->isEnabled());
    TuneSheet->ShowGroup(group);
    // Undo and Redo follow the stack of the selected world-list file.
    UndoGroup->setActiveStack(UndoStackOf(SelectedFile()));
    UpdateTitle();
}

void TTune::fillAtmosphereGroup(tTagTree* atli) {
    AtmosGroup->ShowAtmosphere(DescribeAtmosphere(atli));
}

void TTune::TerrainFilesChange() {
    ShowTerrainPage();
    // Undo and Redo act on the terrain chosen last.
    if (tTagFile* f = SelectedTerrainFile()) UndoGroup->setActiveStack(UndoStackOf(f));
    const bool terrain = SelectedTerrain() != nullptr;
    const bool world = selectedWorldRoot() != nullptr;
    // Both renders need a world file and a terrain selected.
    RenderTerrainButton->setEnabled(terrain && world);
    RenderCloudscapeButton->setEnabled(terrain && world);
    SaveTerrainAction->setEnabled(terrain);
    // "No Preview" keeps terrains, like layers, away from the preview.
    if (PreviewChoice->currentIndex() == 3 && !NoPreviewAction->isChecked()) PreviewTerrainChanged();
}

void TTune::ShowTerrainPage() {
    tMapTree* terrain = SelectedTerrain();
    SaveTerrainAction->setEnabled(terrain != nullptr);
    TerrainSheet->ShowTerrain(terrain);
}

void TTune::TagView1Change() {
    QTreeWidgetItem* item = TagView1->currentItem();
    tTagTree* node = TagView1->NodeOf(item);
    // The panel is cleared with a caption naming the item, or with a generic caption when nothing
    // is selected.
    CurrentItem->Clear(item ? "Item: " + item->text(0) : QString("Current Item"));
    // Panels 6 and 7 are emptied first, so a branch selection leaves them blank.
    for (int i : {6, 7}) {
        StatusPanels[static_cast<std::size_t>(i)]->clear();
        StatusPanels[static_cast<std::size_t>(i)]->setToolTip({});
    }
    auto* leaf = dynamic_cast<tTagLeaf*>(node);
    // Branches and empty selections stop here, with the panels cleared.
    if (!leaf) return;
    const LeafBytesView bytes = DescribeLeafBytes(*leaf);
    StatusPanels[6]->setText(tagText(bytes.Characters));
    StatusPanels[7]->setText(qs(bytes.Bytes));
    CurrentItem->ShowValues(DescribeLeafValues(leaf));
    // A long value does not fit its panel: the whole text shows as its hint.
    for (int i : {6, 7})
        StatusPanels[static_cast<std::size_t>(i)]->setToolTip(
            StatusPanels[static_cast<std::size_t>(i)]->text());
}

// ---------------------------------------------------------------- view

void TTune::TagsClick() {
    // One switch drives all three views; each recaptions from its trees without being rebuilt.
    const bool raw = TagsAction->isChecked();
    TerraFiles1->RawCaptions = raw;
    TerrainFiles->RawCaptions = raw;
    TagView1->RawCaptions = raw;
    TerraFiles1->Recaption();
    TerrainFiles->Recaption();
    TagView1->Recaption();
}

void TTune::TreeHackingClick() {
    // FullTreeView changes which nodes fillNode builds, so the selected file is rebuilt now; other
    // files show the change at their next rebuild.
    TerraFiles1->FullTreeView = TreeHackingAction->isChecked();
    refreshSelectedFile();
}

// ---------------------------------------------------------------- help

std::string TTune::HelpPage() const {
    // An empty ProgramDir means the folder of the running program.
    const std::filesystem::path dir = ProgramDir.empty() ? common::programDir() : ProgramDir;
    const std::filesystem::path beside = dir / "worldtuner-help" / "index.html";
    // lexically_normal folds the "..": for a program in /usr/bin this gives
    // /usr/share/doc/worldtuner/index.html.
    const std::filesystem::path installed =
        (dir / ".." / "share" / "doc" / "worldtuner" / "index.html").lexically_normal();
    std::error_code ec;
    // The copy beside the program wins over the installed one. Errors from exists go into ec and
    // count as not found; an empty result means neither copy was found.
    if (std::filesystem::exists(beside, ec)) return beside.string();
    if (std::filesystem::exists(installed, ec)) return installed.string();
    return {};
}

void TTune::HelpClick() {
    const std::string page = HelpPage();
    if (page.empty()) {
        const std::filesystem::path dir = ProgramDir.empty() ? common::programDir() : ProgramDir;
        prompter_.message("Worldtuner Help",
                          "The help pages were not found.  They belong in " +
                              (dir / "worldtuner-help").string() + " beside the program, or in " +
                              (dir / ".." / "share" / "doc" / "worldtuner").lexically_normal().string() +
                              " where Worldtuner is installed.",
                          common::Icon::Warning);
        return;
    }
    // Without an openPage hook, the common helper opens the page through the desktop.
    if (!openPage) {
        // The desktop's opener answers late; the user is told then when no browser could show the page.
        const QFileInfo file(QString::fromStdString(page));
        common::openHelpPage(prompter_, "Worldtuner Help", file.absolutePath(), file.fileName());
        return;
    }
    // With a hook, a false result gets an information box naming the folder and the page.
    if (!openPage(page))
        prompter_.message("Worldtuner Help",
                          "No web browser could be started to show the help.  The help pages are in " +
                              std::filesystem::path(page).parent_path().string() + "; open " + page +
                              " in a web browser.",
                          common::Icon::Information);
}

// ---------------------------------------------------------------- options

void TTune::PreferencesClick() {
    // The current options are written before the dialog is shown.
    OptionsDlg->SaveOptions();
    execDialog(*OptionsDlg);
}

void TTune::ShowStoredOptions() {
    RenderingSheet->ShowOverrideValues();
    FarmPanel->ShowStoredChoice();
}

void TTune::closeEvent(QCloseEvent* e) {
    // Files from both lists go to ConfirmClose; a refusal keeps the window open through ignore.
    std::vector<tTagFile*> files = TerraFiles1->Files();
    for (tTagFile* t : TerrainFiles->Files())
        files.push_back(t);
    if (!ConfirmClose(files)) {
        e->ignore();
        return;
    }
    // Options are saved and the frame queue is aborted with its polling stopped before the
    // previews are cleared.
    OptionsDlg->SaveOptions();
    Frames->Abort();
    FrameTimer->stop();
    // A drawing under way stops at its next point instead of finishing its
    // passes first: the program ends at once.
    PreviewTimer->stop();
    ClearPreviews();
    worldtuner::ClearPreview(TerrainViewer->TerraPreview->Preview);
    // Renders still running are abandoned as their windows would be.
    for (TRenderView* v : std::vector<TRenderView*>(RenderViews))
        v->close();
    for (QWidget* w : std::initializer_list<QWidget*>{TerrainViewer, Anim})
        w->close();
    // The base handler then accepts the close.
    QMainWindow::closeEvent(e);
}

} // namespace worldtuner::ui
