/*
 * Builds the four motion dialogs over the engine object `r_`, which each one holds by reference:
 * vehicle cam, sun movement, cloud movement and the field-of-view calculator. The first three load
 * their widgets from the engine in `refresh`, which `showEvent` calls each time they open, and
 * write each edit straight back: line boxes through `onLeave` handlers that run the text through
 * an entry function and show the stored result, check boxes and sliders through their change
 * signals. While loading, signals are blocked or `loading_` is set so that loading does not store
 * anything. The sun dialog animates its dials with a timer, and the calculator only reads the
 * engine to decide whether its copy button is enabled.
 */
#include "ui/motionforms.h"

#include "routely/dialogs.h"
#include "ui/boxes.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace routely::ui {

namespace {
// Pen colour of the sun dials and of the cloud direction picture.
const QColor kDarkBlue(0, 0, 170);

} // namespace

QPushButton* namedButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // With auto-default off, a button does not become the dialog's default when it gets focus, so
    // Enter in a box does not click it.
    b->setAutoDefault(false);
    return b;
}

QLineEdit* namedBox(QWidget* parent, const char* name, const QString& text) {
    auto* e = new QLineEdit(text, parent);
    // The object name is set so the box can be found by name, as the buttons are.
    e->setObjectName(name);
    return e;
}

// ---------------------------------------------------------------- vecaform

vecaform::vecaform(Routely& r, QWidget* parent) : QDialog(parent), r_(r) {
    setObjectName("vecaform");
    setWindowTitle("Vehicle Cam");
    auto* root = new QVBoxLayout(this);
    enable_ = new QCheckBox("Enable Vehicle Cam", this);
    enable_->setObjectName("Check1");
    root->addWidget(enable_);
    auto* kind = new QGroupBox("Vehicle Type", this);
    auto* kl = new QVBoxLayout(kind);
    hover_ = new QRadioButton("Hover Car (no banking)", kind);
    hover_->setObjectName("Option1");
    real_ = new QRadioButton("Real Vehicle (terrain-based banking)", kind);
    real_->setObjectName("Option2");
    kl->addWidget(hover_);
    kl->addWidget(real_);
    root->addWidget(kind);
    auto* form = new QFormLayout;
    wheel_ = namedBox(this, "Text1");
    height_ = namedBox(this, "Text2");
    length_ = namedBox(this, "Text3");
    bankSmooth_ = namedBox(this, "Text4");
    pitchSmooth_ = namedBox(this, "Text5");
    wheelLabel_ = new QLabel("Wheel base:", this);
    form->addRow(wheelLabel_, wheel_);
    form->addRow("Height above terrain:", height_);
    form->addRow("Vehicle length:", length_);
    form->addRow("Bank smoothing factor:", bankSmooth_);
    form->addRow("Pitch smoothing factor:", pitchSmooth_);
    root->addLayout(form);
    auto* done = namedButton(this, "Command1", "&Done");
    root->addWidget(done, 0, Qt::AlignRight);

    // The check box sets the engine's flag and tells the owner, so a menu check mark can follow
    // it.
    connect(enable_, &QCheckBox::toggled, this, [this](bool on) {
        r_.veca.enabled = on;
        if (onEnabledChanged) onEnabledChanged(on);
    });
    // Only `hover_` is connected. The two radio buttons share a parent and exclude each other, so
    // checking `real_` unchecks `hover_`, and this one signal covers both choices.
    connect(hover_, &QRadioButton::toggled, this, [this] { hoverChanged(); });
    // On leaving the box, the wheel base text is checked by `vecaWheelBaseEntry`, which is given
    // the engine's prompter. The box is then rewritten with the value that was stored.
    onLeave(wheel_, [this] {
        r_.veca.wheelBase = vecaWheelBaseEntry(s(wheel_->text()), r_.prompter());
        wheel_->setText(q(r_.veca.wheelBase));
    });
    onLeave(height_, [this] {
        r_.veca.heightAboveTerrain = vecaHeightEntry(s(height_->text()), r_.prompter());
        height_->setText(q(r_.veca.heightAboveTerrain));
    });
    onLeave(length_, [this] {
        r_.veca.length = vecaLengthEntry(s(length_->text()), r_.prompter());
        length_->setText(q(r_.veca.length));
    });
    onLeave(bankSmooth_, [this] {
        // The smoothing entries take no prompter; the result is stored and shown in the same way.
        r_.veca.bankSmoothing = vecaSmoothingEntry(s(bankSmooth_->text()));
        bankSmooth_->setText(q(r_.veca.bankSmoothing));
    });
    onLeave(pitchSmooth_, [this] {
        r_.veca.pitchSmoothing = vecaSmoothingEntry(s(pitchSmooth_->text()));
        pitchSmooth_->setText(q(r_.veca.pitchSmoothing));
    });
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    // Fills the widgets once so the dialog is correct even before its first show.
    refresh();
}

