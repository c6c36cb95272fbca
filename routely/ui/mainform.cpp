/*
 * Builds the main window of the path editor and ties it to the engine r_, the map window, the
 * height graph and the lighting dialog. Each user action calls into the engine and then refresh(),
 * which redraws the map overlay, redraws the graph when it is visible, and copies the engine's
 * state back into the controls through syncControls. Commands hooked from outside stay disabled
 * until attachCommand gives them a handler. Window placement runs through placeWindows and runs
 * again when a window manager's frames differ from those it placed with, while an application-wide
 * filter lets menu shortcuts win over text boxes.
 */
#include "mainform.h"

#include <cctype>
#include <filesystem>

#include "baseform.h"
#include "common/fileio.h"
#include "common/qt/qtprompter.h"
#include "common/qt/windowplace.h"
#include "heightform.h"
#include "liteform.h"
#include "mapform.h"
#include "pathform.h"
#include "placement.h"
#include "povrenderform.h"
#include "routely/mapview.h"
#include "routely/numtext.h"
#include "routely/povexport.h"
#include "titlebar.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

using common::Answer;
using common::Buttons;
using common::Icon;

namespace routely::ui {

namespace {

// The index order here (X, Y, banking, speed, zoom, absolute height, height above terrain) is
// shared with boxes_, the cases of boxLeft and the field array in syncControls, so all four must
// change together.
const char* const kBoxCaptions[7] = {"&X Location:", "Y Location:",      "Banking (\u00B1degrees):", "Speed:",
                                     "Zoom:",        "Absolute height:", "Height above terrain:"};

// A control with its caption and its name.
template <class W> W* named(QWidget* parent, const char* name, const QString& caption) {
    // W must take the caption first and the parent second, as QGroupBox, QRadioButton, QCheckBox
    // and QPushButton do.
    auto* w = new W(caption, parent);
    w->setObjectName(name);
    return w;
}

// Draws a 16 x 16 transparent square holding a filled 12 pixel circle, inset 2 pixels, in the
// given RGB colour.
QPixmap swatch(std::uint32_t colour) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(colour));
    p.drawEllipse(QRectF(2, 2, 12, 12));
    return pm;
}

// The first quarter is drawn in the path colour and the rest in the under-ground colour. At width
// 160 that is 0 to 40 and 40 to 160, the two parts named by the caption below it.
QPixmap lineSwatch(int width) {
    QPixmap pm(width, 10);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(QColor::fromRgb(mapcolour::kPath), 2));
    p.drawLine(0, 5, width / 4, 5);
    p.setPen(QPen(QColor::fromRgb(mapcolour::kUnder), 2));
    p.drawLine(width / 4, 5, width, 5);
    return pm;
}

// The program's picture: a flight path over hills.
QPixmap logo() {
    QPixmap pm(48, 48);
    pm.fill(QColor(90, 160, 220));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath hills;
    hills.moveTo(0, 48);
    hills.lineTo(0, 34);
    hills.cubicTo(10, 22, 18, 30, 26, 28);
    hills.cubicTo(34, 26, 40, 18, 48, 24);
    hills.lineTo(48, 48);
    hills.closeSubpath();
    p.fillPath(hills, QColor(110, 150, 90));
    p.setPen(QPen(QColor::fromRgb(mapcolour::kSelected), 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    QPainterPath flight;
    flight.moveTo(4, 20);
    flight.cubicTo(16, 4, 30, 22, 44, 8);
    p.drawPath(flight);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(mapcolour::kEnd));
    p.drawEllipse(QPointF(44, 8), 3, 3);
    return pm;
}

} // namespace

// The flags carry no maximize button, and the constructor also ends by fixing the window's size.
MainForm::MainForm(common::Prompter& prompter, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      prompter_(prompter), r_(prompter) {
    setObjectName("MainForm");
    // Start-up: the program folder, then the options, the status, the light
    // and the legend, the caption, the version and the empty paths.
    programFolder_ = common::joinPath(common::programDir(), "");
    // The graph and the lighting dialog get no Qt parent, so they are top-level windows of their
    // own; the unique_ptr members end them with the form.
    map_ = std::make_unique<MapForm>(r_);
    graph_ = std::make_unique<heightform>(r_);
    lite_ = std::make_unique<liteform>();
    buildMenus();
    buildControls();
    SetOptions(optionsFilePath(), r_.options, prompter_);
    setStatus("No Terrain Loaded");
    // The map's light starts as the dialog's reset choice, direction 0 at intensity 1, so the two
    // agree before the first Apply.
    lite_->resetChoice();
    map_->setLight(lite_->light());
    setWindowTitle("Routely");
    versionLabel->setText(QString(kVersionText) + QChar(0x00DF));
    r_.waterLevel = kNoWater;
    r_.animating = false;
    r_.isLooping = false;
    r_.camCount = r_.lookCount = 0;
    setOpenGLStatus(false);

    // SaveScript, SavePovScene, RenderPovFlight and LightingControl reach their dialogs only
    // through these function members, so assigning other functions changes what those commands
    // run.
    chooseImageBase = [this](const std::string& scriptPath, bool allowSamePath) {
        return baseform::choose(this, scriptPath, r_.options.defaultSavePath, allowSamePath, prompter_);
    };
    chooseFolder = [this](const std::string& text) { return pathform::choose(this, text, prompter_); };
    runLightingControl = [](liteform& f) { f.exec(); };
    runPovRender = [](povrenderform& f) { f.exec(); };
    lite_->onApply = [this] { applyLight(); };

    // The engine calls back here whenever its curves change; the destructor clears the callback so
    // that nothing reaches this form afterwards.
    r_.onCurvesUpdated = [this] { curvesUpdated(); };
    connect(map_.get(), &MapForm::status, this, &MainForm::setStatus);
    connect(map_.get(), &MapForm::deleteRequested, this, [this] {
        r_.deletePoint();
        refresh();
    });
    connect(map_.get(), &MapForm::characterTyped, this, &MainForm::forwardKey);
    // Both the Close Window button and closing the graph's frame emit closedByButton, which keeps
    // the menu check in step with the window.
    connect(graph_.get(), &heightform::closedByButton, this, [this] { mnuHeightGraph->setChecked(false); });

    // The menu shortcuts reach the menus from every control of these windows,
    // text boxes included (they would copy, paste, cut or select instead).
    shortcutGuard_ = std::make_unique<ShortcutGuard>(*this);
    // This filter sees the events of the whole application; the destructor removes it before
    // shortcutGuard_ is freed.
    qApp->installEventFilter(shortcutGuard_.get());

    // syncControls sets the water button's caption and the states of the boxes before the size is
    // measured, and setFixedSize then keeps the window at that size.
    syncControls();
    adjustSize();
    setFixedSize(sizeHint());
    // A window manager frames the windows once they show; they are placed
    // again with the frames it gives them.
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(map_.get()),
                       static_cast<QWidget*>(graph_.get())})
        w->installEventFilter(this);
}

