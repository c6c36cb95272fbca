/*
 * Builds the control panel, a tool window with three tabs that edit settings of the session's
 * project and its list of custom commands. Each setting box is made by settingEdit, and its apply
 * method runs through guarded when editing finishes, but only when the user changed the text. A
 * numeric apply parses the text, stores it or shows "Invalid Entry", then writes the stored value
 * back into the box. Changes that other windows show go back through the session: preview refresh,
 * map render or redraw, parameter lists and point edits. The Custom Commands tab is rebuilt from
 * the project whenever it is shown, and its boxes act on the command and parameter selected in its
 * two lists.
 */
#include "ui/tcontrolform.h"

#include "common/numtext.h"
#include "common/qt/fontpolicy.h"
#include "common/qt/qtprompter.h"
#include "io/commandstore.h"
#include "model/splines.h"
#include "ui/session.h"
#include "ui/tmapform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace vistaglide::ui {

namespace {
// Title of every message box the panel shows.
const char* const kTitle = "Vistaglide";
const char* const kRebuildHint =
    "You must rebuild the 3D model (in the preview window) before this will take effect";

// Right-to-left layout puts the caption to the left of the box, so it lines up with the labels
// beside the edit boxes.
QCheckBox* rightCheck(const char* caption, QWidget* parent, const char* name) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    c->setLayoutDirection(Qt::RightToLeft);
    return c;
}
} // namespace

TControlForm::TControlForm(Session& s) : QWidget(nullptr, Qt::Tool), s_(s) {
    setObjectName("ControlForm");
    setWindowTitle("Control Panel");
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    PageControl->addTab(buildScripting(), "Scripting");
    PageControl->addTab(buildMisc(), "Miscellaneous");
    PageControl->addTab(buildCustom(), "Custom Commands");
    lay->addWidget(PageControl);
    // Switching tabs refills the tab now shown from the project, so no box keeps a value that was
    // changed from another window.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == CustomPage)
            FillCommandPage();
        else
            FillSettings();
    });
    // The boxes are built empty, so they are filled once here before the panel is first sized.
    FillSettings();
    resize(minimumSizeHint());
}

// editingFinished fires on Enter and on losing focus; both reach the same apply method through
// guarded.
QLineEdit* TControlForm::settingEdit(QWidget* parent, const char* name, void (TControlForm::*apply)()) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setFixedWidth(90);
    connect(e, &QLineEdit::editingFinished, this, [this, e, apply] { guarded(e, apply); });
    return e;
}

void TControlForm::guarded(QLineEdit* e, void (TControlForm::*apply)()) {
    // A message box takes the focus, which would apply the entry again.
    if (applying_) return;
    // Only what the user typed is applied: a box left or confirmed as it
    // was shown writes nothing.
    if (!e->isModified()) return;
    applying_ = true;
    (this->*apply)();
    // Clearing the modified flag after applying means a second editingFinished for the same text,
    // such as Enter followed by a focus change, writes nothing.
    e->setModified(false);
    applying_ = false;
}

