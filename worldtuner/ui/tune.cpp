#include "ui/tune.h"

#include "common/qt/helppages.h"
#include "batch/tunescript.h"
#include "common/fileio.h"
#include "common/numtext.h"
#include "common/qt/qtprompter.h"
#include "common/rounding.h"
#include "edit/edit.h"
#include "layers/layerops.h"
#include "tagtree/viewmodel.h"
#include "terrain/terramap.h"
#include "ui/anim.h"
#include "ui/animationpage.h"
#include "ui/dialogs.h"
#include "ui/controls.h"
#include "ui/editpage.h"
#include "ui/leftpanels.h"
#include "ui/placement.h"
#include "ui/previewimage.h"
#include "ui/previewwindow.h"
#include "ui/renderingpage.h"
#include "ui/renderview.h"
#include "ui/tagtreeview.h"
#include "ui/terrainpage.h"
#include "ui/tunepage.h"
#include "ui/terrainviewer.h"
#include "ui/tgfileview.h"
#include "wtversion.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QUndoCommand>
#include <QUndoGroup>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

using namespace wt;
using common::qs;
using common::ss;

namespace {

const char* const kOpenFilter =
    "Terragen world files (*.tgw)|*.tgw|Surface map files (*.srf)|*.srf|Terrain files (*.ter)|*.ter|"
    "Atmosphere files (*.atm)|*.atm|All Terragen files (*.srf, *.tgw, *.atm, *.ter)|*.srf; *.tgw; *.atm; "
    "*.ter|Surface map repository (*.smr)|*.smr|All files (*.*)|*.*";
const char* const kWebAddress = "Worldtuner, the world file editor of the Terragen suite";

QLabel* wrapped(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

QPushButton* makeButton(const QString& caption, const char* name, QWidget* parent, const QString& hint = {}) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

QAction* makeAction(QMenu* menu, const QString& caption, const char* name, const QKeySequence& key = {}) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    return a;
}

QString fixed2(double v) {
    return qs(common::formatFixed(v, 2));
}

// A colour value (red + 256 x green + 65536 x blue) as the screen shows it.
QColor qColour(std::uint32_t c) {
    const ColourChannels ch = SplitColour(c);
    return QColor(ch.Red, ch.Green, ch.Blue);
}

} // namespace

// One edit of a file on its undo stack. The change itself has run when the
// command is pushed; undo and redo swap the file's tree with the one kept.
class EditCommand : public QUndoCommand {
  public:
    EditCommand(TTune* window, std::unique_ptr<tEdit> edit)
        : QUndoCommand(qs(edit->Name())), window_(window), edit_(std::move(edit)) {}
    void undo() override { step(false); }
    void redo() override {
        if (first_) {
            first_ = false;
            return;
        }
        step(true);
    }

  private:
    void step(bool forward) {
        const TTune::SelectionPlace place = window_->PlaceOfSelection(edit_->File());
        if (forward)
            edit_->Redo();
        else
            edit_->Undo();
        window_->ShowReplacedTree(edit_->File(), place);
    }

    TTune* window_;
    std::unique_ptr<tEdit> edit_;
    bool first_ = true;
};

TTune::TTune(Setup setup)
    : prompter_(*setup.prompter), env_(setup.env ? *setup.env : DefaultEnvironment()) {
    setObjectName("Tune");
    // The program's own number and the suite's version (the one --version tells).
    programCaption_ = qs(wt::VersionText("Worldtuner", setup.version));
    setWindowTitle(programCaption_);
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
    buildLeftPanel(left);
    PageControl1 = new QTabWidget(Splitter1);
    PageControl1->setObjectName("PageControl1");
    buildPages();
    Splitter1->addWidget(left);
    Splitter1->addWidget(PageControl1);
    Splitter1->setCollapsible(0, false);
    Splitter1->setCollapsible(1, false);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({400, 461});
    h->addWidget(Splitter1);
    setCentralWidget(central);

    buildMenus();
    buildStatusBar();

    // The other windows, in the order the program makes them.
    TerrainViewer = new TTerrainViewer(prompter_, this);
    TerrainViewer->setWindowFlag(Qt::Window);
    Anim = new TAnim(prompter_, this);
    Anim->setWindowFlag(Qt::Window);
    Anim->ShowMain = [this] {
        show();
        raise();
        activateWindow();
    };
    Blend = new TBlend(prompter_, this);
    ComplicateDlg = new TComplicate(this);
    Rescale = new TRescale(prompter_, this);
    const std::string ini = setup.iniPath.empty() ? WtOptions::DefaultPath() : setup.iniPath;
    OptionsDlg = new TOptionsDlg(ini, prompter_, this);
    OptionsDlg->OnLoaded = [this] { ShowOverrideValues(); };
    RenderingSheet->Options = &OptionsDlg->Options;

    Terragen1 = std::make_unique<TTerragen>(env_, OptionsDlg->Options, &prompter_);
    Frames = std::make_unique<FrameQueue>(env_, OptionsDlg->Options, &prompter_);
    Frames->Files = [this] { return queueFiles(); };
    Frames->Repaint = [this] {
        TerraFiles1->ApplyFileColours();
        ShowAnimLog();
    };
    for (tTGFileView* view : {TerraFiles1, TerrainFiles}) {
        view->OnClosing = [this](tTagFile* f) {
            forgetTree(f->Root.get());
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
    TerraFiles1->RunEdit = [this](tTagFile* f, const std::string& name, const std::function<void()>& change) {
        RunEdit(f, name, change);
    };
    TagView1->RunEdit = [this](const std::string& name, const std::function<void()>& change) {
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

    ShowOverrideValues();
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
    connect(RenderImageButton, &QPushButton::clicked, this, [this] { guard([this] { RenderImageClick(); }); });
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

    connect(TerraFiles1, &QTreeWidget::currentItemChanged, this,
            [this] { guard([this] { TerraFiles1Change(); }); });
    connect(TerrainFiles, &QTreeWidget::currentItemChanged, this,
            [this] { guard([this] { TerrainFilesChange(); }); });
    connect(TerraFiles1, &tTGFileView::failed, this,
            [this](const QString& t) { prompter_.message("Worldtuner", ss(t), common::Icon::Error); });
    for (tTGFileView* view : {TerraFiles1, TerrainFiles})
        connect(view, &tTGFileView::filesDropped, this,
                [this](const std::vector<std::string>& paths) { guard([this, paths] { OpenFiles(paths); }); });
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
    connect(TuneSheet, &TTunePage::scaleClicked, this,
            [this](double factor) { guard([=, this] { ScaleWorldClick(factor); }); });
    connect(TuneSheet, &TTunePage::loadInTerragenClicked, this, [this] { guard([this] { LoadInTerragenClick(); }); });
    connect(AtmosGroup, &TAtmosphereGroup::storeClicked, this, [this] { guard([this] { StoreCloudClick(); }); });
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
        TagView1->ShowBranch(TerraFiles1->SelectedTree());
    });
    connect(TagView1, &QTreeWidget::currentItemChanged, this, [this] { guard([this] { TagView1Change(); }); });
    connect(TagView1, &tTagTreeView::hovered, this, [this](const QString& t) { StatusPanels[5]->setText(t); });
    connect(TagView1, &tTagTreeView::textEdited, this, [this](tTagLeaf* leaf) {
        guard([this, leaf] {
            refreshSelectedFile();
            if (QTreeWidgetItem* i = TagView1->ItemFor(leaf)) TagView1->setCurrentItem(i);
        });
    });
    connect(CurrentItem, &TCurrentItemPanel::setClicked, this, [this] { guard([this] { SetClick(); }); });
    connect(CurrentItem, &TCurrentItemPanel::pickColourClicked, this, [this] { guard([this] { PickColourClick(); }); });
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
    connect(TerrainSheet, &TTerrainPage::flipClicked, this, [this](int mode) { guard([=, this] { FlipClick(mode); }); });
    connect(TerrainSheet, &TTerrainPage::storePathClicked, this, [this] { guard([this] { StorePathClick(); }); });
    connect(TerrainSheet, &TTerrainPage::editClicked, this, [this] { guard([this] { EditTerrainClick(); }); });
    connect(TerrainSheet, &TTerrainPage::loadClicked, this, [this] { guard([this] { FileOpenClick(3, "*.ter"); }); });
    AnimationSheet = new TAnimationPage(prompter_);
    AnimLog = AnimationSheet->AnimLog;
    ScriptPathBox = AnimationSheet->ScriptPathBox;
    ScriptBrowseButton = AnimationSheet->ScriptBrowseButton;
    StartFramesButton = AnimationSheet->StartFramesButton;
    AbortFramesButton = AnimationSheet->AbortFramesButton;
    connect(AnimationSheet, &TAnimationPage::startClicked, this, [this] { guard([this] { StartFramesClick(); }); });
    connect(AnimationSheet, &TAnimationPage::abortClicked, this, [this] { guard([this] { AbortFramesClick(); }); });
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
        if (PageControl1->widget(i) == TerrainSheet) guard([this] { ShowTerrainPage(); });
    });
}