void MainForm::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Only the first show places the window; later shows, after hiding or minimizing, keep its
    // position.
    if (placedAtStart_) return;
    // Centred on the screen at start, its frame inside the free area.
    placedAtStart_ = true;
    const QMargins m = common::frameMargins(this);
    move(centredIn(screenArea(), size().grownBy(m)).topLeft());
    // Recording the frame used here lets frameLearned react only when the frame later turns out
    // different.
    placedFrames_[0] = m;
}

MainForm::~MainForm() {
    qApp->removeEventFilter(shortcutGuard_.get());
    r_.onCurvesUpdated = nullptr;
}

// ---------------------------------------------------------------- building

QAction* MainForm::addCommand(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                              std::function<void()> handler) {
    // Without a handler the action is still created, with its shortcut, but triggers nothing.
    auto* a = menu->addAction(caption);
    a->setObjectName(name);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        // The map and the height graph pass their keys on to this window.
        a->setShortcutContext(Qt::ApplicationShortcut);
    }
    if (handler) connect(a, &QAction::triggered, this, [handler] { handler(); });
    return a;
}

void MainForm::buildMenus() {
    auto hooked = [this](QMenu* m, const char* name, const QString& caption, const QKeySequence& key,
                         Command c) {
        // Hooked items always go through runCommand, which looks up the handler when the item is
        // triggered. They start disabled and are stored by their Command value for attachCommand
        // and commandAction.
        QAction* a = addCommand(m, name, caption, key, [this, c] { runCommand(c); });
        a->setEnabled(false);
        commandActions_[static_cast<std::size_t>(c)] = a;
        return a;
    };
    QMenu* file = menuBar()->addMenu("&File");
    addCommand(file, "mnuNewPath", "&New Path", QKeySequence("Ctrl+N"), [this] { NewPath(); });
    addCommand(file, "mnuOpenTerrain", "&Open Terrain File", QKeySequence("Ctrl+O"),
               [this] { OpenTerrain(); });
    addCommand(file, "mnuOpenPath", "Open Camera &Path File", QKeySequence("Ctrl+P"),
               [this] { OpenPathFile(); });
    file->addSeparator();
    addCommand(file, "mnuSaveScript", "&Save Terragen Script", QKeySequence("Ctrl+S"),
               [this] { SaveScript(); });
    addCommand(file, "mnuSavePath", "Sa&ve Camera Path File", QKeySequence("Ctrl+V"),
               [this] { SavePathFile(); });
    addCommand(file, "mnuSavePov", "Save POV S&cene", {}, [this] { SavePovScene(); });
    addCommand(file, "mnuRenderPov", "&Render Flight with POV-Ray...", {}, [this] { RenderPovFlight(); });
    hooked(file, "mnuMovie", "&Make Movie Sequence", {}, Command::MakeMovie);
    file->addSeparator();
    // Exit goes through close(), so it asks the same confirmation as the frame's close button.
    addCommand(file, "mnuExit", "E&xit", QKeySequence("Ctrl+X"), [this] { close(); });

    QMenu* view = menuBar()->addMenu("&View");
    mnu2x = addCommand(view, "mnu2x", "&2x Map View", {}, [this] { View2x(); });
    mnu50 = addCommand(view, "mnu50", "&50% Map View", {}, [this] { View50(); });
    // Both views are checkable, but setView leaves at most one of them checked.
    mnu2x->setCheckable(true);
    mnu50->setCheckable(true);
    addCommand(view, "mnuCoordinate", "&Coordinate Windows", QKeySequence("Ctrl+C"),
               [this] { CoordinateWindows(); });
    mnuOverlay =
        addCommand(view, "mnuOverlay", "Ove&rlay Paths", QKeySequence("Ctrl+R"), [this] { OverlayPaths(); });
    mnuOverlay->setCheckable(true);
    // Overlay and relief start checked; OverlayPaths and ReliefMap read the check state, which Qt
    // has already flipped when they run.
    mnuOverlay->setChecked(true);
    mnuHeightGraph = addCommand(view, "mnuHeightGraph", "&Height Graph", QKeySequence("Ctrl+H"),
                                [this] { HeightGraph(); });
    mnuHeightGraph->setCheckable(true);
    view->addSeparator();
    addCommand(view, "mnuWaterLevel", "&Water Level", QKeySequence("Ctrl+W"), [this] { WaterLevel(); });
    hooked(view, "mnuVisualization", "&Visualization Options", {}, Command::VisualizationOptions);
    view->addSeparator();
    mnuRelief = addCommand(view, "mnuRelief", "&3-D Relief Map", {}, [this] { ReliefMap(); });
    mnuRelief->setCheckable(true);
    mnuRelief->setChecked(true);
    addCommand(view, "mnuLighting", "3-&D Lighting Control", {}, [this] { LightingControl(); });

    QMenu* anim = menuBar()->addMenu("&Animation");
    // Checkable hooked items flip their check mark on each trigger; what the mark means is left to
    // the attached handler.
    hooked(anim, "mnuClouds", "&Cloud Movement", {}, Command::CloudMovement)->setCheckable(true);
    hooked(anim, "mnuSun", "&Sun Movement", {}, Command::SunMovement)->setCheckable(true);
    hooked(anim, "mnuVehicle", "&Vehicle Cam", {}, Command::VehicleCam)->setCheckable(true);

    QMenu* misc = menuBar()->addMenu("&Miscellaneous");
    hooked(misc, "mnuOptions", "&General Options", QKeySequence("Ctrl+G"), Command::GeneralOptions);
    hooked(misc, "mnuGlobalChange", "Global Change &Menu", QKeySequence("Ctrl+M"), Command::GlobalChange);
    addCommand(misc, "mnuFrames", "Compute Number of &Frames", QKeySequence("Ctrl+F"),
               [this] { ComputeFrames(); });
    hooked(misc, "mnuFov", "F&OV Calculator", {}, Command::FovCalculator);
    addCommand(misc, "mnuStatistics", "Terrain &Statistics", {}, [this] { TerrainStatistics(); });

    QMenu* help = menuBar()->addMenu("&Help");
    hooked(help, "mnuHelp", "&Help", QKeySequence("F1"), Command::Help);
    hooked(help, "mnuAbout", "&About", QKeySequence("Ctrl+A"), Command::About);
}

