/*
 * Builds and drives the main window: a tool bar and menus whose actions start project, terrain,
 * script and window commands, and the "Point Attributes" box that shows and edits the values of
 * the selected point on the edited path. Everything it touches goes through the shared Session:
 * the boxes read and write `s_.pr`, and other windows are reached through its pointers. Custom
 * parameters appear in ParamBox as one flat list in command order, and `commandOfParam` and the
 * column arithmetic map a list index back to its command and model column. Every entry goes
 * through EditEntered, which applies it with ProcessEdit, redraws the map and then refills all
 * boxes through UpdateEdits. Toggle buttons follow the show and hide events of the windows they
 * control, and closing asks first, then stops running workers before hiding the other windows.
 */
#include "ui/tmainform.h"

#include "common/fileio.h"
#include "common/qt/fontpolicy.h"
#include "common/qt/qtprompter.h"
#include "io/commandstore.h"
#include "io/projectfile.h"
#include "model/maprender.h"
#include "model/timing.h"
#include "ui/icons.h"
#include "ui/session.h"
#include "ui/taboutform.h"
#include "ui/tcontrolform.h"
#include "ui/tmapform.h"
#include "ui/tokbottomdlg.h"
#include "ui/tprogressform.h"
#include "ui/ttimeform.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vistaglide::ui {

namespace {
// Used as the window title and as the caption of every message box this form shows.
const char* const kTitle = "Vistaglide";
const char* const kInvalidEntry = "Invalid Entry";

// The command that owns custom parameter `index` (in layout order), or -1.
int commandOfParam(const Project& pr, int index) {
    // Parameters are counted across commands in order, so each command owns a run of indices; with
    // commands holding 2 and 3 parameters, 0..1 map to command 0, 2..4 to command 1, and 5 yields
    // -1.
    int first = 0;
    for (int c = 0; c < pr.CommandCount(); ++c) {
        const int n = static_cast<int>(pr.Commands[c].ParamList.size());
        if (index >= first && index < first + n) return c;
        first += n;
    }
    // Also reached for a negative index, such as ParamBox's -1 when it has no current item.
    return -1;
}

// Packs a title, a pipe-separated "caption (*.ext)|*.ext" filter and a default extension for the
// prompter's file dialogs.
common::FileDialog fileDialog(const char* title, const char* filter, const char* ext) {
    common::FileDialog d;
    d.title = title;
    d.filter = filter;
    d.defaultExt = ext;
    return d;
}
const char* const kProjectFilter = "Vistaglide Project (*.tap)|*.tap";
} // namespace

TMainForm::TMainForm(Session& s) : QMainWindow(nullptr), s_(s) {
    setObjectName("MainForm");
    setWindowTitle(kTitle);
    auto* central = new QWidget(this);
    auto* lay = new QVBoxLayout(central);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->setSpacing(3);
    auto* bar = new QWidget(central);
    bar->setObjectName("ToolBar1");
    auto* barLay = new QHBoxLayout(bar);
    barLay->setContentsMargins(0, 0, 0, 0);
    barLay->setSpacing(0);
    lay->addWidget(bar);
    // The last argument makes only the three window toggles checkable; their checked state mirrors
    // whether that window is showing.
    NewButton = toolButton("NewButton", "New Project", int(Glyph::New), false);
    OpenButton = toolButton("OpenButton", "Open Project", int(Glyph::Open), false);
    SaveButton = toolButton("SaveButton", "Save Project", int(Glyph::Save), false);
    ImportButton = toolButton("ImportButton", "Import Terrain", int(Glyph::Import), false);
    CreateScriptButton = toolButton("CreateScriptButton", "Create script", int(Glyph::Script), false);
    GraphButton =
        toolButton("GraphButton", "Create a Camera Parameter Graph Window", int(Glyph::Graph), false);
    ControlButton = toolButton("ControlButton", "Toggle Control Window", int(Glyph::Control), true);
    TimeLineButton = toolButton("TimeLineButton", "Toggle Timeline Window", int(Glyph::Timeline), true);
    PreviewButton = toolButton("PreviewButton", "Toggle Preview Window", int(Glyph::Preview), true);
    for (QToolButton* b : {NewButton, OpenButton, SaveButton, ImportButton, CreateScriptButton, GraphButton,
                           ControlButton, TimeLineButton, PreviewButton})
        barLay->addWidget(b);
    barLay->addStretch(1);
    connect(NewButton, &QToolButton::clicked, this, &TMainForm::NewButtonClick);
    connect(OpenButton, &QToolButton::clicked, this, &TMainForm::OpenButtonClick);
    connect(SaveButton, &QToolButton::clicked, this, &TMainForm::SaveButtonClick);
    connect(ImportButton, &QToolButton::clicked, this, &TMainForm::ImportButtonClick);
    connect(CreateScriptButton, &QToolButton::clicked, this, &TMainForm::CreateScriptButtonClick);
    connect(GraphButton, &QToolButton::clicked, this, &TMainForm::GraphButtonClick);
    connect(ControlButton, &QToolButton::clicked, this, &TMainForm::ControlButtonClick);
    connect(TimeLineButton, &QToolButton::clicked, this, &TMainForm::TimeLineButtonClick);
    connect(PreviewButton, &QToolButton::clicked, this, &TMainForm::PreviewButtonClick);
    // The preview and graph windows come from their own library.
    GraphButton->setEnabled(false);
    PreviewButton->setEnabled(false);

    // Must run before PointGroup is added to the layout, because buildEdits creates PointGroup.
    buildEdits();
    lay->addWidget(PointGroup, 1);
    setCentralWidget(central);
    buildMenus();
    statusBar()->setSizeGripEnabled(false);
    statusBar()->setObjectName("StatusBar1");
    resize(180, 312);
}