QWidget* TControlForm::buildScripting() {
    auto* page = new QWidget;
    page->setObjectName("ScriptingPage");
    auto* v = new QVBoxLayout(page);
    auto* world = new QGroupBox("World Parameters", page);
    world->setObjectName("WorldGroup");
    auto* g = new QGridLayout(world);
    AutoBankCheck = rightCheck("Camera Auto-Bank:", world, "AutoBankCheck");
    g->addWidget(AutoBankCheck, 0, 0, 1, 2, Qt::AlignLeft);
    auto* note = new QLabel("(Will override spline banking)", world);
    note->setObjectName("AutoBankNote");
    g->addWidget(note, 0, 2);
    // The box reacts to clicked, which only the user triggers, so the setChecked calls in
    // FillSettings never write back into the project.
    connect(AutoBankCheck, &QCheckBox::clicked, this, [this](bool on) {
        s_.pr.AutoBank = on;
        s_.PreviewRefresh(false);
    });
    g->addWidget(new QLabel("Frames per Second:", world), 1, 0);
    FPSEdit = settingEdit(world, "FPSEdit", &TControlForm::FPSEditExit);
    g->addWidget(FPSEdit, 1, 1);
    g->addWidget(new QLabel("Gravity (m/s²):", world), 2, 0);
    GravityEdit = settingEdit(world, "GravityEdit", &TControlForm::GravityEditExit);
    g->addWidget(GravityEdit, 2, 1);
    DefaultGravityButton = new QPushButton("Default", world);
    DefaultGravityButton->setObjectName("DefaultGravityButton");
    g->addWidget(DefaultGravityButton, 2, 2, Qt::AlignLeft);
    // Stores the default and then refills every box from the project, which also shows the new
    // gravity.
    connect(DefaultGravityButton, &QPushButton::clicked, this, [this] {
        s_.pr.Gravity = defaults::Gravity;
        FillSettings();
        s_.PreviewRefresh(false);
    });
    g->addWidget(new QLabel("Camera Target Mode: ", world), 3, 0);
    TargetModeBox = new QComboBox(world);
    TargetModeBox->setObjectName("TargetModeBox");
    TargetModeBox->addItems({"Look Ahead", "Look Behind", "Use Target Path"});
    g->addWidget(TargetModeBox, 3, 1, 1, 2, Qt::AlignLeft);
    // activated fires only on a choice by the user; the item index is stored as the mode (0 look
    // ahead, 1 look behind, 2 target path).
    connect(TargetModeBox, &QComboBox::activated, this, [this](int i) {
        s_.pr.TargetMode = static_cast<std::uint8_t>(i);
        s_.PreviewRefresh(false);
    });
    v->addWidget(world);

    auto* prev = new QGroupBox("Preview Parameters", page);
    prev->setObjectName("PreviewGroup");
    auto* p = new QGridLayout(prev);
    p->addWidget(new QLabel("Default Zoom:", prev), 0, 0);
    ZoomEdit = settingEdit(prev, "ZoomEdit", &TControlForm::ZoomEditExit);
    p->addWidget(ZoomEdit, 0, 1);
    DefaultZoomButton = new QPushButton("Default", prev);
    DefaultZoomButton->setObjectName("DefaultZoomButton");
    p->addWidget(DefaultZoomButton, 0, 2, Qt::AlignLeft);
    connect(DefaultZoomButton, &QPushButton::clicked, this, [this] {
        s_.pr.Zoom = defaults::Zoom;
        FillSettings();
        s_.PreviewRefresh(false);
    });
    p->addWidget(new QLabel("Sky Altitude:", prev), 1, 0);
    SkyAltEdit = settingEdit(prev, "SkyAltEdit", &TControlForm::SkyAltEditExit);
    p->addWidget(SkyAltEdit, 1, 1);
    p->addWidget(new QLabel("Sky Size: ", prev), 2, 0);
    SkySizeEdit = settingEdit(prev, "SkySizeEdit", &TControlForm::SkySizeEditExit);
    p->addWidget(SkySizeEdit, 2, 1);
    SmoothShadingCheck = rightCheck("Smooth Shading:", prev, "SmoothShadingCheck");
    p->addWidget(SmoothShadingCheck, 3, 0, 1, 2, Qt::AlignLeft);
    connect(SmoothShadingCheck, &QCheckBox::clicked, this, [this](bool on) {
        s_.pr.SmoothShading = on;
        // The preview is told only when previewShowing() reports it shown; otherwise the flag is
        // just stored for later.
        if (s_.previewShowing()) s_.preview->ShadingChanged();
    });
    v->addWidget(prev);
    v->addStretch(1);
    return page;
}