void MainForm::buildControls() {
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(8, 8, 8, 6);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);

    auto group = [&](const char* name, const QString& title) {
        return named<QGroupBox>(central, name, title);
    };
    auto radio = [](QWidget* p, const char* name, const QString& c) {
        return named<QRadioButton>(p, name, c);
    };
    auto check = [](QWidget* p, const char* name, const QString& c) { return named<QCheckBox>(p, name, c); };
    auto button = [](QWidget* p, const char* name, const QString& c) {
        return named<QPushButton>(p, name, c);
    };

    // Left column: the path choice, the options, the click mode, the
    // preview and the legend.
    auto* left = new QVBoxLayout;
    // The doubled ampersand shows a single "&" in the caption instead of marking a mnemonic.
    auto* paths = group("Frame1", "Points to View && Modify");
    auto* pathsLayout = new QVBoxLayout(paths);
    Option3 = radio(paths, "Option3", "Camera Path");
    Option4 = radio(paths, "Option4", "LookAt Path");
    pathsLayout->addWidget(Option3);
    pathsLayout->addWidget(Option4);
    // The button groups make each pair exclusive; the form owns them, not the group boxes.
    auto* pathGroup = new QButtonGroup(this);
    pathGroup->addButton(Option3);
    pathGroup->addButton(Option4);
    left->addWidget(paths);

    auto* misc = group("Frame2", "Misc");
    auto* miscLayout = new QVBoxLayout(misc);
    Check1 = check(misc, "Check1", "Use a LookAt Path");
    Check2 = check(misc, "Check2", "Auto-Banking");
    Check3 = check(misc, "Check3", "Looping Paths");
    // The button starts without a caption; syncControls writes the engine's water caption into it.
    Command3 = button(misc, "Command3", "");
    Command3->setToolTip("Click here to change the water level.");
    for (QWidget* w : {static_cast<QWidget*>(Check1), static_cast<QWidget*>(Check2),
                       static_cast<QWidget*>(Check3), static_cast<QWidget*>(Command3)})
        miscLayout->addWidget(w);
    left->addWidget(misc);

    auto* clicking = group("Frame3", "Clicking on Map:");
    auto* clickLayout = new QVBoxLayout(clicking);
    Option2 = radio(clicking, "Option2", "Adds a &New Path Point (Left Button)");
    Option1 = radio(clicking, "Option1", "&Changes Point Location/Selects Point (Lft/Rt Bttns.)");
    Option1->setToolTip("If this option is enabled, clicking on the map will either move the currently "
                        "selected point (left button) or select an existing point (right button).");
    clickLayout->addWidget(Option2);
    clickLayout->addWidget(Option1);
    auto* clickGroup = new QButtonGroup(this);
    clickGroup->addButton(Option2);
    clickGroup->addButton(Option1);
    left->addWidget(clicking);

    Command2 = button(central, "Command2", "&Preview Animation");
    // The button is enabled only once attachCommand gives PreviewAnimation a handler.
    Command2->setEnabled(false);
    left->addWidget(Command2);

    auto* legend = group("Frame6", "Legend");
    auto* legendLayout = new QGridLayout(legend);
    legendLayout->setHorizontalSpacing(4);
    auto* legendTop = new QLabel("Normal | Start Point | End Point | Selected", legend);
    legendTop->setObjectName("LegendCaption1");
    legendTop->setAlignment(Qt::AlignCenter);
    legendLayout->addWidget(legendTop, 0, 0, 1, 4);
    const std::uint32_t colours[4] = {mapcolour::kNormal, mapcolour::kStart, mapcolour::kEnd,
                                      mapcolour::kSelected};
    const char* tips[4] = {"", "A point this color designates the start of the path.",
                           "A point this color designates the end of the path.",
                           "A point this color is currently selected and can be modified."};
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(legend);
        l->setObjectName(QString("Legend%1").arg(i + 1));
        l->setPixmap(swatch(colours[i]));
        l->setAlignment(Qt::AlignCenter);
        // The first tip is empty, so the normal-colour swatch gets no tooltip; the test reads only
        // the first character.
        if (*tips[i]) l->setToolTip(tips[i]);
        legendLayout->addWidget(l, 1, i);
    }
    auto* legend5 = new QLabel(legend);
    legend5->setObjectName("Legend5");
    legend5->setPixmap(lineSwatch(160));
    legend5->setAlignment(Qt::AlignCenter);
    legendLayout->addWidget(legend5, 2, 0, 1, 4);
    auto* legendBottom = new QLabel("Path OK | Path under ground or water!", legend);
    legendBottom->setObjectName("LegendCaption2");
    legendBottom->setAlignment(Qt::AlignCenter);
    legendLayout->addWidget(legendBottom, 3, 0, 1, 4);
    left->addWidget(legend);
    left->addStretch(1);
    grid->addLayout(left, 0, 0);

    // Right column: the point list and the point data.
    auto* right = new QVBoxLayout;
    auto* points = group("Frame4", "Control Points");
    auto* pointsLayout = new QVBoxLayout(points);
    pointlist = new QListWidget(points);
    pointlist->setObjectName("pointlist");
    pointlist->setMinimumHeight(120);
    // The filter lets Delete in the list remove the selected point.
    pointlist->installEventFilter(this);
    pointsLayout->addWidget(pointlist);
    right->addWidget(points, 1);

    auto* data = group("Frame5", "Point Data");
    auto* dataLayout = new QGridLayout(data);
    for (int i = 0; i < 7; ++i) {
        auto* label = new QLabel(kBoxCaptions[i], data);
        label->setObjectName(QString("Label%1").arg(i + 5));
        auto* box = new QLineEdit(data);
        box->setObjectName(QString("Text%1").arg(i + 1));
        box->setMinimumWidth(90);
        label->setBuddy(box);
        // Each box is watched for focus: gaining it selects the whole text, and losing it hands
        // the text to the engine the same way Enter does.
        box->installEventFilter(this);
        connect(box, &QLineEdit::returnPressed, this, [this, i] { boxLeft(i); });
        dataLayout->addWidget(label, i, 0);
        dataLayout->addWidget(box, i, 1);
        boxes_[static_cast<std::size_t>(i)] = box;
        boxLabels_[static_cast<std::size_t>(i)] = label;
    }
    auto* buttons = new QHBoxLayout;
    Command4 = button(data, "Command4", "&Insert Point...");
    Command1 = button(data, "Command1", "&Delete Point");
    Command1->setToolTip("Remove the currently selected point.");
    buttons->addWidget(Command4);
    buttons->addWidget(Command1);
    dataLayout->addLayout(buttons, 7, 0, 1, 2);
    auto* note = new QLabel("Default speed and other settings can be changed from the Options menu.", data);
    note->setObjectName("NoteLabel");
    note->setWordWrap(true);
    dataLayout->addWidget(note, 8, 0, 1, 2);
    right->addWidget(data);
    grid->addLayout(right, 0, 1);

    // Bottom line: status, OpenGL, version and the logo.
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(12);
    statusbar = new QLabel(central);
    statusbar->setObjectName("statusbar");
    statusbar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusbar->setMinimumWidth(220);
    bottom->addWidget(statusbar, 1);
    openGLLabel = new QLabel(central);
    openGLLabel->setObjectName("OpenGLLabel");
    bottom->addWidget(openGLLabel);
    versionLabel = new QLabel(central);
    versionLabel->setObjectName("VersionLabel");
    // Double-clicking the version label runs HiddenGame, and double-clicking the logo switches
    // DrawMap's timing message on or off.
    versionLabel->installEventFilter(this);
    bottom->addWidget(versionLabel);
    Image1 = new QLabel(central);
    Image1->setObjectName("Image1");
    Image1->setPixmap(logo());
    Image1->installEventFilter(this);
    bottom->addWidget(Image1);
    grid->addLayout(bottom, 1, 0, 1, 2);

    // These handlers use clicked, which setChecked does not emit, so syncControls can write the
    // engine's state into the buttons without running them again.
    connect(Option3, &QRadioButton::clicked, this, [this] {
        r_.selectPath(false);
        refresh();
    });
    connect(Option4, &QRadioButton::clicked, this, [this] {
        r_.selectPath(true);
        refresh();
    });
    connect(Option2, &QRadioButton::clicked, this, [this] { addModeChosen(); });
    connect(Option1, &QRadioButton::clicked, this, [this] {
        r_.addMode = false;
        refresh();
    });
    connect(Check1, &QCheckBox::clicked, this, [this](bool on) {
        r_.setUseLookAt(on);
        refresh();
    });
    connect(Check2, &QCheckBox::clicked, this, [this](bool on) {
        r_.setAutoBank(on);
        refresh();
    });
    connect(Check3, &QCheckBox::clicked, this, [this](bool on) {
        r_.setLooping(on);
        refresh();
    });
    connect(Command3, &QPushButton::clicked, this, [this] { WaterLevel(); });
    connect(Command4, &QPushButton::clicked, this, [this] {
        r_.insertPoint();
        refresh();
    });
    connect(Command1, &QPushButton::clicked, this, [this] {
        r_.deletePoint();
        refresh();
    });
    connect(Command2, &QPushButton::clicked, this, [this] { runCommand(Command::PreviewAnimation); });
    // The list makes its first line current when it gets the focus without
    // selecting it (the main window shown again after a preview): only a
    // selected line selects its point.
    connect(pointlist, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && pointlist->item(row)->isSelected()) listClicked(row);
    });
    // Clicking the row that is already current changes no row, so itemClicked is needed for that
    // click to select its point.
    connect(pointlist, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { listClicked(pointlist->row(item)); });
}

