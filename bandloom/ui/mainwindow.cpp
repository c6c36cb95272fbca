/*
 * Implements Bandloom's main window. It builds every control and menu in code, keeps the palette
 * in ten colour panels, and passes each generate, edit, load and save command to a TBandloom
 * engine, then redraws the preview from it. Captions come from a table of texts numbered from 1,
 * as TextId counts; it starts with built-in texts and the chosen language file overwrites it. The
 * constructor needs its order: texts before the controls that read them, and controls and menus
 * before ReadProgramSettings fills them. palette_ is a copy of the visible panels that only
 * UpdateColorList refreshes; the program state is read at start and written on close.
 */
#include "ui/mainwindow.h"

#include "common/fileio.h"
#include "common/numtext.h"
#include "common/qt/fontpolicy.h"
#include "common/qt/helppages.h"
#include "common/qt/qtprompter.h"
#include "common/qt/windowplace.h"
#include "common/rounding.h"
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>

using namespace bandloom;
using common::qs;

namespace bandloom::ui {

namespace {
// Title of every message box the window raises.
const char* kTitle = "Bandloom 2";

// The built-in texts, used until a language file replaces them.
const char* const kBuiltinTexts[kLanguageTexts] = {
    "Höhe:",
    "Breite:",
    "Wiederholungen:",
    "Strata-Dicke:",
    "(keine Funktion bei Farbverlauf)",
    "Farben",
    "Farbstreuung",
    "Farben:",
    "Zufallsfarben",
    "Farbgenerator",
    "Farbe 1:",
    "Farbe 2:",
    "Zufall",
    "Zufall",
    "Farbe 1 streuen",
    "Farbe 2 streuen",
    "Überblenden - Farbe 1 => Farbe 2",
    "Farbstreuung",
    "Farbton:",
    "Sättigung:",
    "Helligkeit:",
    "0 = keine Farbstreuung     -     1 = starke Farbstreuung",
    "zum Ändern anklicken",
    "Es wurde noch keine Strata erzeugt",
    "Strata erzeugen",
    "Farbverlauf erzeugen",
    "&Programm",
    "&Neue Strata",
    "&Einstellungen laden",
    "Strata/Bild &laden (8/24-Bit BMP)",
    "Einstellungen &speichern",
    "Strata speichern (&24-Bit BMP)",
    "Strata speichern (&8-Bit BMP)",
    "&Beenden",
    "&Bearbeiten",
    "&Rückgängig",
    "&Kopieren",
    "&Einfügen",
    "&Strata",
    "&Farbverlauf",
    "Zufällige &Reihenfolge",
    "Zufälliger &Abstand",
    "Streifen &hinzufügen",
    "Strata &invertieren",
    "&Graustufen (24-Bit)",
    "&Weichzeichnen",
    "Gamma-&Korrektur",
    "&Optionen",
    "&Sprache",
    "&Optionen",
    "&Extras",
    "&Displacement Map Generator",
    "&Hilfe",
    "&Info",
    "Die Zwischenablage enthält kein Bild.",
    "Alle Farben der Palette sind gleich. Bitte wählen Sie mindestens zwei verschiedene Farben.",
    "",
    "",
    "",
    "",
    "Die Datei existiert bereits. Soll sie überschrieben werden?",
    "Es gibt noch keine Strata, die gespeichert werden könnte.",
    "Beim Speichern als 8-Bit-Bild wird die Strata in Graustufen umgewandelt. Fortfahren?",
    "OK",
    "Abbrechen",
    "Streifen hinzufügen",
    "Anteil der Zeilen in Prozent, die durch zufällige Streifen aus der Farbpalette ersetzt werden.",
    "Weichzeichnen",
    "Radius des Weichzeichners in Zeilen. Am oberen und unteren Rand wird die Strata dunkler.",
    "Gamma-Korrektur",
    "Große Werte dunkeln die Strata ab, kleine hellen sie auf; 0,88 lässt sie fast unverändert.",
    "Bandloom erzeugt Strata-Bitmaps - horizontale Farbbänder für Terragen - aus einer kleinen Farbpalette "
    "mit "
    "zufälliger Farbstreuung.",
    "Dank an:",
    "Sprachdatei von:",
    "Optionen",
    "Programmstart",
    "Zufallsfarben",
    "Letze Farbpalette laden"};

// The help item's caption where the language file has no text for it (files of 78 texts).
const char* const kHelpItemBuiltin = "Bandloom-&Hilfe";
// The help pages shown when the current language has none of its own.
const char* const kDefaultHelpLanguage = "deutsch";

// Filters use the "description|pattern" form carried by common::FileDialog; the save dialog
// converts it with common::qtFilter.
const char* kSettingsFilter = "Bandloom2-Settings (*.bl2)|*.bl2";
const char* kStrataFilter = "Strata (*.bmp)|*.bmp";
const char* kBitmapFilter = "Bitmap-Dateien (*.bmp)|*.bmp";

// Only the filter and the default extension are filled in, so no file name is preselected.
common::FileDialog fileDialog(const char* filter, const char* defaultExt) {
    common::FileDialog d;
    d.filter = filter;
    d.defaultExt = defaultExt;
    return d;
}

// The companion program of the Extras menu, looked for in the program folder.
const char* const kCompanionNames[] = {"vellum", "Vellum", "Vellum.exe"};

// Overrides only the save dialog of the Qt prompter; messages, questions and opening files keep
// the base class behaviour.
class BandloomPrompter : public common::QtPrompter {
  public:
    explicit BandloomPrompter(QWidget* parent) : QtPrompter(parent), parent_(parent) {}
    std::optional<std::string> saveFile(const common::FileDialog& d) override {
        // The window asks its own overwrite question where it has one.
        QFileDialog dlg(parent_, qs(d.title));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        // Callers add the default extension with withDefaultExt before calling confirmOverwrite,
        // so that question names the file that will actually be written.
        dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (!d.filter.empty()) dlg.setNameFilter(common::qtFilter(d.filter));
        if (!d.defaultExt.empty()) dlg.setDefaultSuffix(qs(d.defaultExt));
        if (!d.fileName.empty()) dlg.selectFile(qs(d.fileName));
        // Cancel and an empty selection both give nullopt; otherwise the first selected path is
        // returned.
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
        return common::ss(dlg.selectedFiles().front());
    }

  private:
    QWidget* parent_;
};

// Labels are plain text, so markup characters in a language text show literally; a negative width
// means 100, and the height defaults to 16.
QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y, int w = -1, int h = 16) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    if (w < 0) w = 100;
    l->setGeometry(x, y, w, h);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(x, y, w, h);
    return b;
}

// Every spin box is 81 by 22. The range is set before the value so that a start value such as 3000
// is not clamped to QSpinBox's default range of 0 to 99.
QSpinBox* spin(QWidget* parent, const char* name, int x, int y, int min, int max, int value) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setGeometry(x, y, 81, 22);
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

QAction* action(QMenu* menu, const char* name, const QString& text) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    return a;
}

