/*
 * Runs the preview window, which shows camera values, pitch and bank dials, a frame slider and
 * play controls during a preview or movie run. The run calls beginPass to set up the buttons and
 * show the window, then showFrame for each frame, waitStep between steps, and endRun at the close.
 * Controls act through the timer, whose timeouts call r_.tick(), or by writing r_.PlayState, where
 * -2 halts. showFrame draws into the OpenGL view when "3-D View" is checked and onto the map
 * overlay otherwise. It keeps the frame in shown_ so show3D can redraw it in the newly chosen
 * view, and settingSlider_ marks slider moves made by code so they are not taken as seeks.
 */
#include "ui/animform.h"

#include "common/qt/windowplace.h"
#include "ui/oglwindow.h"
#include "ui/placement.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace routely::ui {

namespace {
// Pen colour for both dial circles and their needles.
const QColor kDialBlue(0, 0, 170);
} // namespace

// Qt::Window makes this a top-level window even when it has a parent.
animform::animform(Routely& r, QWidget* parent) : QWidget(parent, Qt::Window), r_(r) {
    setObjectName("animform");
    setWindowTitle("Animation Preview");
    auto* root = new QVBoxLayout(this);

    auto* values = new QGroupBox("Camera", this);
    auto* grid = new QGridLayout(values);
    // Each row puts a caption in column 0 and an empty value label in column 1; the label is
    // returned so showFrame can set its text.
    auto addValue = [&](int row, const char* caption, const char* name) {
        grid->addWidget(new QLabel(caption, values), row, 0);
        auto* l = new QLabel(values);
        l->setObjectName(name);
        l->setMinimumWidth(70);
        grid->addWidget(l, row, 1);
        return l;
    };
    heading_ = addValue(0, "Heading:", "headinglabel");
    elevation_ = addValue(1, "Elevation:", "elevationlabel");
    speed_ = addValue(2, "Speed:", "speedlabel");
    frame_ = addValue(3, "Frame:", "framelabel");

    auto* dials = new QHBoxLayout;
    // drawDials sizes its pixmaps from these labels and draws radius-49 circles centred at y 50,
    // so the height of 100 fits them. The pitch dial is 50 wide with its centre at x 0, so only
    // its right half shows.
    auto addDial = [&](const char* caption, const char* name, int width) {
        auto* box = new QVBoxLayout;
        box->addWidget(new QLabel(caption, this));
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setFixedSize(width, 100);
        box->addWidget(l);
        dials->addLayout(box);
        return l;
    };
    pitchDial_ = addDial("Pitch", "Picture1", 50);
    bankDial_ = addDial("Bank", "Picture2", 100);

    auto* top = new QHBoxLayout;
    top->addWidget(values);
    top->addLayout(dials);
    root->addLayout(top);

    slider_ = new QScrollBar(Qt::Horizontal, this);
    slider_->setObjectName("HScroll1");
    // A placeholder range until beginPass sets the maximum from r_.frameSliderMax.
    slider_->setRange(0, 1);
    root->addWidget(slider_);

    auto* buttons = new QHBoxLayout;
    play_ = new QPushButton(">", this);
    play_->setObjectName("Command3");
    pause_ = new QPushButton("||", this);
    pause_->setObjectName("Command2");
    goto_ = new QPushButton("Go to...", this);
    goto_->setObjectName("Command4");
    halt_ = new QPushButton("&Halt && Close", this);
    halt_->setObjectName("Command1");
    view3d_ = new QCheckBox("3-D View", this);
    view3d_->setObjectName("Check1");
    view3d_->setVisible(false);
    for (QWidget* w :
         {static_cast<QWidget*>(play_), static_cast<QWidget*>(pause_), static_cast<QWidget*>(goto_),
          static_cast<QWidget*>(halt_), static_cast<QWidget*>(view3d_)})
        buttons->addWidget(w);
    root->addLayout(buttons);

    timer_ = new QTimer(this);
    timer_->setObjectName("Timer1");
    connect(timer_, &QTimer::timeout, this, [this] { r_.tick(); });
    connect(play_, &QPushButton::clicked, this, &animform::play);
    connect(pause_, &QPushButton::clicked, this, &animform::pause);
    connect(goto_, &QPushButton::clicked, this, &animform::goTo);
    // Halt only writes -2 into PlayState; it does not hide the window here.
    connect(halt_, &QPushButton::clicked, this, [this] { r_.PlayState = -2; });
    connect(slider_, &QScrollBar::valueChanged, this, &animform::sliderMoved);
    connect(view3d_, &QCheckBox::toggled, this, &animform::show3D);
    // Blank dials, so the pictures are not empty before the first frame.
    drawDials(0, 0, false);
}