// ---------------------------------------------------------------- hooks

void MainForm::attachCommand(Command c, std::function<void()> handler) {
    // An empty handler disables the item again. Commands without a menu item have a null entry,
    // and the preview button is the one control kept in step besides the menu items.
    const auto i = static_cast<std::size_t>(c);
    handlers_[i] = std::move(handler);
    if (commandActions_[i]) commandActions_[i]->setEnabled(static_cast<bool>(handlers_[i]));
    if (c == Command::PreviewAnimation) Command2->setEnabled(static_cast<bool>(handlers_[i]));
}

QAction* MainForm::commandAction(Command c) const {
    return commandActions_[static_cast<std::size_t>(c)];
}

QAction* MainForm::action(const QString& objectName) const {
    return findChild<QAction*>(objectName);
}

void MainForm::runCommand(Command c) {
    // The visualization options need terrain. Every other command goes straight to its handler,
    // and a command without one does nothing.
    if (c == Command::VisualizationOptions && !r_.terrainLoaded) {
        prompter_.message("Error", "No image loaded.", Icon::Error);
        return;
    }
    const auto& h = handlers_[static_cast<std::size_t>(c)];
    if (h) h();
}

// ---------------------------------------------------------------- state

void MainForm::setStatus(const QString& text) {
    statusbar->setText(text);
}