// A language's name as a menu item: its first letter or digit is the access letter.
QString languageItemText(const QString& name) {
    // Ampersands are doubled first so they show literally; then one is put before the first letter
    // or digit, so "R&D" becomes "R&&D" and then "&R&&D". A name without letters or digits gets no
    // access letter.
    QString s = name;
    s.replace("&", "&&");
    for (int i = 0; i < s.size(); ++i)
        if (s[i].isLetterOrNumber()) return s.insert(i, '&');
    return s;
}
} // namespace

// The caller owns the returned prompter.
std::unique_ptr<common::Prompter> makeBandloomPrompter(QWidget* parent) {
    return std::make_unique<BandloomPrompter>(parent);
}

TfrmMain::TfrmMain(Options options) : opt_(std::move(options)) {
    setObjectName("frmMain");
    setWindowTitle("Bandloom 2.0");
    // A fixed single border with system menu and minimize box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(programIcon(32));
    setFont(common::layoutFont("MS Sans Serif", common::layoutPixelSize(8)));
    // A prompter passed in through the options is used but not owned; otherwise the window makes
    // its own and keeps it in ownPrompter_.
    if (opt_.prompter) {
        prompter_ = opt_.prompter;
    } else {
        ownPrompter_ = makeBandloomPrompter(this);
        prompter_ = ownPrompter_.get();
    }
    // texts_ must hold the built-in texts before buildControls and buildMenus, which read every
    // caption through text().
    texts_.reserve(kLanguageTexts);
    for (const char* t : kBuiltinTexts)
        texts_.push_back(QString::fromUtf8(t));
    // The status line words start from the built-in height and width labels, and LoadLanguage
    // refreshes them.
    statusHeightWord_ = text(TextId::lblHeight);
    statusWidthWord_ = text(TextId::lblWidth);

    // chooseColor and runSlider are members that hold functions, so colour picking and the slider
    // dialog can be replaced; these defaults open Qt's non-native colour dialog and the slider
    // dialog's own run.
    chooseColor = [this](Color c) -> std::optional<Color> {
        QColorDialog dlg(QColor(red(c), green(c), blue(c)), this);
        dlg.setOption(QColorDialog::DontUseNativeDialog, true);
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        const QColor q = dlg.selectedColor();
        return rgb(q.red(), q.green(), q.blue());
    };
    runSlider = [](TOKBottomDlg& d) { return d.run(); };

    buildControls();
    buildMenus();
    frmSplash = new TfrmSplash(this);
    OKBottomDlg = new TOKBottomDlg(this);
    frmOptions = new TfrmOptions(this);
    frmInfo = new TfrmInfo(this);

    // A named mutex once marked a running copy; nothing ever tested it, so
    // there is none.
    ReadProgramSettings();
    // Uses the saved language that FindLanguages matched, else the first language found; with no
    // languages it passes -1, which LoadLanguage ignores, so the built-in texts stay.
    LoadLanguage(language_.index >= 0 ? language_.index : (languages_.empty() ? -1 : 0));
    // A failed language file at start stops construction here, and main then ends without showing
    // the window.
    if (closedAtStart_) return;
    // Needed because ReadProgramSettings set listCol before colouring the panels, so palette_ has
    // not yet taken the new colours.
    UpdateColorList();
    // The last command-line argument is read as a settings file only when a file by that name
    // exists.
    if (!opt_.args.empty() && common::fileExists(opt_.args.back())) {
        LoadSettingsFile(opt_.args.back());
        UpdateColorList();
    }
    RedrawPreview();
    // From here on, a failing language file closes the window instead of marking the start as
    // failed.
    starting_ = false;
    // Posted to the event loop, so the splash appears only once main has shown the window and
    // app.exec is running.
    if (opt_.showSplash) QTimer::singleShot(1, this, [this] { frmSplash->showSplash(); });
}

TfrmMain::~TfrmMain() = default;

// Texts are numbered from 1, like TextId; 0 or a number beyond the table gives an empty string.
QString TfrmMain::text(int n) const {
    if (n < 1 || n > static_cast<int>(texts_.size())) return {};
    return texts_[static_cast<std::size_t>(n - 1)];
}