void animform::setOpenGL(bool on) {
    // Needs an existing ogl window as well, so with ogl null the box stays hidden even when on is
    // true.
    view3d_->setVisible(on && ogl);
}

void animform::resetForPreview() {
    shown_.reset();
    for (QLabel* l : {heading_, elevation_, speed_, frame_})
        l->clear();
    settingSlider_ = true;
    slider_->setValue(1);
    settingSlider_ = false;
}

void animform::setTimerRunning(bool on) {
    if (on) {
        // The interval is in whole milliseconds and fps is clamped to at least 1: 25 fps gives 40
        // ms, 30 fps gives 33 ms, and 0 gives 1000 ms.
        timer_->start(1000 / std::max<int>(r_.options.framesPerSecond, 1));
    } else {
        timer_->stop();
        frameRateStop();
    }
    r_.timerRunning = on;
}

void animform::frameRateFrame() {
    // A frame drawn while stopped, such as show3D's redraw when paused, measures nothing and
    // clears the caption.
    if (!r_.timerRunning) {
        frameRateStop();
        return;
    }
    // The clock starts on the first measured frame and is never restarted, so rate_ gets seconds
    // since then. The caption changes only when frameAt yields a rate.
    if (!clock_.isValid()) clock_.start();
    if (const auto fps = rate_.frameAt(static_cast<double>(clock_.nsecsElapsed()) / 1e9))
        ogl->showFrameRate(fps);
}

void animform::frameRateStop() {
    rate_.reset();
    if (ogl) ogl->showFrameRate(std::nullopt);
}

void animform::play() {
    setTimerRunning(true);
    play_->setEnabled(false);
    goto_->setEnabled(false);
    pause_->setEnabled(true);
}

void animform::pause() {
    setTimerRunning(false);
    pause_->setEnabled(false);
    play_->setEnabled(true);
    goto_->setEnabled(true);
}

void animform::goTo() {
    // A negative result leaves the slider alone. Setting the value fires sliderMoved, which turns
    // it into PlayState while paused.
    const int v = r_.goToFrame();
    if (v >= 0) slider_->setValue(v);
}

void animform::sliderMoved(int value) {
    // Seeking works while the preview is paused; the frame loop moves the
    // slider itself on every frame.
    if (settingSlider_ || pause_->isEnabled()) return;
    // The slider value becomes the frame to seek to.
    r_.PlayState = static_cast<short>(value);
}

QRect animform::area() const {
    // screenArea overrides the area; otherwise the main window's screen is used, or this window's
    // when there is none.
    if (screenArea) return screenArea();
    return availableAreaFor(mainWindow ? mainWindow : this);
}

void animform::show3D(bool on) {
    if (!ogl) return;
    frameRateStop();
    if (on) {
        // The 3-D window is placed left of the main window if it is visible, else left of this
        // one.
        QWidget* anchor = mainWindow && mainWindow->isVisible() ? mainWindow : this;
        ogl->adjustSize();
        // The outer size, frame margins included, lets besideLeft fit the whole window inside the
        // area.
        const QSize frame = ogl->size().grownBy(common::frameMargins(ogl, anchor));
        ogl->move(besideLeft(area(), anchor->frameGeometry(), frame).topLeft());
        ogl->show();
        if (mapWindow) mapWindow->hide();
    } else {
        ogl->hide();
        // The map comes back only if terrain is loaded.
        if (mapWindow && r_.terrainLoaded) mapWindow->show();
    }
    // The view now shown gets the frame the labels name, also while the
    // preview is paused or waits for ">" (else it keeps an old picture).
    if (shown_ && isVisible()) {
        // The frame is copied first, because showFrame assigns shown_ from its argument.
        const FrameInfo f = *shown_;
        showFrame(f);
    }
}

void animform::drawDials(double pitch, double bank, bool lines) {
    QPixmap p(pitchDial_->size()), b(bankDial_->size());
    p.fill(Qt::white);
    b.fill(Qt::white);
    {
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(kDialBlue);
        // The needle's y is flipped because screen y grows downward: pitch 0 points right and π/2
        // points straight up.
        g.drawEllipse(QPointF(0, 50), 49, 49);
        if (lines) g.drawLine(QPointF(0, 50), QPointF(49 * std::cos(pitch), 50 - 49 * std::sin(pitch)));
    }
    {
        QPainter g(&b);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(kDialBlue);
        g.drawEllipse(QPointF(50, 50), 49, 49);
        if (lines) {
            // The line runs both ways through the centre as a horizon. y is not flipped here, so a
            // positive bank turns it clockwise on screen.
            for (double a : {bank, bank + M_PI})
                g.drawLine(QPointF(50, 50), QPointF(50 + 49 * std::cos(a), 50 + 49 * std::sin(a)));
        }
    }
    pitchDial_->setPixmap(p);
    bankDial_->setPixmap(b);
}