QString MainForm::statusText() const {
    return statusbar->text();
}

void MainForm::setOpenGLStatus(bool enabled) {
    openGLLabel->setText(enabled ? "OpenGL Enabled" : "OpenGL Disabled");
}

bool MainForm::heightGraphChecked() const {
    return mnuHeightGraph->isChecked();
}

std::string MainForm::initialOpenDir() {
    // Only the first open dialog starts in the default open folder, and later calls give an empty
    // string. Saves have their own flag, so the first save still gets the default save folder.
    const bool first = firstOpen_;
    firstOpen_ = false;
    return first ? r_.options.defaultOpenPath : std::string();
}

std::string MainForm::initialSaveDir() {
    const bool first = firstSave_;
    firstSave_ = false;
    return first ? r_.options.defaultSavePath : std::string();
}

void MainForm::curvesUpdated() {
    map_->redrawOverlay();
    // A hidden graph is not redrawn here; showEvent redraws it when it comes back.
    if (graph_->isVisible()) graph_->redraw();
    syncControls();
}

void MainForm::refresh() {
    curvesUpdated();
}

void MainForm::syncControls() {
    // syncing_ stays true while the controls are written, so the signals this causes, such as
    // currentRowChanged from setCurrentRow, are ignored by listClicked and boxLeft. A nested call
    // returns at once.
    if (syncing_) return;
    syncing_ = true;
    const bool camera = !r_.editLookAt;
    Option3->setChecked(camera);
    Option4->setChecked(!camera);
    Option4->setEnabled(r_.useLookAt);
    Check1->setChecked(r_.useLookAt);
    Check2->setChecked(r_.autoBank);
    Check3->setChecked(r_.isLooping);
    // A looping path can't have points added, inserted or deleted, so those three controls follow
    // isLooping.
    Option2->setEnabled(!r_.isLooping);
    Option2->setChecked(r_.addMode);
    Option1->setChecked(!r_.addMode);
    Command4->setEnabled(!r_.isLooping);
    Command1->setEnabled(!r_.isLooping);
    Command3->setText(QString::fromStdString(r_.waterButtonCaption()));
    // Banking can be typed only for the camera path with auto-banking off, and speed and zoom only
    // for the camera path.
    const bool banking = camera && !r_.autoBank;
    boxes_[2]->setEnabled(banking);
    boxLabels_[2]->setEnabled(banking);
    for (int i : {3, 4}) {
        boxes_[static_cast<std::size_t>(i)]->setEnabled(camera);
        boxLabels_[static_cast<std::size_t>(i)]->setEnabled(camera);
    }

    const std::vector<std::string> lines = r_.pointListLines();
    // The list is rebuilt only when its count or any of its lines differs, which keeps its scroll
    // position and current row through plain refreshes. A change to a single line still rebuilds
    // the whole list.
    bool same = pointlist->count() == static_cast<int>(lines.size());
    for (int i = 0; same && i < pointlist->count(); ++i)
        same = pointlist->item(i)->text() == QString::fromStdString(lines[static_cast<std::size_t>(i)]);
    if (!same) {
        pointlist->clear();
        for (const auto& l : lines)
            pointlist->addItem(QString::fromStdString(l));
    }
    // selected counts from 1, with 0 for none. With five lines, selected 3 gives row 2; 0, or a
    // number past the list, gives -1 and clears the selection.
    const int row = r_.selected >= 1 && r_.selected <= pointlist->count() ? r_.selected - 1 : -1;
    if (pointlist->currentRow() != row) pointlist->setCurrentRow(row);
    if (row < 0) pointlist->clearSelection();

    const PointFields& f = r_.fields;
    const std::string* texts[7] = {&f.x, &f.y, &f.bank, &f.speed, &f.zoom, &f.absHeight, &f.relHeight};
    for (int i = 0; i < 7; ++i) {
        const QString t = QString::fromStdString(*texts[i]);
        // Boxes whose text is unchanged are left alone, so the box being typed in keeps its cursor
        // and selection.
        if (boxes_[static_cast<std::size_t>(i)]->text() != t) boxes_[static_cast<std::size_t>(i)]->setText(t);
    }
    syncing_ = false;
}

void MainForm::listClicked(int row) {
    if (syncing_ || row < 0) return;
    // List rows count from 0 and the engine's points from 1.
    r_.selectPoint(row + 1);
    refresh();
}