QWidget* TControlForm::buildMisc() {
    auto* page = new QWidget;
    page->setObjectName("MiscPage");
    auto* v = new QVBoxLayout(page);
    auto* map = new QGroupBox("Map Parameters", page);
    map->setObjectName("MapGroup");
    auto* m = new QFormLayout(map);
    WaterLevelEdit = settingEdit(map, "WaterLevelEdit", &TControlForm::WaterLevelEditExit);
    m->addRow("Water Level:", WaterLevelEdit);
    v->addWidget(map);
    auto* pts = new QGroupBox("Control Points", page);
    pts->setObjectName("PointsGroup");
    auto* c = new QFormLayout(pts);
    DefaultHEdit = settingEdit(pts, "DefaultHEdit", &TControlForm::DefaultHEditExit);
    c->addRow("Default Height:", DefaultHEdit);
    DefaultVEdit = settingEdit(pts, "DefaultVEdit", &TControlForm::DefaultVEditExit);
    c->addRow("Default Velocity:", DefaultVEdit);
    v->addWidget(pts);
    v->addStretch(1);
    return page;
}

QWidget* TControlForm::buildCustom() {
    auto* page = new QWidget;
    page->setObjectName("CustomPage");
    auto* g = new QGridLayout(page);
    auto* cmdGroup = new QGroupBox("Commands", page);
    auto* cl = new QVBoxLayout(cmdGroup);
    CommandBox = new QListWidget(cmdGroup);
    CommandBox->setObjectName("CommandBox");
    CommandBox->setFixedHeight(110);
    cl->addWidget(CommandBox);
    auto* cb = new QHBoxLayout;
    CAddButton = new QPushButton("Add", cmdGroup);
    CAddButton->setObjectName("CAddButton");
    CAddButton->setToolTip("Add a command");
    CDelButton = new QPushButton("Delete", cmdGroup);
    CDelButton->setObjectName("CDelButton");
    CDelButton->setToolTip("Delete a command");
    cb->addWidget(CAddButton);
    cb->addWidget(CDelButton);
    cl->addLayout(cb);
    auto* cf = new QFormLayout;
    CCNameEdit = new QLineEdit(cmdGroup);
    CCNameEdit->setObjectName("CCNameEdit");
    cf->addRow("Name:", CCNameEdit);
    CCCommEdit = new QLineEdit(cmdGroup);
    CCCommEdit->setObjectName("CCCommEdit");
    cf->addRow("Script Name:", CCCommEdit);
    cl->addLayout(cf);
    CCUsedCheck = rightCheck("Used By Default:", cmdGroup, "CCUsedCheck");
    cl->addWidget(CCUsedCheck, 0, Qt::AlignLeft);
    g->addWidget(cmdGroup, 0, 0);

    auto* parGroup = new QGroupBox("Parameters", page);
    auto* pl = new QVBoxLayout(parGroup);
    ParamBox = new QListWidget(parGroup);
    ParamBox->setObjectName("ParamBox");
    ParamBox->setFixedHeight(110);
    pl->addWidget(ParamBox);
    auto* pb = new QHBoxLayout;
    PAddButton = new QPushButton("Add", parGroup);
    PAddButton->setObjectName("PAddButton");
    PAddButton->setToolTip("Add a parameter");
    PDelButton = new QPushButton("Delete", parGroup);
    PDelButton->setObjectName("PDelButton");
    PDelButton->setToolTip("Delete a parameter");
    pb->addWidget(PAddButton);
    pb->addWidget(PDelButton);
    pl->addLayout(pb);
    auto* pf = new QFormLayout;
    CPNameEdit = new QLineEdit(parGroup);
    CPNameEdit->setObjectName("CPNameEdit");
    pf->addRow("Name:", CPNameEdit);
    CPDefaultEdit = new QLineEdit(parGroup);
    CPDefaultEdit->setObjectName("CPDefaultEdit");
    pf->addRow("Default Value:", CPDefaultEdit);
    pl->addLayout(pf);
    pl->addStretch(1);
    g->addWidget(parGroup, 0, 1);

    auto* bottom = new QHBoxLayout;
    RestoreINIButton = new QPushButton("Restore Commands", page);
    RestoreINIButton->setObjectName("RestoreINIButton");
    RestoreINIButton->setToolTip("Restore the commands from the INI file");
    SaveINIButton = new QPushButton("Save Commands to INI", page);
    SaveINIButton->setObjectName("SaveINIButton");
    SaveINIButton->setToolTip("Save the commands to the INI file");
    bottom->addWidget(RestoreINIButton);
    bottom->addWidget(SaveINIButton);
    g->addLayout(bottom, 1, 0, 1, 2);

    connect(CommandBox, &QListWidget::itemClicked, this, &TControlForm::CommandBoxClick);
    connect(ParamBox, &QListWidget::itemClicked, this, &TControlForm::ParamBoxClick);
    connect(CAddButton, &QPushButton::clicked, this, &TControlForm::CAddButtonClick);
    connect(CDelButton, &QPushButton::clicked, this, &TControlForm::CDelButtonClick);
    connect(PAddButton, &QPushButton::clicked, this, &TControlForm::PAddButtonClick);
    connect(PDelButton, &QPushButton::clicked, this, &TControlForm::PDelButtonClick);
    connect(CCNameEdit, &QLineEdit::editingFinished, this,
            [this] { guarded(CCNameEdit, &TControlForm::CCNameEditExit); });
    connect(CCCommEdit, &QLineEdit::editingFinished, this,
            [this] { guarded(CCCommEdit, &TControlForm::CCCommEditExit); });
    connect(CPNameEdit, &QLineEdit::editingFinished, this,
            [this] { guarded(CPNameEdit, &TControlForm::CPNameEditExit); });
    connect(CPDefaultEdit, &QLineEdit::editingFinished, this,
            [this] { guarded(CPDefaultEdit, &TControlForm::CPDefaultEditExit); });
    // Writes straight into the selected command; when no command is selected, the click changes
    // only the box.
    connect(CCUsedCheck, &QCheckBox::clicked, this, [this](bool on) {
        const int c = selectedCommand();
        if (c >= 0) s_.pr.Commands[c].UsedDefault = on;
    });
    connect(RestoreINIButton, &QPushButton::clicked, this, &TControlForm::RestoreINIButtonClick);
    connect(SaveINIButton, &QPushButton::clicked, this, &TControlForm::SaveINIButtonClick);
    return page;
}

