/*
 * Builds the main editor window at fixed pixel positions and routes every button to heightfield
 * functions working on hf_, whose picture and previews the image views display. Long operations
 * run inside a BusyScope. Loads and filter runs report through loadProgress, which processes
 * events so that live slider values (read through SliderSettings) and close requests reach the
 * run, and for that reason they lock the buttons. Saves report through saveProgress, which
 * processes none. After anything that changes the heights, maxmin refreshes the range labels.
 */
#include "tform1.h"

#include <cctype>
#include <filesystem>

#include "common/fileio.h"
#include "common/qt/fontpolicy.h"
#include "common/qt/helppages.h"
#include "common/qt/qtprompter.h"
#include "common/rounding.h"
#include "common/suite_version.h"
#include "files.h"
#include "imageview.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <optional>

using namespace reliefbench;

namespace reliefbench::ui {

namespace {

// Filters are pipe-separated pairs of a caption and its patterns, with several patterns joined by
// semicolons; the terrain filter thus matches both .TER and .TERRAIN.
const char* const kRawFilter = "Raw Files (*.RAW)|*.RAW|All Files (*.*)|*.*";
const char* const kBmpFilter = "BMP Files (*.BMP)|*.BMP|All Files (*.*)|*.*";
const char* const kTerFilter = "Terragen Files (*.TER)|*.TER;*.TERRAIN|All Files (*.*)|*.*";
// The catch-all entry lets any name through; SaveHeightmapClick then rejects names whose kind
// common::heightmapKindOf cannot tell.
const char* const kHeightmapFilter =
    "16-bit PNG (*.png)|*.png|GeoTIFF (*.tif)|*.tif;*.tiff|16-bit raw (*.r16)|*.r16|All Files (*.*)|*.*";

// Bundles title, filter and default extension (given without a dot) for the prompter's open and
// save dialogs.
common::FileDialog dialog(const char* title, const char* filter, const char* ext) {
    common::FileDialog d;
    d.title = title;
    d.filter = filter;
    d.defaultExt = ext;
    return d;
}

// Written with CRLF line ends; buildControls turns them into plain newlines before showing the
// text.
const char* const kReleaseNotes =
    "Reliefbench\r\n"
    "\r\n"
    "Edits one Terragen heightfield of 257 x 257 points.\r\n"
    "\r\n"
    "Getting a heightfield in\r\n"
    "- Load tab: a Terragen terrain file (*.TER), a Windows bitmap of any depth (*.BMP; other sizes "
    "are stretched to 257 x 257), an 8-bit raw file of exactly 257 x 257 bytes (*.RAW) or, with "
    "16-bit, a heightmap of another terrain tool: 16-bit PNG, GeoTIFF or 16-bit raw (*.r16), all 16 "
    "bits kept (other sizes are stretched).\r\n"
    "- Clipboard tab: paste a picture copied from a paint program.\r\n"
    "- Blank Terrain tab: a flat terrain at the height of the slider.\r\n"
    "\r\n"
    "Filters\r\n"
    "- Add Noise: random offsets of up to the amount chosen.\r\n"
    "- Pixelize: blocks of the chosen size take the height of their top-left point.\r\n"
    "- Histogram Stretch: spreads the heights over the whole range available.\r\n"
    "- Posterize: keeps only the chosen number of bits of every height.\r\n"
    "Preview shows the result at half size without changing the heightfield; Apply changes it. "
    "Sliders may be moved while a filter runs: the rest of the run uses the new setting.\r\n"
    "\r\n"
    "Getting it out\r\n"
    "- Save tab: terrain file, bitmap (24 bits), raw file or, with 16-bit, a 16-bit PNG, GeoTIFF or "
    "16-bit raw file with every bit of every height. Saving a bitmap or copying to the "
    "clipboard keeps only the top 8 bits of every height, also in the heightfield itself.\r\n"
    "\r\n"
    "Mouse over the heightfield: the height in percent; hold the left button for the height in "
    "decimal, the right button for hexadecimal.\r\n"
    "\r\n"
    "From a shell, reliefbench --help lists the options for working without the window.\r\n";

} // namespace

// Hands the filters the current slider positions. Each call reads the slider anew, so a value
// changed during a run, while loadProgress processes events, takes effect for the rest of that
// run.
class TForm1::SliderSettings : public FilterSettings {
  public:
    explicit SliderSettings(TForm1& f) : f_(f) {}
    // Percent, 0 to 100, from TrackBar2's range.
    int noiseAmount() const override { return f_.TrackBar2->value(); }
    // Block height, 1 to 32.
    int pixelRows() const override { return f_.TrackBar3->value(); }
    // Block width, 1 to 32.
    int pixelColumns() const override { return f_.TrackBar4->value(); }
    // Bits kept, 1 to 15.
    int bitDepth() const override { return f_.TrackBar5->value(); }