void MainForm::addModeChosen() {
    // While the path loops, Option2 is disabled and add mode is refused. Otherwise the selection
    // is dropped, the point fields are cleared and the curves are rebuilt before the controls are
    // refreshed.
    if (!Option2->isEnabled()) {
        r_.addMode = false;
    } else {
        r_.addMode = true;
        r_.selected = 0;
        r_.ClearPointFields();
        r_.UpdateCurves();
    }
    refresh();
}

void MainForm::boxLeft(int box) {
    if (syncing_) return;
    // Box indices follow kBoxCaptions; an index outside 0 to 6 returns without a refresh.
    const std::string text = boxes_[static_cast<std::size_t>(box)]->text().toStdString();
    switch (box) {
    case 0:
        r_.editX(text);
        break;
    case 1:
        r_.editY(text);
        break;
    case 2:
        r_.editBank(text);
        break;
    case 3:
        r_.editSpeed(text);
        break;
    case 4:
        r_.editZoom(text);
        break;
    case 5:
        r_.editAbsHeight(text);
        break;
    case 6:
        r_.editRelHeight(text);
        break;
    default:
        return;
    }
    refresh();
}

bool MainForm::isMenuShortcut(const QKeyEvent* k) const {
    // Every action below the menu bar counts, enabled or not, and actions without a shortcut are
    // skipped, so an empty sequence never matches.
    const QKeySequence pressed(k->keyCombination());
    for (const QAction* a : menuBar()->findChildren<QAction*>())
        if (!a->shortcut().isEmpty() && a->shortcut() == pressed) return true;
    return false;
}

bool MainForm::ShortcutGuard::eventFilter(QObject* watched, QEvent* e) {
    // A widget that accepts ShortcutOverride keeps the key. Ignoring the event and stopping it
    // here lets Qt try the application shortcuts instead, but only for keys pressed in the main,
    // map or graph window.
    if (e->type() != QEvent::ShortcutOverride || !watched->isWidgetType()) return false;
    const QWidget* w = static_cast<QWidget*>(watched)->window();
    if ((w == &form_ || w == form_.map_.get() || w == form_.graph_.get()) &&
        form_.isMenuShortcut(static_cast<QKeyEvent*>(e))) {
        // Not taken by the control: the menu's shortcut runs.
        e->ignore();
        return true;
    }
    return false;
}

bool MainForm::eventFilter(QObject* watched, QEvent* e) {
    if ((watched == this || watched == map_.get() || watched == graph_.get()) &&
        (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::Show)) {
        // Returning false lets the window handle its move, resize or show as usual.
        frameLearned(static_cast<QWidget*>(watched));
        return false;
    }
    for (int i = 0; i < 7; ++i) {
        QLineEdit* box = boxes_[static_cast<std::size_t>(i)];
        if (watched != box) continue;
        // The selection is made on the next turn of the event loop, after the box has finished its
        // own focus and mouse handling.
        if (e->type() == QEvent::FocusIn)
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
        else if (e->type() == QEvent::FocusOut)
            boxLeft(i);
        // Focus events go on to the box itself; only the Delete and double-click cases below stop
        // an event.
        return false;
    }
    if (watched == pointlist && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
        r_.deletePoint();
        refresh();
        // Delete is consumed, so the list does not handle the key as well.
        return true;
    }
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (watched == versionLabel) {
            runCommand(Command::HiddenGame);
            return true;
        }
        if (watched == Image1) {
            speedTest_ = !speedTest_;
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void MainForm::forwardKey(QKeyEvent* e) {
    // A menu's key is the menu's, never a box's.
    if (isMenuShortcut(e)) return;
    // Keys typed in the map go to the control of this window that has the focus, or to the window
    // itself. A new event built from the map's one is delivered at once with sendEvent.
    QWidget* target = focusWidget() ? focusWidget() : this;
    QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), e->count());
    QApplication::sendEvent(target, &copy);
}

// ---------------------------------------------------------------- window

void MainForm::closeEvent(QCloseEvent* e) {
    // Any answer but Yes keeps the program running. After Yes the map and graph windows are closed
    // as well, and the graph's closeEvent unchecks the Height Graph item, before exiting is
    // emitted.
    if (prompter_.ask("Exit Routely", "Are you sure?", Buttons::YesNo, Icon::Question) != Answer::Yes) {
        e->ignore();
        return;
    }
    e->accept();
    map_->close();
    graph_->close();
    emit exiting();
}

void MainForm::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    // Minimizing hides the map and the graph. Restoring brings the map back only with terrain
    // loaded and the graph only while its menu item is checked; wasMinimized_ keeps other state
    // changes from showing them.
    if (isMinimized()) {
        wasMinimized_ = true;
        map_->hide();
        graph_->hide();
    } else if (wasMinimized_) {
        wasMinimized_ = false;
        if (r_.terrainLoaded) map_->show();
        if (mnuHeightGraph->isChecked()) graph_->show();
    }
}

// ---------------------------------------------------------------- terrain

bool MainForm::ReadTerrain(const std::string& path) {
    const QString before = statusText();
    common::Progress progress;
    // shown drops repeated percentages, so the status is rewritten only when the number changes.
    // processEvents skips user input, so the label repaints without clicks or keys acting in the
    // middle of a load.
    int shown = -1;
    progress.report = [this, &shown](int percent) {
        if (percent == shown) return;
        shown = percent;
        setStatus(QString("Loading %1%").arg(percent));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = r_.loadTerrain(path, progress);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        // The terrain, the map and the paths stay as they were.
        setStatus(before);
        refresh();
        return false;
    }
    // Each terrain gets the view that suits it, whatever the one before had.
    setView(needsHalfView(r_.terrain) ? MapView::Half : MapView::Normal);
    // For example, a 513 by 513 terrain read from valley.ter gives the title Map [513x513] -
    // "valley.ter".
    map_->setWindowTitle(QString("Map [%1x%2] - \"%3\"")
                             .arg(r_.terrain.width())
                             .arg(r_.terrain.length())
                             .arg(QFileInfo(QString::fromStdString(path)).fileName()));
    DrawMap();
    CoordinateWindows();
    map_->show();
    refresh();
    // terrainLoaded is emitted only after the map has been drawn, placed and shown.
    emit terrainLoaded();
    return true;
}