// Only a hidden panel is moved: its left edge goes one pixel right of the map's frame at the map's
// top, then KeepOnArea moves it onto the available area. For example, a map frame with right edge
// 799 and top 50 places the panel at (800, 50). A negative page means the Scripting tab with its
// values refilled.
void TControlForm::ShowBesideMap(int page) {
    if (!isVisible() && s_.map) {
        const QRect f = s_.map->frameGeometry();
        const QRect at(QPoint(f.right() + 1, f.top()), s_.FrameSize(this));
        move(KeepOnArea(at, s_.AvailableArea()));
    }
    PageControl->setCurrentIndex(page < 0 ? ScriptingPage : page);
    if (page < 0) FillSettings();
    show();
    raise();
    activateWindow();
}

// Each time the panel appears, the current tab is refilled from the project.
void TControlForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (PageControl->currentIndex() == CustomPage)
        FillCommandPage();
    else
        FillSettings();
}

void TControlForm::FillSettings() {
    const Project& pr = s_.pr;
    AutoBankCheck->setChecked(pr.AutoBank);
    // The box shows 1 / FrameRate, and FPSEditExit stores the inverse of what is typed; for
    // example, a FrameRate of 0.04 shows as 25.000.
    FPSEdit->setText(common::fixedText(1 / pr.FrameRate, 3));
    GravityEdit->setText(common::fixedText(pr.Gravity, 3));
    // A stored mode above 2 selects the last item instead of leaving the box without a choice.
    TargetModeBox->setCurrentIndex(std::min<int>(pr.TargetMode, 2));
    ZoomEdit->setText(common::fixedText(pr.Zoom, 3));
    SkyAltEdit->setText(common::fixedText(pr.SkyAlt, 3));
    SkySizeEdit->setText(common::qs(common::formatInt(pr.SkySize)));
    SmoothShadingCheck->setChecked(pr.SmoothShading);
    WaterLevelEdit->setText(common::fixedText(pr.WaterLevel, 3));
    DefaultHEdit->setText(common::fixedText(pr.DefaultHeight, 3));
    DefaultVEdit->setText(common::fixedText(pr.DefaultVelocity, 3));
}