// The glyph comes in as an int and is cast back to Glyph; the fixed 19x22 size holds the 16x16
// icon with a small margin.
QToolButton* TMainForm::toolButton(const char* name, const char* hint, int glyph, bool checkable) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    // The hint as a tool tip only: the narrow status bar would cut it.
    b->setToolTip(hint);
    b->setIcon(glyphIcon(static_cast<Glyph>(glyph)));
    b->setIconSize(QSize(16, 16));
    b->setAutoRaise(true);
    b->setCheckable(checkable);
    b->setFixedSize(19, 22);
    return b;
}

void TMainForm::buildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    // The menu items call the same slots as the tool buttons, so both routes behave alike.
    file->addAction("&New", QKeySequence::New, this, &TMainForm::NewButtonClick)->setObjectName("NewItem");
    file->addAction("&Open...", QKeySequence::Open, this, &TMainForm::OpenButtonClick)
        ->setObjectName("OpenItem");
    file->addAction("&Save...", QKeySequence::Save, this, &TMainForm::SaveButtonClick)
        ->setObjectName("SaveItem");
    file->addSeparator();
    file->addAction("&Import Terrain...", QKeySequence("Ctrl+I"), this, &TMainForm::ImportButtonClick)
        ->setObjectName("ImportItem");
    file->addAction("&Create Script...", QKeySequence("Ctrl+R"), this, &TMainForm::CreateScriptButtonClick)
        ->setObjectName("CreateScriptItem");
    file->addSeparator();
    // Goes through close(), so the confirmation in closeEvent applies to Exit as well.
    file->addAction("E&xit", QKeySequence("Alt+F4"), this, &QWidget::close)->setObjectName("ExitItem");

    QMenu* edit = menuBar()->addMenu("&Edit");
    // These items forward to the map form, so `s_.map` must be set before they are triggered.
    edit->addAction("Select &All", QKeySequence("Ctrl+A"), this, [this] { s_.map->SelectAllClick(); })
        ->setObjectName("SelectAllItem");
    edit->addAction("&Delete Selected", QKeySequence("Ctrl+Del"), this,
                    [this] { s_.map->DeleteSelectedClick(); })
        ->setObjectName("DeleteSelectedItem");
    edit->addSeparator();
    edit->addAction("Set &Camera Target Mode...", this, [this] { s_.map->TargetModeClick(); })
        ->setObjectName("TargetModeItem");
    edit->addAction("Set &Water Level...", this, [this] { s_.map->WaterLevelClick(); })
        ->setObjectName("WaterLevelItem");
    QMenu* scale = edit->addMenu("Map &Scale");
    scale->setObjectName("MapScaleMenu");
    // The group makes the five scale items exclusive; each passes its index to `s_.ChooseScale`,
    // and index 1 starts checked.
    auto* group = new QActionGroup(this);
    for (int i = 0; i < 5; ++i) {
        QAction* a = scale->addAction(MapScaleMenuText(i));
        a->setObjectName(QString("MainScale%1").arg(i));
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { s_.ChooseScale(i); });
        ScaleItems[i] = a;
    }
    ScaleItems[1]->setChecked(true);
    edit->addSeparator();
    edit->addAction("Calculate Animation &Length", QKeySequence("Ctrl+L"), this, &TMainForm::CalcLengthClick)
        ->setObjectName("CalcLengthItem");

    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction("Vistaglide &Help", QKeySequence::HelpContents, this, &TMainForm::HelpClick)
        ->setObjectName("HelpItem");
    help->addAction("&About...", this, &TMainForm::AboutClick)->setObjectName("AboutItem");
}