void MainForm::OpenTerrain() {
    // The question is asked only when terrain is already loaded, and a cancelled file dialog
    // changes nothing.
    if (r_.terrainLoaded &&
        prompter_.ask("Continue", "Opening a terrain file will delete any current path. Continue?",
                      Buttons::YesNo, Icon::Question) != Answer::Yes)
        return;
    common::FileDialog d;
    d.title = "Open Terrain File";
    // Each filter is a description followed by its patterns, with bars between them.
    d.filter = "Terrain Files (*.ter; *.terrain)|*.ter;*.terrain|All Files (*.*)|*.*";
    d.initialDir = initialOpenDir();
    const auto path = prompter_.openFile(d);
    if (!path) return;
    ReadTerrain(*path);
}

void MainForm::OpenFile(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    // The extension is lowercased, so ".CPF" counts as a path file; any other extension, or none,
    // is read as terrain.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".cpf") {
        if (!r_.terrainLoaded) {
            prompter_.message("Error", "Load a terrain file before loading a path file.", Icon::Error);
            return;
        }
        if (r_.loadCpf(path)) DrawMap();
        refresh();
        return;
    }
    ReadTerrain(path);
}

void MainForm::DrawMap() {
    QElapsedTimer clock;
    clock.start();
    map_->DrawMap();
    r_.UpdateCurves();
    // Elapsed nanoseconds over 1e9 give seconds, and the message appears only in speed-test mode
    // with terrain loaded.
    if (speedTest_ && r_.terrainLoaded)
        prompter_.message("Speed Test",
                          "Terrain was drawn in " + format2(clock.nsecsElapsed() / 1e9) + " seconds.",
                          Icon::None);
}

void MainForm::WaterLevel() {
    const float before = r_.waterLevel;
    r_.change_water_level(-1001);
    // The map is redrawn only when the level changed; the controls are refreshed either way, which
    // updates the water button's caption.
    if (r_.waterLevel != before) DrawMap();
    refresh();
}

void MainForm::TerrainStatistics() {
    if (!r_.terrainLoaded) {
        prompter_.message("Error", "No terrain loaded.", Icon::Error);
        return;
    }
    prompter_.message("Terrain Statistics", statisticsText(r_.terrain), Icon::Information);
}

// ---------------------------------------------------------------- views

void MainForm::setView(MapView v) {
    map_->setView(v);
    // Normal leaves both view items unchecked.
    mnu2x->setChecked(v == MapView::Double);
    mnu50->setChecked(v == MapView::Half);
}

void MainForm::View2x() {
    toggleView(MapView::Double, mnu2x);
}

void MainForm::View50() {
    toggleView(MapView::Half, mnu50);
}

void MainForm::toggleView(MapView v, QAction* item) {
    if (!r_.terrainLoaded) {
        // Without terrain the click is undone: Qt has already flipped the check mark, so it is set
        // back to match the current view.
        item->setChecked(map_->view() == v);
        return;
    }
    // The chosen view toggles against Normal: in Half, 2x gives Double, and 2x again gives Normal.
    setView(map_->view() == v ? MapView::Normal : v);
    DrawMap();
    CoordinateWindows();
}

QRect MainForm::screenArea() const {
    if (screenAreaOverride) return screenAreaOverride();
    return availableAreaFor(this);
}

void MainForm::CoordinateWindows() {
    placeWindows();
    // reset gives the graph its start size at graphPlace_ and clears Always on Top, which also
    // changes the graph's window flags.
    graph_->reset(graphPlace_);
    // A map window closed by the user comes back here.
    if (r_.terrainLoaded && isVisible()) map_->show();
}

void MainForm::placeWindows() {
    const QMargins mainFrame = common::frameMargins(this);
    const QMargins mapFrame = common::frameMargins(map_.get(), this);
    const QMargins graphFrame = common::frameMargins(graph_.get(), this);
    // The map's width: its picture, but never narrower than its caption
    // needs while the screen has room.
    QSize mapSize = map_->fittingSize();
    // For example, a 300 pixel wide picture whose caption needs 420 pixels gives a map 420 wide
    // before its frame is added.
    mapSize.setWidth(std::max({mapSize.width(), map_->minimumSizeHint().width(),
                               titleBarWidth(map_->windowTitle(), map_->font())}));
    LayoutRequest req;
    req.available = screenArea();
    req.main = QRect(frameGeometry().topLeft(), size().grownBy(mainFrame));
    req.mapWanted = mapSize.grownBy(mapFrame);
    req.mapLeast = map_->minimumSizeHint().grownBy(mapFrame);
    req.graph = heightform::resetSize().grownBy(graphFrame);
    req.graphLeast = graph_->minimumSize().grownBy(graphFrame);
    WindowLayout l = arrangeWindows(req);
    // The second pass runs only when the first layout gives the map less height than it wanted.
    // The extra width is the style's scroll bar thickness, so at most two layouts run.
    if (l.map.height() < req.mapWanted.height()) {
        // A map cut in height scrolls: its scroll bar goes beside the picture.
        req.mapWanted.rwidth() += map_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, map_.get());
        l = arrangeWindows(req);
    }
    move(l.main.topLeft());
    // Layout rectangles include the frames, so the map's client size is its rectangle shrunk by
    // the margins, while move takes the frame's corner.
    map_->resize(l.map.size().shrunkBy(mapFrame));
    map_->move(l.map.topLeft());
    // The graph only gets its place stored here; the callers move or reset it.
    graphPlace_ = l.graph.topLeft();
    placedFrames_ = {mainFrame, mapFrame, graphFrame};
}