void TControlForm::invalidEntry() {
    s_.prompter.message(kTitle, "Invalid Entry", common::Icon::Error);
}

// Text that does not parse strictly, or parses to an infinity or NaN, shows "Invalid Entry",
// returns false and leaves out untouched.
bool TControlForm::readReal(QLineEdit* e, double& out) {
    const auto v = common::parseStrict(common::ss(e->text()));
    if (!v || !std::isfinite(*v)) {
        invalidEntry();
        return false;
    }
    out = *v;
    return true;
}

// Traces: -25 is made 25 and stores 0.04; 0 stores defaults::FrameRate; a value so small that 1 /
// v is infinite is refused with "Invalid Entry".
void TControlForm::FPSEditExit() {
    double v = 0;
    if (readReal(FPSEdit, v)) {
        v = std::fabs(v);
        const double rate = v > 0 ? 1 / v : defaults::FrameRate;
        // A rate too small to give a usable frame length is refused.
        if (std::isfinite(rate) && rate > 0)
            s_.pr.FrameRate = rate;
        else
            invalidEntry();
    }
    // Runs after every exit, whether or not a value was stored, and the box then shows the stored
    // rate again.
    MarkTimelineStale(s_.pr);
    FPSEdit->setText(common::fixedText(1 / s_.pr.FrameRate, 3));
}

// take maps the parsed value before it is stored, and changed runs only after a store. The box is
// rewritten from value in either case, so a refused entry shows the old value again.
void TControlForm::realSetting(QLineEdit* e, double& value, const std::function<double(double)>& take,
                               const std::function<void()>& changed) {
    double v = 0;
    if (readReal(e, v)) {
        value = take ? take(v) : v;
        if (changed) changed();
    }
    e->setText(common::fixedText(value, 3));
}

void TControlForm::GravityEditExit() {
    // Gravity is kept as a magnitude, so typing -9.81 stores and shows 9.810.
    realSetting(
        GravityEdit, s_.pr.Gravity, [](double v) { return std::fabs(v); },
        [this] { s_.PreviewRefresh(false); });
}

void TControlForm::ZoomEditExit() {
    realSetting(ZoomEdit, s_.pr.Zoom, {}, [this] { s_.PreviewRefresh(false); });
}

void TControlForm::SkyAltEditExit() {
    realSetting(SkyAltEdit, s_.pr.SkyAlt, {}, [this] { s_.PreviewRefresh(false); });
}

void TControlForm::SkySizeEditExit() {
    const auto v = common::parseStrictInt(common::ss(SkySizeEdit->text()));
    // The parsed integer is range-checked before it is narrowed to 32 bits; for example,
    // 3000000000 is refused and the box goes back to the old size.
    if (v && *v >= std::numeric_limits<std::int32_t>::min() && *v <= std::numeric_limits<std::int32_t>::max())
        s_.pr.SkySize = static_cast<std::int32_t>(*v);
    else
        invalidEntry();
    SkySizeEdit->setText(common::qs(common::formatInt(s_.pr.SkySize)));
    // The rebuild hint is shown after every exit, including one whose entry was refused.
    s_.prompter.message(kTitle, kRebuildHint, common::Icon::Information);
}