void TMainForm::buildEdits() {
    PointGroup = new QGroupBox("Point Attributes", this);
    PointGroup->setObjectName("PointGroup");
    auto* g = new QGridLayout(PointGroup);
    g->setContentsMargins(4, 4, 4, 4);
    g->setVerticalSpacing(3);
    // Each label is named after its box with "Edit" replaced by "Label", so "VEdit" gets "VLabel";
    // the column handed to EditEntered is 0 for X, 1 for Y, 2 for Z and 3 for velocity.
    auto edit = [&](const char* name, const char* caption, int row, int column, QLabel** label) {
        auto* l = new QLabel(caption, PointGroup);
        l->setObjectName(QString(name).replace("Edit", "Label"));
        auto* e = new QLineEdit(PointGroup);
        e->setObjectName(name);
        g->addWidget(l, row, 0);
        g->addWidget(e, row, 1);
        connect(e, &QLineEdit::editingFinished, this, [this, e, column] { EditEntered(e, column); });
        if (label) *label = l;
        return e;
    };
    XEdit = edit("XEdit", "X-Coord :", 0, 0, nullptr);
    YEdit = edit("YEdit", "Y-Coord :", 1, 1, nullptr);
    ZEdit = edit("ZEdit", "Z-Coord :", 2, 2, nullptr);
    // Only the velocity label is kept, because ToggleEdits disables it together with the
    // camera-only boxes.
    VEdit = edit("VEdit", "Velocity :", 3, 3, &VLabel);
    ParamBox = new QComboBox(PointGroup);
    ParamBox->setObjectName("ParamBox");
    ParamBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    g->addWidget(ParamBox, 4, 0, 1, 2);
    UsedCheckBox = new QCheckBox("Used:", PointGroup);
    UsedCheckBox->setObjectName("UsedCheckBox");
    // Right-to-left layout puts the "Used:" caption before the box, so it lines up with the labels
    // in column 0.
    UsedCheckBox->setLayoutDirection(Qt::RightToLeft);
    g->addWidget(UsedCheckBox, 5, 0);
    PEdit = new QLineEdit(PointGroup);
    PEdit->setObjectName("PEdit");
    g->addWidget(PEdit, 5, 1);
    g->setRowStretch(6, 1);
    // PEdit passes 4; EditEntered turns that into the column of the parameter currently chosen in
    // ParamBox.
    connect(PEdit, &QLineEdit::editingFinished, this, [this] { EditEntered(PEdit, 4); });
    // Choosing another parameter refills the boxes so PEdit and the Used box show that parameter.
    connect(ParamBox, &QComboBox::currentIndexChanged, this, [this] { UpdateEdits(s_.editedPath()); });
    // Sets the Used flag of the command that owns the chosen parameter; with no parameter chosen
    // `c` is -1 and the boxes are only refilled.
    connect(UsedCheckBox, &QCheckBox::clicked, this, [this](bool on) {
        const int c = commandOfParam(s_.pr, ParamBox->currentIndex());
        if (c >= 0) s_.pr.Commands[c].Used = on;
        UpdateEdits(s_.editedPath());
    });
}

void TMainForm::UpdateEdits(int path) {
    const Project& pr = s_.pr;
    // Boxes are cleared first, so a path without points leaves them all empty.
    for (QLineEdit* e : {XEdit, YEdit, ZEdit, VEdit, PEdit})
        e->clear();
    if (pr.PointCount(path) > 0) {
        const int c = commandOfParam(pr, ParamBox->currentIndex());
        {
            // The blocker keeps the box's signals quiet while its state is set from the model.
            const QSignalBlocker block(UsedCheckBox);
            UsedCheckBox->setChecked(c >= 0 && pr.Commands[c].Used);
        }
        auto show = [&](QLineEdit* e, int column) {
            e->setText(common::qs(SelectionValueText(pr, path, column)));
        };
        show(XEdit, kColX);
        show(YEdit, kColY);
        show(ZEdit, kColZ);
        // Velocity and parameters belong only to the camera path; on other paths VEdit and PEdit
        // stay empty.
        if (path == kCameraPath) {
            show(VEdit, kColVelocity);
            if (pr.ParamTotal > 0 && ParamBox->currentIndex() >= 0)
                show(PEdit, kFirstParamColumn + ParamBox->currentIndex());
        }
    }
    // The preview is refreshed even when the path has no points; the timeline is updated only when
    // it exists and is visible.
    s_.PreviewRefresh(true);
    if (path == kCameraPath && s_.timeline && s_.timeline->isVisible()) s_.timeline->UpdateBoxes();
}