void TfrmMain::buildControls() {
    auto* central = new QWidget(this);
    central->setObjectName("client");
    central->setFixedSize(600, 350);
    setCentralWidget(central);

    lblHeight = label(central, "lblHeight", text(TextId::lblHeight), 16, 16);
    // The start values are 3000 high, 20 wide, 20 repeats and thickness 1, the same values
    // mNewClick restores.
    spinHeight = spin(central, "spinHeight", 16, 32, Ranges::minHeight, Ranges::maxHeight, 3000);
    lblWidth = label(central, "lblWidth", text(TextId::lblWidth), 16, 72);
    spinWidth = spin(central, "spinWidth", 16, 88, Ranges::minWidth, Ranges::maxWidth, 20);
    lblRepeat = label(central, "lblRepeat", text(TextId::lblRepeat), 16, 128);
    spinRepeat = spin(central, "spinRepeat", 16, 144, Ranges::minRepeat, Ranges::maxRepeat, 20);
    lblThickness = label(central, "lblThickness", text(TextId::lblThickness), 16, 184);
    spinThickness = spin(central, "spinThickness", 16, 200, Ranges::minThickness, Ranges::maxThickness, 1);
    lblThicknessInfo = label(central, "lblThicknessInfo", text(TextId::lblThicknessInfo), 16, 224, 97, 41);
    lblThicknessInfo->setWordWrap(true);
    lblThicknessInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setGeometry(120, 16, 321, 249);
    tsColors = new QWidget;
    tsColors->setObjectName("tsColors");
    tsColorVariation = new QWidget;
    tsColorVariation->setObjectName("tsColorVariation");
    PageControl1->addTab(tsColors, text(TextId::tsColors));
    PageControl1->addTab(tsColorVariation, text(TextId::tsColorVariation));

    lblColCount = label(tsColors, "lblColCount", text(TextId::lblColCount), 16, 8);
    listCol = new QComboBox(tsColors);
    listCol->setObjectName("listCol");
    listCol->setGeometry(16, 24, 65, 22);
    // Items 2 to 10, so the colour count is always the item index plus 2; index 2 starts with four
    // colours.
    for (int i = 2; i <= 10; ++i)
        listCol->addItem(QString::number(i));
    listCol->setCurrentIndex(2);
    cmdRandomColors = button(tsColors, "cmdRandomColors", text(TextId::cmdRandomColors), 184, 16, 112, 29);
    gbBlend = new QGroupBox(text(TextId::gbBlend), tsColors);
    gbBlend->setObjectName("gbBlend");
    gbBlend->setGeometry(16, 56, 281, 153);
    lblColor1 = label(gbBlend, "lblColor1", text(TextId::lblColor1), 10, 28, 52);
    pColor1 = new ColorPanel(gbBlend);
    pColor1->setObjectName("pColor1");
    pColor1->setGeometry(62, 22, 36, 28);
    cmdCl1Rnd = button(gbBlend, "cmdCl1Rnd", text(TextId::cmdCl1Rnd), 104, 22, 56, 28);
    cmdCl1Mutate = button(gbBlend, "cmdCl1Mutate", text(TextId::cmdCl1Mutate), 164, 22, 108, 28);
    lblColor2 = label(gbBlend, "lblColor2", text(TextId::lblColor2), 10, 68, 52);
    pColor2 = new ColorPanel(gbBlend);
    pColor2->setObjectName("pColor2");
    pColor2->setGeometry(62, 62, 36, 28);
    cmdCl2Rnd = button(gbBlend, "cmdCl2Rnd", text(TextId::cmdCl2Rnd), 104, 62, 56, 28);
    cmdCl2Mutate = button(gbBlend, "cmdCl2Mutate", text(TextId::cmdCl2Mutate), 164, 62, 108, 28);
    cmdClBlend = button(gbBlend, "cmdClBlend", text(TextId::cmdClBlend), 10, 108, 262, 30);

    gbColorVariation = new QGroupBox(text(TextId::gbColorVariation), tsColorVariation);
    gbColorVariation->setObjectName("gbColorVariation");
    gbColorVariation->setGeometry(16, 8, 281, 150);
    // All three variation sliders run from 0 to Ranges::maxVariation in steps of 1, and
    // sliderLabel shows each step as 1/25.
    auto slider = [&](const char* name, int y) {
        auto* s = new QSlider(Qt::Horizontal, gbColorVariation);
        s->setObjectName(name);
        s->setGeometry(92, y, 130, 30);
        s->setRange(0, Ranges::maxVariation);
        s->setPageStep(1);
        s->setTickPosition(QSlider::TicksBelow);
        s->setTickInterval(1);
        return s;
    };
    lblHue = label(gbColorVariation, "lblHue", text(TextId::lblHue), 12, 30, 78);
    tbHue = slider("tbHue", 24);
    // This placeholder is overwritten by the sliderLabel calls at the end of this method.
    lblHV = label(gbColorVariation, "lblHV", "0,00", 230, 30, 40);
    lblSaturation = label(gbColorVariation, "lblSaturation", text(TextId::lblSaturation), 12, 70, 78);
    tbSaturation = slider("tbSaturation", 64);
    lblSV = label(gbColorVariation, "lblSV", "0,00", 230, 70, 40);
    lblLightness = label(gbColorVariation, "lblLightness", text(TextId::lblLightness), 12, 110, 78);
    tbLightness = slider("tbLightness", 104);
    lblLV = label(gbColorVariation, "lblLV", "0,00", 230, 110, 40);
    lblColVarHelp = label(tsColorVariation, "lblColVarHelp", text(TextId::lblColVarHelp), 16, 168, 281, 40);
    lblColVarHelp->setWordWrap(true);
    lblColVarHelp->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Panel1 = new QFrame(central);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setGeometry(16, 280, 426, 57);
    // Ten panels, 40 pixels apart; each click handler captures its own panel.
    for (int i = 0; i < 10; ++i) {
        auto* p = new ColorPanel(Panel1);
        p->setObjectName(QString("pnlColor%1").arg(i + 1));
        p->setGeometry(16 + 40 * i, 8, 36, 28);
        connect(p, &ColorPanel::clicked, this, [this, p] { ColorPanelClick(p); });
        colorPanels[static_cast<std::size_t>(i)] = p;
    }
    lblColorHelp = label(Panel1, "lblColorHelp", text(TextId::lblColorHelp), 8, 40, 400, 14);

    auto* shape = new QFrame(central);
    shape->setObjectName("shpPreview");
    shape->setFrameShape(QFrame::Box);
    shape->setGeometry(463, 15, 102, 251);
    lblNoStrata = label(central, "lblNoStrata", text(TextId::lblNoStrata), 469, 24, 90, 80);
    lblNoStrata->setWordWrap(true);
    lblNoStrata->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgPreview = new QLabel(central);
    imgPreview->setObjectName("imgPreview");
    imgPreview->setGeometry(464, 16, kPreviewWidth, kPreviewHeight);
    imgPreview->hide();
    // The scroll bar always runs from 0 to 250, whatever the strata height; RedrawPreview scales
    // its position to rows and enables it only when the preview can scroll.
    sbPreview = new QScrollBar(Qt::Vertical, central);
    sbPreview->setObjectName("sbPreview");
    sbPreview->setGeometry(566, 16, 17, 250);
    sbPreview->setRange(0, 250);
    sbPreview->setPageStep(10);
    sbPreview->setEnabled(false);
    cmdGenerateStrata =
        button(central, "cmdGenerateStrata", text(TextId::cmdGenerateStrata), 464, 280, 121, 25);
    cmdGenerateGradient =
        button(central, "cmdGenerateGradient", text(TextId::cmdGenerateGradient), 464, 312, 121, 25);

    // statusPanel0 holds the height and width line written by setStatusLine.
    statusPanel0 = new QLabel(this);
    statusPanel0->setObjectName("StatusBarPanel0");
    statusPanel0->setFixedWidth(140);
    statusPanel0->setFrameShape(QFrame::Panel);
    statusPanel0->setFrameShadow(QFrame::Sunken);
    statusPanel1 = new QLabel(this);
    statusPanel1->setObjectName("StatusBarPanel1");
    statusPanel1->setFixedWidth(50);
    statusPanel1->setFrameShape(QFrame::Panel);
    statusPanel1->setFrameShadow(QFrame::Sunken);
    statusBar()->setObjectName("StatusBar");
    statusBar()->setSizeGripEnabled(false);
    statusBar()->setFixedHeight(20);
    statusBar()->addWidget(statusPanel0);
    statusBar()->addWidget(statusPanel1);

    // Connections are made only after every widget exists: listCol's setCurrentIndex(2) above ran
    // before this, so it could not reach UpdateColorList while colorPanels was still empty.
    connect(listCol, &QComboBox::currentIndexChanged, this, [this] { listColChange(); });
    connect(pColor1, &ColorPanel::clicked, this, [this] { ColorPanelClick(pColor1); });
    connect(pColor2, &ColorPanel::clicked, this, [this] { ColorPanelClick(pColor2); });
    connect(cmdCl1Rnd, &QPushButton::clicked, this, [this] { cmdCl1RndClick(); });
    connect(cmdCl2Rnd, &QPushButton::clicked, this, [this] { cmdCl2RndClick(); });
    connect(cmdRandomColors, &QPushButton::clicked, this, [this] { cmdRandomColorsClick(); });
    connect(cmdCl1Mutate, &QPushButton::clicked, this, [this] { cmdCl1MutateClick(); });
    connect(cmdCl2Mutate, &QPushButton::clicked, this, [this] { cmdCl2MutateClick(); });
    connect(cmdClBlend, &QPushButton::clicked, this, [this] { cmdClBlendClick(); });
    connect(tbHue, &QSlider::valueChanged, this, [this] { sliderLabel(tbHue, lblHV); });
    connect(tbSaturation, &QSlider::valueChanged, this, [this] { sliderLabel(tbSaturation, lblSV); });
    connect(tbLightness, &QSlider::valueChanged, this, [this] { sliderLabel(tbLightness, lblLV); });
    connect(cmdGenerateStrata, &QPushButton::clicked, this, [this] { cmdGenerateStrataClick(); });
    connect(cmdGenerateGradient, &QPushButton::clicked, this, [this] { cmdGenerateGradientClick(); });
    connect(sbPreview, &QScrollBar::valueChanged, this, [this] { RedrawPreview(); });
    // The sliders got their values before these connections existed, so their labels are filled
    // here once.
    sliderLabel(tbHue, lblHV);
    sliderLabel(tbSaturation, lblSV);
    sliderLabel(tbLightness, lblLV);
}