void TControlForm::WaterLevelEditExit() {
    double v = 0;
    // The map is rendered again only when the level really changed, because RenderMap runs a
    // worker behind the progress dialog with every window disabled.
    if (readReal(WaterLevelEdit, v) && v != s_.pr.WaterLevel) {
        s_.pr.WaterLevel = v;
        s_.RenderMap();
    }
    WaterLevelEdit->setText(common::fixedText(s_.pr.WaterLevel, 3));
}

void TControlForm::DefaultHEditExit() {
    // The default height and velocity are only stored; no other window is refreshed.
    realSetting(DefaultHEdit, s_.pr.DefaultHeight);
}

void TControlForm::DefaultVEditExit() {
    realSetting(DefaultVEdit, s_.pr.DefaultVelocity);
}

// ---- Custom commands ----

int TControlForm::selectedCommand() const {
    // A row counts only when it is current, lies within the project's command count, and its item
    // is actually selected, since a list can keep a current row after its selection is cleared.
    // Otherwise the result is -1.
    const int c = CommandBox->currentRow();
    return c >= 0 && c < s_.pr.CommandCount() && CommandBox->currentItem() &&
                   CommandBox->currentItem()->isSelected()
               ? c
               : -1;
}

int TControlForm::selectedParam() const {
    const int c = selectedCommand();
    const int p = ParamBox->currentRow();
    // Needs a selected command; the row is also checked against that command's parameter list, so
    // a list left from another command cannot index past its end.
    if (c < 0 || p < 0 || !ParamBox->currentItem() || !ParamBox->currentItem()->isSelected()) return -1;
    return p < static_cast<int>(s_.pr.Commands[c].ParamList.size()) ? p : -1;
}

void TControlForm::clearCommandBoxes() {
    ParamBox->clear();
    for (QLineEdit* e : {CCNameEdit, CCCommEdit, CPNameEdit, CPDefaultEdit})
        e->clear();
    CCUsedCheck->setChecked(false);
}

void TControlForm::FillCommandPage() {
    // Ending with no current row leaves no command selected, so the boxes are cleared and edits do
    // nothing until a row is clicked.
    CommandBox->clear();
    for (const TCommands& c : s_.pr.Commands)
        CommandBox->addItem(common::qs(c.Name));
    CommandBox->setCurrentRow(-1);
    clearCommandBoxes();
}

void TControlForm::CommandsReplaced() {
    if (isVisible() && PageControl->currentIndex() == CustomPage) FillCommandPage();
}

void TControlForm::commandsChanged(bool refillCommands) {
    // Every point keeps one value per parameter: the curves follow the list.
    s_.RedrawMap(true);
    s_.UpdateParamBox();
    s_.UpdateEdits();
    // Callers pass true when the command list itself changed (add, delete, restore); parameter
    // changes pass false and reload the parameter list through CommandBoxClick instead.
    if (refillCommands) FillCommandPage();
}

void TControlForm::CommandBoxClick() {
    const int c = selectedCommand();
    if (c < 0) return;
    const TCommands& cmd = s_.pr.Commands[c];
    // The parameter list is rebuilt for this command, and the parameter boxes are cleared because
    // no parameter is selected after the rebuild.
    ParamBox->clear();
    for (const TParams& p : cmd.ParamList)
        ParamBox->addItem(common::qs(p.Name));
    CCNameEdit->setText(common::qs(cmd.Name));
    CCCommEdit->setText(common::qs(cmd.ScriptName));
    CCUsedCheck->setChecked(cmd.UsedDefault);
    CPNameEdit->clear();
    CPDefaultEdit->clear();
}