void TMainForm::ToggleEdits() {
    // Camera-only controls are enabled exactly when the camera path is being edited.
    const bool camera = s_.editedPath() == kCameraPath;
    for (QWidget* w : std::initializer_list<QWidget*>{ParamBox, UsedCheckBox, VEdit, VLabel, PEdit})
        w->setEnabled(camera);
}

void TMainForm::UpdateParamBox() {
    const QSignalBlocker block(ParamBox);
    ParamBox->clear();
    // Entries read "command (parameter)" in command order, the same flat order commandOfParam and
    // the PEdit column rely on.
    for (const TCommands& c : s_.pr.Commands)
        for (const TParams& p : c.ParamList)
            ParamBox->addItem(common::qs(c.Name + " (" + p.Name + ")"));
    // With signals blocked, clearing, refilling and selecting the first entry trigger no
    // UpdateEdits here.
    if (ParamBox->count() > 0) ParamBox->setCurrentIndex(0);
}

void TMainForm::EditEntered(QLineEdit* edit, int column) {
    // A message box takes the focus, which would apply the entry again.
    if (applying_) return;
    // A box left or confirmed as it was shown writes nothing: its text may
    // be a rounded value, and only what the user typed is applied.
    if (!edit->isModified()) return;
    // Cleared before applying, so a later editingFinished with the same text writes nothing.
    edit->setModified(false);
    applying_ = true;
    const int path = s_.editedPath();
    bool apply = true;
    // For PEdit the column becomes the chosen parameter's; with the third list entry chosen it is
    // kFirstParamColumn + 2. Without a chosen parameter or off the camera path nothing is written.
    if (column >= kFirstParamColumn) {
        if (ParamBox->count() == 0 || ParamBox->currentIndex() < 0 || path != kCameraPath)
            apply = false;
        else
            column = kFirstParamColumn + ParamBox->currentIndex();
    }
    if (apply) {
        // The map is redrawn only after ProcessEdit accepts the text; a rejected entry shows
        // "Invalid Entry".
        if (ProcessEdit(s_.pr, path, column, common::ss(edit->text())))
            s_.RedrawMap(true);
        else
            s_.prompter.message(kTitle, kInvalidEntry, common::Icon::Error);
    }
    // Refilling always runs, so the box ends up showing the model's value whether or not the entry
    // was applied.
    UpdateEdits(path);
    applying_ = false;
}

// An empty optional, or an index outside 0..4, leaves all five scale items unchecked.
void TMainForm::SetScaleChecked(std::optional<int> index) {
    for (int i = 0; i < 5; ++i)
        ScaleItems[i]->setChecked(index && *index == i);
}

void TMainForm::SetStatusText(const QString& text) {
    // An empty text clears the message instead of showing a blank one.
    if (text.isEmpty())
        statusBar()->clearMessage();
    else
        statusBar()->showMessage(text);
}

QString TMainForm::StatusText() const {
    return statusBar()->currentMessage();
}

void TMainForm::PreviewAttached() {
    PreviewButton->setEnabled(s_.preview != nullptr);
    // Filtering the preview widget's events lets eventFilter keep PreviewButton in step with it.
    if (s_.preview && s_.preview->widget()) s_.preview->widget()->installEventFilter(this);
}

void TMainForm::GraphsAttached() {
    GraphButton->setEnabled(s_.graphs != nullptr);
}

void TMainForm::NewButtonClick() {
    if (s_.prompter.ask(kTitle, "This will erase all current project data. Continue?") != common::Answer::Yes)
        return;
    // Order: the command store is set up, the project is rebuilt from it, default locations and an
    // unnamed project file are set, then the camera path, scale 1 and the ProjectReplaced notice
    // follow.
    s_.InstallCommandStore();
    ResetProjectFromStore(s_.pr, s_.storePath, &s_.prompter);
    s_.pr.ScriptLocation = defaults::ScriptLocation;
    s_.pr.BitmapLocation = defaults::BitmapLocation;
    s_.projectFile.clear();
    s_.map->SelectCameraPath();
    s_.CheckScale(1);
    s_.ProjectReplaced();
}