void TfrmMain::buildMenus() {
    QMenuBar* bar = menuBar();
    mProgramm = bar->addMenu(text(TextId::mProgramm));
    mProgramm->setObjectName("mProgramm");
    mNew = action(mProgramm, "mNew", text(TextId::mNew));
    mLoadSettings = action(mProgramm, "mLoadSettings", text(TextId::mLoadSettings));
    mLoadFromFile = action(mProgramm, "mLoadFromFile", text(TextId::mLoadFromFile));
    mSaveSettings = action(mProgramm, "mSaveSettings", text(TextId::mSaveSettings));
    mSaveStrata24 = action(mProgramm, "mSaveStrata24", text(TextId::mSaveStrata24));
    mSaveStrata8 = action(mProgramm, "mSaveStrata8", text(TextId::mSaveStrata8));
    mProgramm->addSeparator();
    mExit = action(mProgramm, "mExit", text(TextId::mExit));

    mEdit = bar->addMenu(text(TextId::mEdit));
    mEdit->setObjectName("mEdit");
    mUndo = action(mEdit, "mUndo", text(TextId::mUndo));
    // Undo starts disabled; the engine's callback, set up in ReadProgramSettings, switches it on
    // and off.
    mUndo->setEnabled(false);
    mUndo->setShortcut(QKeySequence::Undo);
    mEdit->addSeparator();
    mCopytoClipboard = action(mEdit, "mCopytoClipboard", text(TextId::mCopytoClipboard));
    mCopytoClipboard->setShortcut(QKeySequence::Copy);
    PastefromClipboard1 = action(mEdit, "PastefromClipboard1", text(TextId::PastefromClipboard1));
    PastefromClipboard1->setShortcut(QKeySequence::Paste);

    mStrata = bar->addMenu(text(TextId::mStrata));
    mStrata->setObjectName("mStrata");
    mGradient = mStrata->addMenu(text(TextId::mGradient));
    mGradient->setObjectName("mGradient");
    // cmdGenerateGradientClick reads these two checkable items as flags; random distance starts on
    // and random order off.
    mRandomOrder = action(mGradient, "mRandomOrder", text(TextId::mRandomOrder));
    mRandomOrder->setCheckable(true);
    mRandomOrder->setChecked(false);
    mRandomDistance = action(mGradient, "mRandomDistance", text(TextId::mRandomDistance));
    mRandomDistance->setCheckable(true);
    mRandomDistance->setChecked(true);
    mStrata->addSeparator();
    mAddStripes = action(mStrata, "mAddStripes", text(TextId::mAddStripes));
    mInvert = action(mStrata, "mInvert", text(TextId::mInvert));
    mGrayscale = action(mStrata, "mGrayscale", text(TextId::mGrayscale));
    mSmooth = action(mStrata, "mSmooth", text(TextId::mSmooth));
    mGamma = action(mStrata, "mGamma", text(TextId::mGamma));

    mOptions = bar->addMenu(text(TextId::mOptions));
    mOptions->setObjectName("mOptions");
    mLanguage = mOptions->addMenu(text(TextId::mLanguage));
    mLanguage->setObjectName("mLanguage");
    // The exclusive group keeps one language item checked; FindLanguages fills the submenu.
    languageGroup = new QActionGroup(this);
    languageGroup->setExclusive(true);
    mOptionsMenu = action(mOptions, "mOptionsMenu", text(TextId::mOptionsMenu));

    mExtras = bar->addMenu(text(TextId::mExtras));
    mExtras->setObjectName("mExtras");
    mDispMapGenerator = action(mExtras, "mDispMapGenerator", text(TextId::mDispMapGenerator));

    mHelp = bar->addMenu(text(TextId::mHelp));
    mHelp->setObjectName("mHelp");
    // Starts with the built-in caption rather than a numbered text; LoadLanguage replaces it with
    // the text that follows the numbered ones.
    mHelpContents = action(mHelp, "mHelpContents", QString::fromUtf8(kHelpItemBuiltin));
    mHelpContents->setShortcut(QKeySequence::HelpContents);
    mHelp->addSeparator();
    mInfo = action(mHelp, "mInfo", text(TextId::mInfo));
    // Shows the splash window again.
    N1 = action(mHelp, "N1", "&?");

    // F10 opens the first menu; Alt and the access letters reach the others.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    f10->setObjectName("F10");
    connect(f10, &QShortcut::activated, this, [this, bar] { bar->setActiveAction(mProgramm->menuAction()); });

    connect(mNew, &QAction::triggered, this, [this] { mNewClick(); });
    connect(mLoadSettings, &QAction::triggered, this, [this] { mLoadSettingsClick(); });
    connect(mLoadFromFile, &QAction::triggered, this, [this] { mLoadFromFileClick(); });
    connect(mSaveSettings, &QAction::triggered, this, [this] { mSaveSettingsClick(); });
    connect(mSaveStrata24, &QAction::triggered, this, [this] { mSaveStrata24Click(); });
    connect(mSaveStrata8, &QAction::triggered, this, [this] { mSaveStrata8Click(); });
    connect(mExit, &QAction::triggered, this, [this] { close(); });
    connect(mUndo, &QAction::triggered, this, [this] { mUndoClick(); });
    connect(mCopytoClipboard, &QAction::triggered, this, [this] { mCopytoClipboardClick(); });
    connect(PastefromClipboard1, &QAction::triggered, this, [this] { PastefromClipboard1Click(); });
    connect(mAddStripes, &QAction::triggered, this, [this] { mAddStripesClick(); });
    connect(mInvert, &QAction::triggered, this, [this] { mInvertClick(); });
    connect(mGrayscale, &QAction::triggered, this, [this] { mGrayscaleClick(); });
    connect(mSmooth, &QAction::triggered, this, [this] { mSmoothClick(); });
    connect(mGamma, &QAction::triggered, this, [this] { mGammaClick(); });
    connect(mOptionsMenu, &QAction::triggered, this, [this] { mOptionsMenuClick(); });
    connect(mDispMapGenerator, &QAction::triggered, this, [this] { mDispMapGeneratorClick(); });
    connect(mHelpContents, &QAction::triggered, this, [this] { mHelpContentsClick(); });
    connect(mInfo, &QAction::triggered, this, [this] { mInfoClick(); });
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });

    // The client area is 350 high and the status bar 20, so the window is 600 wide and as high as
    // the menu bar plus 370.
    setFixedSize(600, bar->sizeHint().height() + 370);
}

