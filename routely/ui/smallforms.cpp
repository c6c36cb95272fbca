/*
 * Builds Routely's smaller dialogs: default options, global path changes, preview resolution, 3-D
 * model build progress, visualization options, the about box and a hidden bounce game, plus the
 * functions that find and open the help page. The options, change and visualization dialogs act
 * directly on the shared Routely object, writing its options or vis settings as the user edits.
 * Each has a refresh method that copies those settings back into the widgets, guarded by a
 * loading_ flag or a QSignalBlocker so the copying does not write back. Outside actions such as
 * choosing a folder, resizing the 3-D view, rebuilding the model or opening a page are
 * std::function members or parameters, so the owner or a test can supply them. Help looks for
 * routely.html in two folders and opens it through xdg-open when that exists, telling the user
 * through the prompter when no browser starts.
 */
#include "ui/smallforms.h"
#include "common/qt/imageview.h"

#include "common/fileio.h"
#include "routely/dialogs.h"
#include "routely/model3d.h"
#include "routely/numtext.h"
#include "routely/options.h"
#include "ui/boxes.h"
#include "ui/programicon.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <memory>

namespace routely::ui {

using common::Icon;

namespace {

// Every slider in these dialogs is a horizontal scroll bar with the given object name and range
// and a 160-pixel minimum width, so the groups line up.
QScrollBar* slider(QWidget* parent, const char* name, int lo, int hi) {
    auto* s = new QScrollBar(Qt::Horizontal, parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setMinimumWidth(160);
    return s;
}

} // namespace

// ---------------------------------------------------------------- optsform

optsform::optsform(Routely& r, std::string cfgPath, QWidget* parent)
    : QDialog(parent), r_(r), cfgPath_(std::move(cfgPath)) {
    // The widgets are only laid out here; their values come from r_.options in refresh, which the
    // constructor calls last and showEvent calls again.
    setObjectName("optsform");
    setWindowTitle("General Options");
    auto* root = new QVBoxLayout(this);
    auto* values = new QGroupBox("Defaults", this);
    auto* form = new QFormLayout(values);
    speed_ = namedBox(values, "Text1");
    height_ = namedBox(values, "Text2");
    fps_ = namedBox(values, "Text3");
    exaggeration_ = namedBox(values, "Text4");
    form->addRow("Default speed:", speed_);
    form->addRow("Default height above terrain:", height_);
    form->addRow("Frames per second:", fps_);
    form->addRow("Banking exaggeration:", exaggeration_);
    root->addWidget(values);

    auto* res = new QGroupBox("Path resolution (samples per segment)", this);
    auto* rl = new QHBoxLayout(res);
    resolution_ = slider(res, "HScroll1", 8, 35);
    resolutionLabel_ = new QLabel(res);
    resolutionLabel_->setObjectName("Label5");
    resolutionLabel_->setMinimumWidth(30);
    rl->addWidget(resolution_);
    rl->addWidget(resolutionLabel_);
    root->addWidget(res);

    auto* moving = new QGroupBox("Moving a point on the map keeps its", this);
    auto* ml = new QVBoxLayout(moving);
    above_ = new QRadioButton("Height above terrain", moving);
    above_->setObjectName("Option1");
    absolute_ = new QRadioButton("Absolute height", moving);
    absolute_->setObjectName("Option2");
    ml->addWidget(above_);
    ml->addWidget(absolute_);
    root->addWidget(moving);

    auto* paths = new QGroupBox("Default folders", this);
    auto* pl = new QGridLayout(paths);
    auto* saveBtn = namedButton(paths, "Command3", "Default File Save Path");
    auto* openBtn = namedButton(paths, "Command4", "Default File Open Path");
    savePath_ = new QLabel(paths);
    savePath_->setObjectName("Label6");
    openPath_ = new QLabel(paths);
    openPath_->setObjectName("Label7");
    for (QLabel* l : {savePath_, openPath_}) {
        l->setMinimumWidth(220);
        l->setWordWrap(true);
    }
    pl->addWidget(saveBtn, 0, 0);
    pl->addWidget(savePath_, 0, 1);
    pl->addWidget(openBtn, 1, 0);
    pl->addWidget(openPath_, 1, 1);
    root->addWidget(paths);

    auto* buttons = new QHBoxLayout;
    auto* save = namedButton(this, "Command1", "Save Current Values as Default");
    auto* restore = namedButton(this, "Command2", "Restore Factory Presets");
    auto* ok = namedButton(this, "Command5", "&Ok");
    buttons->addWidget(save);
    buttons->addWidget(restore);
    buttons->addStretch();
    buttons->addWidget(ok);
    root->addLayout(buttons);

    // Each text box commits when it loses focus: the edit function checks the typed text against
    // r_.options and returns the text to show, which replaces what was typed.
    onLeave(speed_, [this] { speed_->setText(q(editDefaultSpeed(r_.options, s(speed_->text())))); });
    onLeave(fps_, [this] { fps_->setText(q(editFramesPerSecond(r_.options, s(fps_->text())))); });
    onLeave(height_, [this] { height_->setText(q(editDefaultHeight(r_.options, s(height_->text())))); });
    // Only the banking exaggeration edit is given the prompter, so it is the only one of the four
    // that can put up a message while checking.
    onLeave(exaggeration_, [this] {
        exaggeration_->setText(q(editBankExaggeration(r_.options, s(exaggeration_->text()), r_.prompter())));
    });
    // The resolution slider (8 to 35 samples per segment) writes pathResolution at every move, not
    // only on OK, and keeps the number beside it in step.
    connect(resolution_, &QScrollBar::valueChanged, this, [this](int v) {
        r_.options.pathResolution = v;
        resolutionLabel_->setText(QString::number(v));
    });
    // Only one of the two radios is connected: they share a group box and are mutually exclusive,
    // so above_'s state alone tells which is chosen.
    connect(above_, &QRadioButton::toggled, this,
            [this](bool on) { r_.options.movingKeepsAboveTerrain = on; });
    // With no chooseFolder set, or when it returns an empty string (a cancelled choice), the old
    // path stays; refresh runs either way and re-shows both labels.
    connect(saveBtn, &QPushButton::clicked, this, [this] {
        const std::string f = chooseFolder ? chooseFolder("Choose the default directory for saving files.",
                                                          r_.options.defaultSavePath)
                                           : std::string();
        if (!f.empty()) r_.options.defaultSavePath = f;
        refresh();
    });
    connect(openBtn, &QPushButton::clicked, this, [this] {
        const std::string f = chooseFolder ? chooseFolder("Choose the default directory for opening files.",
                                                          r_.options.defaultOpenPath)
                                           : std::string();
        if (!f.empty()) r_.options.defaultOpenPath = f;
        refresh();
    });
    // The current values are written to the configuration file at cfgPath_, which then serve as
    // defaults.
    connect(save, &QPushButton::clicked, this, [this] { saveOptions(cfgPath_, r_.options, r_.prompter()); });
    connect(restore, &QPushButton::clicked, this, [this] {
        // The widgets are reloaded only when restoreFactoryPresets reports that it changed the
        // options.
        if (restoreFactoryPresets(cfgPath_, r_.options, r_.prompter())) refresh();
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    refresh();
}

// Copies every value from r_.options into the widgets; it runs after the constructor, on every
// show, after a folder choice and after a factory restore.
void optsform::refresh() {
    const Options& o = r_.options;
    speed_->setText(QString::number(o.defaultSpeed));
    height_->setText(q(plainText(o.defaultHeight)));
    fps_->setText(QString::number(o.framesPerSecond));
    exaggeration_->setText(q(format2(o.bankExaggeration)));
    {
        // The blocker keeps setValue from firing valueChanged, whose handler would write
        // pathResolution again while it is being shown.
        const QSignalBlocker b(resolution_);
        resolution_->setValue(o.pathResolution);
    }
    // The label is set by hand because the blocked signal does not update it.
    resolutionLabel_->setText(QString::number(o.pathResolution));
    const bool above = o.movingKeepsAboveTerrain;
    (above ? above_ : absolute_)->setChecked(true);
    // An empty folder path is shown as "(none)" rather than as a blank label.
    savePath_->setText(o.defaultSavePath.empty() ? "(none)" : q(o.defaultSavePath));
    openPath_->setText(o.defaultOpenPath.empty() ? "(none)" : q(o.defaultOpenPath));
}

// Refreshing on every show brings in options changed elsewhere since the dialog was last open.
void optsform::showEvent(QShowEvent* e) {
    refresh();
    QDialog::showEvent(e);
}

// ---------------------------------------------------------------- modform

modform::modform(Routely& r, QWidget* parent) : QDialog(parent), r_(r) {
    // Each group passes the raw text of its box to a Routely method, which parses it and applies
    // the change to the whole path; the dialog keeps no state of its own.
    setObjectName("modform");
    setWindowTitle("Global Change Menu");
    auto* root = new QGridLayout(this);

    auto* speed = new QGroupBox("Universal Speed Change", this);
    auto* sl = new QGridLayout(speed);
    // The defaults are a change of 0 as a percentage, a zoom of 1.414, a camera-point height of 4
    // and a run time of 10 seconds.
    auto* speedBox = namedBox(speed, "Text1", "0");
    auto* percent = new QRadioButton("Percentage", speed);
    percent->setObjectName("Option1");
    percent->setChecked(true);
    auto* add = new QRadioButton("Add to all speed values", speed);
    add->setObjectName("Option2");
    auto* speedGo = namedButton(speed, "Command1", "&Change Speeds");
    sl->addWidget(new QLabel("Value:", speed), 0, 0);
    sl->addWidget(speedBox, 0, 1);
    sl->addWidget(percent, 1, 0, 1, 2);
    sl->addWidget(add, 2, 0, 1, 2);
    sl->addWidget(speedGo, 3, 0, 1, 2);
    root->addWidget(speed, 0, 0);

    auto* zoom = new QGroupBox("Universal Zoom Change", this);
    auto* zl = new QGridLayout(zoom);
    auto* zoomBox = namedBox(zoom, "Text2", "1.414");
    auto* zoomGo = namedButton(zoom, "Command2", "Change &Zoom");
    zl->addWidget(new QLabel("New zoom:", zoom), 0, 0);
    zl->addWidget(zoomBox, 0, 1);
    zl->addWidget(zoomGo, 1, 0, 1, 2);
    zl->setRowStretch(2, 1);
    root->addWidget(zoom, 0, 1);

    auto* height = new QGroupBox("Universal Height Change", this);
    auto* hl = new QGridLayout(height);
    auto* camPts = new QRadioButton("Camera Points", height);
    camPts->setObjectName("Option3");
    camPts->setChecked(true);
    auto* lookPts = new QRadioButton("Lookat Points", height);
    lookPts->setObjectName("Option4");
    auto* heightBox = namedBox(height, "Text3", "4");
    auto* aboveBox = new QCheckBox("Above the Terrain", height);
    aboveBox->setObjectName("Check1");
    auto* heightGo = namedButton(height, "Command3", "Change &Heights");
    hl->addWidget(camPts, 0, 0);
    hl->addWidget(lookPts, 0, 1);
    hl->addWidget(new QLabel("New height:", height), 1, 0);
    hl->addWidget(heightBox, 1, 1);
    hl->addWidget(aboveBox, 2, 0, 1, 2);
    hl->addWidget(heightGo, 3, 0, 1, 2);
    root->addWidget(height, 1, 0);

    auto* runTime = new QGroupBox("Set Animation Run Time", this);
    auto* tl = new QGridLayout(runTime);
    auto* secondsBox = namedBox(runTime, "Text4", "10");
    auto* timeGo = namedButton(runTime, "Command4", "Set &Run Time");
    tl->addWidget(new QLabel("Seconds:", runTime), 0, 0);
    tl->addWidget(secondsBox, 0, 1);
    tl->addWidget(timeGo, 1, 0, 1, 2);
    tl->setRowStretch(2, 1);
    root->addWidget(runTime, 1, 1);

    auto* copy = namedButton(this, "Command5", "Copy Camera Path to Lookat Path");
    auto* reverse = namedButton(this, "Command6", "Reverse a Path's Points");
    auto* done = namedButton(this, "Command7", "&Done");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(copy);
    bottom->addWidget(reverse);
    bottom->addStretch();
    bottom->addWidget(done);
    root->addLayout(bottom, 2, 0, 1, 2);

    // A zoom under 0.1 is raised to "0.1" when the box loses focus; the text, not a parsed number,
    // still goes to universalZoomChange.
    onLeave(zoomBox, [zoomBox] {
        if (boxNumber(s(zoomBox->text())) < 0.1) zoomBox->setText("0.1");
    });
    // The second argument picks the mode: true scales all speeds by the given percentage, false
    // adds the value to each speed.
    connect(speedGo, &QPushButton::clicked, this, [this, speedBox, percent] {
        r_.universalSpeedChange(s(speedBox->text()), percent->isChecked());
    });
    connect(zoomGo, &QPushButton::clicked, this,
            [this, zoomBox] { r_.universalZoomChange(s(zoomBox->text())); });
    // A checked Lookat Points radio sends the change to the lookat path, otherwise to the camera
    // path; the checkbox says whether the height is measured above the terrain.
    connect(heightGo, &QPushButton::clicked, this, [this, lookPts, heightBox, aboveBox] {
        r_.universalHeightChange(lookPts->isChecked(), s(heightBox->text()), aboveBox->isChecked());
    });
    connect(timeGo, &QPushButton::clicked, this,
            [this, secondsBox] { r_.setRunTime(s(secondsBox->text())); });
    connect(copy, &QPushButton::clicked, this, [this] { r_.copyCameraToLookat(); });
    connect(reverse, &QPushButton::clicked, this, [this] { r_.reversePath(); });
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
}

// ---------------------------------------------------------------- HiQualForm

HiQualForm::HiQualForm(QWidget* parent) : QDialog(parent) {
    // The caller runs the dialog and then reads resolution(); after Cancel that is empty, after OK
    // it is the checked size.
    setObjectName("HiQualForm");
    setWindowTitle("High-Quality Preview");
    auto* root = new QVBoxLayout(this);
    auto* text = new QLabel("Each frame of the flight is drawn from the 3-D terrain model and saved as a "
                            "bitmap. Choose the size of the frames:",
                            this);
    text->setWordWrap(true);
    text->setMinimumWidth(300);
    root->addWidget(text);
    auto* box = new QGroupBox("Resolution", this);
    auto* bl = new QVBoxLayout(box);
    int n = 1;
    // One radio per entry of kMovieResolutions, named Option1, Option2 and so on in table order;
    // the entry 320 pixels wide starts checked.
    for (const auto& [w, h] : kMovieResolutions) {
        auto* o = new QRadioButton(QString("%1x%2").arg(w).arg(h), box);
        o->setObjectName(QString("Option%1").arg(n++));
        if (w == 320) o->setChecked(true);
        bl->addWidget(o);
        options_.push_back(o);
    }
    root->addWidget(box);
    auto* buttons = new QHBoxLayout;
    auto* ok = namedButton(this, "Command1", "&Ok");
    auto* cancel = namedButton(this, "Command2", "&Cancel");
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Auto-exclusive radios cannot all be unchecked, so exclusivity is turned off for each while
    // it is cleared; resolution() then finds none checked.
    connect(cancel, &QPushButton::clicked, this, [this] {
        for (auto* o : options_) {
            o->setAutoExclusive(false);
            o->setChecked(false);
            o->setAutoExclusive(true);
        }
        reject();
    });
}

// Radios were appended in table order, so the index of the checked one is also its index in
// kMovieResolutions.
std::optional<std::pair<int, int>> HiQualForm::resolution() const {
    for (std::size_t i = 0; i < options_.size(); ++i)
        if (options_[i]->isChecked()) return kMovieResolutions[i];
    return std::nullopt;
}

// ---------------------------------------------------------------- buildform

buildform::buildform(QWidget* parent) : QDialog(parent) {
    // The owner drives the dialog: start resets it, setPercent moves the bar, and cancelRequested
    // asks the build to stop; the owner closes it.
    setObjectName("buildform");
    setWindowTitle("Building OpenGL Model");
    // Application modality blocks every other window while the model is built.
    setWindowModality(Qt::ApplicationModal);
    auto* root = new QVBoxLayout(this);
    text_ = new QLabel(this);
    text_->setObjectName("Label1");
    // The minimum width fits 44 'n' characters, so switching to "Cancelling..." or other texts
    // does not resize the dialog.
    text_->setMinimumWidth(text_->fontMetrics().horizontalAdvance(QString(44, QChar('n'))));
    bar_ = new QProgressBar(this);
    bar_->setObjectName("ProgressBar1");
    bar_->setRange(0, 100);
    cancel_ = namedButton(this, "Command1", "Cancel");
    // Without this, Cancel would become the dialog's default button and the Enter key would cancel
    // the build.
    cancel_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    root->addWidget(text_);
    root->addWidget(bar_);
    root->addLayout(buttons);
    // The button goes through the overridden reject, the same path as the Escape key.
    connect(cancel_, &QPushButton::clicked, this, &buildform::reject);
    // start can be called again later to reuse the same dialog for another build.
    start();
}

// Resets the message, empties the bar and enables Cancel again after an earlier cancel.
void buildform::start() {
    text_->setText("Building the 3-D model of the terrain...");
    bar_->setValue(0);
    cancel_->setEnabled(true);
}

void buildform::setPercent(int percent) {
    // Values outside 0 to 100 are clamped: 120 shows as 100, -5 as 0.
    bar_->setValue(std::clamp(percent, 0, 100));
}

// Returns the clamped value as shown, not the last value passed in.
int buildform::percent() const {
    return bar_->value();
}

// The dialog stays until the build has stopped: the model is put back or
// kept only then.
void buildform::reject() {
    // A disabled Cancel means a cancel is already pending, so further presses or Escape emit
    // nothing more until start enables it again.
    if (!cancel_->isEnabled()) return;
    cancel_->setEnabled(false);
    text_->setText("Cancelling...");
    emit cancelRequested();
}

// ---------------------------------------------------------------- prevform

prevform::prevform(Routely& r, bool openGL, QWidget* parent) : QDialog(parent), r_(r) {
    // The map group edits r_.vis and the 3-D group edits r_.options and the window size; the 3-D
    // group is usable only when openGL is true.
    setObjectName("prevform");
    setWindowTitle("Visualization Options");
    auto* root = new QHBoxLayout(this);

    auto* map = new QGroupBox("Overhead Map Options", this);
    auto* ml = new QGridLayout(map);
    // Ranges: camera icon -1 to 3, field-of-view lines -30 to 60, cone -2 to 7, path width 1 to 3.
    icon_ = slider(map, "HScroll1", -1, 3);
    fov_ = slider(map, "HScroll2", -30, 60);
    cone_ = slider(map, "HScroll3", -2, 7);
    width_ = slider(map, "HScroll4", 1, 3);
    ml->addWidget(new QLabel("Size of camera icon:", map), 0, 0);
    ml->addWidget(icon_, 0, 1);
    ml->addWidget(new QLabel("Size of extended FOV lines:", map), 1, 0);
    ml->addWidget(fov_, 1, 1);
    ml->addWidget(new QLabel("Size of camera cone:", map), 2, 0);
    ml->addWidget(cone_, 2, 1);
    ml->addWidget(new QLabel("Width of path lines:", map), 3, 0);
    ml->addWidget(width_, 3, 1);
    fovLines_ = new QCheckBox("Field-of-View and Heading Lines", map);
    fovLines_->setObjectName("Check1");
    target_ = new QCheckBox("Show Lookat Target", map);
    target_->setObjectName("Check2");
    ml->addWidget(fovLines_, 4, 0, 1, 2);
    ml->addWidget(target_, 5, 0, 1, 2);
    ml->setRowStretch(6, 1);
    root->addWidget(map);

    auto* view = new QGroupBox("3-D View Options", this);
    view->setObjectName("Frame2");
    auto* vl = new QGridLayout(view);
    step_ = slider(view, "HScroll5", 1, 7);
    stepLabel_ = new QLabel(view);
    stepLabel_->setObjectName("Label7");
    memoryLabel_ = new QLabel(view);
    memoryLabel_->setObjectName("Label8");
    rebuild_ = namedButton(view, "Command1", "Rebuild Terrain Model");
    size_ = slider(view, "HScroll6", 100, 400);
    sizeLabel_ = new QLabel(view);
    sizeLabel_->setObjectName("Label10");
    aspect_ = namedBox(view, "Text1");
    auto* a11 = namedButton(view, "Command2", "1:1");
    auto* a43 = namedButton(view, "Command3", "1.3333:1");
    auto* a169 = namedButton(view, "Command4", "1.7777:1");
    vl->addWidget(new QLabel("Resolution of 3-D terrain model", view), 0, 0, 1, 3);
    vl->addWidget(step_, 1, 0, 1, 2);
    vl->addWidget(stepLabel_, 1, 2);
    vl->addWidget(new QLabel("Approximate memory:", view), 2, 0);
    vl->addWidget(memoryLabel_, 2, 1, 1, 2);
    // Detail: the whole model at the step above, or each part of the
    // terrain at the detail the camera needs.
    vl->addWidget(new QLabel("Detail:", view), 3, 0, 1, 3);
    uniform_ = new QRadioButton(view);
    uniform_->setObjectName("DetailUniform");
    uniform_->setToolTip("The whole terrain at the resolution above");
    adaptive_ = new QRadioButton(QString::fromUtf8("Adaptive, error \u2264"), view);
    adaptive_->setObjectName("DetailAdaptive");
    adaptive_->setToolTip(
        "Full detail near the camera, less far away, no height off by more than this on screen");
    error_ = new QDoubleSpinBox(view);
    error_->setObjectName("DetailError");
    error_->setRange(kMinDetailError, kMaxDetailError);
    error_->setSingleStep(0.25);
    error_->setDecimals(2);
    error_->setSuffix(" px");
    error_->setToolTip("Largest height error on screen of the adaptive model, in pixels");
    vl->addWidget(uniform_, 4, 0, 1, 3);
    vl->addWidget(adaptive_, 5, 0, 1, 2);
    vl->addWidget(error_, 5, 2);
    vl->addWidget(rebuild_, 6, 0, 1, 3);
    vl->addWidget(new QLabel("Size of 3-D Window", view), 7, 0, 1, 3);
    vl->addWidget(size_, 8, 0, 1, 2);
    vl->addWidget(sizeLabel_, 8, 2);
    vl->addWidget(new QLabel("Aspect ratio:", view), 9, 0);
    vl->addWidget(aspect_, 9, 1, 1, 2);
    auto* presets = new QHBoxLayout;
    presets->addWidget(a11);
    presets->addWidget(a43);
    presets->addWidget(a169);
    vl->addLayout(presets, 10, 0, 1, 3);
    stepLabel_->setMinimumWidth(120);
    sizeLabel_->setMinimumWidth(70);
    // Without OpenGL the whole 3-D group is disabled but still shows its values.
    view->setEnabled(openGL);
    root->addWidget(view);

    auto* ok = namedButton(this, "Command5", "&Ok");
    auto* right = new QVBoxLayout;
    right->addStretch();
    right->addWidget(ok);
    root->addLayout(right);

    // Any change to one of the four sliders or two checkboxes copies all six map settings at once;
    // loading_ skips this while refresh fills the widgets.
    auto store = [this] {
        if (loading_) return;
        r_.vis.cameraIcon = icon_->value();
        r_.vis.fovLines = fov_->value();
        r_.vis.cone = cone_->value();
        r_.vis.pathWidth = width_->value();
        r_.vis.showFovLines = fovLines_->isChecked();
        r_.vis.showLookatTarget = target_->isChecked();
    };
    for (QScrollBar* b : {icon_, fov_, cone_, width_})
        connect(b, &QScrollBar::valueChanged, this, store);
    for (QCheckBox* c : {fovLines_, target_})
        connect(c, &QCheckBox::toggled, this, store);
    // A new model step is stored and refresh re-runs so the step label, memory estimate and
    // uniform radio text follow it.
    connect(step_, &QScrollBar::valueChanged, this, [this](int v) {
        if (loading_) return;
        r_.options.modelStep = v;
        refresh();
    });
    // The detail takes effect with the next model; the error at once.
    connect(adaptive_, &QRadioButton::toggled, this, [this](bool on) {
        // Refresh updates the memory estimate, which depends on the detail mode, and enables or
        // disables the error box.
        if (loading_) return;
        r_.options.adaptive = on;
        refresh();
    });
    // The error is stored without a refresh, as nothing else on the dialog depends on it.
    connect(error_, &QDoubleSpinBox::valueChanged, this, [this](double e) {
        if (loading_) return;
        r_.options.maxError = e;
    });
    // After a new window size the owner's onViewSize gets the width and the height worked out from
    // the stored aspect ratio.
    connect(size_, &QScrollBar::valueChanged, this, [this](int v) {
        if (loading_) return;
        r_.vis.windowSize = v;
        refresh();
        if (onViewSize) onViewSize(v, viewHeight(v, boxNumber(r_.vis.aspect)));
    });
    onLeave(aspect_, [this] { aspectLeft(); });
    connect(a11, &QPushButton::clicked, this, [this] { setAspect("1"); });
    connect(a43, &QPushButton::clicked, this, [this] { setAspect("1.3333"); });
    connect(a169, &QPushButton::clicked, this, [this] { setAspect("1.7777"); });
    // The button is disabled for the length of the onRebuild call, so it cannot be pressed again
    // from within it.
    connect(rebuild_, &QPushButton::clicked, this, [this] {
        rebuild_->setEnabled(false);
        if (onRebuild) onRebuild();
        rebuild_->setEnabled(true);
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    refresh();
}

// Sets loading_ so every handler ignores the signals its own setValue and setChecked calls raise;
// handlers that call refresh rely on this too.
void prevform::refresh() {
    loading_ = true;
    const VisOptions& v = r_.vis;
    icon_->setValue(v.cameraIcon);
    fov_->setValue(v.fovLines);
    cone_->setValue(v.cone);
    width_->setValue(v.pathWidth);
    fovLines_->setChecked(v.showFovLines);
    target_->setChecked(v.showLookatTarget);
    const Options& o = r_.options;
    step_->setValue(o.modelStep);
    size_->setValue(v.windowSize);
    aspect_->setText(q(v.aspect));
    stepLabel_->setText(q(modelStepLabel(o.modelStep)));
    // The adaptive mode shows the memory of its detail levels, the uniform mode the memory of one
    // model at the current step.
    memoryLabel_->setText(
        q(o.adaptive ? levelsMemoryLabel(r_.terrain) : modelMemoryLabel(r_.terrain, o.modelStep)));
    // The uniform radio names the current step, for example "Uniform (step 3)".
    uniform_->setText(q("Uniform (step " + std::to_string(o.modelStep) + ")"));
    (o.adaptive ? adaptive_ : uniform_)->setChecked(true);
    error_->setValue(o.maxError);
    // The error box is usable only in adaptive mode.
    error_->setEnabled(o.adaptive);
    sizeLabel_->setText(q(viewSizeLabel(v.windowSize, boxNumber(v.aspect))));
    loading_ = false;
}

void prevform::showEvent(QShowEvent* e) {
    refresh();
    QDialog::showEvent(e);
}

// The preset buttons put their text in the box and take the same path as text typed by hand.
void prevform::setAspect(const std::string& text) {
    aspect_->setText(q(text));
    aspectLeft();
}

void prevform::aspectLeft() {
    // aspectEntry turns the text into a number, with the prompter for any message; the number goes
    // back as plain text, so the box shows the value actually used.
    const double a = aspectEntry(s(aspect_->text()), r_.prompter());
    r_.vis.aspect = plainText(a);
    refresh();
    // The owner gets the current width with the height recomputed from the new aspect ratio.
    if (onViewSize) onViewSize(r_.vis.windowSize, viewHeight(r_.vis.windowSize, a));
}

// ---------------------------------------------------------------- aboutform

const char* aboutform::kEmail = "routely@terragen-suite.example.org";
const char* aboutform::kWeb = kWebAddress;

// Both copy buttons put a fixed text on the clipboard and confirm through the prompter.
aboutform::aboutform(common::Prompter& prompter, QWidget* parent) : QDialog(parent), prompter_(prompter) {
    setObjectName("aboutform");
    setWindowTitle("About the Routely");
    auto* root = new QVBoxLayout(this);
    icon_ = new QLabel(this);
    icon_->setObjectName("Image1");
    icon_->setPixmap(programIcon(48));
    // The filter lets the dialog see the icon's mouse events, which QLabel does not handle itself.
    icon_->installEventFilter(this);
    root->addWidget(icon_, 0, Qt::AlignHCenter);
    auto* text = new QLabel(QString("Routely v%1 (beta)\n\n"
                                    "A spline flight tool for Terragen landscapes,\n"
                                    "written by the Terragen Suite developers.\n\n"
                                    "Terragen is made by Planetside Software.\n\n"
                                    "%2\n%3\n\n"
                                    "Comments and bug reports welcomed!")
                                .arg(kVersionText, kEmail, kWeb),
                            this);
    text->setObjectName("Label1");
    text->setAlignment(Qt::AlignCenter);
    root->addWidget(text);
    auto* buttons = new QHBoxLayout;
    auto* mail = namedButton(this, "Command2", "Copy E-mail Address");
    auto* web = namedButton(this, "Command3", "Copy Web Address");
    auto* ok = namedButton(this, "Command1", "&Okay!");
    buttons->addWidget(mail);
    buttons->addWidget(web);
    buttons->addStretch();
    buttons->addWidget(ok);
    root->addLayout(buttons);
    connect(mail, &QPushButton::clicked, this, [this] {
        QApplication::clipboard()->setText(kEmail);
        prompter_.message("Done", "E-mail address copied to clipboard!", Icon::None);
    });
    connect(web, &QPushButton::clicked, this, [this] {
        QApplication::clipboard()->setText(kWeb);
        prompter_.message("Done", "Web address copied to clipboard!", Icon::None);
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Returning true consumes the double-click on the icon; every other event goes on to QDialog's
// normal handling.
bool aboutform::eventFilter(QObject* o, QEvent* e) {
    if (o == icon_ && e->type() == QEvent::MouseButtonDblClick) {
        prompter_.message("Hello!",
                          "Greetings from the people who made Routely!\r\n\r\n"
                          "Have a lovely day, for you have found a secret button!\r\n\r\n"
                          "Now go find the others...\r\n\r\n"
                          "-- The Routely developers",
                          Icon::Information);
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// ---------------------------------------------------------------- pgame

pgame::pgame(common::Prompter& prompter, unsigned seed, QWidget* parent)
    : QDialog(parent), prompter_(prompter), game_(seed) {
    // A QTimer drives the game: each timeout calls step, which ticks the BounceGame and redraws
    // the board label.
    setObjectName("pgame");
    setWindowTitle("RouteBounce!");
    auto* root = new QHBoxLayout(this);
    board_ = new QLabel(this);
    board_->setObjectName("Picture1");
    // The label has exactly the game's board size, so the board image is shown unscaled.
    board_->setFixedSize(BounceGame::kWidth, BounceGame::kHeight);
    // With strong focus the label takes focus; it ignores the digit keys, which then pass to
    // keyPressEvent of the dialog.
    board_->setFocusPolicy(Qt::StrongFocus);
    root->addWidget(board_);
    auto* side = new QVBoxLayout;
    auto* scores = new QGridLayout;
    computerScore_ = new QLabel("0", this);
    computerScore_->setObjectName("Label1");
    playerScore_ = new QLabel("0", this);
    playerScore_->setObjectName("Label2");
    scores->addWidget(new QLabel("Computer:", this), 0, 0);
    scores->addWidget(computerScore_, 0, 1);
    scores->addWidget(new QLabel("You:", this), 1, 0);
    scores->addWidget(playerScore_, 1, 1);
    side->addLayout(scores);
    auto addSlider = [&](const char* caption, const char* name, int lo, int hi, int value, const char* left,
                         const char* right) {
        side->addWidget(new QLabel(caption, this));
        auto* sl = slider(this, name, lo, hi);
        sl->setValue(value);
        side->addWidget(sl);
        auto* ends = new QHBoxLayout;
        ends->addWidget(new QLabel(left, this));
        ends->addStretch();
        ends->addWidget(new QLabel(right, this));
        side->addLayout(ends);
        return sl;
    };
    // The intelligence slider runs 1 to 30, starting at 3; its low end is labelled "Unbeatable".
    intelligence_ = addSlider("Computer Intelligence", "HScroll1", 1, 30, 3, "Unbeatable", "Stupid");
    // The speed value is the timer interval in milliseconds, 1 to 80 starting at 10, so lower
    // values play faster.
    speed_ = addSlider("Game speed", "HScroll2", 1, 80, 10, "Fast", "Slow");
    auto* keys = new QLabel("Keys:\n8 - Move up\n2 - Move down\n5 - Stop moving", this);
    keys->setObjectName("Text1");
    keys->setFrameShape(QFrame::StyledPanel);
    side->addWidget(keys);
    side->addStretch();
    start_ = namedButton(this, "Command1", "&Start");
    auto* exit = namedButton(this, "Command2", "E&xit Game!");
    side->addWidget(start_);
    side->addWidget(exit);
    root->addLayout(side);
    for (QPushButton* b : {start_, exit})
        b->setFocusPolicy(Qt::NoFocus);
    timer_ = new QTimer(this);
    timer_->setObjectName("Timer1");
    connect(timer_, &QTimer::timeout, this, &pgame::step);
    connect(start_, &QPushButton::clicked, this, &pgame::toggle);
    connect(exit, &QPushButton::clicked, this, [this] {
        stop();
        accept();
    });
    connect(intelligence_, &QScrollBar::valueChanged, this, [this](int v) { game_.intelligence = v; });
    // A new interval takes effect at once, even during a game.
    connect(speed_, &QScrollBar::valueChanged, this, [this](int v) { timer_->setInterval(v); });
    game_.intelligence = intelligence_->value();
    timer_->setInterval(speed_->value());
    showBoard();
}

bool pgame::running() const {
    return timer_->isActive();
}

// One button both starts and stops; starting resets the game, both scores and the timer.
void pgame::toggle() {
    if (running()) {
        stop();
        return;
    }
    start_->setText("&Stop");
    game_.start();
    computerScore_->setText("0");
    playerScore_->setText("0");
    timer_->start(speed_->value());
    // The board gets focus back so the digit keys work without a click.
    board_->setFocus();
}

void pgame::stop() {
    timer_->stop();
    start_->setText("&Start");
}

void pgame::step() {
    // The scores before the tick are kept so the labels are rewritten only when a score changed.
    const int c = game_.computerScore, p = game_.playerScore;
    const BounceGame::Result result = game_.tick();
    showBoard();
    if (c != game_.computerScore || p != game_.playerScore) {
        computerScore_->setText(QString::number(game_.computerScore));
        playerScore_->setText(QString::number(game_.playerScore));
    }
    // The timer is stopped before the message, so the game does not tick on while it is shown.
    if (result != BounceGame::Result::None) {
        stop();
        prompter_.message("Game Over",
                          result == BounceGame::Result::ComputerWins ? "Computer wins the game!"
                                                                     : "You win the game!",
                          Icon::Warning);
    }
}

void pgame::showBoard() {
    const common::Image32& b = game_.board();
    board_->setPixmap(QPixmap::fromImage(common::imageView(b).copy()));
}

void pgame::keyPressEvent(QKeyEvent* e) {
    const QString t = e->text();
    // Only the single characters 8, 2 and 5 go to the game; any other key, such as Escape, gets
    // QDialog's normal handling.
    if (t.size() == 1 && (t == "8" || t == "2" || t == "5")) {
        game_.playerKey(t.at(0).toLatin1());
        return;
    }
    QDialog::keyPressEvent(e);
}

// Asks for a favourite game; only one answer opens the game, any other gives a short refusal.
void askFavouriteGame(common::Prompter& prompter, QWidget* parent) {
    const auto answer =
        prompter.input("The Happy Bouncy Fun Game Question Box", "What's your favorite game?", "");
    // A cancelled or empty answer does nothing.
    if (!answer || answer->empty()) return;
    std::string a = *answer;
    // The answer is lowercased byte by byte, so it matches in any letter case.
    std::transform(a.begin(), a.end(), a.begin(), [](unsigned char c) { return std::tolower(c); });
    if (a == "quib") {
        // The seed comes from the steady clock, so each game starts differently.
        pgame game(prompter,
                   static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()),
                   parent);
        game.exec();
    } else {
        prompter.message("Sorry", "Don't know that one!", Icon::Error);
    }
}

// ---------------------------------------------------------------- help

std::vector<std::string> helpFolders(const std::string& programDir) {
    // Beside the program in a build or a portable copy; in share/ when installed.
    const QDir dir(q(programDir));
    // Both candidates are resolved against programDir; for a program directory "/opt/routely/bin"
    // the second becomes "/opt/routely/share/doc/routely" after cleanPath.
    std::vector<std::string> out;
    for (const char* folder : {"routely-help", "../share/doc/routely"})
        out.push_back(s(QDir::cleanPath(dir.filePath(folder))));
    return out;
}

// The first folder holding routely.html wins; an empty string means neither has it.
std::string helpFilePath(const std::string& programDir) {
    for (const std::string& folder : helpFolders(programDir)) {
        const std::string page = common::joinPath(folder, "routely.html");
        if (common::fileExists(page)) return page;
    }
    return {};
}

// Looks beside the running program.
std::string helpFilePath() {
    return helpFilePath(common::programDir());
}

void openInBrowser(const std::string& page, const std::function<void()>& failed) {
    const QUrl url = QUrl::fromLocalFile(q(page));
    // The desktop services report xdg-open as started even when it then
    // finds no browser (which may take it seconds); its own answer tells.
    const QString opener = QStandardPaths::findExecutable("xdg-open");
    // Without xdg-open, the return value of QDesktopServices is the only sign of failure.
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(url) && failed) failed();
        return;
    }
    // The process has no parent; answer frees it with deleteLater once the outcome is known.
    auto* process = new QProcess;
    // xdg-open's output and errors go straight to this program's own output and error streams.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // Standard input is the null device, so xdg-open cannot wait on the terminal.
    process->setStandardInputFile(QProcess::nullDevice());
    // The shared flag lets only the first outcome count, so failed runs at most once and
    // deleteLater is queued once.
    auto answered = std::make_shared<bool>(false);
    auto answer = [process, failed, answered](bool opened) {
        if (*answered) return;
        *answered = true;
        process->deleteLater();
        if (!opened && failed) failed();
    };
    // Success is a normal exit with code 0; a crash or a nonzero code means no browser was opened.
    QObject::connect(process, &QProcess::finished, process, [answer](int code, QProcess::ExitStatus status) {
        answer(status == QProcess::NormalExit && code == 0);
    });
    // Only a failed start is treated here, as then finished never comes; other errors are followed
    // by finished, which gives the outcome.
    QObject::connect(process, &QProcess::errorOccurred, process, [answer](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) answer(false);
    });
    // The file URL is passed as the single argument.
    process->start(opener, {url.toString()});
}

namespace {

// Names the folder and the file name separately, so the user can find the page and open it by
// hand.
void tellNoBrowser(common::Prompter& prompter, const std::string& page) {
    prompter.message("Help",
                     "No web browser could be started to show Routely's help. The help pages are in " +
                         s(QFileInfo(q(page)).absolutePath()) + "; open " + s(QFileInfo(q(page)).fileName()) +
                         " there with a web browser.",
                     Icon::Information);
}

} // namespace

// Given an open callback, its answer is used at once and false brings the message; without one the
// page goes to openInBrowser and any failure is reported later.
void showHelp(common::Prompter& prompter, const std::function<bool(const std::string&)>& open,
              const std::string& programDir) {
    const std::string page = helpFilePath(programDir);
    if (!page.empty()) {
        if (!open) {
            // The answer may come later; the prompter lives as long as the
            // program's windows.
            openInBrowser(page, [&prompter, page] { tellNoBrowser(prompter, page); });
        } else if (!open(page)) {
            tellNoBrowser(prompter, page);
        }
        return;
    }
    // helpFolders always returns two folders, so both indexes exist; the message names both places
    // the help may go.
    const auto folders = helpFolders(programDir);
    prompter.message("Help",
                     "Routely's help pages were not found. They belong in " + folders[0] +
                         " (beside the program) "
                         "or in " +
                         folders[1] + " (where it is installed).",
                     Icon::Information);
}

// Looks for the help beside the running program.
void showHelp(common::Prompter& prompter, const std::function<bool(const std::string&)>& open) {
    showHelp(prompter, open, common::programDir());
}

} // namespace routely::ui