void TTune::buildMenus() {
    QMenuBar* bar = menuBar();
    FileMenu = bar->addMenu("&File");
    NewAction = makeAction(FileMenu, "&New", "NewAction", QKeySequence("Ctrl+N"));
    OpenAction = makeAction(FileMenu, "&Open...", "OpenAction", QKeySequence("Ctrl+O"));
    OpenSurfaceAction = makeAction(FileMenu, "Open S&urface File...", "OpenSurfaceAction", QKeySequence("Ctrl+U"));
    OpenWorldAction = makeAction(FileMenu, "Open &World File...", "OpenWorldAction", QKeySequence("Ctrl+W"));
    OpenAtmosAction = makeAction(FileMenu, "Open Atmos&phere File...", "OpenAtmosAction");
    CompareAction = makeAction(FileMenu, "Co&mpare With...", "CompareAction");
    LoadDirectoryAction = makeAction(FileMenu, "&Load Directory", "LoadDirectoryAction", QKeySequence("Ctrl+L"));
    FileMenu->addSeparator();
    SaveAsAction = makeAction(FileMenu, "&Save As...", "SaveAsAction", QKeySequence("Ctrl+A"));
    FileMenu->addSeparator();
    CloseAction = makeAction(FileMenu, "&Close", "CloseAction");
    CloseAllAction = makeAction(FileMenu, "Close &All", "CloseAllAction");
    FileMenu->addSeparator();
    ExitAction = makeAction(FileMenu, "E&xit", "ExitAction");

    EditMenu = bar->addMenu("&Edit");
    EditMenu->setObjectName("EditMenu");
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
    WriteSurfaceInfoAction = makeAction(LayerMenu, "Write Surface &Info to Text File...", "WriteSurfaceInfoAction");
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
    auto* quality = new QActionGroup(this);
    for (QAction* a : {NoPreviewAction, FastPreviewAction, DetailedPreviewAction, QualityPreviewAction}) {
        a->setCheckable(true);
        quality->addAction(a);
        connect(a, &QAction::triggered, this, &TTune::PreviewMenuClick);
    }
    DetailedPreviewAction->setChecked(true);
    QualityPreviewAction->setEnabled(false);
    PreviewMenu->addSeparator();
    ShadowAction = makeAction(PreviewMenu, "&Shadow", "ShadowAction");
    ShadowAction->setCheckable(true);
    ShadowAction->setChecked(true);
    connect(ShadowAction, &QAction::triggered, this, &TTune::PreviewMenuClick);
    TreeHackingAction = makeAction(ViewMenu, "&Enable Tree Hacking", "TreeHackingAction");
    TreeHackingAction->setCheckable(true);

    TerrainMenu = bar->addMenu("&Terrain");
    OpenTerrainAction = makeAction(TerrainMenu, "Open &Terrain File...", "OpenTerrainAction", QKeySequence("Ctrl+T"));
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

    auto on = [this](QAction* a, std::function<void()> f) {
        connect(a, &QAction::triggered, this, [this, f] { guard(f); });
    };
    on(NewAction, [this] { FileNewClick(); });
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
    on(OpenTerrainAction, [this] { FileOpenClick(3, "*.ter"); });
    on(SaveTerrainAction, [this] { SaveTerrainClick(); });
    on(CreateAnimationAction, [this] {
        if (!Anim->isVisible()) PlaceBeside(Anim, this, QSize(400, 300));
        Anim->show();
        Anim->raise();
    });
    on(RenderFrameAction, [this] { RenderFrameClick(); });
    on(RenderAllAction, [this] { StartFramesClick(); });
    on(StopRenderAction, [this] { AbortFramesClick(); });
    on(DashSwitchesAction, [this] {
        const bool on = DashSwitchesAction->isChecked();
        Terragen1->DashSwitches = on;
        Frames->FrameRenderer1.DashSwitches = Frames->FrameRenderer2.DashSwitches = on;
        Frames->DashSwitches = on;
    });
    on(HideTerragenAction, [this] {
        const bool on = HideTerragenAction->isChecked();
        Terragen1->HideTerragen = on;
        Frames->FrameRenderer1.HideTerragen = Frames->FrameRenderer2.HideTerragen = on;
    });
    on(LoadInTerragenAction, [this] { LoadInTerragenClick(); });
    on(PreferencesAction, [this] { PreferencesClick(); });
    on(HelpAction, [this] { HelpClick(); });
}