void TfrmMain::ReadProgramSettings() {
    // Comes first, so every random colour below is drawn after the generator is randomized.
    rng_.randomize();
    pColor1->setColor(RandomColor(rng_));
    pColor2->setColor(RandomColor(rng_));
    programDir_ = opt_.programDir.empty() ? common::programDir() : opt_.programDir;
    helpFolder = common::helpFolder(qs(programDir_), "bandloom");
    companion_.clear();
    // Names are tried in order and the first that exists in the program folder is used; if none
    // exists, the Extras item is disabled.
    for (const char* name : kCompanionNames) {
        const std::string p = common::joinPath(programDir_, name);
        if (common::fileExists(p)) {
            companion_ = p;
            break;
        }
    }
    mDispMapGenerator->setEnabled(!companion_.empty());

    statePath_ = opt_.statePath.empty() ? common::settingsPath(programDir_, "settings.dat") : opt_.statePath;
    std::string error;
    const ProgramState st = ReadProgramState(statePath_, &error);
    // Every field of the state is applied even when reading reported an error; the error is shown
    // only after all fields are applied.
    language_.fileName = st.language;
    // A position whose title bar is no longer on a screen gives a centred window.
    move(common::placeWindow(*this, QPoint(st.left, st.top)));
    tbHue->setValue(st.hue);
    tbSaturation->setValue(st.saturation);
    tbLightness->setValue(st.lightness);
    coloption_ = st.coloption;
    // The saved colour count becomes the combo index count - 2, so 6 colours select index 4.
    listCol->setCurrentIndex(st.colors - 2);
    // The last palette fills its panels and leaves the others white; a
    // random start colours all ten.
    if (coloption_ != 0) {
        for (std::size_t i = 0; i < st.palette.size() && i < colorPanels.size(); ++i)
            colorPanels[i]->setColor(st.palette[i]);
    } else {
        for (ColorPanel* p : colorPanels)
            p->setColor(RandomColor(rng_));
    }
    if (!error.empty()) showError(error);
    // Runs after language_.fileName is set from the state, because FindLanguages matches against
    // it to check the saved language.
    FindLanguages();
    // The engine reports whether an undo step exists, and that report sets mUndo's enabled state.
    engine_ = std::make_unique<TBandloom>(rng_, [this](bool on) { mUndo->setEnabled(on); });
}

void TfrmMain::FindLanguages() {
    const std::string folder = LanguageFolder(programDir_);
    languages_ = bandloom::FindLanguages(folder);
    // With no language files, the window keeps its built-in texts and language_.index stays as it
    // was.
    if (languages_.empty()) {
        prompter_->message(kTitle, kNoLanguageFiles, common::Icon::Error);
        return;
    }
    language_.index = -1;
    for (std::size_t i = 0; i < languages_.size(); ++i) {
        QAction* a = mLanguage->addAction(languageItemText(qs(languages_[i].name)));
        // Each item is named "MM" plus its list position, e.g. "MM3", and the handler below parses
        // that number back into the index it loads.
        a->setObjectName(QString("MM%1").arg(i));
        a->setCheckable(true);
        a->setChecked(false);
        a->setActionGroup(languageGroup);
        connect(a, &QAction::triggered, this, [this, a] {
            // The entry's number follows "MM" in the item's name.
            const int index = a->objectName().mid(2).toInt();
            a->setChecked(true);
            LoadLanguage(index);
        });
        // An item is checked when its file name equals the saved one; if none matches, the index
        // stays -1 and the constructor falls back to the first entry.
        if (languages_[i].fileName == language_.fileName) {
            language_.index = static_cast<int>(i);
            a->setChecked(true);
        }
    }
}