void TControlForm::ParamBoxClick() {
    const int c = selectedCommand(), p = selectedParam();
    if (c < 0 || p < 0) return;
    const TParams& par = s_.pr.Commands[c].ParamList[p];
    CPNameEdit->setText(common::qs(par.Name));
    CPDefaultEdit->setText(common::fixedText(par.Default, 3));
}

void TControlForm::CAddButtonClick() {
    // After the list is refilled, no command is selected, so the new command must be clicked
    // before it can be edited.
    AddCommand(s_.pr);
    commandsChanged(true);
}

void TControlForm::CDelButtonClick() {
    const int c = selectedCommand();
    if (c < 0) return;
    // The command is removed only on an explicit Yes; any other answer keeps it.
    if (s_.prompter.ask(kTitle, "Are you sure you wish to delete this command?") != common::Answer::Yes)
        return;
    DeleteCommand(s_.pr, c);
    commandsChanged(true);
}

void TControlForm::PAddButtonClick() {
    const int c = selectedCommand();
    if (c < 0) return;
    AddParam(s_.pr, c);
    commandsChanged(false);
    // The command list was not refilled, so the command stays selected and its parameter list is
    // reloaded to show the change.
    CommandBoxClick();
}

void TControlForm::PDelButtonClick() {
    const int c = selectedCommand(), p = selectedParam();
    if (c < 0 || p < 0) return;
    if (s_.prompter.ask(kTitle, "Are you sure you wish to delete this parameter?") != common::Answer::Yes)
        return;
    DeleteParam(s_.pr, c, p);
    commandsChanged(false);
    CommandBoxClick();
}

void TControlForm::CCNameEditExit() {
    const int c = selectedCommand();
    if (c < 0) return;
    s_.pr.Commands[c].Name = common::ss(CCNameEdit->text());
    // The list item is renamed in place instead of the list being refilled, so the selection
    // survives; the parameter lists and point edits that show command names are then updated.
    CommandBox->item(c)->setText(CCNameEdit->text());
    s_.UpdateParamBox();
    s_.UpdateEdits();
}

void TControlForm::CCCommEditExit() {
    const int c = selectedCommand();
    if (c < 0) return;
    // Only the project is written; nothing else is refreshed.
    s_.pr.Commands[c].ScriptName = common::ss(CCCommEdit->text());
}

void TControlForm::CPNameEditExit() {
    const int c = selectedCommand(), p = selectedParam();
    if (c < 0 || p < 0) return;
    s_.pr.Commands[c].ParamList[p].Name = common::ss(CPNameEdit->text());
    ParamBox->item(p)->setText(CPNameEdit->text());
    s_.UpdateParamBox();
    s_.UpdateEdits();
}

void TControlForm::CPDefaultEditExit() {
    const int c = selectedCommand(), p = selectedParam();
    if (c < 0 || p < 0) return;
    double v = 0;
    if (readReal(CPDefaultEdit, v)) s_.pr.Commands[c].ParamList[p].Default = v;
    // Rewritten from the stored default, so a refused entry shows the old value again.
    CPDefaultEdit->setText(common::fixedText(s_.pr.Commands[c].ParamList[p].Default, 3));
}

void TControlForm::RestoreINIButtonClick() {
    if (s_.prompter.ask(kTitle, "This will restore the commands from the configuration file and erase any "
                                "changes you have made. Do you wish to continue?") != common::Answer::Yes)
        return;
    // Installs the bundled store first when the user has none, so there is a file to load from;
    // LoadCommands then replaces the project's commands with those in storePath.
    s_.InstallCommandStore();
    LoadCommands(s_.pr, s_.storePath, &s_.prompter);
    commandsChanged(true);
}

void TControlForm::SaveINIButtonClick() {
    std::string error;
    // On failure, SaveCommands fills error with the text shown; a successful save shows nothing.
    if (!SaveCommands(s_.pr, s_.storePath, &error)) s_.prompter.message(kTitle, error, common::Icon::Error);
}

} // namespace vistaglide::ui