  private:
    // The form owns this object and deletes it in its destructor, so the reference does not
    // outlive the form.
    TForm1& f_;
};

// The frame of every long operation: buttons off (for those that let the
// window run its events), hourglass, and everything restored at the end.
// Errors are shown once the frame has closed, so the box never sits under
// the hourglass with the buttons still off.
class TForm1::BusyScope {
  public:
    // Only runs that process events (disableButtons true) lock the buttons, mark the form busy for
    // closeEvent and clear any stop request left from an earlier run.
    BusyScope(TForm1& f, bool disableButtons) : f_(f), disable_(disableButtons) {
        if (disable_) {
            f_.Activebuttons(false);
            f_.busy_ = true;
            f_.stop_ = false;
        }
        // The wait cursor goes on for every run; the destructor pops it again, keeping Qt's
        // override-cursor stack balanced.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyScope() {
        // Resets the bar and repaints all image views whether the run finished, stopped or failed.
        f_.ProgressBar1->setValue(0);
        QApplication::restoreOverrideCursor();
        f_.refreshPictures();
        if (disable_) {
            f_.Activebuttons(true);
            f_.busy_ = false;
            // Last, so a close that arrived during the run is carried out only after the buttons
            // and busy flag are restored.
            f_.finishRun();
        }
    }