void TfrmMain::LoadLanguage(int index) {
    // Out-of-range indexes, including -1 when there are no language files, leave everything
    // unchanged.
    if (index < 0 || index >= static_cast<int>(languages_.size())) return;
    const LanguageEntry& e = languages_[static_cast<std::size_t>(index)];
    // language_ is switched before reading so a successful load records the new entry; the copy
    // restores the old one on failure.
    const CurrentLanguage previous = language_;
    language_ = {e.name, e.fileName, e.author, index};

    // The captions each text sets, in the order of the texts.
    const std::vector<std::pair<TextId, std::function<void(const QString&)>>> captions = {
        {TextId::lblHeight, [this](const QString& t) { lblHeight->setText(t); }},
        {TextId::lblWidth,
         [this](const QString& t) {
             lblWidth->setText(t);
             // Both status words are taken from the labels here: the height label was set one
             // entry earlier, so after this entry both are in the new language.
             statusHeightWord_ = lblHeight->text();
             statusWidthWord_ = lblWidth->text();
         }},
        {TextId::lblRepeat, [this](const QString& t) { lblRepeat->setText(t); }},
        {TextId::lblThickness, [this](const QString& t) { lblThickness->setText(t); }},
        {TextId::lblThicknessInfo, [this](const QString& t) { lblThicknessInfo->setText(t); }},
        {TextId::tsColors, [this](const QString& t) { PageControl1->setTabText(0, t); }},
        {TextId::tsColorVariation, [this](const QString& t) { PageControl1->setTabText(1, t); }},
        {TextId::lblColCount, [this](const QString& t) { lblColCount->setText(t); }},
        {TextId::cmdRandomColors, [this](const QString& t) { cmdRandomColors->setText(t); }},
        {TextId::gbBlend, [this](const QString& t) { gbBlend->setTitle(t); }},
        {TextId::lblColor1, [this](const QString& t) { lblColor1->setText(t); }},
        {TextId::lblColor2, [this](const QString& t) { lblColor2->setText(t); }},
        {TextId::cmdCl1Rnd, [this](const QString& t) { cmdCl1Rnd->setText(t); }},
        {TextId::cmdCl2Rnd, [this](const QString& t) { cmdCl2Rnd->setText(t); }},
        {TextId::cmdCl1Mutate, [this](const QString& t) { cmdCl1Mutate->setText(t); }},
        {TextId::cmdCl2Mutate, [this](const QString& t) { cmdCl2Mutate->setText(t); }},
        {TextId::cmdClBlend, [this](const QString& t) { cmdClBlend->setText(t); }},
        {TextId::gbColorVariation, [this](const QString& t) { gbColorVariation->setTitle(t); }},
        {TextId::lblHue, [this](const QString& t) { lblHue->setText(t); }},
        {TextId::lblSaturation, [this](const QString& t) { lblSaturation->setText(t); }},
        {TextId::lblLightness, [this](const QString& t) { lblLightness->setText(t); }},
        {TextId::lblColVarHelp, [this](const QString& t) { lblColVarHelp->setText(t); }},
        {TextId::lblColorHelp, [this](const QString& t) { lblColorHelp->setText(t); }},
        {TextId::lblNoStrata, [this](const QString& t) { lblNoStrata->setText(t); }},
        {TextId::cmdGenerateStrata, [this](const QString& t) { cmdGenerateStrata->setText(t); }},
        {TextId::cmdGenerateGradient, [this](const QString& t) { cmdGenerateGradient->setText(t); }},
        {TextId::mProgramm, [this](const QString& t) { mProgramm->setTitle(t); }},
        {TextId::mNew, [this](const QString& t) { mNew->setText(t); }},
        {TextId::mLoadSettings, [this](const QString& t) { mLoadSettings->setText(t); }},
        {TextId::mLoadFromFile, [this](const QString& t) { mLoadFromFile->setText(t); }},
        {TextId::mSaveSettings, [this](const QString& t) { mSaveSettings->setText(t); }},
        {TextId::mSaveStrata24, [this](const QString& t) { mSaveStrata24->setText(t); }},
        {TextId::mSaveStrata8, [this](const QString& t) { mSaveStrata8->setText(t); }},
        {TextId::mExit, [this](const QString& t) { mExit->setText(t); }},
        {TextId::mEdit, [this](const QString& t) { mEdit->setTitle(t); }},
        {TextId::mUndo, [this](const QString& t) { mUndo->setText(t); }},
        {TextId::mCopytoClipboard, [this](const QString& t) { mCopytoClipboard->setText(t); }},
        {TextId::PastefromClipboard1, [this](const QString& t) { PastefromClipboard1->setText(t); }},
        {TextId::mStrata, [this](const QString& t) { mStrata->setTitle(t); }},
        {TextId::mGradient, [this](const QString& t) { mGradient->setTitle(t); }},
        {TextId::mRandomOrder, [this](const QString& t) { mRandomOrder->setText(t); }},
        {TextId::mRandomDistance, [this](const QString& t) { mRandomDistance->setText(t); }},
        {TextId::mAddStripes, [this](const QString& t) { mAddStripes->setText(t); }},
        {TextId::mInvert, [this](const QString& t) { mInvert->setText(t); }},
        {TextId::mGrayscale, [this](const QString& t) { mGrayscale->setText(t); }},
        {TextId::mSmooth, [this](const QString& t) { mSmooth->setText(t); }},
        {TextId::mGamma, [this](const QString& t) { mGamma->setText(t); }},
        {TextId::mOptions, [this](const QString& t) { mOptions->setTitle(t); }},
        {TextId::mLanguage, [this](const QString& t) { mLanguage->setTitle(t); }},
        {TextId::mOptionsMenu, [this](const QString& t) { mOptionsMenu->setText(t); }},
        {TextId::mExtras, [this](const QString& t) { mExtras->setTitle(t); }},
        {TextId::mDispMapGenerator, [this](const QString& t) { mDispMapGenerator->setText(t); }},
        {TextId::mHelp, [this](const QString& t) { mHelp->setTitle(t); }},
        {TextId::mInfo, [this](const QString& t) { mInfo->setText(t); }},
    };
    // TextCursor hands out the file's texts one at a time in number order; text n goes into
    // texts_[n - 1] and to every caption entry with that number.
    TextCursor cursor(e);
    for (int n = 1; n <= kLanguageTexts; ++n) {
        const std::optional<std::string> t = cursor.NextText();
        // A missing text, e.g. in a file that ends after 60 texts, stops the load.
        if (!t) {
            prompter_->message(kTitle, kLanguageFileError, common::Icon::Error);
            // Remember the language that worked, so the next start can open.
            language_ = previous;
            // During the constructor only the flag is set, and the constructor and main stop on
            // it; later the window closes, and closeEvent saves the restored language.
            if (starting_)
                closedAtStart_ = true;
            else
                close();
            return;
        }
        const QString q = qs(*t);
        texts_[static_cast<std::size_t>(n - 1)] = q;
        for (const auto& [id, setCaption] : captions)
            if (static_cast<int>(id) == n) setCaption(q);
    }
    // The help item's caption follows the 78 texts in newer files; older files keep the built-in one.
    const std::optional<std::string> helpItem = cursor.NextText();
    // A text that is present but empty also falls back to the built-in help caption.
    mHelpContents->setText(helpItem && !helpItem->empty() ? qs(*helpItem)
                                                          : QString::fromUtf8(kHelpItemBuiltin));
    // The status line is rewritten in the new language only once a strata exists, since
    // setStatusLine is first called after a strata is made or loaded.
    if (!starting_ && engine_ && engine_->StrataHeight() > 0) setStatusLine();
}

void TfrmMain::showError(const std::string& text) {
    prompter_->message(kTitle, text, common::Icon::Error);
}

// Shows the slider step divided by 25 with two decimals and the locale's decimal mark, e.g. step
// 13 as 0.52, or "0,52" in a German locale.
void TfrmMain::sliderLabel(QSlider* slider, QLabel* label) {
    QString t = qs(common::formatFixed(slider->value() / 25.0, 2));
    label->setText(t.replace('.', QLocale().decimalPoint()));
}

void TfrmMain::listColChange() {
    UpdateColorList();
}

// Reads the first count panels in order; count must not exceed the ten panels.
std::vector<Color> TfrmMain::palettePanels(int count) const {
    std::vector<Color> out;
    for (int i = 0; i < count; ++i)
        out.push_back(colorPanels[static_cast<std::size_t>(i)]->color());
    return out;
}

// Hidden panels keep their colours, so raising the count brings them back unchanged; palette_ is
// rebuilt from the visible ones only.
void TfrmMain::UpdateColorList() {
    const int count = listCol->currentIndex() + 2;
    for (int i = 0; i < 10; ++i)
        colorPanels[static_cast<std::size_t>(i)]->setVisible(i < count);
    palette_ = palettePanels(count);
}

void TfrmMain::ColorPanelClick(ColorPanel* panel) {
    // UpdateColorList also runs after a cancelled choice; for pColor1 and pColor2, which are not
    // among the ten panels, it leaves palette_ as it was.
    if (auto c = chooseColor(panel->color())) panel->setColor(*c);
    UpdateColorList();
}

void TfrmMain::cmdCl1RndClick() {
    // pColor1 and pColor2 are not palette panels, so no UpdateColorList is needed here.
    pColor1->setColor(RandomColor(rng_));
}
void TfrmMain::cmdCl2RndClick() {
    pColor2->setColor(RandomColor(rng_));
}

void TfrmMain::cmdRandomColorsClick() {
    for (ColorPanel* p : colorPanels)
        p->setColor(RandomColor(rng_));
    UpdateColorList();
}

void TfrmMain::cmdCl1MutateClick() {
    // Each visible panel gets its own mutation of colour 1.
    for (ColorPanel* p : colorPanels)
        if (!p->isHidden()) p->setColor(mutateColor(rng_, pColor1->color()));
    UpdateColorList();
}

// Each of the ten panels, hidden ones included, gets its own mutation of colour 2.
void TfrmMain::cmdCl2MutateClick() {
    for (ColorPanel* p : colorPanels)
        p->setColor(mutateColor(rng_, pColor2->color()));
    UpdateColorList();
}

void TfrmMain::cmdClBlendClick() {
    // Panel i of the m visible panels gets BlendColor's step i of m between colour 1 and colour 2.
    const int m = listCol->currentIndex() + 2;
    for (int i = 0; i < m; ++i)
        colorPanels[static_cast<std::size_t>(i)]->setColor(
            BlendColor(pColor1->color(), pColor2->color(), m, i));
    UpdateColorList();
}

