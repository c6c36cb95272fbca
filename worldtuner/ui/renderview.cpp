/*
 * A window that follows one Terragen render through to the shown picture. RenderTimer, once
 * running, polls the renderer every 200 ms and shows the file names and the elapsed time. When the
 * renderer's OnRendered reports a bitmap, Rendered stops the polling. DelayTimer then retries
 * loading the bitmap every 500 ms until it loads, swaps the information group for the scrolling
 * picture and enables saving. Closing stops both timers, cancels a render still under way, deletes
 * the bitmap unless "Keep Image" is checked and emits closed.
 */
#include "ui/renderview.h"
#include "common/numtext.h"
#include "common/qt/qtprompter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

using common::qs;
using common::ss;

namespace worldtuner::ui {

TRenderView::TRenderView(worldtuner::RenderEnvironment& env, const worldtuner::WtOptions& options,
                         common::Prompter& prompter, QWidget* parent)
    : QWidget(parent), Renderer(env, options, &prompter), env_(env), options_(options), prompter_(prompter) {
    setObjectName("RenderView");
    setWindowTitle("Rendering Image...");
    Renderer.Interval = 200;
    // The renderer's report is routed to Rendered; the TTerragen argument is not used.
    Renderer.OnRendered = [this](worldtuner::TTerragen&, const std::string& bitmap) { Rendered(bitmap); };
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    CloseButton = new QPushButton("Close", this);
    CloseButton->setObjectName("CloseButton");
    SaveButton = new QPushButton("Save as...", this);
    SaveButton->setObjectName("SaveButton");
    // Saving stays off until DelayTimerTimer has loaded a picture.
    SaveButton->setEnabled(false);
    KeepImage = new QCheckBox("Keep Image", this);
    KeepImage->setObjectName("KeepImage");
    // Starts from the options; closeEvent reads the box when it decides whether to delete the
    // bitmap.
    KeepImage->setChecked(options.KeepRenderedImages);
    StretchImage = new QCheckBox("Stretch Image", this);
    StretchImage->setObjectName("StretchImage");
    StretchImage->setChecked(true);
    top->addWidget(CloseButton);
    top->addWidget(SaveButton);
    top->addWidget(KeepImage);
    top->addWidget(StretchImage);
    top->addStretch();
    v->addLayout(top);
    RenderingGroup = new QGroupBox("Rendering Image", this);
    RenderingGroup->setObjectName("RenderingGroup");
    auto* g = new QVBoxLayout(RenderingGroup);
    auto* text =
        new QLabel("Terragen is currently rendering your image.  When it has finished, it will be displayed "
                   "here.  If Terragen encounters an error or is manually shut down, this window will "
                   "remain open forever",
                   RenderingGroup);
    text->setWordWrap(true);
    g->addWidget(text);
    g->addWidget(new QLabel("World being rendered is stored in:", RenderingGroup));
    WorldLabel = new QLabel(RenderingGroup);
    WorldLabel->setObjectName("WorldLabel");
    WorldLabel->setWordWrap(true);
    g->addWidget(WorldLabel);
    g->addWidget(new QLabel("Image will be rendered to: ", RenderingGroup));
    OutputLabel = new QLabel(RenderingGroup);
    OutputLabel->setObjectName("OutputLabel");
    OutputLabel->setWordWrap(true);
    g->addWidget(OutputLabel);
    // The terrain Terragen loads, and where it comes from.
    TerrainLabel = new QLabel(RenderingGroup);
    TerrainLabel->setObjectName("TerrainLabel");
    TerrainLabel->setWordWrap(true);
    g->addWidget(TerrainLabel);
    g->addStretch();
    v->addWidget(RenderingGroup, 1);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName("ScrollBox");
    Picture = new QLabel;
    Picture->setObjectName("Picture");
    ScrollBox->setWidget(Picture);
    // Hidden until the picture loads, when it takes the place of the rendering group.
    ScrollBox->hide();
    v->addWidget(ScrollBox, 1);
    auto* status = new QStatusBar(this);
    // Captions sit at the even indexes, values at 1 (image size), 3 (display size) and 5 (elapsed
    // time); panel 6 stays empty.
    const char* captions[7] = {"Image size:", "", "Display size:", "", "Elapsed time:", "0 s.", ""};
    for (int i = 0; i < 7; ++i) {
        Panels[static_cast<std::size_t>(i)] = new QLabel(captions[i], status);
        // Only the empty last panel stretches, so the other panels keep to the left.
        status->addWidget(Panels[static_cast<std::size_t>(i)], i == 6 ? 1 : 0);
    }
    v->addWidget(status);
    RenderTimer = new QTimer(this);
    RenderTimer->setInterval(200);
    DelayTimer = new QTimer(this);
    DelayTimer->setInterval(500);
    connect(RenderTimer, &QTimer::timeout, this, &TRenderView::RenderTimerTimer);
    connect(DelayTimer, &QTimer::timeout, this, &TRenderView::DelayTimerTimer);
    connect(CloseButton, &QPushButton::clicked, this, &TRenderView::close);
    connect(SaveButton, &QPushButton::clicked, this, &TRenderView::SaveAsClick);
    connect(StretchImage, &QCheckBox::toggled, this, &TRenderView::StretchImageClick);
    resize(520, 420);
    // Centres the window on the available area of its screen.
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

TRenderView::~TRenderView() = default;

void TRenderView::RenderTimerTimer() {
    Renderer.Poll();
    if (!Renderer.Enabled && !Renderer.RenamePending && bitmap_.empty()) {
        // Stopped without a picture (an inconsistent rename): nothing more will come.
        RenderTimer->stop();
    }
    WorldLabel->setText(qs(Renderer.WorldFile));
    OutputLabel->setText(qs(Renderer.OutputFile));
    // RenderStart above 0 means the render has begun; once a bitmap is reported, the time is no
    // longer refreshed here.
    if (bitmap_.empty() && Renderer.RenderStart > 0)
        Panels[5]->setText(
            qs(worldtuner::ElapsedText(env_.Now() - Renderer.RenderStart, options_.TGLoadTime)));
}

void TRenderView::Rendered(const std::string& bitmap) {
    setWindowTitle("Image rendered; waiting...");
    // A non-empty bitmap_ is also what lets closeEvent delete the file.
    bitmap_ = bitmap;
    RenderTimer->stop();
    DelayTimer->start();
}

void TRenderView::DelayTimerTimer() {
    QPixmap p;
    if (!p.load(qs(bitmap_))) return; // not complete yet: tried again at the next tick
    pixmap_ = p;
    Picture->setPixmap(pixmap_);
    RenderingGroup->hide();
    ScrollBox->show();
    shown_ = true;
    SaveButton->setEnabled(true);
    // Called after shown_ is set, because it does nothing before that.
    StretchImageClick();
    setWindowTitle("Image Rendered: " + qs(bitmap_));
    // The picture's pixel size, for example "640x480".
    Panels[1]->setText(qs(common::formatInt(pixmap_.width()) + "x" + common::formatInt(pixmap_.height())));
    showDisplaySize();
    // The final time runs from start to stop, not to now, so it stays fixed after the render.
    Panels[5]->setText(
        qs(worldtuner::ElapsedText(Renderer.RenderStop - Renderer.RenderStart, options_.TGLoadTime)));
    // Stopped only after a successful load; failed loads leave the timer running.
    DelayTimer->stop();
}

void TRenderView::StretchImageClick() {
    if (!shown_) return;
    if (StretchImage->isChecked()) {
        // Stretched: the picture fills the viewport and scroll bars are never shown.
        ScrollBox->setWidgetResizable(true);
        Picture->setScaledContents(true);
        ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        ScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        ScrollBox->setWidgetResizable(false);
        Picture->setScaledContents(false);
        // Unstretched: the picture keeps the bitmap's own size and scrolls as needed.
        Picture->resize(pixmap_.size());
        ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        ScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    showDisplaySize();
}

void TRenderView::showDisplaySize() {
    if (!shown_) return;
    // When stretched, the size shown is the viewport's; otherwise it is the picture's, which
    // equals the bitmap's.
    QSize s = StretchImage->isChecked() ? ScrollBox->viewport()->size() : Picture->size();
    Panels[3]->setText(qs(common::formatInt(s.width()) + "x" + common::formatInt(s.height())));
}

void TRenderView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A window resize changes the viewport and with it the display size.
    showDisplaySize();
}

void TRenderView::SaveAsClick() {
    if (pixmap_.isNull()) return;
    common::FileDialog d;
    d.title = "Save as";
    d.filter = "Bitmaps (*.bmp)|*.bmp";
    d.defaultExt = "bmp";
    auto name = prompter_.saveFile(d);
    if (!name) return;
    // The file is written in BMP format whatever extension the chosen name has.
    std::string path = common::withDefaultExt(*name, "bmp");
    if (!pixmap_.save(qs(path), "BMP"))
        prompter_.message("Worldtuner", "Cannot write the picture to " + path + ".", common::Icon::Error);
}

void TRenderView::closeEvent(QCloseEvent* e) {
    RenderTimer->stop();
    DelayTimer->stop();
    // Abandoned before Terragen finished: Terragen is ended, then our
    // generated files go, with any picture it had begun.
    if (Renderer.Enabled || Renderer.RenamePending) Renderer.Cancel();
    // A bitmap exists only once Rendered has reported one; it is deleted unless "Keep Image" is
    // checked.
    if (!bitmap_.empty() && !KeepImage->isChecked()) env_.DeleteFile(bitmap_);
    // Listeners are told before the base class handles the close.
    emit closed(this);
    QWidget::closeEvent(e);
}

} // namespace worldtuner::ui