void TMainForm::OpenButtonClick() {
    if (auto f = s_.prompter.openFile(fileDialog("Open Project", kProjectFilter, "tap"))) s_.LoadProject(*f);
}

void TMainForm::SaveButtonClick() {
    auto f = s_.prompter.saveFile(fileDialog("Save Project", kProjectFilter, "tap"));
    if (!f) return;
    // An existing file is overwritten only after a Yes.
    if (common::fileExists(*f) &&
        s_.prompter.ask(kTitle, "File exists. Do you wish to overwrite it?") != common::Answer::Yes)
        return;
    // The script dialog's locations are stored into the project before it is written.
    s_.scriptDlg->StoreLocations();
    std::string error;
    // The project file name is remembered only after a successful save; otherwise SaveProject's
    // error text is shown.
    if (!SaveProject(s_.pr, *f, &error))
        s_.prompter.message(kTitle, error, common::Icon::Error);
    else
        s_.projectFile = *f;
}

void TMainForm::ImportButtonClick() {
    if (auto f = s_.prompter.openFile(fileDialog("Import Terrain", "Terragen Terrains (*.ter)|*.ter", "ter")))
        s_.ImportTerrain(*f);
}

void TMainForm::CreateScriptButtonClick() {
    // Other forms are disabled before the script dialog is shown.
    s_.EnableForms(false);
    s_.scriptDlg->ShowDialog();
}

void TMainForm::GraphButtonClick() {
    if (s_.graphs) s_.graphs->CreateGraph();
}

void TMainForm::toggleWindow(QToolButton* button, QWidget* w) {
    // Without a window, such as when no preview is attached, the button is simply released.
    if (!w) {
        button->setChecked(false);
        return;
    }
    if (button->isChecked()) {
        // The control panel is placed beside the map on its "Scripting" page rather than just
        // shown.
        if (w == s_.control)
            s_.control->ShowBesideMap(-1);
        else
            w->show();
        w->raise();
    } else {
        w->hide();
    }
}

void TMainForm::ControlButtonClick() {
    toggleWindow(ControlButton, s_.control);
}

void TMainForm::TimeLineButtonClick() {
    toggleWindow(TimeLineButton, s_.timeline);
}

void TMainForm::PreviewButtonClick() {
    toggleWindow(PreviewButton, s_.preview ? s_.preview->widget() : nullptr);
}

void TMainForm::CalcLengthClick() {
    // At least two camera points are needed; otherwise only an information message appears.
    if (s_.pr.PointCount(kCameraPath) < 2) {
        s_.prompter.message(kTitle, "Not enough control points to calculate length",
                            common::Icon::Information);
        return;
    }
    // The length is worked out by a worker; its callback shows AnimationLengthMessage only when
    // that text is not empty.
    s_.RunWorker(std::make_unique<TCalcPathLength>(s_.pr), [this](Worker&) {
        const std::string msg = AnimationLengthMessage(s_.pr);
        if (!msg.empty()) s_.prompter.message(kTitle, msg, common::Icon::Information);
    });
}

void TMainForm::HelpClick() {
    s_.ShowHelp();
}

void TMainForm::AboutClick() {
    s_.about->ShowAbout();
}

bool TMainForm::eventFilter(QObject* o, QEvent* e) {
    // Hiding the control panel, the timeline or the preview releases its button.
    if (e->type() == QEvent::Hide || e->type() == QEvent::Show) {
        // Objects other than the three tracked windows change no button, and every event still
        // goes on to the base filter.
        const bool shown = e->type() == QEvent::Show;
        if (o == s_.control) ControlButton->setChecked(shown);
        if (o == s_.timeline) TimeLineButton->setChecked(shown);
        if (s_.preview && o == s_.preview->widget()) PreviewButton->setChecked(shown);
    }
    return QMainWindow::eventFilter(o, e);
}

void TMainForm::closeEvent(QCloseEvent* e) {
    if (s_.prompter.ask(kTitle, "Are you sure you want to exit? Any unsaved data will be lost!") !=
        common::Answer::Yes) {
        e->ignore();
        return;
    }
    // A running worker stops, and ends, before anything is freed.
    s_.runner.stopAllAndWait();
    e->accept();
    // Null windows are skipped; the preview is hidden through its widget.
    for (QWidget* w : std::initializer_list<QWidget*>{s_.map, s_.control, s_.timeline, s_.scriptDlg,
                                                      s_.progress, s_.about})
        if (w) w->hide();
    if (s_.preview && s_.preview->widget()) s_.preview->widget()->hide();
}

} // namespace vistaglide::ui