void animform::beginPass(bool autoPlay, bool movie) {
    if (autoPlay) {
        setTimerRunning(true);
        play_->setEnabled(false);
        pause_->setEnabled(true);
    } else {
        setTimerRunning(false);
        pause_->setEnabled(false);
        play_->setEnabled(true);
    }
    if (movie) {
        // A movie forces the 3-D view and locks the seeking controls; endRun unlocks them.
        view3d_->setChecked(true);
        view3d_->setEnabled(false);
        pause_->setEnabled(false);
        goto_->setEnabled(false);
        slider_->setEnabled(false);
    }
    settingSlider_ = true;
    slider_->setMaximum(std::max(r_.frameSliderMax, 1));
    settingSlider_ = false;
    drawDials(0, 0, false);
    if (!isVisible()) {
        // A run starts on the bare map: the paths are not part of the flight.
        if (clearOverlay) clearOverlay();
        // WA_Resized is unset until the window has been resized, so adjustSize runs only on the
        // first showing and later passes keep the size.
        if (!testAttribute(Qt::WA_Resized)) adjustSize();
        if (mainWindow) {
            // The main window's position plus this window's outer size; keepInside moves that rect
            // into the area.
            const QRect at(mainWindow->pos(), size().grownBy(common::frameMargins(this, mainWindow)));
            move(keepInside(area(), at, at.size()).topLeft());
        }
        show();
        if (mainWindow) mainWindow->hide();
    }
}

void animform::waitStep() {
    // Blocks until at least one event arrives, then handles all pending ones, so timer ticks and
    // clicks run here.
    QApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    // A preview nobody can see or stop any more ends here.
    if (!isVisible() && r_.PlayState < 0) r_.PlayState = -2;
}

void animform::closeEvent(QCloseEvent* e) {
    // The run hides the window when it ends.
    e->ignore();
    r_.PlayState = -2;
}

void animform::threeDClosed() {
    if (!isVisible()) return;
    // In a preview the box is enabled, and unchecking it fires show3D(false), which brings the map
    // back. In a movie the box is disabled.
    if (view3d_->isEnabled())
        view3d_->setChecked(false);
    else
        r_.PlayState = -2; // a movie needs its view
}

void animform::showFrame(const FrameInfo& f) {
    shown_ = f;
    const bool threeD = ogl && view3d_->isChecked();
    if (threeD) {
        GLFrame g;
        // Only the camera's y is flipped against mapMaxY: with mapMaxY 1000, y 200 becomes 800.
        // The target is passed on unchanged.
        g.camera = {f.camera.x, r_.terrain.mapMaxY - f.camera.y, f.camera.z};
        g.target = f.target;
        g.bank = f.bank;
        g.zoom = f.zoom;
        g.sunHeading = f.sunHeading;
        g.sunAltitude = f.sunAltitude;
        g.aspect = f.aspect;
        ogl->view()->setWaterLevel(r_.waterLevel);
        ogl->view()->drawFrame(g);
        frameRateFrame();
    } else if (drawOverlay) {
        // Replaces the previous frame's camera on the map.
        const CameraOverlay o =
            previewOverlay(f, r_.vis, r_.terrain.mapMaxY, r_.useLookAt && r_.lookCount > 0);
        drawOverlay(&o);
    }
    heading_->setText(QString::fromStdString(f.headingLabel));
    elevation_->setText(QString::fromStdString(f.elevationLabel));
    speed_->setText(QString::fromStdString(f.speedLabel));
    frame_->setText(QString::fromStdString(f.frameLabel));
    settingSlider_ = true;
    slider_->setValue(f.frameCounter);
    settingSlider_ = false;
    // In 3-D the dials keep their last drawing.
    if (!threeD) drawDials(f.pitch, f.bank, true);
}

bool animform::saveFrame(const std::string& path) {
    // Without OpenGL nothing is saved, and false is returned with no message.
    if (!ogl) return false;
    std::string error;
    if (ogl->saveFrame(path, &error)) return true;
    r_.prompter().message("Error", error, common::Icon::Error);
    return false;
}

void animform::endRun(bool movie) {
    // Cleared before unchecking the box, so show3D's toggled handler finds no frame to redraw.
    shown_.reset();
    frameRateStop();
    view3d_->setChecked(false);
    hide();
    if (mainWindow) mainWindow->show();
    // Null removes the preview overlay from the map.
    if (drawOverlay) drawOverlay(nullptr);
    if (coordinateWindows) coordinateWindows();
    // Also stops the frame-rate display and marks the timer as not running.
    setTimerRunning(false);
    if (movie) {
        pause_->setEnabled(true);
        goto_->setEnabled(true);
        slider_->setEnabled(true);
        view3d_->setEnabled(true);
    }
}

} // namespace routely::ui