void TfrmMain::setStatusLine() {
    // With the built-in texts this reads e.g. "Höhe: 3000 - Breite: 20", since the label texts
    // already end in a colon.
    statusPanel0->setText(statusHeightWord_ + " " + QString::number(spinHeight->value()) + " - " +
                          statusWidthWord_ + " " + QString::number(spinWidth->value()));
}

void TfrmMain::cmdGenerateStrataClick() {
    // all_of on an empty palette is true without touching palette_[0], so both an empty and an
    // all-equal palette get the same warning.
    const bool allEqual =
        std::all_of(palette_.begin(), palette_.end(), [&](Color c) { return c == palette_[0]; });
    if (palette_.empty() || allEqual) {
        prompter_->message(kTitle, common::ss(text(TextId::EqualPaletteColors)), common::Icon::Warning);
        return;
    }
    lblNoStrata->hide();
    // The engine gets the spin values and the raw slider steps, not the 1/25 values the labels
    // show.
    engine_->GenerateStrata(spinHeight->value(), spinWidth->value(), spinThickness->value(),
                            spinRepeat->value(), tbHue->value(), tbSaturation->value(), tbLightness->value(),
                            palette_);
    RedrawPreview();
    setStatusLine();
}

void TfrmMain::cmdGenerateGradientClick() {
    lblNoStrata->hide();
    const int n = static_cast<int>(palette_.size());
    const int height = spinHeight->value();
    // The repeat count is adjusted for the colour count and height and written back first; reading
    // spinRepeat again passes on the value as clamped to its range.
    spinRepeat->setValue(gradientRepeat(spinRepeat->value(), n, height));
    engine_->GenerateGradient(height, spinWidth->value(), spinRepeat->value(), tbHue->value(),
                              tbSaturation->value(), tbLightness->value(), mRandomOrder->isChecked(),
                              mRandomDistance->isChecked(), palette_);
    RedrawPreview();
    setStatusLine();
}

// Restores the constructor's start values, makes all ten panels white, shows the no-strata hint
// again and empties the engine.
void TfrmMain::mNewClick() {
    spinHeight->setValue(3000);
    spinWidth->setValue(20);
    spinRepeat->setValue(20);
    spinThickness->setValue(1);
    listCol->setCurrentIndex(2);
    for (ColorPanel* p : colorPanels)
        p->setColor(rgb(255, 255, 255));
    UpdateColorList();
    tbHue->setValue(0);
    tbSaturation->setValue(0);
    tbLightness->setValue(0);
    lblNoStrata->show();
    engine_->Reset();
    RedrawPreview();
}

void TfrmMain::LoadSettingsFile(const std::string& path) {
    const LoadResult r = LoadSettings(path);
    // Values are applied when loading succeeded, and also when a file with an error still had a
    // settings section or a palette; the error is reported afterwards.
    if (r.error.empty() || r.hasSettingsSection || !r.settings.palette.empty()) {
        const StrataSettings& s = r.settings;
        spinHeight->setValue(s.height);
        spinWidth->setValue(s.width);
        spinRepeat->setValue(s.repeat);
        spinThickness->setValue(s.thickness);
        tbHue->setValue(s.hue);
        tbSaturation->setValue(s.saturation);
        tbLightness->setValue(s.lightness);
        listCol->setCurrentIndex(s.colors - 2);
        // UpdateColorList is left to the callers, and both of them run it after this method.
        for (std::size_t i = 0; i < s.palette.size() && i < colorPanels.size(); ++i)
            colorPanels[i]->setColor(s.palette[i]);
    }
    if (!r.ok()) showError(r.error);
}

void TfrmMain::mLoadSettingsClick() {
    const auto path = prompter_->openFile(fileDialog(kSettingsFilter, "bl2"));
    if (!path) return;
    LoadSettingsFile(*path);
    UpdateColorList();
}

void TfrmMain::mSaveSettingsClick() {
    auto path = prompter_->saveFile(fileDialog(kSettingsFilter, "bl2"));
    if (!path) return;
    // The default extension is added before the overwrite check, so the check sees the name that
    // will be written.
    const std::string file = common::withDefaultExt(*path, "bl2");
    if (!confirmOverwrite(file)) return;
    StrataSettings s;
    s.height = spinHeight->value();
    s.width = spinWidth->value();
    s.repeat = spinRepeat->value();
    s.thickness = spinThickness->value();
    s.hue = tbHue->value();
    s.saturation = tbSaturation->value();
    s.lightness = tbLightness->value();
    s.palette = palette_;
    // The count is taken from palette_, so it always matches the number of colours saved.
    s.colors = static_cast<int>(palette_.size());
    std::string error;
    if (!SaveSettings(file, s, &error)) showError(error);
}

void TfrmMain::mLoadFromFileClick() {
    const auto path = prompter_->openFile(fileDialog(kBitmapFilter, "bmp"));
    if (!path) return;
    int height = 0, width = 0;
    std::string error;
    // The engine reports the loaded size through height and width; the spin boxes then show it,
    // limited to their ranges.
    if (!engine_->LoadStrata(*path, height, width, &error)) {
        showError(error);
        return;
    }
    lblNoStrata->hide();
    spinHeight->setValue(height);
    spinWidth->setValue(width);
    RedrawPreview();
    setStatusLine();
}

bool TfrmMain::confirmOverwrite(const std::string& file) {
    // A file that does not exist needs no question; an existing one is replaced only on Yes.
    return !common::fileExists(file) ||
           prompter_->ask(kTitle, common::ss(text(TextId::ReplaceFileQuestion)), common::Buttons::YesNo,
                          common::Icon::Question) == common::Answer::Yes;
}

bool TfrmMain::HasStrata() {
    // Any strata at least one row high counts; otherwise the no-strata message is shown and false
    // returned.
    if (engine_->StrataHeight() >= 1) return true;
    showError(common::ss(text(TextId::NoStrataToSave)));
    return false;
}

void TfrmMain::mSaveStrata24Click() {
    if (!HasStrata()) return;
    const auto path = prompter_->saveFile(fileDialog(kStrataFilter, "bmp"));
    if (!path) return;
    const std::string file = common::withDefaultExt(*path, "bmp");
    if (!confirmOverwrite(file)) return;
    std::string error;
    if (!engine_->SaveStrata24(file, &error)) showError(error);
}

void TfrmMain::mSaveStrata8Click() {
    if (!HasStrata()) return;
    // The grey-conversion question comes before the file dialog, so No stops without asking for a
    // file.
    if (prompter_->ask(kTitle, common::ss(text(TextId::EightBitQuestion)), common::Buttons::YesNo,
                       common::Icon::Question) != common::Answer::Yes)
        return;
    const auto path = prompter_->saveFile(fileDialog(kStrataFilter, "bmp"));
    if (!path) return;
    const std::string file = common::withDefaultExt(*path, "bmp");
    if (!confirmOverwrite(file)) return;
    std::string error;
    const bool ok = engine_->SaveStrata8(file, &error);
    // Redrawn whether or not writing worked, so the preview shows the strata as the 8-bit save
    // left it.
    RedrawPreview();
    if (!ok) showError(error);
}