  private:
    TForm1& f_;
    bool disable_;
};

TForm1::TForm1(common::Prompter& prompter, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      prompter_(prompter) {
    setObjectName("Form1");
    setWindowTitle("The Reliefbench");
    setFont(common::layoutFont("MS Sans Serif", common::layoutPixelSize(8)));
    // SliderSettings reads the sliders only when asked, so it may exist before buildControls
    // creates them.
    settings_ = new SliderSettings(*this);
    helpFolder = common::helpFolder(QString::fromStdString(common::programDir()), "reliefbench");
    // The client area of 590 x 397 holds every control; the menu bar stands above it.
    client_ = new QWidget(this);
    client_->setObjectName("client");
    // The menu is built first because its height decides where the client area starts.
    buildMenu();
    const int top = menuBar_->sizeHint().height();
    client_->setGeometry(0, top, 590, 397);
    // Fixed size: every control is placed by absolute pixel coordinates and would not follow a
    // resize.
    setFixedSize(590, top + 397);
    buildControls();
    // FormCreate: statistics, then a blank terrain at height 0.
    maxmin();
    ClearActiveBitmap(0);
}

TForm1::~TForm1() {
    // The widgets are Qt children and go with the form; settings_ is not a QObject and needs this
    // delete.
    delete settings_;
}

QString TForm1::panelText(int panel) const {
    // at() throws std::out_of_range for a panel other than 0 or 1.
    return panels_.at(static_cast<std::size_t>(panel))->text();
}

void TForm1::setHint(QWidget* w, const QString& hint) {
    // The status tip reaches event() as a QStatusTipEvent and ends up in status panel 0; the
    // tooltip shows on hover.
    w->setToolTip(hint);
    w->setStatusTip(hint);
}

QAbstractButton* TForm1::makeButton(QWidget* page, int number, const QString& caption, const QString& hint,
                                    int x, int y, bool tall, void (TForm1::*handler)()) {
    // One glyph per button number, indexed by number - 1: open glyphs for loads, save glyphs for
    // saves, info for previews and apply for applies.
    static const QStyle::StandardPixmap glyphs[kButtons] = {
        QStyle::SP_DialogOpenButton,    QStyle::SP_DialogOpenButton,       QStyle::SP_DialogOpenButton,
        QStyle::SP_DialogSaveButton,    QStyle::SP_DialogSaveButton,       QStyle::SP_DialogSaveButton,
        QStyle::SP_FileDialogNewFolder, QStyle::SP_FileDialogContentsView, QStyle::SP_DialogOkButton,
        QStyle::SP_FileDialogInfoView,  QStyle::SP_DialogApplyButton,      QStyle::SP_FileDialogInfoView,
        QStyle::SP_DialogApplyButton,   QStyle::SP_FileDialogInfoView,     QStyle::SP_DialogApplyButton,
        QStyle::SP_FileDialogInfoView,  QStyle::SP_DialogApplyButton,      QStyle::SP_DialogOpenButton,
        QStyle::SP_DialogSaveButton};
    QAbstractButton* b;
    // number is 1-based; 0 or a number above kButtons would index outside both glyphs and
    // buttons_.
    const QIcon icon = style()->standardIcon(glyphs[number - 1]);
    // Tall buttons are the 50 x 60 tool buttons of the lower tabs, with text under a 24-pixel
    // icon; the others are the 75 x 28 Preview and Apply buttons.
    if (tall) {
        auto* t = new QToolButton(page);
        t->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        t->setIconSize(QSize(24, 24));
        t->setGeometry(x, y, 50, 60);
        b = t;
    } else {
        auto* p = new QPushButton(page);
        p->setIconSize(QSize(16, 16));
        p->setGeometry(x, y, 75, 28);
        b = p;
    }
    b->setIcon(icon);
    b->setText(caption);
    b->setObjectName(QString("BitBtn%1").arg(number));
    setHint(b, hint);
    // The member pointer is captured so one connect form serves every handler; the clicked(bool)
    // argument is dropped.
    connect(b, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
    // Registers the button so Activebuttons can switch it together with all the others.
    buttons_[static_cast<std::size_t>(number - 1)] = b;
    return b;
}

QSlider* TForm1::makeSlider(QWidget* parent, const QString& name, int min, int max, int pos,
                            const QString& hint) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(name);
    s->setRange(min, max);
    // The value is set after the range so it is checked against the final range, not QSlider's
    // default of 0 to 99.
    s->setValue(pos);
    s->setTickPosition(QSlider::TicksBelow);
    setHint(s, hint);
    return s;
}

QLabel* TForm1::makeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w,
                          int h) {
    auto* l = new QLabel(text, parent);
    // Unnamed labels are fixed captions that no code looks up.
    if (!name.isEmpty()) l->setObjectName(name);
    l->setGeometry(x, y, w, h);
    return l;
}

ImageView* TForm1::makePreview(QWidget* page, PreviewId id, const QString& name, const QString& hint) {
    auto* frame = new QFrame(page);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The 132-pixel sunken frame has a 2-pixel border, so the 128 x 128 view at (8, 152) sits just
    // inside it.
    frame->setGeometry(6, 150, 132, 132);
    // The view keeps only a pointer to this preview picture inside hf_, a member that lives as
    // long as the form.
    auto* v = new ImageView(&hf_.preview(id), page);
    v->setObjectName(name);
    v->setGeometry(8, 152, 128, 128);
    setHint(v, hint);
    // The id is captured so one slot serves every preview; the buttons are ignored there.
    connect(v, &ImageView::mouseMoved, this,
            [this, id](int x, int y, Qt::MouseButtons) { PreviewMouseMove(id, x, y); });
    // previews_ is indexed by the PreviewId value; refreshPictures walks it.
    previews_[static_cast<std::size_t>(id)] = v;
    return v;
}

namespace {
// Tabs as narrow as their texts allow: a thin frame, the given side padding;
// the chosen tab stands higher than the others.
QString compactTabs(int padding) {
    // The selected tab gets the window background and no top margin; unselected tabs drop by 2
    // pixels, so the chosen one stands higher.
    return QString("QTabBar::tab { padding: 2px %1px; border: 1px solid palette(mid); border-bottom: none;"
                   " background: palette(button); }"
                   " QTabBar::tab:selected { background: palette(window); }"
                   " QTabBar::tab:!selected { margin-top: 2px; background: palette(midlight); }")
        .arg(padding);
}
} // namespace

void TForm1::buildMenu() {
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName("MainMenu1");
    QMenu* help = menuBar_->addMenu("&Help");
    help->setObjectName("Help1");
    // Opens the help pages in the browser through ShowHelp.
    QAction* contents = help->addAction("Reliefbench &Help", this, [this] { ShowHelp(); });
    contents->setObjectName("HelpContents");
    contents->setShortcut(QKeySequence::HelpContents);
    contents->setStatusTip("Open the help pages in the web browser");
    help->addSeparator();
    QAction* about = help->addAction("&About Reliefbench", this, [this] { ShowAbout(); });
    about->setObjectName("About1");
    about->setStatusTip("Version and licence");
    // F1 works wherever the focus is, also while the menu is closed.
    addAction(contents);
}

void TForm1::ShowHelp() {
    // The pages are looked up from index.html in helpFolder, which the constructor derives from
    // the program's folder.
    common::openHelpPage(prompter_, "Reliefbench", helpFolder, "index.html", openUrl);
}

void TForm1::ShowAbout() {
    // Version and licence text come from common constants, not from this file.
    prompter_.message("About Reliefbench",
                      std::string("Reliefbench ") + common::kSuiteVersion +
                          "\n\nEdits one Terragen heightfield of 257 x 257 points.\n\n" +
                          common::kSuiteLicenceNotice,
                      common::Icon::Information);
}

void TForm1::buildControls() {
    // Filter tabs and release notes.
    PageControl1 = new QTabWidget(client_);
    PageControl1->setObjectName("PageControl1");
    // 321 x 377 fills the client area left of the main picture, down to the status bar at y 378.
    PageControl1->setGeometry(0, 0, 321, 377);
    // The five tabs fit the row side by side; with a wider fallback font the
    // row scrolls instead of cutting the last one.
    PageControl1->setUsesScrollButtons(true);
    PageControl1->tabBar()->setExpanding(false);
    PageControl1->setStyleSheet(compactTabs(1));

    // Pages are added in creation order, so the tabs run Add Noise, Pixelize, Histogram Stretch,
    // Posterize, Release Notes.
    auto filterPage = [this](const QString& title) {
        auto* page = new QWidget;
        PageControl1->addTab(page, title);
        return page;
    };
    // Sliders and value labels are made on the page, then reparented into the group box and
    // repositioned, so their earlier geometry does not matter.
    auto sliderGroup = [this](QWidget* page, const QString& caption, int y, QSlider* slider, QLabel* value) {
        auto* g = new QGroupBox(caption, page);
        g->setGeometry(6, y, 301, 58);
        slider->setParent(g);
        slider->setGeometry(10, 20, 230, 30);
        value->setParent(g);
        value->setGeometry(250, 24, 44, 20);
        return g;
    };

    // Add Noise.
    QWidget* noise = filterPage("Add Noise");
    // Noise amount in percent, 0 to 100, with ticks every 5.
    TrackBar2 = makeSlider(noise, "TrackBar2", 0, 100, 0, "Amount of Noise to apply");
    TrackBar2->setTickInterval(5);
    Label4 = makeLabel(noise, "Label4", "0%", 0, 0, 40, 20);
    sliderGroup(noise, "Amount of Noise", 6, TrackBar2, Label4);
    makePreview(noise, PreviewId::Noise, "Image2", "Preview of Heightmap with noise applied");
    makeButton(noise, 10, "Preview", "Preview Heightfield with Noise", 150, 152, false,
               &TForm1::BitBtn10Click);
    makeButton(noise, 11, "Apply", "Apply Noise to Heightfield", 150, 188, false, &TForm1::BitBtn11Click);

    // Pixelize.
    QWidget* pix = filterPage("Pixelize");
    // Block sizes run from 1 to 32, starting at 1.
    TrackBar3 = makeSlider(pix, "TrackBar3", 1, 32, 1, "Vertical size of pixels");
    Label7 = makeLabel(pix, "Label7", "1", 0, 0, 40, 20);
    setHint(Label7, "Vertical size of Pixels");
    sliderGroup(pix, "Vertical size of pixels", 6, TrackBar3, Label7);
    TrackBar4 = makeSlider(pix, "TrackBar4", 1, 32, 1, "horizontal size of pixels");
    Label8 = makeLabel(pix, "Label8", "1", 0, 0, 40, 20);
    setHint(Label8, "Horizontal size of pixels");
    sliderGroup(pix, "Horizontal size of pixels", 70, TrackBar4, Label8);
    makePreview(pix, PreviewId::Pixelize, "Image3", "Preview of Pixelized lanscape");
    makeButton(pix, 12, "Preview", "Preview Pixelated Heightfield", 150, 152, false, &TForm1::BitBtn12Click);
    makeButton(pix, 13, "Apply", "Apply Pixelize filter to Heightfield", 150, 188, false,
               &TForm1::BitBtn13Click);

    // Histogram Stretch.
    QWidget* hist = filterPage("Histogram Stretch");
    auto* range = new QGroupBox("Range of Current Heightfield", hist);
    range->setGeometry(6, 6, 301, 122);
    makeLabel(range, "", "Maximum", 10, 22, 70, 18);
    Label11 = makeLabel(range, "Label11", "0%", 90, 22, 60, 18);
    setHint(Label11, "Highest point in Terrain");
    makeLabel(range, "", "Minimum", 10, 44, 70, 18);
    Label12 = makeLabel(range, "Label12", "0%", 90, 44, 60, 18);
    setHint(Label12, "Lowest point in terrain");
    // Word wrap lets the long range sentence that maxmin writes here span two lines.
    Label14 = makeLabel(range, "Label14", "The heightfield takes up 0% of the total dynamic range available",
                        10, 70, 280, 44);
    Label14->setWordWrap(true);
    Label14->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setHint(Label14, "Total range of the heightfield");
    makePreview(hist, PreviewId::Stretch, "Image4", "Preview of Histogram stretched heightfield");
    makeButton(hist, 14, "Preview", "Preview Histogram stretched Heightfield", 150, 152, false,
               &TForm1::BitBtn14Click);
    makeButton(hist, 15, "Apply", "Apply Histogram stretched Heightfield", 150, 188, false,
               &TForm1::BitBtn15Click);

    // Posterize.
    QWidget* post = filterPage("Posterize");
    // Starts at 15, the top of its range.
    TrackBar5 = makeSlider(post, "TrackBar5", 1, 15, 15, "Bit depth of heightfield");
    Label16 = makeLabel(post, "Label16", "15", 0, 0, 40, 20);
    setHint(Label16, "Bit depth of Heightfield");
    sliderGroup(post, "Bit depth of heightfield", 6, TrackBar5, Label16);
    makePreview(post, PreviewId::Posterize, "Image5", "Preview of Posterized landscape");
    makeButton(post, 16, "Preview", "Preview Posterized Heightfield", 150, 152, false,
               &TForm1::BitBtn16Click);
    makeButton(post, 17, "Apply", "Apply Posterize filter to Heightfield", 150, 188, false,
               &TForm1::BitBtn17Click);

    // Release notes, shown first.
    auto* notesPage = new QWidget;
    ReleaseNotes = new QPlainTextEdit(notesPage);
    ReleaseNotes->setObjectName("Memo1");
    ReleaseNotes->setReadOnly(true);
    ReleaseNotes->setFont(font());
    // Converts the CRLF line ends of kReleaseNotes to plain newlines.
    ReleaseNotes->setPlainText(QString::fromUtf8(kReleaseNotes).replace("\r\n", "\n"));
    ReleaseNotes->setGeometry(4, 4, 307, 320);
    PageControl1->addTab(notesPage, "Release Notes");
    PageControl1->setCurrentWidget(notesPage);

    // The main picture in its bevel.
    auto* bevel = new QFrame(client_);
    bevel->setObjectName("Bevel1");
    bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The 261-pixel bevel with its 2-pixel border frames the 257 x 257 view below, one widget
    // pixel per heightfield point, so mouse coordinates are grid coordinates.
    bevel->setGeometry(325, 1, 261, 261);
    Image1 = new ImageView(&hf_.picture(), client_);
    Image1->setObjectName("Image1");
    Image1->setGeometry(327, 3, 257, 257);
    setHint(Image1, "Current Heightmap");
    // Move signals go straight to MouseOverImage, whose parameters match.
    connect(Image1, &ImageView::mouseMoved, this, &TForm1::MouseOverImage);
    connect(Image1, &ImageView::mousePressed, this,
            [this](int x, int y, Qt::MouseButton, Qt::MouseButtons b) { MouseClickOverImage(x, y, b); });
    connect(Image1, &ImageView::mouseReleased, this,
            [this](int x, int y, Qt::MouseButtons) { Image1MouseUp(x, y); });

    // File, clipboard and blank terrain tabs.
    PageControl2 = new QTabWidget(client_);
    PageControl2->setObjectName("PageControl2");
    // Below the main picture and 257 wide, like it.
    PageControl2->setGeometry(328, 264, 257, 89);
    PageControl2->setStyleSheet(compactTabs(6));
    auto* load = new QWidget;
    PageControl2->addTab(load, "Load");
    // Tool buttons step by 54 pixels: 50 wide with 4 pixels between them.
    makeButton(load, 1, "*.TER", "Load Terragen Terrain file", 4, 1, true, &TForm1::LoadTerClick);
    makeButton(load, 2, "*.BMP", "Load Windows BMP file as height map", 58, 1, true, &TForm1::LoadBMPClick);
    makeButton(load, 3, "*.RAW", "Load RAW file as heightmap", 112, 1, true, &TForm1::LoadRawClick);
    makeButton(load, 18, "16-bit", "Load 16-bit PNG, GeoTIFF or raw heightmap", 166, 1, true,
               &TForm1::LoadHeightmapClick);
    auto* save = new QWidget;
    PageControl2->addTab(save, "Save");
    makeButton(save, 4, "*.TER", "Save Heightmap to Terragen TER file", 4, 1, true, &TForm1::SaveTerClick);
    makeButton(save, 5, "*.BMP", "Save Heightmap to BMP file", 58, 1, true, &TForm1::SaveToBitmap);
    makeButton(save, 6, "*.RAW", "Save Heightmap as RAW file", 112, 1, true, &TForm1::SaveRawClick);
    makeButton(save, 19, "16-bit", "Save Heightmap as 16-bit PNG, GeoTIFF or raw", 166, 1, true,
               &TForm1::SaveHeightmapClick);
    auto* clip = new QWidget;
    PageControl2->addTab(clip, "Clipboard");
    makeButton(clip, 7, "Copy", "Copy Heightfield to the Clipboard", 4, 1, true, &TForm1::CopyToClipboard);
    makeButton(clip, 8, "Paste", "Paste Heighfield from the Clipboard", 58, 1, true,
               &TForm1::PasteFromClipboard);
    auto* blank = new QWidget;
    PageControl2->addTab(blank, "Blank Terrain");
    makeLabel(blank, "Label2", "Height of Terrain", 4, 2, 120, 16);
    // Full 16-bit height range; arrow and page keys move it by 3000, about 4.6 percent.
    TrackBar1 = makeSlider(blank, "TrackBar1", 0, 65535, 0, "Height of New Terrain");
    TrackBar1->setSingleStep(3000);
    TrackBar1->setPageStep(3000);
    TrackBar1->setTickInterval(6000);
    TrackBar1->setGeometry(0, 20, 150, 30);
    Label1 = makeLabel(blank, "Label1", "0%", 154, 26, 40, 18);
    setHint(Label1, "Height of Terrain");
    makeButton(blank, 9, "OK", "Clear terrain", 198, 1, true, &TForm1::BlankTerrainClick);
    // The Load tab opens first.
    PageControl2->setCurrentIndex(0);

    ProgressBar1 = new QProgressBar(client_);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setGeometry(328, 360, 257, 17);
    // Progress reports are percentages, 0 to 100.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    // Two panels at the bottom: 250 pixels for hints and operations, 150
    // right-aligned for the mouse readouts; no size grip.
    StatusBar1 = new QFrame(client_);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setGeometry(0, 378, 590, 19);
    for (int i = 0; i < 2; ++i) {
        QLabel* p = new QLabel(StatusBar1);
        p->setObjectName(QString("Panel%1").arg(i));
        p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Panel 0 sits at x 0 and is 250 wide; panel 1 sits at x 252 and is 150 wide, leaving a
        // 2-pixel gap.
        p->setGeometry(i == 0 ? 0 : 252, 1, i == 0 ? 250 : 150, 18);
        p->setIndent(2);
        panels_[static_cast<std::size_t>(i)] = p;
    }
    panels_[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Slider changes.
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int v) {
        // The blank-height label shows a percent of the 16-bit range rather than the raw slider
        // value.
        Label1->setText(QString::fromStdString(percentText(static_cast<std::uint16_t>(v))));
    });
    connect(TrackBar2, &QSlider::valueChanged, this,
            [this](int v) { Label4->setText(QString::number(v) + "%"); });
    connect(TrackBar3, &QSlider::valueChanged, this, [this](int v) { Label7->setText(QString::number(v)); });
    connect(TrackBar4, &QSlider::valueChanged, this, [this](int v) { Label8->setText(QString::number(v)); });
    connect(TrackBar5, &QSlider::valueChanged, this, [this](int v) { Label16->setText(QString::number(v)); });
}