void MainForm::frameLearned(const QWidget* w) {
    if (!w->isVisible() || !r_.terrainLoaded) return;
    // Index 0 is the main window, 1 the map and anything else the graph, in the order of
    // placedFrames_.
    const std::size_t i = w == this ? 0 : w == map_.get() ? 1 : 2;
    const QMargins now = common::frameMargins(w, this);
    if (now == placedFrames_[i]) return;
    placedFrames_[i] = now;
    // The new frame is stored first, so the Move events that placeWindows itself causes find equal
    // margins and stop there. The layout runs after the current event, and the graph is only
    // moved, keeping its size and its topmost state.
    QTimer::singleShot(0, this, [this] {
        placeWindows();
        graph_->move(graphPlace_);
    });
}

void MainForm::OverlayPaths() {
    map_->setOverlayOther(mnuOverlay->isChecked());
    map_->redrawOverlay();
}

void MainForm::HeightGraph() {
    if (mnuHeightGraph->isChecked()) {
        // Arranged with the others, so that it covers none of them.
        CoordinateWindows();
        graph_->show();
        graph_->redraw();
    } else {
        graph_->hide();
    }
}

void MainForm::ReliefMap() {
    ReliefLight l = map_->light();
    // Direction and intensity stay as the map had them; only the on flag follows the menu, and
    // drawing waits until terrain is loaded.
    l.on = mnuRelief->isChecked();
    map_->setLight(l);
    if (r_.terrainLoaded) DrawMap();
}

void MainForm::LightingControl() {
    if (!r_.terrainLoaded) {
        prompter_.message("Error", "No image loaded.", Icon::Error);
        return;
    }
    runLightingControl(*lite_);
    // A choice left unapplied when the dialog closes stays pending; only this window is repainted,
    // and the map keeps its light.
    if (lite_->pending()) update();
}

void MainForm::applyLight() {
    ReliefLight l = lite_->light();
    // The relief on/off state comes from the menu item, not from the dialog.
    l.on = mnuRelief->isChecked();
    map_->setLight(l);
    DrawMap();
}

// ---------------------------------------------------------------- paths

void MainForm::NewPath() {
    if (r_.newPath()) DrawMap();
    refresh();
}

void MainForm::ComputeFrames() {
    // A negative count leaves the status as it was.
    if (r_.computeFrameCount() >= 0) setStatus("Done.");
    refresh();
}

void MainForm::OpenPathFile() {
    if (!r_.terrainLoaded) {
        prompter_.message("Error", "Load a terrain file before loading a path file.", Icon::Error);
        return;
    }
    if (prompter_.ask("Load Path File", "Loading a path file will overwrite your current path. Continue?",
                      Buttons::YesNo, Icon::Question) != Answer::Yes)
        return;
    // animating stays set while the file dialog is open and the file loads, so clicks on the
    // height graph select nothing meanwhile.
    r_.animating = true;
    common::FileDialog d;
    d.title = "Open Camera Path File";
    d.filter = "CPF Files (*.cpf)|*.cpf|All Files (*.*)|*.*";
    d.initialDir = initialOpenDir();
    const auto path = prompter_.openFile(d);
    bool loaded = false;
    if (path) loaded = r_.loadCpf(*path);
    r_.animating = false;
    if (loaded) DrawMap();
    refresh();
}

void MainForm::SavePathFile() {
    common::FileDialog d;
    d.title = "Save Camera Path File";
    d.filter = "Camera Path Files (*.cpf)|*.cpf|All Files (*.*)|*.*";
    d.initialDir = initialSaveDir();
    const auto path = prompter_.saveFile(d);
    if (!path) return;
    // addDefaultExtension gives the chosen name the .cpf ending.
    r_.saveCpf(addDefaultExtension(*path, ".cpf"));
}

void MainForm::SaveScript() {
    if (!r_.canrender()) return;
    common::FileDialog d;
    d.title = "Save Terragen Script";
    d.filter = "Terragen Scripts (*.tgs)|*.tgs|All Files (*.*)|*.*";
    d.initialDir = initialSaveDir();
    const auto chosen = prompter_.saveFile(d);
    if (!chosen) return;
    const std::string path = addDefaultExtension(*chosen, ".tgs");
    // Passing true enables Same Path as Script File, which points at the folder of the chosen
    // script. Cancelling either dialog stops before anything is written.
    const auto base = chooseImageBase(path, true);
    if (!base) return;
    setStatus("Creating Script...");
    const bool ok = r_.saveScript(path, *base, true);
    if (ok) setStatus("Done.");
    refresh();
}

void MainForm::SavePovScene() {
    if (!povSceneAllowed(r_)) return;
    if (prompter_.ask("Create POV Scene", kPovQuestion, Buttons::YesNo, Icon::Question) != Answer::Yes)
        return;
    const auto folder = chooseFolder(kPovFolderText);
    // A cancelled folder choice, or an empty one, writes nothing.
    if (!folder || folder->empty()) return;
    writePovScene(r_, *folder);
}

void MainForm::RenderPovFlight() {
    if (!povSceneAllowed(r_) || !r_.canrender()) return;
    // The render dialog lives only for this call, and its folder request goes through chooseFolder
    // with a text of its own.
    povrenderform f(r_, prompter_, this);
    f.chooseFolder = [this] {
        return chooseFolder(
            "Select a folder for the POV-Ray animation of the flight. Its scene files go into "
            "this folder and its pictures into the folder \"frames\" in it. To render on a "
            "cluster, choose a folder that the cluster's nodes share.");
    };
    runPovRender(f);
    refresh();
}

} // namespace routely::ui