void TTune::buildStatusBar() {
    static const int widths[8] = {100, 100, 50, 0, 0, 250, 200, 50};
    for (int i = 0; i < 8; ++i) {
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
    return StatusPanels[static_cast<std::size_t>(i)]->text();
}

// ---------------------------------------------------------------- helpers

void TTune::guard(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        prompter_.message("Worldtuner", e.what(), common::Icon::Error);
    }
}

bool TTune::execDialog(QDialog& d) {
    if (runDialog) return runDialog(d);
    return d.exec() == QDialog::Accepted;
}

const WtOptions& TTune::Options() const {
    return OptionsDlg->Options;
}

wt::RenderSettings TTune::CurrentRenderSettings() const {
    wt::RenderSettings s;
    s.HideTerragen = HideTerragenAction->isChecked();
    RenderSettings->FillSettings(s);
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
    return f ? dynamic_cast<tMapTree*>(f->Root.get()) : nullptr;
}

tTagTree* TTune::selectedWorldRoot() const {
    tTagFile* f = SelectedFile();
    return f ? dynamic_cast<tWorldTree*>(f->Root.get()) : nullptr;
}

std::string TTune::generatedFilesFolder() const {
    tTagFile* f = SelectedFile();
    return GeneratedFilesFolder(f ? f->FileName : std::string(), lastFolder_);
}

std::vector<QueueFile> TTune::queueFiles() const {
    std::vector<QueueFile> out;
    for (tTagFile* f : TerraFiles1->Files())
        out.push_back({f->FileName, f->Root.get()});
    return out;
}

void TTune::refreshSelectedFile(tTagTree* select) {
    QTreeWidgetItem* item = TerraFiles1->currentItem();
    if (!item) return;
    TerraFiles1->RefreshFile(TerraFiles1->FileNodeOf(item), select);
}

void TTune::reselect() {
    TerraFiles1Change();
}

void TTune::setFileCommandsEnabled(bool on) {
    for (QAction* a : {SaveAsAction, LayerSaveAsAction})
        a->setEnabled(on);
}

common::FileDialog TTune::openDialog(int filterIndex, const std::string& defaultExt) const {
    common::FileDialog d;
    d.title = "Open";
    d.filter = kOpenFilter;
    d.filterIndex = filterIndex;
    d.defaultExt = defaultExt.substr(defaultExt.find('.') + 1);
    // The folder used last, else the start folder.
    d.initialDir = lastFolder_.empty() ? env_.CurrentDir() : lastFolder_;
    return d;
}

void TTune::rememberFolder(const std::string& chosen) {
    const std::string folder = std::filesystem::path(chosen).parent_path().string();
    if (!folder.empty()) lastFolder_ = folder;
}

// ---------------------------------------------------------------- edits

QUndoStack* TTune::UndoStackOf(const tTagFile* file) {
    if (!file) return nullptr;
    auto it = stacks_.find(file);
    if (it != stacks_.end()) return it->second;
    auto* stack = new QUndoStack(UndoGroup);
    UndoGroup->addStack(stack);
    stacks_[file] = stack;
    connect(stack, &QUndoStack::cleanChanged, this, [this, file] { modifiedChanged(file); });
    return stack;
}

bool TTune::IsModified(const tTagFile* file) const {
    auto it = stacks_.find(file);
    return it != stacks_.end() && !it->second->isClean();
}

void TTune::modifiedChanged(const tTagFile* file) {
    TerraFiles1->UpdateFileCaption(file);
    TerrainFiles->UpdateFileCaption(file);
    UpdateTitle();
}

void TTune::UpdateTitle() {
    QString title = programCaption_;
    if (tTagFile* f = SelectedFile()) title = TerraFiles1->FileNodeCaption(f) + " - " + title;
    setWindowTitle(title);
}

void TTune::RunEdit(tTagFile* file, const std::string& name, const std::function<void()>& change) {
    if (!file) {
        change();
        return;
    }
    const SelectionPlace place = PlaceOfSelection(file);
    std::unique_ptr<tEdit> edit;
    try {
        edit = tEdit::Run(*file, name, change, [this](const tTagTree* t) { forgetTree(t); });
    } catch (...) {
        ShowReplacedTree(file, place);
        throw;
    }
    if (!edit) return;
    QUndoStack* stack = UndoStackOf(file);
    stack->push(new EditCommand(this, std::move(edit)));
    // Undo takes back the edit just made, also when it was a terrain's.
    UndoGroup->setActiveStack(stack);
}

void TTune::forgetTree(const tTagTree* tree) {
    if (!tree) return;
    Frames->Forget(tree);
    // A terrain tree going: nothing may draw it any more.
    if (TerraPreview1->Preview.Terrain == tree || PreviewWindow->TerraPreview->Preview.Terrain == tree)
        ClearPreviews();
    if (TerrainViewer->Terrain() == tree) {
        TerrainViewer->ForgetTerrain();
        viewerLostTerrain_ = true;
    }
}

bool TTune::isOpenTerrain(const tTagTree* tree) const {
    for (tTagFile* f : TerrainFiles->Files())
        if (f->Root.get() == tree) return true;
    return false;
}