// --- helpers ---------------------------------------------------------------

bool TForm1::event(QEvent* e) {
    // Status tips from child widgets and menu actions propagate up to the window; here they go to
    // panel 0 and are consumed.
    if (e->type() == QEvent::StatusTip) {
        Showhint(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QWidget::event(e);
}

void TForm1::closeEvent(QCloseEvent* e) {
    if (busy_) {
        // A run is in progress further down the stack: stop it, close after.
        stop_ = true;
        closePending_ = true;
        // Ignoring the event keeps the window open; finishRun closes it once BusyScope ends the
        // run.
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

void TForm1::finishRun() {
    if (closePending_) {
        closePending_ = false;
        // Deferred to the event loop, so the close happens after the handler that ran the job has
        // returned, not from inside BusyScope's destructor.
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TForm1::Showhint(const QString& hint) {
    setPanel(0, hint);
}

void TForm1::setPanel(int panel, const QString& text) {
    panels_.at(static_cast<std::size_t>(panel))->setText(text);
}

void TForm1::Activebuttons(bool enabled) {
    // Covers every button made by makeButton; sliders and tabs stay enabled, which lets the
    // sliders steer a running filter.
    for (QAbstractButton* b : buttons_)
        b->setEnabled(enabled);
}

void TForm1::refreshPictures() {
    // update() only schedules a repaint; processEvents in loadProgress makes it visible during a
    // run.
    Image1->update();
    for (ImageView* v : previews_)
        v->update();
}

common::Progress TForm1::loadProgress() {
    // Each report sets the bar, repaints the pictures and runs pending events, so the window
    // redraws, sliders move and a close can be requested. The address of stop_, the flag
    // closeEvent sets, goes along with it.
    return common::Progress{[this](int v) {
                                ProgressBar1->setValue(v);
                                refreshPictures();
                                QCoreApplication::processEvents();
                            },
                            &stop_};
}

common::Progress TForm1::saveProgress() {
    // Only moves the bar and processes no events, so saves need not lock the buttons; no stop flag
    // is given.
    return common::Progress{[this](int v) { ProgressBar1->setValue(v); }};
}

bool TForm1::confirmReplace() {
    // Asks only while hf_.replaceFlag() is set; any answer but Yes cancels.
    if (!hf_.replaceFlag()) return true;
    return prompter_.ask("Confirm", kReplaceQuestion, common::Buttons::YesNo, common::Icon::Question) ==
           common::Answer::Yes;
}

void TForm1::showError(const std::string& text) {
    prompter_.message("Reliefbench", text, common::Icon::Error);
}

void TForm1::maxmin() {
    // Recomputes the statistics first; the three labels then show the texts hf_ derives from them.
    hf_.maxmin();
    Label11->setText(QString::fromStdString(hf_.maximumText()));
    Label12->setText(QString::fromStdString(hf_.minimumText()));
    Label14->setText(QString::fromStdString(hf_.rangeText()));
}

// --- files -----------------------------------------------------------------

void TForm1::runFileJob(bool loading, const std::string& path, const FileJob& job) {
    std::string error;
    bool ok;
    {
        // Only loads lock the buttons, since only loadProgress processes events. The inner block
        // closes the busy frame before the range is updated and any error is shown.
        BusyScope busy(*this, loading);
        setPanel(0, (loading ? "Loading " : "Saving ") + common::qs(path));
        ok = job(loading ? loadProgress() : saveProgress(), &error);
    }
    // Runs after every load, whether it succeeded or not.
    if (loading) maxmin();
    if (!ok) showError(error);
}

void TForm1::LoadTerClick() {
    std::optional<std::string> path;
    // path stays empty when replacing is declined, so that case and a cancelled dialog both take
    // the early return.
    if (confirmReplace()) path = prompter_.openFile(dialog("Open", kTerFilter, "TER"));
    if (!path) {
        // Refreshes the range even though nothing was loaded.
        maxmin();
        return;
    }
    runFileJob(true, *path, [&](const common::Progress& p, std::string* error) {
        return loadTerrainFile(hf_, *path, p, error);
    });
}

void TForm1::OpenFile(const std::string& path) {
    // Picks the loader by extension without confirmReplace, since main calls this for the file
    // named on the command line. Example: "Hills.TERRAIN" yields ".TERRAIN", which is lowered to
    // ".terrain" and loads as a terrain file.
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".ter" || ext == ".terrain") {
        runFileJob(true, path, [&](const common::Progress& p, std::string* error) {
            return loadTerrainFile(hf_, path, p, error);
        });
    } else if (ext == ".raw") {
        LoadRawFile(path);
    } else if (ext == ".bmp") {
        LoadBitmap(path);
    } else if (common::heightmapKindOf(path)) {
        LoadHeightmap(path);
    } else {
        showError("Cannot open \"" + path +
                  "\": not a kind of file Reliefbench loads (.ter, .bmp, .raw, .png, .tif or .r16)");
    }
}

void TForm1::SaveTerClick() {
    // Saving never asks confirmReplace, since it replaces no heights.
    auto path = prompter_.saveFile(dialog("Save As", kTerFilter, "TER"));
    if (!path) return;
    runFileJob(false, *path, [&](const common::Progress& p, std::string* error) {
        return saveTerrainFile(hf_, *path, p, error);
    });
}

void TForm1::LoadRawClick() {
    if (!confirmReplace()) return;
    if (auto path = prompter_.openFile(dialog("Open", kRawFilter, "Raw"))) LoadRawFile(*path);
}

void TForm1::LoadRawFile(const std::string& path) {
    RawResult r = RawResult::Ok;
    // r is set inside the job. The job reports success for WrongDimensions, so runFileJob shows no
    // generic error box; only IoError carries error text.
    runFileJob(true, path, [&](const common::Progress& p, std::string* error) {
        r = loadRawFile(hf_, path, p, error);
        return r != RawResult::IoError;
    });
    // The dimension message comes after runFileJob returns, so it appears once the busy frame has
    // closed.
    if (r == RawResult::WrongDimensions) prompter_.message("Error", kRawWrongDimensions, common::Icon::Error);
}

void TForm1::SaveRawClick() {
    if (auto path = prompter_.saveFile(dialog("Save As", kRawFilter, "Raw"))) SaveRawFile(*path);
}

void TForm1::SaveRawFile(const std::string& path) {
    runFileJob(false, path, [&](const common::Progress& p, std::string* error) {
        return saveRawFile(hf_, path, p, error);
    });
}

void TForm1::LoadHeightmapClick() {
    if (!confirmReplace()) return;
    if (auto path = prompter_.openFile(dialog("Open", kHeightmapFilter, "png"))) LoadHeightmap(*path);
}

void TForm1::LoadHeightmap(const std::string& path) {
    runFileJob(true, path, [&](const common::Progress& p, std::string* error) {
        return loadHeightmapFile(hf_, path, p, error);
    });
}

void TForm1::SaveHeightmapClick() {
    auto path = prompter_.saveFile(dialog("Save As", kHeightmapFilter, "png"));
    if (!path) return;
    // The kind comes from the chosen file name, for example ".r16" for a 16-bit raw file.
    const auto kind = common::heightmapKindOf(*path);
    if (!kind) {
        showError("Cannot tell the kind of \"" + *path + "\": use a name ending in .png, .tif or .r16");
        return;
    }
    // saveHeightmapFile takes no progress, so the bar stays at 0 during this save.
    runFileJob(false, *path, [&](const common::Progress&, std::string* error) {
        return saveHeightmapFile(hf_, *path, *kind, error);
    });
}

void TForm1::LoadBMPClick() {
    if (!confirmReplace()) return;
    if (auto path = prompter_.openFile(dialog("Open", kBmpFilter, "BMP"))) LoadBitmap(*path);
}

void TForm1::LoadBitmap(const std::string& path) {
    runFileJob(true, path, [&](const common::Progress& p, std::string* error) {
        return loadBitmapFile(hf_, path, p, error);
    });
}

void TForm1::SaveToBitmap() {
    auto path = prompter_.saveFile(dialog("Save As", kBmpFilter, "BMP"));
    if (!path) return;
    std::string error;
    bool ok;
    {
        // No button lock: saveBitmapFile is given no progress callback.
        BusyScope busy(*this, false);
        setPanel(0, "Quantizing Heightfield data");
        ok = saveBitmapFile(hf_, *path, &error);
        // Inside the scope because saving a bitmap keeps only the top 8 bits of each height in hf_
        // too, which changes the range.
        maxmin();
    }
    if (!ok) showError(error);
}

void TForm1::CopyToClipboard() {
    // No button lock: quantize and the clipboard copy get no progress callback.
    BusyScope busy(*this, false);
    setPanel(0, "Quantizing Heightfield data");
    // Cuts hf_ itself to the top 8 bits of each height, so the range is recomputed next.
    quantize(hf_);
    maxmin();
    // The clipboard gets the picture rendered from hf_, not the 16-bit heights.
    QApplication::clipboard()->setImage(common::toQImage(hf_.picture()));
}

void TForm1::PasteFromClipboard() {
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    // Without an image on the clipboard the paste does nothing, not even ask for confirmation.
    if (!mime || !mime->hasImage()) return;
    if (confirmReplace()) {
        // Fetched before the busy frame starts processing events.
        QImage image = QApplication::clipboard()->image();
        BusyScope busy(*this, true);
        setPanel(0, "Loading Heightfield From Clipboard");
        // A null image leaves the heightfield untouched.
        if (!image.isNull()) loadPicture(hf_, common::fromQImage(image), loadProgress());
    }
    // Runs also when replacing was declined.
    maxmin();
}

void TForm1::BlankTerrainClick() {
    ClearActiveBitmap(TrackBar1->value());
}

void TForm1::ClearActiveBitmap(int height) {
    // Clamps to the 16-bit range before the narrowing cast; the constructor's 0 and the slider's 0
    // to 65535 already lie inside it.
    blankTerrain(hf_, static_cast<std::uint16_t>(std::clamp(height, 0, 65535)));
    // Shows the slider's height, not the height argument; both are 0 when the constructor calls
    // this.
    Label1->setText(QString::fromStdString(percentText(static_cast<std::uint16_t>(TrackBar1->value()))));
    maxmin();
    // Repaints directly, since no BusyScope runs here.
    refreshPictures();
}

// --- filters -----------------------------------------------------------------

void TForm1::BitBtn10Click() {
    // Preview runs change only the preview picture, so no maxmin follows.
    BusyScope busy(*this, true);
    rng_.randomize();
    previewNoise(hf_, *settings_, rng_, loadProgress());
}

void TForm1::BitBtn11Click() {
    {
        BusyScope busy(*this, true);
        rng_.randomize();
        applyNoise(hf_, *settings_, rng_, loadProgress());
    }
    // Apply changes the heights; the range is recomputed after the busy frame closes, as in
    // runFileJob.
    maxmin();
}

void TForm1::BitBtn12Click() {
    BusyScope busy(*this, true);
    previewPixelize(hf_, *settings_, loadProgress());
}

void TForm1::BitBtn13Click() {
    {
        BusyScope busy(*this, true);
        applyPixelize(hf_, *settings_, loadProgress());
    }
    maxmin();
}

void TForm1::BitBtn14Click() {
    BusyScope busy(*this, true);
    // Stretch has no setting, so settings_ is not passed.
    previewStretch(hf_, loadProgress());
}

void TForm1::BitBtn15Click() {
    {
        BusyScope busy(*this, true);
        applyStretch(hf_, loadProgress());
    }
    maxmin();
}

void TForm1::BitBtn16Click() {
    BusyScope busy(*this, true);
    previewPosterize(hf_, *settings_, loadProgress());
}

void TForm1::BitBtn17Click() {
    {
        BusyScope busy(*this, true);
        applyPosterize(hf_, *settings_, loadProgress());
    }
    maxmin();
}

// --- mouse readouts ------------------------------------------------------------

namespace {
bool onGrid(int x, int y) {
    // Qt keeps sending moves and releases to the widget while a button is held, even outside it,
    // so points off the grid can arrive here and are rejected.
    return x >= 0 && y >= 0 && x < kGrid && y < kGrid;
}
} // namespace

void TForm1::MouseOverImage(int x, int y, Qt::MouseButtons buttons) {
    if (!onGrid(x, y)) return;
    const std::uint16_t h = hf_.height(x, y);
    // Left wins when both buttons are held; with none held, which mouse tracking allows, the
    // percent is shown.
    if (buttons & Qt::LeftButton)
        setPanel(1, QString::fromStdString(decimalText(h)));
    else if (buttons & Qt::RightButton)
        setPanel(1, QString::fromStdString(hexText(h)));
    else
        setPanel(1, QString::fromStdString(percentText(h)));
}

// A press with only the middle button leaves the readout as it was.
void TForm1::MouseClickOverImage(int x, int y, Qt::MouseButtons buttons) {
    if (!onGrid(x, y)) return;
    const std::uint16_t h = hf_.height(x, y);
    if (buttons & Qt::LeftButton)
        setPanel(1, QString::fromStdString(decimalText(h)));
    else if (buttons & Qt::RightButton)
        setPanel(1, QString::fromStdString(hexText(h)));
}

void TForm1::Image1MouseUp(int x, int y) {
    if (!onGrid(x, y)) return;
    // After any release the readout returns to percent, even if another button is still down.
    setPanel(1, QString::fromStdString(percentText(hf_.height(x, y))));
}

void TForm1::PreviewMouseMove(PreviewId id, int x, int y) {
    // kPreviewVisible bounds the part of the preview whose pixels are read.
    if (x < 0 || y < 0 || x >= kPreviewVisible || y >= kPreviewVisible) return;
    // The value is read back from the green channel of the 32-bit preview pixel rather than from
    // hf_'s heights, so it shows the previewed result.
    setPanel(1, QString::fromStdString(greyPercentText(common::greenOf(hf_.preview(id).at(x, y)))));
}

} // namespace reliefbench::ui