void vecaform::refresh() {
    // Without the blockers, setting the check and radio states would fire the handlers above,
    // which write into `r_.veca` and call `onEnabledChanged` with the value just read.
    const QSignalBlocker b1(enable_), b2(hover_), b3(real_);
    enable_->setChecked(r_.veca.enabled);
    // Both buttons are set, so exactly one is checked: `hover_` when `hover` is true, `real_`
    // otherwise.
    hover_->setChecked(r_.veca.hover);
    real_->setChecked(!r_.veca.hover);
    wheel_->setText(q(r_.veca.wheelBase));
    height_->setText(q(r_.veca.heightAboveTerrain));
    length_->setText(q(r_.veca.length));
    bankSmooth_->setText(q(r_.veca.bankSmoothing));
    pitchSmooth_->setText(q(r_.veca.pitchSmoothing));
    // The wheel base applies only to the real vehicle, so its label and box are greyed out for the
    // hover car.
    wheelLabel_->setEnabled(!r_.veca.hover);
    wheel_->setEnabled(!r_.veca.hover);
}

void vecaform::showEvent(QShowEvent* e) {
    // Reloads on every show, so settings changed while the dialog was hidden are displayed.
    refresh();
    QDialog::showEvent(e);
}

void vecaform::hoverChanged() {
    // Runs on each change of `hover_`, whichever button was clicked, and stores its state as the
    // hover flag.
    r_.veca.hover = hover_->isChecked();
    wheelLabel_->setEnabled(!r_.veca.hover);
    wheel_->setEnabled(!r_.veca.hover);
}

// ---------------------------------------------------------------- sunform