void TTune::showReplacedTerrain(tTagFile* file) {
    QTreeWidgetItem* node = TerrainFiles->FileNodeFor(file);
    auto* terrain = dynamic_cast<tMapTree*>(file->Root.get());
    const bool selected = TerrainFiles->currentItem() && TerrainFiles->FileNodeOf(TerrainFiles->currentItem()) == node;
    {
        const QSignalBlocker quiet(TerrainFiles);
        TerrainFiles->RefreshFile(node, nullptr, true);
    }
    // The viewer and the previews showed the tree taken out: they show the
    // file's tree now.
    if (terrain && (viewerLostTerrain_ || (TerrainViewer->Terrain() && !isOpenTerrain(TerrainViewer->Terrain()))))
        TerrainViewer->ReplaceTerrain(terrain);
    viewerLostTerrain_ = false;
    if (selected) {
        ShowTerrainPage();
        PreviewTerrainChanged();
    }
}

TTune::SelectionPlace TTune::PlaceOfSelection(const tTagFile* file) const {
    SelectionPlace p;
    QTreeWidgetItem* item = TerraFiles1->currentItem();
    if (!file || !item || TerraFiles1->FileOf(item) != file) return p;
    p.InFile = true;
    tTagTree* root = file->Root.get();
    if (!TerraFiles1->IsFileNode(item)) {
        p.OnNode = true;
        p.Node = PathInTree(root, TerraFiles1->BranchOf(item));
    }
    if (tTagTree* t = TagView1->SelectedNode()) {
        p.OnTag = true;
        p.Tag = PathInTree(root, t);
    }
    return p;
}

void TTune::ShowReplacedTree(tTagFile* file, const SelectionPlace& place) {
    if (TerrainFiles->FileNodeFor(file)) {
        showReplacedTerrain(file);
        return;
    }
    QTreeWidgetItem* fileNode = TerraFiles1->FileNodeFor(file);
    if (!fileNode) return;
    tTagTree* root = file->Root.get();
    if (!place.InFile) {
        TerraFiles1->RefreshFile(fileNode, nullptr, true);
        UpdateTitle();
        return;
    }
    // Nothing may point into the tree that was taken out.
    ClearPreviews();
    TagView1->ShowBranch(nullptr);
    tTagTree* select = place.OnNode ? NodeAtPath(root, place.Node) : nullptr;
    TerraFiles1->RefreshFile(fileNode, select, true);
    if (!select || !TerraFiles1->ItemFor(select)) TerraFiles1->setCurrentItem(fileNode);
    TerraFiles1Change();
    if (place.OnTag)
        if (tTagTree* t = NodeAtPath(root, place.Tag))
            if (QTreeWidgetItem* i = TagView1->ItemFor(t)) TagView1->setCurrentItem(i);
    UpdateTitle();
}

bool TTune::ConfirmClose(const std::vector<tTagFile*>& files) {
    for (tTagFile* f : files) {
        if (!IsModified(f)) continue;
        const common::Answer a =
            prompter_.ask("Worldtuner", "The file " + f->FileName + " has changes that are not saved.  Save them?",
                          common::Buttons::SaveDiscardCancel, common::Icon::Warning);
        if (a == common::Answer::Cancel) return false;
        if (a == common::Answer::Yes) {
            bool saved = false;
            guard([&] { saved = SaveFile(f); });
            if (!saved) return false;
        }
    }
    return true;
}

bool TTune::SaveFile(tTagFile* file) {
    if (file->Kind == kTerrain) {
        SaveTerrain(*file, file->FileName);
        UndoStackOf(file)->setClean();
        ShowTerrainPage();
        return true;
    }
    if (file->Kind != kWorld && file->Kind != kAtmosphere && file->Kind != kSurfaceMap)
        throw Error("I can't save this type of file.");
    // A new file ("newfile.srf") has no folder yet: it is saved under a chosen name.
    if (!std::filesystem::path(file->FileName).has_parent_path()) return saveFileAs(file);
    file->Save();
    UndoStackOf(file)->setClean();
    return true;
}

tTagFile* TTune::openFileNamed(const std::string& path) const {
    std::error_code ec;
    const auto wanted = std::filesystem::weakly_canonical(path, ec);
    if (ec) return nullptr;
    for (tTagFile* f : TerraFiles1->Files()) {
        std::error_code e2;
        if (std::filesystem::path(f->FileName).has_parent_path() &&
            std::filesystem::weakly_canonical(f->FileName, e2) == wanted && !e2)
            return f;
    }
    return nullptr;
}

// ---------------------------------------------------------------- selection

