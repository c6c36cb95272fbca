/*
 * Dialogs of the editor and two helpers for saving text. Each dialog builds its widgets in its
 * constructor and closes through footButtons or a Close button. TBlend and TOptionsDlg override
 * accept, so invalid input keeps them open. TRescale edits the layer given by SetLayer at once,
 * refreshing its boxes after each change. TOptionsDlg mirrors a WtOptions stored at IniPath and
 * reloads it whenever it is shown or cancelled.
 */
#include "ui/dialogs.h"
#include "common/fileio.h"
#include "common/numtext.h"
#include "common/qt/fontpolicy.h"
#include "common/qt/qtprompter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

using common::qs;
using common::ss;

namespace worldtuner::ui {

namespace {

QLabel* wrapped(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

QPushButton* button(const QString& caption, const char* name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// The buttons at the foot of a dialog, right-aligned; the first is the default.
QHBoxLayout* footButtons(QDialog* d, const QString& ok, const QString& cancel, QPushButton*& okButton,
                         QPushButton*& cancelButton) {
    // The OK button is made the default, so Enter presses it.
    okButton = button(ok, "OKBtn", d);
    cancelButton = button(cancel, "CancelBtn", d);
    okButton->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(okButton);
    row->addWidget(cancelButton);
    // The connections name QDialog::accept and reject, which are virtual, so the overrides in
    // TBlend and TOptionsDlg run when the buttons are pressed.
    QObject::connect(okButton, &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(cancelButton, &QPushButton::clicked, d, &QDialog::reject);
    return row;
}

} // namespace

// Asks for a target file, applies withDefaultExt with "txt" to the chosen path and writes the text
// there. Returns false when the dialog is cancelled or the write fails; in that case
// writeTextReported has already shown the error.
bool saveTextAs(common::Prompter& prompter, const std::string& title, const std::string& text) {
    common::FileDialog d;
    d.title = title;
    d.filter = kTextFilter;
    d.defaultExt = "txt";
    auto path = prompter.saveFile(d);
    if (!path) return false;
    return writeTextReported(prompter, common::withDefaultExt(*path, "txt"), text);
}

bool writeTextReported(common::Prompter& prompter, const std::string& path, const std::string& text) {
    std::string err;
    // writeFileAtomic fills err on failure, and that text is shown before returning false; success
    // shows nothing.
    if (common::writeFileAtomic(path, std::string_view(text), &err)) return true;
    prompter.message("Worldtuner", err, common::Icon::Error);
    return false;
}

// ---------------------------------------------------------------- TBlend

TBlend::TBlend(common::Prompter& prompter, QWidget* parent) : QDialog(parent), prompter_(prompter) {
    setObjectName("Blend");
    setWindowTitle("Blend surfaces");
    GroupBox1 = new QGroupBox("Blend properties", this);
    Label1 = wrapped("Worldtuner will create a sequence of surfaces, \"morphing\" between the two layers "
                     "selected.  All properties, including boolean values, are blended.  Note that large "
                     "numbers of surfaces will greatly increase render times.",
                     GroupBox1);
    Label2 = new QLabel("Create how many additional surfaces?", GroupBox1);
    StepsBox = new QSpinBox(GroupBox1);
    StepsBox->setObjectName("StepsBox");
    // The box allows -999 to 999, but accept turns away any value below 1.
    StepsBox->setRange(-999, 999);
    StepsBox->setValue(5);
    auto* g = new QVBoxLayout(GroupBox1);
    g->addWidget(Label1);
    auto* row = new QHBoxLayout;
    row->addWidget(Label2);
    row->addWidget(StepsBox);
    row->addStretch();
    g->addLayout(row);
    auto* v = new QVBoxLayout(this);
    v->addWidget(GroupBox1);
    v->addLayout(footButtons(this, "OK", "Cancel", OKBtn, CancelBtn));
    // The width is fixed at 420; the height is whatever the layout needs.
    resize(420, sizeHint().height());
}

int TBlend::Steps() const {
    return StepsBox->value();
}

void TBlend::accept() {
    // Commits typed text, so a value not yet confirmed is the one checked.
    StepsBox->interpretText();
    // Zero or negative steps show a warning and return without closing, so the user can correct
    // the value or cancel.
    if (StepsBox->value() <= 0) {
        prompter_.message("Blend surfaces",
                          "Please select a number of steps greater than 0, or cancel to abort the blend.",
                          common::Icon::Warning);
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------- TComplicate

TComplicate::TComplicate(QWidget* parent) : QDialog(parent) {
    setObjectName("Complicate");
    setWindowTitle("Complicate");
    auto* v = new QVBoxLayout(this);
    v->addWidget(wrapped("\"Complicate\" creates a number of sub layers for a given surface, all with "
                         "properties similar to the parent, but randomised.  You can set the degree of "
                         "randomness with the sliders from 0% (identical) to 100% (completely random).",
                         this));
    auto* group = new QGroupBox("Degree of randomness", this);
    group->setObjectName("RandomnessGroup");
    auto* grid = new QGridLayout(group);
    // Both arrays are indexed by slider position, and Settings reads the sliders through the named
    // positions Colour, Coverage and the rest. The order here therefore decides which caption and
    // object name belong to which setting.
    static const char* const captions[SliderCount] = {
        "Colour", "Bumpiness", "Mimic terrain", "Fractal Noise", "Altitude", "Slope", "Other", "Coverage"};
    static const char* const names[SliderCount] = {"ColourSlider", "BumpinessSlider", "MimicSlider",
                                                   "NoiseSlider",  "AltitudeSlider",  "SlopeSlider",
                                                   "OtherSlider",  "CoverageSlider"};
    for (int i = 0; i < SliderCount; ++i) {
        SliderLabels[i] = new QLabel(captions[i], group);
        Sliders[i] = new QSlider(Qt::Horizontal, group);
        Sliders[i]->setObjectName(names[i]);
        Sliders[i]->setRange(0, 100);
        Sliders[i]->setValue(10);
        Sliders[i]->setMinimumWidth(200);
        ValueLabels[i] = new QLabel("10%", group);
        // The value label is made wide enough for "100%" plus 4 pixels, so its width does not
        // change as the slider moves.
        ValueLabels[i]->setMinimumWidth(ValueLabels[i]->fontMetrics().horizontalAdvance("100%") + 4);
        QLabel* value = ValueLabels[i];
        // The label is the connection's context, so the connection ends when the label is
        // destroyed.
        connect(Sliders[i], &QSlider::valueChanged, value,
                [value](int p) { value->setText(qs(common::formatInt(p)) + "%"); });
        grid->addWidget(SliderLabels[i], i, 0);
        grid->addWidget(Sliders[i], i, 1);
        grid->addWidget(ValueLabels[i], i, 2);
    }
    v->addWidget(group);
    AutoCoverage = new QCheckBox("Automatically distribute coverage", this);
    AutoCoverage->setObjectName("AutoCoverage");
    AutoCoverage->setToolTip("Automatically sets each sublayer's coverage for an even distribution");
    AutoCoverage->setChecked(true);
    v->addWidget(AutoCoverage);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Create how many sublayers?", this));
    CountBox = new QSpinBox(this);
    CountBox->setObjectName("CountBox");
    CountBox->setRange(1, 999);
    CountBox->setValue(1);
    row->addWidget(CountBox);
    row->addStretch();
    v->addLayout(row);
    v->addLayout(footButtons(this, "&OK", "&Cancel", OKBtn, CancelBtn));
    connect(AutoCoverage, &QCheckBox::toggled, this, &TComplicate::AutoCoverageClick);
    // Run once, so the initial checked state already disables the coverage slider and its labels.
    AutoCoverageClick();
    resize(460, sizeHint().height());
}

void TComplicate::AutoCoverageClick() {
    // Coverage can be set by hand only when automatic distribution is off.
    const bool manual = !AutoCoverage->isChecked();
    Sliders[Coverage]->setEnabled(manual);
    SliderLabels[Coverage]->setEnabled(manual);
    ValueLabels[Coverage]->setEnabled(manual);
}

// Copies the count, the checkbox and seven slider values, each from 0 to 100, into the settings.
worldtuner::ComplicateSettings TComplicate::Settings() const {
    worldtuner::ComplicateSettings s;
    s.count = CountBox->value();
    s.colour = Sliders[Colour]->value();
    s.autoCoverage = AutoCoverage->isChecked();
    s.coverage = Sliders[Coverage]->value();
    s.slope = Sliders[Slope]->value();
    s.altitude = Sliders[Altitude]->value();
    s.noise = Sliders[Noise]->value();
    s.mimic = Sliders[Mimic]->value();
    s.bumpiness = Sliders[Bumpiness]->value();
    // The "Other" slider is read but drives no property.
    (void)Sliders[Other]->value();
    return s;
}

// ---------------------------------------------------------------- TRescale

TRescale::TRescale(common::Prompter& prompter, QWidget* parent) : QDialog(parent), prompter_(prompter) {
    setObjectName("Rescale");
    setWindowTitle("Rescale Surface");
    auto* group = new QGroupBox("Altitude Cut-off Range", this);
    auto* g = new QGridLayout(group);
    MaxAltBox = new QLineEdit(group);
    MaxAltBox->setObjectName("MaxAltBox");
    MinAltBox = new QLineEdit(group);
    MinAltBox->setObjectName("MinAltBox");
    g->addWidget(wrapped("The highest maximum altitude of this layer or any of its sublayers is: ", group), 0,
                 0);
    g->addWidget(MaxAltBox, 0, 1);
    g->addWidget(wrapped("The lowest minimum altitude of this layer or any of its sublayers is: ", group), 1,
                 0);
    g->addWidget(MinAltBox, 1, 1);
    g->addWidget(
        wrapped("To rescale this layer and all sublayers, modify the values in these boxes and click "
                "the Scale button.",
                group),
        2, 0);
    ScaleButton = button("&Scale", "ScaleButton", group);
    // Scale stays disabled until the user edits one of the altitude boxes.
    ScaleButton->setEnabled(false);
    g->addWidget(ScaleButton, 2, 1);
    g->addWidget(
        wrapped("Alternatively, to move all maximum and minimum altitudes up or down by a fixed number "
                "of terragen units, set a value here and click Raise By.",
                group),
        3, 0, 1, 2);
    auto* row = new QHBoxLayout;
    RaiseButton = button("Raise by:", "RaiseButton", group);
    RaiseBox = new QSpinBox(group);
    RaiseBox->setObjectName("RaiseBox");
    RaiseBox->setRange(-100, 100);
    RaiseBox->setValue(0);
    row->addWidget(RaiseButton);
    row->addWidget(RaiseBox);
    row->addStretch();
    g->addLayout(row, 4, 0, 1, 2);
    g->setColumnStretch(0, 1);
    CloseButton = button("Close", "CloseButton", this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    v->addLayout(buttons);
    // showing_ is set while ShowExtremes fills the boxes, so its own setText calls do not enable
    // Scale.
    auto changed = [this] {
        if (!showing_) ScaleButton->setEnabled(true);
    };
    connect(MaxAltBox, &QLineEdit::textChanged, this, changed);
    connect(MinAltBox, &QLineEdit::textChanged, this, changed);
    connect(ScaleButton, &QPushButton::clicked, this, &TRescale::ScaleButtonClick);
    connect(RaiseButton, &QPushButton::clicked, this, &TRescale::RaiseButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &TRescale::accept);
    resize(520, sizeHint().height());
}

// Setting a layer, or null, resets the raise amount and refreshes both boxes from it.
void TRescale::SetLayer(worldtuner::tTagTree* layer) {
    layer_ = layer;
    RaiseBox->setValue(0);
    ShowExtremes();
}

void TRescale::ShowExtremes() {
    showing_ = true;
    auto show = [](QLineEdit* box, float v) {
        // kNoValue, which also stands in when there is no layer, shows "(none)" and disables the
        // box, so ScaleButtonClick skips it.
        const bool none = v == worldtuner::kNoValue;
        box->setText(none ? QString("(none)") : qs(common::formatFixed(v, 2)));
        box->setEnabled(!none);
    };
    show(MaxAltBox, layer_ ? layer_->MaxOf("DENS.ALTL", 1, "DENS.ALTE") : worldtuner::kNoValue);
    show(MinAltBox, layer_ ? layer_->MinOf("DENS.ALTL", 0, "DENS.ALTE") : worldtuner::kNoValue);
    // Setting the texts has fired textChanged; Scale is disabled again because the boxes now match
    // the layer.
    ScaleButton->setEnabled(false);
    showing_ = false;
}

void TRescale::ScaleButtonClick() {
    if (!layer_) return;
    try {
        // Both boxes are read before anything changes, so a typing error
        // leaves the layer as it was.
        std::optional<double> newMin, newMax;
        // The minimum is read and later applied before the maximum.
        for (auto [box, target] : {std::pair{MinAltBox, &newMin}, std::pair{MaxAltBox, &newMax}}) {
            if (box->text() == "(none)") continue;
            auto v = common::parseStrict(ss(box->text()));
            if (!v) {
                prompter_.message("Rescale Surface", "\"" + ss(box->text()) + "\" is not a valid number.",
                                  common::Icon::Error);
                return;
            }
            *target = *v;
        }
        if (newMin) worldtuner::RescaleAltitude(layer_, 0, *newMin);
        if (newMax) worldtuner::RescaleAltitude(layer_, 1, *newMax);
    } catch (const std::exception& e) {
        prompter_.message("Worldtuner", e.what(), common::Icon::Error);
    }
    // After a change or a caught exception, the boxes are refilled from the layer and Scale is
    // disabled. A typing error returns earlier and leaves the typed text in place.
    ShowExtremes();
}

void TRescale::RaiseButtonClick() {
    if (!layer_) return;
    // Commits typed text before reading the value, which the box keeps within -100 to 100.
    RaiseBox->interpretText();
    try {
        worldtuner::RaiseAltitude(layer_, RaiseBox->value());
    } catch (const std::exception& e) {
        prompter_.message("Worldtuner", e.what(), common::Icon::Error);
    }
    // The amount goes back to 0 whether or not the raise succeeded.
    RaiseBox->setValue(0);
    ShowExtremes();
}

// ---------------------------------------------------------------- TOptionsDlg

TOptionsDlg::TOptionsDlg(const std::string& iniPath, common::Prompter& prompter, QWidget* parent)
    : QDialog(parent), IniPath(iniPath), prompter_(prompter) {
    setObjectName("OptionsDlg");
    setWindowTitle("Worldtuner Options");
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel("Path and name of terragen executable", this));
    auto* row = new QHBoxLayout;
    TerragenPathBox = new QLineEdit(this);
    TerragenPathBox->setObjectName("TerragenPathBox");
    TerragenPathBox->setMinimumWidth(320);
    BrowseButton = button("...", "BrowseButton", this);
    row->addWidget(TerragenPathBox, 1);
    row->addWidget(BrowseButton);
    v->addLayout(row);
    KeepImages = new QCheckBox("Keep rendered images by default", this);
    KeepImages->setObjectName("KeepImages");
    DeleteScripts = new QCheckBox("Delete generated script files automatically", this);
    DeleteScripts->setObjectName("DeleteScripts");
    DeleteWorlds = new QCheckBox("Delete generated world files (_wt.tgw) automatically", this);
    DeleteWorlds->setObjectName("DeleteWorlds");
    v->addWidget(KeepImages);
    v->addWidget(DeleteScripts);
    v->addWidget(DeleteWorlds);
    auto* time = new QHBoxLayout;
    time->addWidget(wrapped("To compensate for Terragen loading time, start counting elapsed time at:", this),
                    1);
    LoadTimeBox = new QLineEdit(this);
    LoadTimeBox->setObjectName("LoadTimeBox");
    LoadTimeBox->setMaximumWidth(70);
    time->addWidget(LoadTimeBox);
    time->addWidget(new QLabel("s.", this));
    v->addLayout(time);
    v->addLayout(footButtons(this, "OK", "Cancel", OKBtn, CancelBtn));
    connect(BrowseButton, &QPushButton::clicked, this, [this] {
        common::FileDialog d;
        d.title = "Terragen";
        d.filter = "Programs (*.exe)|*.exe|All files (*.*)|*.*";
        d.fileName = ss(TerragenPathBox->text());
        if (auto f = prompter_.openFile(d)) TerragenPathBox->setText(qs(*f));
    });
    // Fills the controls from the file once at construction.
    LoadOptions();
}

void TOptionsDlg::LoadOptions() {
    worldtuner::WtOptions fresh;
    std::string err;
    // A file that cannot be read is reported as a warning, and the defaults of a fresh WtOptions
    // are used instead.
    if (!fresh.LoadFile(IniPath, &err)) {
        prompter_.message("Worldtuner", err, common::Icon::Warning);
        fresh = worldtuner::WtOptions{};
    }
    Options = fresh;
    TerragenPathBox->setText(qs(Options.TerragenPath));
    KeepImages->setChecked(Options.KeepRenderedImages);
    DeleteScripts->setChecked(Options.DeleteScripts);
    DeleteWorlds->setChecked(Options.DeleteWorlds);
    LoadTimeBox->setText(qs(common::formatFixed(Options.TGLoadTime, 2)));
    // OnLoaded is optional and runs after every load, including the reloads from showEvent and
    // reject.
    if (OnLoaded) OnLoaded();
}

// The load time is parsed before anything is assigned, so an invalid number leaves Options as it
// was and returns false.
bool TOptionsDlg::ReadControls() {
    auto t = common::parseStrict(ss(LoadTimeBox->text()));
    if (!t) {
        prompter_.message("Worldtuner Options", "\"" + ss(LoadTimeBox->text()) + "\" is not a valid number.",
                          common::Icon::Error);
        return false;
    }
    Options.TerragenPath = ss(TerragenPathBox->text());
    Options.KeepRenderedImages = KeepImages->isChecked();
    Options.DeleteScripts = DeleteScripts->isChecked();
    Options.DeleteWorlds = DeleteWorlds->isChecked();
    Options.TGLoadTime = *t;
    return true;
}

void TOptionsDlg::SaveOptions() {
    // Saves Options as it stands after ReadControls; accept has already checked the controls
    // before calling this, and a save error is shown as a message.
    ReadControls();
    std::string err;
    if (!Options.SaveFile(IniPath, &err)) prompter_.message("Worldtuner", err, common::Icon::Error);
}

// Reloads from the file each time the dialog is shown, so the controls match the file.
void TOptionsDlg::showEvent(QShowEvent* e) {
    LoadOptions();
    QDialog::showEvent(e);
}

void TOptionsDlg::accept() {
    // An invalid load time keeps the dialog open.
    if (!ReadControls()) return;
    SaveOptions();
    QDialog::accept();
}

void TOptionsDlg::reject() {
    // Cancelling reloads from the file, dropping any values put into Options since the last load.
    LoadOptions();
    QDialog::reject();
}

// ---------------------------------------------------------------- TTextView

TTextView::TTextView(common::Prompter& prompter, QWidget* parent) : QDialog(parent), prompter_(prompter) {
    setObjectName("TextView");
    setWindowTitle("Result of comparison");
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    // No wrapping and a fixed-width font keep the text's columns aligned.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setFont(common::layoutFont("Courier New", common::layoutPixelSize(10)));
    CloseButton = button("&Close", "CloseButton", this);
    SaveButton = button("Save As...", "SaveButton", this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(Memo1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SaveButton);
    buttons->addWidget(CloseButton);
    v->addLayout(buttons);
    connect(CloseButton, &QPushButton::clicked, this, &TTextView::close);
    connect(SaveButton, &QPushButton::clicked, this, &TTextView::SaveAsClick);
    resize(640, 420);
}

void TTextView::SaveAsClick() {
    // Saves the whole text as shown; the result of saveTextAs is not used.
    saveTextAs(prompter_, "Save As", ss(Memo1->toPlainText()));
}

} // namespace worldtuner::ui