sunform::sunform(Routely& r, QWidget* parent) : QDialog(parent), r_(r) {
    setObjectName("sunform");
    setWindowTitle("Sun Movement");
    auto* root = new QVBoxLayout(this);
    moves_ = new QCheckBox("Sun Moves", this);
    moves_->setObjectName("Check1");
    root->addWidget(moves_);
    auto* grid = new QGridLayout;
    startHead_ = namedBox(this, "Text1");
    startAlt_ = namedBox(this, "Text2");
    endHead_ = namedBox(this, "Text3");
    endAlt_ = namedBox(this, "Text4");
    grid->addWidget(new QLabel("Start heading:", this), 0, 0);
    grid->addWidget(startHead_, 0, 1);
    grid->addWidget(new QLabel("Start altitude:", this), 1, 0);
    grid->addWidget(startAlt_, 1, 1);
    grid->addWidget(new QLabel("End heading:", this), 0, 2);
    grid->addWidget(endHead_, 0, 3);
    grid->addWidget(new QLabel("End altitude:", this), 1, 2);
    grid->addWidget(endAlt_, 1, 3);
    root->addLayout(grid);
    opposite_ = new QCheckBox("Opposite &Heading Movement", this);
    opposite_->setObjectName("Check2");
    root->addWidget(opposite_);
    auto* dials = new QHBoxLayout;
    altDial_ = new QLabel(this);
    altDial_->setObjectName("Picture1");
    // `drawDials` sizes its pixmaps from these fixed 100 x 100 labels, so the dial geometry
    // depends on these sizes.
    altDial_->setFixedSize(100, 100);
    headDial_ = new QLabel(this);
    headDial_->setObjectName("Picture2");
    headDial_->setFixedSize(100, 100);
    auto dialBox = [&](const char* caption, QLabel* dial) {
        auto* v = new QVBoxLayout;
        v->addWidget(new QLabel(caption, this));
        v->addWidget(dial);
        dials->addLayout(v);
    };
    dialBox("Altitude", altDial_);
    dialBox("Heading", headDial_);
    root->addLayout(dials);
    auto* buttons = new QHBoxLayout;
    preview_ = namedButton(this, "Command2", "&Preview");
    ok_ = namedButton(this, "Command1", "&Ok");
    buttons->addWidget(preview_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    root->addLayout(buttons);
    timer_ = new QTimer(this);
    timer_->setObjectName("Timer1");
    // Sets the time between preview frames; `previewStep` draws one frame per tick.
    timer_->setInterval(sunPreviewInterval());

    connect(moves_, &QCheckBox::toggled, this, &sunform::setMoves);
    connect(opposite_, &QCheckBox::toggled, this, [this](bool on) { r_.sun.opposite = on; });
    // `value` is bound by reference to the engine's own string field, so each leave of the box
    // stores the normalised text in `r_.sun` directly.
    auto heading = [this](QLineEdit* box, std::string& value) {
        onLeave(box, [this, box, &value] {
            value = sunHeadingEntry(s(box->text()));
            box->setText(q(value));
        });
    };
    auto altitude = [this](QLineEdit* box, std::string& value) {
        onLeave(box, [this, box, &value] {
            value = sunAltitudeEntry(s(box->text()));
            box->setText(q(value));
        });
    };
    heading(startHead_, r_.sun.startHeading);
    altitude(startAlt_, r_.sun.startAltitude);
    heading(endHead_, r_.sun.endHeading);
    altitude(endAlt_, r_.sun.endAltitude);
    connect(preview_, &QPushButton::clicked, this, &sunform::togglePreview);
    connect(timer_, &QTimer::timeout, this, &sunform::previewStep);
    // The preview is stopped before accepting, so the timer no longer redraws the dials.
    connect(ok_, &QPushButton::clicked, this, [this] {
        stopPreview();
        accept();
    });
    // `finished` also covers closing by Escape or the title bar, which does not go through Ok.
    connect(this, &QDialog::finished, this, [this] { stopPreview(); });
    refresh();
}

void sunform::refresh() {
    const QSignalBlocker b1(moves_), b2(opposite_);
    moves_->setChecked(r_.sun.moves);
    opposite_->setChecked(r_.sun.opposite);
    startHead_->setText(q(r_.sun.startHeading));
    startAlt_->setText(q(r_.sun.startAltitude));
    endHead_->setText(q(r_.sun.endHeading));
    endAlt_->setText(q(r_.sun.endAltitude));
    // The four boxes and the preview button are usable only while the sun moves.
    for (QWidget* w :
         {static_cast<QWidget*>(startHead_), static_cast<QWidget*>(startAlt_),
          static_cast<QWidget*>(endHead_), static_cast<QWidget*>(endAlt_), static_cast<QWidget*>(preview_)})
        w->setEnabled(r_.sun.moves);
    // Draws the dials as bare outlines, with no altitude or heading line.
    drawDials(0, 0, false);
}

void sunform::showEvent(QShowEvent* e) {
    refresh();
    QDialog::showEvent(e);
}

bool sunform::previewing() const {
    // A preview is running exactly while its timer is active.
    return timer_->isActive();
}

void sunform::setMoves(bool on) {
    // When movement is turned off, a running preview is stopped first.
    if (!on) stopPreview();
    r_.setSun(on);
    // Reloads the widgets from `r_.sun` after `setSun` and sets which of them are enabled.
    refresh();
    if (onMovesChanged) onMovesChanged(on);
}

void sunform::togglePreview() {
    if (previewing()) {
        stopPreview();
        return;
    }
    // The four endpoints are read from the stored settings, not from the boxes, and kept for the
    // whole run.
    sh_ = boxNumber(r_.sun.startHeading);
    sa_ = boxNumber(r_.sun.startAltitude);
    eh_ = boxNumber(r_.sun.endHeading);
    ea_ = boxNumber(r_.sun.endAltitude);
    // Opposite movement shifts the start by 360 degrees, so the sweep goes round the other way.
    // For example, start 10 and end 350 normally sweep +340. With the shift the start becomes 370,
    // and the sweep is -20. Equal headings are not shifted and do not move.
    if (r_.sun.opposite) {
        if (sh_ > eh_)
            sh_ -= 360;
        else if (sh_ < eh_)
            sh_ += 360;
    }
    // The first frame is drawn at once; the timer then draws the rest.
    step_ = 0;
    preview_->setText("&Stop Preview");
    previewStep();
    timer_->start();
}

void sunform::stopPreview() {
    timer_->stop();
    preview_->setText("&Preview");
}

void sunform::previewStep() {
    // Steps 0 to 49 make 50 frames. `m = step / 49`, so step 0 draws the start exactly and step 49
    // draws the end exactly; step 50 ends the preview.
    if (step_ > 49) {
        stopPreview();
        return;
    }
    const double m = step_ / 49.0;
    drawDials(sa_ + (ea_ - sa_) * m, sh_ + (eh_ - sh_) * m, true);
    ++step_;
}

void sunform::drawDials(double altitude, double heading, bool lines) {
    QPixmap a(altDial_->size()), h(headDial_->size());
    a.fill(Qt::white);
    h.fill(Qt::white);
    {
        QPainter g(&a);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(kDarkBlue);
        // The altitude circle is centred on the middle of the left edge, so only its right half is
        // visible. With a width of 100 the radius is 50, and altitude 0 draws a line from (0, 50)
        // to (50, 50).
        const double r = a.width() / 2.0;
        const QPointF c(0, a.height() / 2.0);
        g.drawEllipse(c, r, r);
        const double t = altitude * kDegToRad;
        // The sine is negated because screen y grows downward, so positive altitudes point up.
        // Altitude 90 points straight up.
        if (lines) g.drawLine(c, c + QPointF(r * std::cos(t), -r * std::sin(t)));
    }
    {
        QPainter g(&h);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(kDarkBlue);
        // The radius is one pixel less than half the width, so the circle's edge is not clipped by
        // the pixmap.
        const double r = h.width() / 2.0 - 1;
        const QPointF c(h.width() / 2.0, h.height() / 2.0);
        g.drawEllipse(c, r, r);
        // Subtracting 90 degrees puts heading 0 at the top. Because y grows downward, heading 90
        // then points right, so heading increases clockwise.
        const double t = (heading - 90) * kDegToRad;
        if (lines) g.drawLine(c, c + QPointF(r * std::cos(t), r * std::sin(t)));
    }
    altDial_->setPixmap(a);
    headDial_->setPixmap(h);
}

// ---------------------------------------------------------------- cloudform

cloudform::cloudform(Routely& r, QWidget* parent) : QDialog(parent), r_(r) {
    setObjectName("cloudform");
    setWindowTitle("Cloud Movement");
    auto* root = new QVBoxLayout(this);
    moves_ = new QCheckBox("Clouds Move", this);
    moves_->setObjectName("Check1");
    root->addWidget(moves_);
    auto* grid = new QGridLayout;
    speed_ = new QScrollBar(Qt::Horizontal, this);
    speed_->setObjectName("HScroll1");
    // Speed runs from 1 to 100 and direction from 0 to 359 degrees.
    speed_->setRange(1, 100);
    speed_->setMinimumWidth(200);
    direction_ = new QScrollBar(Qt::Horizontal, this);
    direction_->setObjectName("HScroll2");
    direction_->setRange(0, 359);
    speedLabel_ = new QLabel(this);
    speedLabel_->setObjectName("Label3");
    speedLabel_->setMinimumWidth(120);
    directionLabel_ = new QLabel(this);
    directionLabel_->setObjectName("Label4");
    grid->addWidget(new QLabel("Speed:", this), 0, 0);
    grid->addWidget(speed_, 0, 1);
    grid->addWidget(speedLabel_, 0, 2);
    grid->addWidget(new QLabel("Direction:", this), 1, 0);
    grid->addWidget(direction_, 1, 1);
    grid->addWidget(directionLabel_, 1, 2);
    root->addLayout(grid);
    picture_ = new QLabel(this);
    picture_->setObjectName("Picture1");
    picture_->setFixedSize(100, 100);
    root->addWidget(picture_, 0, Qt::AlignHCenter);
    auto* ok = namedButton(this, "Command1", "&Ok");
    root->addWidget(ok, 0, Qt::AlignRight);
    connect(moves_, &QCheckBox::toggled, this, &cloudform::setMoves);
    connect(speed_, &QScrollBar::valueChanged, this, &cloudform::slidersChanged);
    connect(direction_, &QScrollBar::valueChanged, this, &cloudform::slidersChanged);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    refresh();
}

void cloudform::refresh() {
    // `setValue` fires `valueChanged`. Without `loading_`, setting the speed would call
    // `slidersChanged`, and it would store the old direction slider value over
    // `r_.cloud.direction` before that slider is loaded.
    loading_ = true;
    const QSignalBlocker b(moves_);
    moves_->setChecked(r_.cloud.moves);
    speed_->setValue(r_.cloud.speed);
    direction_->setValue(r_.cloud.direction);
    speed_->setEnabled(r_.cloud.moves);
    direction_->setEnabled(r_.cloud.moves);
    loading_ = false;
    // Called once after loading, with both sliders set. Values outside a slider's range have
    // already been clamped by `setValue`, and when clouds move the clamped values are what get
    // stored.
    slidersChanged();
}

void cloudform::showEvent(QShowEvent* e) {
    refresh();
    QDialog::showEvent(e);
}

void cloudform::setMoves(bool on) {
    // Reloads after `setClouds`, which enables or disables the sliders and redraws the picture.
    r_.setClouds(on);
    refresh();
    if (onMovesChanged) onMovesChanged(on);
}

void cloudform::slidersChanged() {
    if (loading_) return;
    QPixmap p(picture_->size());
    p.fill(Qt::white);
    // When clouds do not move, the labels are cleared and the picture is left blank. The stored
    // speed and direction are kept.
    if (!r_.cloud.moves) {
        speedLabel_->clear();
        directionLabel_->clear();
        picture_->setPixmap(p);
        return;
    }
    r_.cloud.speed = speed_->value();
    r_.cloud.direction = direction_->value();
    speedLabel_->setText(q(cloudSpeedLabel(r_.cloud.speed)));
    directionLabel_->setText(q(cloudDirectionLabel(r_.cloud.direction)));
    QPainter g(&p);
    g.setPen(kDarkBlue);
    // A circle of radius 49 around (50, 50) fits inside the 100 x 100 picture.
    g.drawEllipse(QPointF(50, 50), 49, 49);
    // `cloudDirectionLineEnd` gives the line's end in picture pixels, from the direction and the
    // speed.
    const auto [x, y] = cloudDirectionLineEnd(r_.cloud.direction, r_.cloud.speed);
    g.drawLine(QPointF(50, 50), QPointF(x, y));
    g.end();
    picture_->setPixmap(p);
}

// ---------------------------------------------------------------- calcform

calcform::calcform(Routely& r, QWidget* parent) : QDialog(parent), r_(r) {
    setObjectName("calcform");
    setWindowTitle("FOV Calculator");
    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // The zoom box starts at 1.414; `showEvent` derives the other two boxes from it.
    zoom_ = namedBox(this, "Text1", "1.414");
    focal_ = namedBox(this, "Text2");
    fov_ = namedBox(this, "Text3");
    auto* toRight = namedButton(this, "Command1", "---->");
    auto* toLeft = namedButton(this, "Command2", "<----");
    grid->addWidget(new QLabel("Zoom:", this), 0, 0);
    grid->addWidget(zoom_, 1, 0);
    auto* arrows = new QVBoxLayout;
    arrows->addWidget(toRight);
    arrows->addWidget(toLeft);
    grid->addLayout(arrows, 0, 1, 3, 1);
    grid->addWidget(new QLabel("Focal length (mm, 35 mm film):", this), 0, 2);
    grid->addWidget(focal_, 1, 2);
    grid->addWidget(new QLabel("Horizontal field of view (degrees):", this), 2, 2);
    grid->addWidget(fov_, 3, 2);
    root->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    copy_ = namedButton(this, "Command3", "&Copy to current point");
    auto* ok = namedButton(this, "Command4", "&Ok");
    buttons->addWidget(copy_);
    buttons->addStretch();
    buttons->addWidget(ok);
    root->addLayout(buttons);

    // Each handler takes a snapshot of all three box texts, lets one function update the bundle in
    // place, and reloads all three boxes. Any box that function changes is therefore shown at
    // once.
    auto boxes = [this] {
        FovBoxes b;
        b.zoom = s(zoom_->text());
        b.focal = s(focal_->text());
        b.fov = s(fov_->text());
        return b;
    };
    connect(toRight, &QPushButton::clicked, this, [this, boxes] {
        FovBoxes b = boxes();
        fovFromZoomBox(b);
        load(b);
    });
    connect(toLeft, &QPushButton::clicked, this, [this, boxes] {
        FovBoxes b = boxes();
        zoomFromFocalBox(b);
        load(b);
    });
    onLeave(zoom_, [this, boxes] {
        FovBoxes b = boxes();
        fovLeaveZoom(b);
        load(b);
    });
    onLeave(focal_, [this, boxes] {
        FovBoxes b = boxes();
        fovLeaveFocal(b);
        load(b);
    });
    onLeave(fov_, [this, boxes] {
        FovBoxes b = boxes();
        fovLeaveFov(b);
        load(b);
    });
    connect(copy_, &QPushButton::clicked, this, [this] {
        // The button does nothing unless the owner has set `copyZoom`.
        if (copyZoom) copyZoom(s(zoom_->text()));
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void calcform::load(const FovBoxes& b) {
    zoom_->setText(q(b.zoom));
    focal_->setText(q(b.focal));
    fov_->setText(q(b.fov));
}

void calcform::showEvent(QShowEvent* e) {
    FovBoxes b;
    b.zoom = s(zoom_->text());
    // On every show, the focal length and field of view are recomputed from the current zoom text.
    fovFromZoomBox(b);
    load(b);
    // Copying is possible only when a point is selected (`selected` above 0) and the look-at point
    // is not being edited.
    copy_->setEnabled(!r_.editLookAt && r_.selected > 0);
    QDialog::showEvent(e);
}

} // namespace routely::ui