void TTune::TerraFiles1Change() {
    QTreeWidgetItem* item = TerraFiles1->currentItem();
    tTagTree* tree = TerraFiles1->SelectedTree();
    TagView1->ShowBranch(tree);

    for (QWidget* w : std::initializer_list<QWidget*>{UpButton, DownButton, DeleteButton, RescaleButton,
                                                      RenderImageButton, RenderTerrainButton,
                                                      RenderCloudscapeButton})
        w->setEnabled(false);
    for (QAction* a : {MoveUpAction, MoveDownAction, CloneAction, DeleteLayerAction, DeleteChildrenAction,
                       RescaleAction, BlendNextAction, BlendChildAction, ComplicateAction, WriteSurfaceInfoAction,
                       CompareAction, WriteTextAction})
        a->setEnabled(false);

    tTagTree* layer = nullptr;
    TuneGroup group = TuneGroup::None;
    if (item) {
        setFileCommandsEnabled(true);
        tTagFile* file = TerraFiles1->FileOf(item);
        CompareAction->setEnabled(file != nullptr);
        WriteTextAction->setEnabled(true);
        const SelectionView view = ViewOfSelection(file, tree, TerraFiles1->IsFileNode(item));
        if (view.World) {
            RenderImageButton->setEnabled(true);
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
    if (layer && !NoPreviewAction->isChecked())
        PreviewSelection(layer);
    else
        ClearPreviews();
    SetButton->setEnabled(false);
    PickColourButton->setEnabled(false);
    DeleteLayerAction->setEnabled(DeleteButton->isEnabled());
    MoveUpAction->setEnabled(UpButton->isEnabled());
    MoveDownAction->setEnabled(DownButton->isEnabled());
    LoadInTerragenButton->setEnabled(item && TerraFiles1->IsFileNode(item) && selectedWorldRoot());
    LoadInTerragenAction->setEnabled(LoadInTerragenButton->isEnabled());
    TuneSheet->ShowGroup(group);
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
    CurrentItem->Clear(item ? "Item: " + item->text(0) : QString("Current Item"));
    for (int i : {6, 7}) {
        StatusPanels[static_cast<std::size_t>(i)]->clear();
        StatusPanels[static_cast<std::size_t>(i)]->setToolTip({});
    }
    auto* leaf = dynamic_cast<tTagLeaf*>(node);
    if (!leaf) return;
    const LeafBytesView bytes = DescribeLeafBytes(*leaf);
    StatusPanels[6]->setText(tagText(bytes.Characters));
    StatusPanels[7]->setText(qs(bytes.Bytes));
    CurrentItem->ShowValues(DescribeLeafValues(leaf));
    // A long value does not fit its panel: the whole text shows as its hint.
    for (int i : {6, 7})
        StatusPanels[static_cast<std::size_t>(i)]->setToolTip(StatusPanels[static_cast<std::size_t>(i)]->text());
}

// ---------------------------------------------------------------- value editing

void TTune::SetClick() {
    tTagTree* node = TagView1->SelectedNode();
    auto* leaf = dynamic_cast<tTagLeaf*>(node);
    if (!leaf || !SetButton->isEnabled()) return;
    // Every row is read before anything is stored, so a typing error leaves the leaf as it was.
    const std::vector<double> values = ReadLeafValues(leaf, CurrentItem->Rows());
    RunEdit(SelectedFile(), "Set " + leaf->Description(), [&] { StoreLeafValues(leaf, values); });
    reselect();
    if (QTreeWidgetItem* i = TagView1->ItemFor(leaf)) TagView1->setCurrentItem(i);
}

void TTune::PickColourClick() {
    auto* rgb = dynamic_cast<tRGBLeaf*>(TagView1->SelectedNode());
    if (!rgb) return;
    std::optional<unsigned> chosen;
    if (chooseColour) {
        chosen = chooseColour(rgb->GetColor());
    } else {
        QColor picked = QColorDialog::getColor(qColour(rgb->GetColor()), this);
        if (picked.isValid()) chosen = PackColour(picked.red(), picked.green(), picked.blue());
    }
    if (!chosen) return;
    RunEdit(SelectedFile(), "Pick Colour", [&] { rgb->SetColor(*chosen); });
    reselect();
    if (QTreeWidgetItem* i = TagView1->ItemFor(rgb)) TagView1->setCurrentItem(i);
}

// ---------------------------------------------------------------- files

QTreeWidgetItem* TTune::LoadFile(const std::string& name) {
    auto file = std::make_unique<tTagFile>(name, &prompter_);
    if (file->Kind == kTerrain) {
        QTreeWidgetItem* item = TerrainFiles->ShowFile(std::move(file));
        TerrainFiles->setCurrentItem(item);
        return item;
    }
    return TerraFiles1->ShowFile(std::move(file));
}

void TTune::OpenFiles(const std::vector<std::string>& names) {
    QTreeWidgetItem* first = nullptr;
    std::vector<QTreeWidgetItem*> added;
    try {
        for (const std::string& n : names) {
            // A file that is open already is read again in its place, after
            // its unsaved changes have been dealt with.
            if (tTagFile* open = openFileNamed(n)) {
                if (!ConfirmClose({open})) break;
                QTreeWidgetItem* node = TerraFiles1->FileNodeFor(open);
                if (TerraFiles1->FileNodeOf(TerraFiles1->currentItem()) == node) {
                    TagView1->ShowBranch(nullptr);
                    ClearPreviews();
                }
                TerraFiles1->CloseFile(node);
            }
            QTreeWidgetItem* item = LoadFile(n);
            if (TerraFiles1->FileNodeOf(item) == item && item->treeWidget() == TerraFiles1) {
                added.push_back(item);
                if (!first) first = item;
            }
        }
    } catch (...) {
        // An error stops the remaining files; those loaded stay open.
        if (first) TerraFiles1->setCurrentItem(first);
        TerraFiles1->SortFiles();
        throw;
    }
    for (QTreeWidgetItem* i : added)
        i->setExpanded(added.size() == 1);
    if (first) TerraFiles1->setCurrentItem(first);
    TerraFiles1->SortFiles();
}

void TTune::FileOpenClick(int filterIndex, const std::string& defaultExt) {
    std::vector<std::string> names = prompter_.openFiles(openDialog(filterIndex, defaultExt));
    if (names.empty()) return;
    rememberFolder(names.front());
    OpenFiles(names);
}

void TTune::FileNewClick() {
    auto file = std::make_unique<tTagFile>();
    file->FileName = "newfile.srf";
    file->Header = kSurfaceHeader;
    file->Kind = kSurfaceMap;
    TerraFiles1->setCurrentItem(TerraFiles1->ShowFile(std::move(file)));
}

void TTune::CompareWithClick() {
    tTagFile* file = SelectedFile();
    if (!file) WT_FAIL("No file selected.");
    if (!file->Root) WT_FAIL("Selected file has no body.");
    common::FileDialog d = openDialog(5, "*.srf");
    d.title = "Select file to compare with:";
    auto other = prompter_.openFile(d);
    if (!other) return;
    rememberFolder(*other);
    tTagFile second(*other, &prompter_);
    if (!second.Root) throw Error("File " + second.FileName + " has no body.");
    std::string text = CompareText(file->FileName, file->Root.get(), second.FileName, second.Root.get());
    auto* view = new TTextView(prompter_, this);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->Memo1->setPlainText(tagText(text));
    view->show();
}

std::optional<std::string> TTune::askFolder(const std::string& title) {
    auto folder = prompter_.chooseFolder(title, env_.CurrentDir());
    if (!folder || folder->empty()) return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_directory(*folder, ec)) throw Error("The folder " + *folder + " does not exist.");
    return folder;
}

void TTune::LoadDirectoryClick() {
    // Which folder: the start folder is offered.
    const auto folder = askFolder("Load Directory");
    if (!folder) return;
    if (!ConfirmClose(TerraFiles1->Files())) return;
    TagView1->ShowBranch(nullptr);
    ClearPreviews();
    TerraFiles1->CloseAll();
    const std::string dir = *folder;
    for (const char* ext : {".tgw", ".srf"})
        for (auto& f : LoadDirectory(dir, ext, &prompter_)) {
            if (f->Kind == kTerrain)
                TerrainFiles->ShowFile(std::move(f));
            else
                TerraFiles1->ShowFile(std::move(f));
        }
    TerraFiles1->SortFiles();
    TerraFiles1Change();
}

void TTune::LoadDirButtonClick() {
    const auto folder = askFolder("Load Dir");
    if (!folder) return;
    for (auto& f : LoadDirectory(*folder, ".ter", &prompter_)) {
        if (f->Kind == kTerrain)
            TerrainFiles->ShowFile(std::move(f));
        else
            TerraFiles1->ShowFile(std::move(f));
    }
    TerrainFiles->SortFiles();
}

void TTune::SaveAsClick() {
    if (tTagFile* file = SelectedFile()) saveFileAs(file);
}

bool TTune::saveFileAs(tTagFile* file) {
    common::FileDialog d = openDialog(2, "*.srf");
    d.title = "Save As";
    switch (file->Kind) {
    case kWorld:
        d.filterIndex = 1;
        d.defaultExt = "tgw";
        break;
    case kAtmosphere:
        d.filterIndex = 4;
        d.defaultExt = "atm";
        break;
    case kSurfaceMap:
        break;
    default:
        throw Error("I can't save this type of file.");
    }
    d.fileName = file->FileName;
    auto name = prompter_.saveFile(d);
    if (!name) return false;
    rememberFolder(*name);
    // The file keeps its old name when the write fails.
    tTagFile copy;
    copy.FileName = common::withDefaultExt(*name, d.defaultExt);
    copy.Header = file->Header;
    copy.Kind = file->Kind;
    copy.Root = std::move(file->Root);
    try {
        copy.Save();
    } catch (...) {
        file->Root = std::move(copy.Root);
        throw;
    }
    file->Root = std::move(copy.Root);
    file->FileName = copy.FileName;
    UndoStackOf(file)->setClean();
    TerraFiles1->RefreshFile(TerraFiles1->FileNodeFor(file));
    UpdateTitle();
    return true;
}

void TTune::CloseClick() {
    QTreeWidgetItem* item = TerraFiles1->currentItem();
    if (!item) return;
    if (!ConfirmClose({TerraFiles1->FileOf(item)})) return;
    TagView1->ShowBranch(nullptr);
    ClearPreviews();
    TerraFiles1->CloseFile(item);
    TerraFiles1Change();
}

void TTune::CloseAllClick() {
    if (!ConfirmClose(TerraFiles1->Files())) return;
    TagView1->ShowBranch(nullptr);
    ClearPreviews();
    TerraFiles1->CloseAll();
    TerraFiles1Change();
}

void TTune::LayerSaveAsClick() {
    QTreeWidgetItem* item = TerraFiles1->currentItem();
    tTagTree* node = TerraFiles1->SelectedTree();
    if (item && TerraFiles1->IsFileNode(item)) {
        // A file node saves the file's root under the file's own header (a
        // new empty surface map as its header alone); the open file keeps its name.
        tTagFile* file = TerraFiles1->FileOf(item);
        common::FileDialog d = openDialog(file->Kind == kWorld ? 1 : file->Kind == kAtmosphere ? 4 : 2,
                                          file->Kind == kWorld ? "*.tgw" : file->Kind == kAtmosphere ? "*.atm" : "*.srf");
        d.title = "Save As";
        auto name = prompter_.saveFile(d);
        if (!name) return;
        rememberFolder(*name);
        tTagFile out;
        out.FileName = common::withDefaultExt(*name, d.defaultExt);
        out.Header = file->Header;
        out.Kind = file->Kind;
        if (file->Root) out.Root = file->Root->Clone(true);
        out.Save();
        return;
    }
    if (!item || !node) return;
    if (LayerSaveNeedsConfirmation(node) &&
        prompter_.ask("Worldtuner", kLayerSaveQuestion, common::Buttons::OkCancel, common::Icon::Question) !=
            common::Answer::Ok)
        return;
    common::FileDialog d = openDialog(2, "*.srf");
    d.title = "Save As";
    if (node->Name == "ATLI") {
        d.filterIndex = 4;
        d.defaultExt = "atm";
    }
    auto name = prompter_.saveFile(d);
    if (!name) return;
    rememberFolder(*name);
    SaveLayerAs(node, common::withDefaultExt(*name, d.defaultExt));
}

void TTune::WriteTextClick() {
    QTreeWidgetItem* item = TerraFiles1->currentItem();
    if (!item) return;
    std::string text = TerraFiles1->IsFileNode(item) ? TextDump(*TerraFiles1->FileOf(item))
                                                     : TextDump(TerraFiles1->BranchOf(item));
    saveTextAs(prompter_, "Write to Text File", text);
}

void TTune::WriteSurfaceInfoClick() {
    tTagTree* node = TerraFiles1->SelectedTree();
    if (!IsSurface(node)) return;
    saveTextAs(prompter_, "Write Surface Info to Text File", SurfaceInfo(node));
}

// ---------------------------------------------------------------- layers

void TTune::MoveClick(bool up) {
    QTreeWidgetItem* item = TerraFiles1->currentItem();
    // The node must lie at least two levels below its file's node.
    if (!item || !item->parent() || !item->parent()->parent()) return;
    tTagTree* node = TerraFiles1->BranchOf(item);
    if (!node) return;
    QTreeWidgetItem* neighbour = up ? TerraFiles1->itemAbove(item) : TerraFiles1->itemBelow(item);
    if (!neighbour) return;
    bool moved = false;
    RunEdit(SelectedFile(), up ? "Move Up" : "Move Down", [&] { moved = MoveLayer(node, up); });
    if (moved) refreshSelectedFile(node);
    TerraFiles1->setFocus();
}

void TTune::CloneClick() {
    tTagTree* node = TerraFiles1->BranchOf(TerraFiles1->currentItem());
    if (!node) return;
    tTagTree* clone = nullptr;
    RunEdit(SelectedFile(), "Clone Layer", [&] { clone = CloneLayer(node); });
    if (clone) refreshSelectedFile(node);
}

void TTune::DeleteClick() {
    QTreeWidgetItem* item = TerraFiles1->currentItem();
    tTagTree* node = TerraFiles1->BranchOf(item);
    if (!node || TerraFiles1->IsFileNode(item)) return;
    QTreeWidgetItem* fileNode = TerraFiles1->FileNodeOf(item);
    tTagFile* file = TerraFiles1->FileOf(item);
    TagView1->ShowBranch(nullptr);
    ClearPreviews();
    tTagTree* next = nullptr;
    RunEdit(file, "Delete", [&] {
        if (file && file->Root.get() == node) {
            // The file's root itself: the file keeps no tree.
            file->Root.reset();
        } else {
            next = DeleteLayer(node);
        }
    });
    TerraFiles1->RefreshFile(fileNode, next);
    if (!TerraFiles1->ItemFor(next)) TerraFiles1->setCurrentItem(fileNode);
    TerraFiles1Change();
}

void TTune::DeleteChildrenClick() {
    tTagTree* node = TerraFiles1->SelectedTree();
    bool deleted = false;
    if (IsSurface(node)) {
        ClearPreviews();
        RunEdit(SelectedFile(), "Delete all Children", [&] { deleted = DeleteChildren(node); });
    }
    if (!deleted) {
        prompter_.message("Worldtuner", "You can only delete the children of a selected surface layer.",
                          common::Icon::Warning);
        return;
    }
    ClearPreviews();
    refreshSelectedFile(node);
}

void TTune::RescaleClick() {
    tTagTree* node = TerraFiles1->SelectedTree();
    if (!IsSurface(node)) return;
    // Everything the dialog changes until it is closed is one edit.
    RunEdit(SelectedFile(), "Rescale Surface", [&] {
        Rescale->SetLayer(node);
        struct Forget {
            TRescale* d;
            ~Forget() { d->SetLayer(nullptr); }
        } forget{Rescale};
        execDialog(*Rescale);
    });
    refreshSelectedFile(node);
}

void TTune::BlendClick(bool child) {
    QTreeWidgetItem* item = TerraFiles1->currentItem();
    tTagTree* node = TerraFiles1->SelectedTree();
    if (!item) return;
    if (!IsSurface(node)) WT_FAIL("Blended source tag not a surface!");
    if (!execDialog(*Blend)) return;
    ClearPreviews();
    RunEdit(SelectedFile(), child ? "Blend with Child" : "Blend with Next",
            [&] { wt::Blend(node, Blend->Steps(), child); });
    refreshSelectedFile(node);
}

void TTune::ComplicateClick() {
    QTreeWidgetItem* item = TerraFiles1->currentItem();
    if (!item) WT_FAIL("No surface file is selected.");
    tTagTree* node = TerraFiles1->SelectedTree();
    if (!node) WT_FAIL("No data is attached to node.");
    if (!IsSurface(node)) WT_FAIL("Selected tag is not a surface.");
    if (!execDialog(*ComplicateDlg)) return;
    ClearPreviews();
    RunEdit(SelectedFile(), "Complicate", [&] { Complicate(node, ComplicateDlg->Settings()); });
    refreshSelectedFile(node);
}

// ---------------------------------------------------------------- view

void TTune::TagsClick() {
    const bool raw = TagsAction->isChecked();
    TerraFiles1->RawCaptions = raw;
    TerrainFiles->RawCaptions = raw;
    TagView1->RawCaptions = raw;
    TerraFiles1->Recaption();
    TerrainFiles->Recaption();
    TagView1->Recaption();
}

void TTune::TreeHackingClick() {
    TerraFiles1->FullTreeView = TreeHackingAction->isChecked();
    refreshSelectedFile();
}

// ---------------------------------------------------------------- terrain

void TTune::SaveTerrainClick() {
    tTagFile* file = SelectedTerrainFile();
    if (!file) return;
    common::FileDialog d = openDialog(3, "*.ter");
    d.title = "Save Terrain";
    d.fileName = file->FileName;
    auto name = prompter_.saveFile(d);
    if (!name) return;
    rememberFolder(*name);
    SaveTerrain(*file, common::withDefaultExt(*name, "ter"));
    UndoStackOf(file)->setClean();
    TerrainFiles->RefreshFile(TerrainFiles->FileNodeFor(file));
    ShowTerrainPage();
}

void TTune::FlipClick(int mode) {
    tTagFile* file = SelectedTerrainFile();
    tMapTree* terrain = SelectedTerrain();
    if (!terrain) return;
    RunEdit(file, mode == 0 ? "Flip Terrain East-West" : "Flip Terrain North-South",
            [&] { Flip(GetMap(terrain), mode); });
    PreviewTerrainChanged();
    if (TerrainViewer->Terrain() == terrain) TerrainViewer->DrawTerrain();
}

void TTune::StorePathClick() {
    tTagFile* terrain = SelectedTerrainFile();
    tTagTree* world = selectedWorldRoot();
    if (!terrain || !world) {
        prompter_.message("Worldtuner", "Please select both a terrain file and a world file first.",
                          common::Icon::Information);
        return;
    }
    RunEdit(SelectedFile(), "Store Path in World", [&] { StorePathInWorld(world, terrain->FileName); });
    refreshSelectedFile();
}

void TTune::EditTerrainClick() {
    if (tMapTree* terrain = SelectedTerrain()) {
        if (!TerrainViewer->isVisible()) PlaceBeside(TerrainViewer, this, QSize(400, 300));
        TerrainViewer->ShowTerrain(terrain);
    }
}

void TTune::ScaleWorldClick(double factor) {
    QTreeWidgetItem* item = TerraFiles1->currentItem();
    tTagTree* tree = TerraFiles1->SelectedTree();
    if (!item || !dynamic_cast<tWorldTree*>(tree)) throw Error("Please select a world layer first.");
    RunEdit(SelectedFile(), factor < 1 ? "Halve Scale" : "Double Scale", [&] { ScaleWorld(tree, factor); });
    reselect();
}

void TTune::StoreCloudClick() {
    tTagTree* tree = TerraFiles1->SelectedTree();
    while (tree && tree->Name != "ATLI")
        tree = tree->Parent;
    if (!tree) return;
    auto x = common::parseStrict(ss(CloudXBox->text()));
    auto y = common::parseStrict(ss(CloudYBox->text()));
    if (!x || !y) throw Error("Please type a number in both cloud offset boxes.");
    RunEdit(SelectedFile(), "Store Cloud Offset",
            [&] { StoreCloudOffset(tree, static_cast<float>(*x), static_cast<float>(*y)); });
    reselect();
}

// ---------------------------------------------------------------- help

std::string TTune::HelpPage() const {
    const std::filesystem::path dir = ProgramDir.empty() ? common::programDir() : ProgramDir;
    const std::filesystem::path beside = dir / "worldtuner-help" / "index.html";
    const std::filesystem::path installed =
        (dir / ".." / "share" / "doc" / "worldtuner" / "index.html").lexically_normal();
    std::error_code ec;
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
    if (!openPage) {
        // The desktop's opener answers late; the user is told then when no browser could show the page.
        const QFileInfo file(QString::fromStdString(page));
        common::openHelpPage(prompter_, "Worldtuner Help", file.absolutePath(), file.fileName());
        return;
    }
    if (!openPage(page))
        prompter_.message("Worldtuner Help",
                          "No web browser could be started to show the help.  The help pages are in " +
                              std::filesystem::path(page).parent_path().string() + "; open " + page +
                              " in a web browser.",
                          common::Icon::Information);
}

// ---------------------------------------------------------------- options

void TTune::PreferencesClick() {
    OptionsDlg->SaveOptions();
    execDialog(*OptionsDlg);
}

void TTune::ShowOverrideValues() {
    RenderingSheet->ShowOverrideValues();
}

void TTune::closeEvent(QCloseEvent* e) {
    std::vector<tTagFile*> files = TerraFiles1->Files();
    for (tTagFile* t : TerrainFiles->Files())
        files.push_back(t);
    if (!ConfirmClose(files)) {
        e->ignore();
        return;
    }
    OptionsDlg->SaveOptions();
    Frames->Abort();
    FrameTimer->stop();
    // A drawing under way stops at its next point instead of finishing its
    // passes first: the program ends at once.
    PreviewTimer->stop();
    ClearPreviews();
    wt::ClearPreview(TerrainViewer->TerraPreview->Preview);
    // Renders still running are abandoned as their windows would be.
    for (TRenderView* v : std::vector<TRenderView*>(RenderViews))
        v->close();
    for (QWidget* w : std::initializer_list<QWidget*>{TerrainViewer, Anim})
        w->close();
    QMainWindow::closeEvent(e);
}

// ---------------------------------------------------------------- rendering

namespace {
// A render window comes out in front once Terragen is started, also when a
// box about the start has given the focus back to the main window meanwhile.
void bringToFront(QWidget* w) {
    w->raise();
    w->activateWindow();
}
} // namespace

TRenderView* TTune::newRenderView() {
    auto* view = new TRenderView(env_, OptionsDlg->Options, prompter_, this);
    view->setWindowFlag(Qt::Window);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->Renderer.DashSwitches = DashSwitchesAction->isChecked();
    RenderViews.push_back(view);
    connect(view, &TRenderView::closed, this, [this](TRenderView* v) {
        RenderViews.erase(std::remove(RenderViews.begin(), RenderViews.end(), v), RenderViews.end());
    });
    return view;
}

void TTune::RenderImageClick() {
    tTagTree* world = selectedWorldRoot();
    if (!world) return;
    TRenderView* view = newRenderView();
    view->Renderer.WorldFile.clear();
    view->Renderer.Folder = generatedFilesFolder();
    const wt::RenderSettings settings = CurrentRenderSettings();
    SetupRenderer(&view->Renderer, world, kRenderImage, settings, Options());
    const bool named = !TerrainFor(world, "").empty();
    if (view->Renderer.TerrainFile.empty())
        view->TerrainLabel->setText("Terrain: none (the world names none, and no terrain is selected)");
    else
        view->TerrainLabel->setText(qs("Terrain: " + view->Renderer.TerrainFile +
                                       (named ? " (named by the world)"
                                              : " (the selected terrain: the world names none)")));
    view->show();
    try {
        view->Renderer.PrepareWorld(world, false);
    } catch (...) {
        view->close();
        throw;
    }
    view->RenderTimer->start();
    bringToFront(view);
}

void TTune::RenderTopViewClick(bool cloudscape) {
    tTagTree* world = selectedWorldRoot();
    tMapTree* terrain = SelectedTerrain();
    if (!world || !terrain) return;
    TRenderView* view = newRenderView();
    view->Renderer.Folder = generatedFilesFolder();
    view->show();
    try {
        RenderTopView(&view->Renderer, world, GetMap(terrain)->Rows, CurrentRenderSettings(), Options(), cloudscape);
        view->TerrainLabel->setText(qs("Terrain: " + view->Renderer.TerrainFile + " (the selected terrain)"));
    } catch (...) {
        view->close();
        throw;
    }
    view->RenderTimer->start();
    bringToFront(view);
}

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

void TTune::StartFramesClick() {
    Frames->DualProcessor = DualProcessorAction->isChecked();
    Frames->DashSwitches = DashSwitchesAction->isChecked();
    Frames->Settings = CurrentRenderSettings();
    Frames->ScriptFilePath = AnimationSheet->ScriptPath();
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

void TTune::AbortFramesClick() {
    const char* question = "This will cause Worldtuner to abandon waiting for any images that may be rendering, "
                           "but will not close any copies of Terragen that may be running.  Are you sure you "
                           "wish to do this?";
    if (prompter_.ask("Worldtuner", question, common::Buttons::OkCancel, common::Icon::Question) !=
        common::Answer::Ok)
        return;
    Terragen1->Stop();
    Frames->Abort();
    FrameTimer->stop();
    ShowAnimLog();
    TerraFiles1->ApplyFileColours();
}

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