void TfrmMain::mUndoClick() {
    engine_->Undo();
    RedrawPreview();
}

void TfrmMain::mCopytoClipboardClick() {
    const common::Image32 img = engine_->CopyStrata();
    // An empty image, e.g. before any strata exists, leaves the clipboard untouched and shows no
    // message.
    if (img.empty()) return;
    QApplication::clipboard()->setImage(common::toQImage(img));
}

void TfrmMain::PastefromClipboard1Click() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasImage()) {
        prompter_->message(kTitle, common::ss(text(TextId::NoPictureInClipboard)), common::Icon::Warning);
        return;
    }
    // The clipboard may announce an image that still converts to a null QImage; both cases get the
    // same warning.
    const QImage img = qvariant_cast<QImage>(data->imageData());
    if (img.isNull()) {
        prompter_->message(kTitle, common::ss(text(TextId::NoPictureInClipboard)), common::Icon::Warning);
        return;
    }
    engine_->PasteStrata(common::fromQImage(img));
    RedrawPreview();
}

double TfrmMain::askSlider(TextId captionText, TextId helpText, int min, int max, int position, int divisor) {
    // Fills the shared slider dialog with the numbered caption, help, OK and Cancel texts and runs
    // it through runSlider; the result is the shown value, or -1 on Cancel.
    OKBottomDlg->setup(text(captionText), text(helpText), text(TextId::OkButton), text(TextId::CancelButton),
                       min, max, position, divisor);
    return runSlider(*OKBottomDlg);
}

void TfrmMain::mAddStripesClick() {
    // 1 to 100 percent, starting at 25; roundHalfEven turns the parsed result back into a whole
    // number.
    const double r = askSlider(TextId::AddStripesCaption, TextId::AddStripesHelp, 1, 100, 25, 1);
    if (r < 0) return;
    engine_->AddRandomStripes(static_cast<int>(common::roundHalfEven(r)), tbHue->value(),
                              tbSaturation->value(), tbLightness->value(), palette_);
    RedrawPreview();
}

void TfrmMain::mInvertClick() {
    engine_->InvertStrata();
    RedrawPreview();
}

void TfrmMain::mGrayscaleClick() {
    engine_->GrayStrata();
    RedrawPreview();
}

void TfrmMain::mSmoothClick() {
    // Radius of 1 to 20 rows, starting at 1.
    const double r = askSlider(TextId::SmoothCaption, TextId::SmoothHelp, 1, 20, 1, 1);
    if (r < 0) return;
    engine_->SmoothStrata(static_cast<int>(common::roundHalfEven(r)));
    RedrawPreview();
}

void TfrmMain::mGammaClick() {
    // Divisor 100 turns steps 1 to 300 into 0.01 to 3.00, starting at 2.00; gammaOfDialogValue
    // converts the dialog value, e.g. 1.5 for step 150.
    const double r = askSlider(TextId::GammaCaption, TextId::GammaHelp, 1, 300, 200, 100);
    if (r <= 0) return;
    engine_->GammaStrata(gammaOfDialogValue(r));
    RedrawPreview();
}

void TfrmMain::mOptionsMenuClick() {
    frmOptions->setTexts(text(TextId::OptionsCaption), text(TextId::OptionsStartGroup),
                         text(TextId::OptionsRandomColors), text(TextId::OptionsLastPalette),
                         text(TextId::OkButton), text(TextId::CancelButton));
    // The dialog opens on the current choice; coloption_ changes only on OK and is written out on
    // close.
    frmOptions->setSelected(coloption_);
    if (frmOptions->exec() == QDialog::Accepted) coloption_ = frmOptions->selected();
}

void TfrmMain::mDispMapGeneratorClick() {
    // Does nothing when no companion program was found, which is also when the menu item is
    // disabled; the program starts with the program folder as its working folder.
    if (companion_.empty()) return;
    // Started directly with an (empty) argument list, never through a shell.
    if (!QProcess::startDetached(qs(companion_), {}, qs(programDir_)))
        showError("Cannot start \"" + companion_ + "\".");
}

void TfrmMain::mHelpContentsClick() {
    // The pages of the current language file, else the German ones.
    QString language = qs(language_.fileName);
    // Help pages sit in a folder named after the language file without ".bll", so "english.bll"
    // leads to "english/index.html"; without such a page, the German folder is used.
    if (language.endsWith(".bll", Qt::CaseInsensitive)) language.chop(4);
    const QString page = "index.html";
    if (language.isEmpty() || !QFileInfo(QDir(helpFolder).filePath(language + "/" + page)).isFile())
        language = kDefaultHelpLanguage;
    common::openHelpPage(*prompter_, kTitle, helpFolder, language + "/" + page, openUrl);
}

void TfrmMain::mInfoClick() {
    // The author comes from the current language entry, not from the text table.
    frmInfo->setTexts(text(TextId::InfoText), text(TextId::InfoThanksHeading),
                      text(TextId::InfoLanguageLabel), qs(language_.author), text(TextId::OkButton));
    frmInfo->exec();
}

void TfrmMain::N1Click() {
    frmSplash->showSplash();
}

void TfrmMain::RedrawPreview() {
    // The scroll bar's 0 to 250 is scaled to the rows below the view: for a strata 2750 rows
    // taller than the view, position 125 gives an offset of 1375, and 250 brings the last row to
    // the bottom.
    const int h = engine_->StrataHeight();
    // Only a strata taller than the view scrolls; a shorter one stays at the top.
    const int offset = h > kPreviewHeight
                           ? static_cast<int>(common::roundHalfEven(static_cast<double>(h - kPreviewHeight) /
                                                                    250 * sbPreview->value()))
                           : 0;
    // The negative offset shifts the picture up; the engine decides whether the scroll bar is
    // usable and whether there is anything to show.
    const Preview p = engine_->DrawPreview(-offset);
    sbPreview->setEnabled(p.scrollEnabled);
    if (!p.visible) {
        imgPreview->hide();
        return;
    }
    imgPreview->setPixmap(QPixmap::fromImage(common::toQImage(p.image)));
    imgPreview->show();
}

void TfrmMain::WriteProgramSettings() {
    // Saves the window position, the variation sliders, the start option and palette_; the palette
    // is written even when the random-colours start option is chosen.
    ProgramState s;
    s.language = language_.fileName;
    s.left = pos().x();
    s.top = pos().y();
    s.hue = tbHue->value();
    s.saturation = tbSaturation->value();
    s.lightness = tbLightness->value();
    s.coloption = coloption_;
    s.colors = static_cast<int>(palette_.size());
    s.palette = palette_;
    std::string error;
    if (!WriteProgramState(statePath_, s, &error)) showError(error);
}

void TfrmMain::closeEvent(QCloseEvent* e) {
    // The state is written on every close and the close is never refused; a write error is only
    // reported.
    WriteProgramSettings();
    e->accept();
}

} // namespace bandloom::ui
