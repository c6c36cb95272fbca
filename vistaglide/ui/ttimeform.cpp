/*
 * The timeline window, built around a TimeGraph strip that only paints a picture rendered by
 * TTimeForm and sends its resize and mouse events back to the form. RedrawStrip renders the frame
 * scale and one mark per camera point from the project's Frames and TotalFrames. Clicks and drags
 * on the strip select points and shift frames, and typed entries set a point's frame. Calculate
 * and Apply run workers through the session, and their completion handlers refresh the totals, the
 * boxes, the enabled state and the strip. calcRate_ holds the frame rate of the last calculation,
 * and every frame shown as seconds is converted with it.
 */
#include "ui/ttimeform.h"

#include "common/numtext.h"
#include "common/qt/fontpolicy.h"
#include "common/qt/qtprompter.h"
#include "ui/session.h"
#include "ui/tcontrolform.h"
#include "ui/tmainform.h"
#include "ui/tmapform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace vistaglide::ui {

namespace {
// Title of every message box this window raises through the prompter.
const char* const kTitle = "Vistaglide";
// The drawing coordinates depend on this height: the baseline at y 27, the marks centred at y 35
// and the point numbers from y 40.
constexpr int kStripHeight = 50;
// Lower bound for the form's fixed height when the layout's hint is smaller.
constexpr int kClientHeight = 219;

} // namespace

// Mouse tracking lets moves without a held button reach StripMouseMove, which keeps the hot point
// up to date. The opaque-paint attribute is allowed because paintEvent fills the whole rectangle
// itself.
TimeGraph::TimeGraph(TTimeForm& form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName("TimeGraph");
    setFixedHeight(kStripHeight);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Takes the image by value and moves it in, then schedules a repaint.
void TimeGraph::setPicture(QImage img) {
    image_ = std::move(img);
    update();
}

// The image is drawn at the origin, and any part of the widget it does not cover stays white.
void TimeGraph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!image_.isNull()) p.drawImage(0, 0, image_);
}

// Re-rendering on resize keeps the picture as wide as the strip, since RedrawStrip renders at the
// strip's current width.
void TimeGraph::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    form_.RedrawStrip();
}

// Press and release pass the one button that changed, while a move passes the mask of held
// buttons. All positions are in strip pixels.
void TimeGraph::mousePressEvent(QMouseEvent* e) {
    form_.StripMouseDown(e->button(), e->modifiers(), e->position().toPoint());
}
void TimeGraph::mouseMoveEvent(QMouseEvent* e) {
    form_.StripMouseMove(e->buttons(), e->position().toPoint());
}
void TimeGraph::mouseReleaseEvent(QMouseEvent* e) {
    form_.StripMouseUp(e->button(), e->modifiers(), e->position().toPoint());
}

// A tool window whose closing must not end the application. The timeline counts as not calculated
// until a calculation finishes.
TTimeForm::TTimeForm(Session& s) : QWidget(nullptr, Qt::Tool), s_(s) {
    setObjectName("TimeForm");
    setWindowTitle("Timeline Window");
    setAttribute(Qt::WA_QuitOnClose, false);
    s_.pr.TimelineCalculated = false;
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 4);
    v->setSpacing(4);
    Strip = new TimeGraph(*this, this);
    v->addWidget(Strip);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(6, 0, 6, 0);
    CalcButton = new QPushButton("Calculate", this);
    CalcButton->setObjectName("CalcButton");
    CalcButton->setToolTip("Calculate timeline for current path");
    UndoButton = new QPushButton("Undo", this);
    UndoButton->setObjectName("UndoButton");
    UndoButton->setToolTip("Undo changes to the timeline since the last calculation");
    RangeBox = new QComboBox(this);
    RangeBox->setObjectName("RangeBox");
    RangeBox->addItems({"10", "20", "50", "100", "200", "500", "1000"});
    // Index 3 is "100", the default interval between frame marks.
    RangeBox->setCurrentIndex(3);
    RangeBox->setToolTip("Sets the interval for frame marks");
    // Creates a caption and box pair. The label's object name is derived from the box's name, for
    // example "FrameEdit" becomes "FrameLabel". The label comes back through the out-parameter
    // because the lambda returns the edit.
    auto edit = [&](const char* name, const char* caption, QLabel** label, bool readOnly) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(QString(name).replace("Edit", "Label"));
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setReadOnly(readOnly);
        e->setFixedWidth(70);
        *label = l;
        return e;
    };
    FrameEdit = edit("FrameEdit", "Frame :", &FrameLabel, false);
    TimeEdit = edit("TimeEdit", "Time :", &TimeLabel, false);
    // The totals are only shown, never typed.
    TotalFramesEdit = edit("TotalFramesEdit", "Total Frames:", &TotalFramesLabel, true);
    TotalTimeEdit = edit("TotalTimeEdit", "Total Time:", &TotalTimeLabel, true);
    row->addWidget(CalcButton);
    row->addWidget(UndoButton);
    row->addWidget(RangeBox);
    row->addSpacing(10);
    row->addWidget(FrameLabel);
    row->addWidget(FrameEdit);
    row->addWidget(TimeLabel);
    row->addWidget(TimeEdit);
    row->addStretch(1);
    v->addLayout(row);
    auto* row2 = new QHBoxLayout;
    row2->setContentsMargins(6, 0, 6, 0);
    row2->addStretch(1);
    row2->addWidget(TotalFramesLabel);
    row2->addWidget(TotalFramesEdit);
    row2->addWidget(TotalTimeLabel);
    row2->addWidget(TotalTimeEdit);
    v->addLayout(row2);

    RecalcGroup = new QGroupBox("Recalculation Parameters", this);
    RecalcGroup->setObjectName("RecalcGroup");
    auto* g = new QGridLayout(RecalcGroup);
    g->setContentsMargins(6, 4, 6, 4);
    g->setVerticalSpacing(2);
    auto spin = [&](const char* name, int lo, int hi, int def) {
        auto* sp = new QSpinBox(RecalcGroup);
        sp->setObjectName(name);
        sp->setRange(lo, hi);
        sp->setValue(def);
        return sp;
    };
    // Defaults are 3 full iterations, tolerance 0 and 100 iterations per point, each inside its
    // spin range.
    IterationEdit = spin("IterationEdit", 1, 100, 3);
    ToleranceEdit = spin("ToleranceEdit", 0, 10, 0);
    IterPerPointEdit = spin("IterPerPointEdit", 10, 1000, 100);
    g->addWidget(new QLabel("Full Iterations", RecalcGroup), 0, 0);
    g->addWidget(IterationEdit, 0, 1);
    g->addWidget(new QLabel("Point Tolerance", RecalcGroup), 0, 2);
    g->addWidget(ToleranceEdit, 0, 3);
    g->addWidget(new QLabel("Max Iterations per Point", RecalcGroup), 0, 4);
    g->addWidget(IterPerPointEdit, 0, 5);
    FullSearchBox = new QCheckBox("Full search per point (much slower but more accurate):", RecalcGroup);
    FullSearchBox->setObjectName("FullSearchBox");
    // Right-to-left places the check box after its caption, which ends in a colon.
    FullSearchBox->setLayoutDirection(Qt::RightToLeft);
    g->addWidget(FullSearchBox, 1, 0, 1, 6, Qt::AlignLeft);
    WarningLabel = new QLabel("WARNING: The recalculation process can take a long time!", RecalcGroup);
    WarningLabel->setObjectName("WarningLabel");
    g->addWidget(WarningLabel, 2, 0, 1, 4);
    ApplyButton = new QPushButton("Apply Timeline", RecalcGroup);
    ApplyButton->setObjectName("ApplyButton");
    g->addWidget(ApplyButton, 2, 4, 1, 2, Qt::AlignRight);
    v->addWidget(RecalcGroup);
    v->addStretch(1);

    connect(CalcButton, &QPushButton::clicked, this, &TTimeForm::CalcButtonClick);
    connect(UndoButton, &QPushButton::clicked, this, &TTimeForm::UndoButtonClick);
    connect(ApplyButton, &QPushButton::clicked, this, &TTimeForm::ApplyButtonClick);
    // A new interval changes only the scale marks, so a re-render is enough.
    connect(RangeBox, &QComboBox::currentIndexChanged, this, [this] { RedrawStrip(); });
    // editingFinished fires on Return and again on focus loss. entry applies only typed changes,
    // so a single edit is applied once.
    connect(FrameEdit, &QLineEdit::editingFinished, this, &TTimeForm::FrameEditExit);
    connect(TimeEdit, &QLineEdit::editingFinished, this, &TTimeForm::TimeEditExit);

    // The window gets a width of at least 620 pixels, or its hint if that is wider. Its height is
    // fixed.
    const int w = std::max(sizeHint().width(), 620);
    setMinimumWidth(sizeHint().width());
    setFixedHeight(std::max(kClientHeight, sizeHint().height()));
    resize(w, height());
    // Sets the title and the enabled state for the initial flags before the first show.
    TimelineStaleChanged();
}

void TTimeForm::setVisible(bool visible) {
    // First shown under the main window and the map, and under the place
    // of the control panel (right of the map) when it would reach that far,
    // so that neither covers the other. Placed before it shows, the
    // position is that of its frame.
    if (visible && !isVisible() && s_.main && s_.map && !property("placed").toBool()) {
        // bottom starts as the lower edge of the main window and the map together.
        const QRect m = s_.main->frameGeometry(), f = s_.map->frameGeometry();
        int bottom = std::max(m.bottom(), f.bottom());
        if (s_.control) {
            // Not shown yet, the panel goes right of the map: its place counts.
            QRect c = s_.control->frameGeometry();
            if (!s_.control->isVisible()) c = QRect(QPoint(f.right() + 1, f.top()), s_.FrameSize(s_.control));
            // The panel only pushes the window down when the form, starting at the main window's
            // left edge, would reach the panel's left edge and the panel begins no lower than one
            // pixel under bottom. For example, with main left 0, form width 620 and panel left
            // 600, the form goes below the panel.
            if (m.left() + s_.FrameSize(this).width() > c.left() && c.top() <= bottom + 1)
                bottom = std::max(bottom, c.bottom());
        }
        const QRect at(QPoint(m.left(), bottom + 1), s_.FrameSize(this));
        move(KeepOnArea(at, s_.AvailableArea()));
        // The property restricts this placement to the first showing, so later showings keep
        // wherever the window was moved.
        setProperty("placed", true);
    }
    QWidget::setVisible(visible);
}

// TimelineStaleChanged redraws only while visible, so refreshing the boxes, totals and strip on
// each show picks up changes made while hidden.
void TTimeForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    UpdateBoxes();
    showTotals();
    RedrawStrip();
}

void TTimeForm::TimelineStaleChanged() {
    // on is true only when the marks are current. With it false the listed controls are disabled.
    // CalcButton is left out so the user can calculate again, and ApplyButton goes with
    // RecalcGroup.
    const bool on = !s_.pr.TimelineStale;
    // Marks of a path or a rate that changed since are shown as out of date.
    setWindowTitle(on || !s_.pr.TimelineCalculated ? "Timeline Window"
                                                   : "Timeline Window (out of date: Calculate again)");
    if (isVisible()) RedrawStrip();
    for (QWidget* w : std::initializer_list<QWidget*>{
             FrameEdit, TimeEdit, Strip, RecalcGroup, UndoButton, RangeBox, TotalFramesEdit, TotalTimeEdit,
             TotalFramesLabel, TotalTimeLabel, FrameLabel, TimeLabel})
        w->setEnabled(on);
}

// Drops the undo of the previous project and takes the new project's frame rate as the display
// rate. The stale state comes first so the controls are enabled correctly before the boxes and
// strip refill.
void TTimeForm::ProjectReplaced() {
    undo_ = TimelineUndo();
    calcRate_ = s_.pr.FrameRate;
    TimelineStaleChanged();
    showTotals();
    UpdateBoxes();
    RedrawStrip();
}

RecalcSettings TTimeForm::Settings() const {
    RecalcSettings r;
    r.iterations = IterationEdit->value();
    r.tolerance = ToleranceEdit->value();
    r.maxIterPerPoint = IterPerPointEdit->value();
    r.fullSearch = FullSearchBox->isChecked();
    return r;
}

// There is a 10-pixel margin on each side. For example, a strip 420 wide with total 200 puts frame
// 50 at 10 + 400·50/200 = 110. A total of 0 puts every mark at the left margin.
int TTimeForm::MarkX(std::int32_t frame) const {
    const int w = Strip->width() - 20;
    const std::int32_t total = s_.pr.TotalFrames;
    if (total == 0) return 10;
    return 10 + static_cast<int>(static_cast<double>(w) * frame / total);
}

void TTimeForm::RedrawStrip() {
    Project& pr = s_.pr;
    // The timing workers rewrite the marks: the strip keeps its picture
    // until they end.
    if (s_.runner.running(WorkerKind::CalcPathLength) || s_.runner.running(WorkerKind::RecalculatePath))
        return;
    // With the target path edited, the camera timeline is only marked stale and the old picture is
    // kept.
    if (s_.editedPath() == kTargetPath) {
        MarkTimelineStale(pr);
        return;
    }
    // The width is at least 1 so the image is never empty.
    QImage img(std::max(Strip->width(), 1), kStripHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    const int n = pr.PointCount(kCameraPath);
    // Without camera points or a calculation, the strip is left plain white.
    if (n > 0 && pr.TimelineCalculated) {
        QPainter p(&img);
        const int width = img.width(), w = width - 20;
        const bool stale = pr.TimelineStale;
        // Stale marks are drawn in grey ink and filled with light grey, whatever the point's
        // state.
        const QColor ink = stale ? QColor(150, 150, 150) : QColor(Qt::black);
        p.setPen(ink);
        p.drawLine(10, 27, width - 10, 27);
        const std::int32_t total = pr.TotalFrames;
        // A positive total guards the divisions that place the marks.
        if (total > 0) {
            const int range = RangeBox->currentText().toInt();
            const QFont scaleFont = common::layoutFont("Tahoma", 11);
            p.setFont(scaleFont);
            const QFontMetrics scaleMetrics(scaleFont);
            // Seconds come from the rate of the calculation, not the current one. For example,
            // frame 250 at 0.04 gives "10.00s".
            auto seconds = [&](std::int64_t frame) {
                return common::fixedText(static_cast<double>(frame) * calcRate_, 2) + "s";
            };
            auto frameText = [](std::int64_t frame) { return common::qs(common::formatInt(frame)); };
            // The width callback returns the wider of a mark's two labels. TimelineScaleMarks uses
            // it, with the total, the interval and the strip width, to give the tick positions and
            // decide which ticks are labelled.
            const auto marks = TimelineScaleMarks(total, range, width, [&](std::int64_t frame) {
                return std::max(scaleMetrics.horizontalAdvance(seconds(frame)),
                                scaleMetrics.horizontalAdvance(frameText(frame)));
            });
            for (const ScaleMark& m : marks) {
                p.drawLine(m.x, 25, m.x, 27);
                if (!m.labelled) continue;
                // Labelled ticks carry seconds on the upper line and the frame number on the lower
                // one, starting 2 pixels left of the tick.
                p.drawText(QRect(m.x - 2, 1, 200, 12), Qt::AlignLeft | Qt::AlignTop, seconds(m.frame));
                p.drawText(QRect(m.x - 2, 12, 200, 12), Qt::AlignLeft | Qt::AlignTop, frameText(m.frame));
            }
            const QFont small = common::layoutFont("Small Fonts", 9);
            p.setFont(small);
            const QFontMetrics fm(small);
            // The count is capped by both the points and the Frames array, so indexing k stays in
            // range for each of them.
            const int shown = std::min<int>(n, static_cast<int>(pr.Frames.size()));
            for (int k = 0; k < shown; ++k) {
                const TControlPoint& pt = pr.Paths[kCameraPath].Points[k];
                const int x = 10 + static_cast<int>(static_cast<double>(w) * pr.Frames[k] / total);
                // The hot point's box is 8 pixels across instead of 6.
                const int half = pt.Hot == 1 ? 4 : 3;
                // Selection takes priority over the end colours, so a selected first point shows
                // blue, not green.
                const QColor fill = pt.Selected  ? QColor(170, 170, 255)
                                    : k == 0     ? QColor(0, 255, 0)
                                    : k == n - 1 ? QColor(255, 255, 255)
                                                 : QColor(255, 255, 0);
                p.setPen(ink);
                p.setBrush(stale ? QColor(225, 225, 225) : fill);
                const QRect box(x - half, 35 - half, 2 * half, 2 * half);
                // The first and last points are drawn as circles, the others as squares.
                if (k == 0 || k == n - 1)
                    p.drawEllipse(box);
                else
                    p.drawRect(box);
                const QString label = QString::number(k);
                const int tw = fm.horizontalAdvance(label);
                // The point number is centred under its mark on a white background, so when
                // numbers overlap the later one covers the earlier.
                const QRect textBox(x - tw / 2, 40, tw, fm.height());
                p.fillRect(textBox, Qt::white);
                p.drawText(textBox, Qt::AlignLeft | Qt::AlignTop, label);
            }
        }
    }
    // Swapped in even when nothing was drawn, which clears old marks.
    Strip->setPicture(std::move(img));
}

void TTimeForm::showTotals() {
    // Without a calculation both totals are emptied. Otherwise the total time is TotalFrames ×
    // calcRate_ to three places, for example 500 × 0.04 = "20.000".
    if (!s_.pr.TimelineCalculated) {
        TotalFramesEdit->clear();
        TotalTimeEdit->clear();
        return;
    }
    TotalFramesEdit->setText(common::qs(common::formatInt(s_.pr.TotalFrames)));
    TotalTimeEdit->setText(common::fixedText(s_.pr.TotalFrames * calcRate_, 3));
}

void TTimeForm::UpdateBoxes() {
    const Project& pr = s_.pr;
    FrameEdit->clear();
    TimeEdit->clear();
    // The boxes are filled only when exactly one camera point is selected. If that point has no
    // entry in Frames, the boxes stay empty.
    if (SelectedCount(pr, kCameraPath) != 1) return;
    for (int k = 0; k < pr.PointCount(kCameraPath) && k < static_cast<int>(pr.Frames.size()); ++k)
        if (pr.Paths[kCameraPath].Points[k].Selected) {
            FrameEdit->setText(common::qs(common::formatInt(pr.Frames[k])));
            TimeEdit->setText(common::fixedText(pr.Frames[k] * calcRate_, 3));
        }
}

void TTimeForm::entry(QLineEdit* e, bool timeBox) {
    // A nested call made while one is being handled returns at once.
    if (applying_) return;
    // Only a typed entry moves a mark.
    if (!e->isModified()) return;
    // Clearing the flag keeps the focus-loss signal that follows Return from applying the same
    // text a second time.
    e->setModified(false);
    applying_ = true;
    Project& pr = s_.pr;
    // The text is parsed at the project's current frame rate. The parse result may be a relative
    // change.
    const auto parsed = ParseTimelineEntry(common::ss(e->text()), timeBox, pr.FrameRate);
    if (!parsed) {
        s_.prompter.message(kTitle, "Invalid Entry", common::Icon::Error);
    } else if (parsed->frames > 0) {
        // SetPointFrame returns message text when it declines the change, and that text is shown
        // as an error.
        if (auto refusal = SetPointFrame(pr, parsed->frames, parsed->relative))
            s_.prompter.message(kTitle, *refusal, common::Icon::Error);
    }
    showTotals();
    UpdateBoxes();
    RedrawStrip();
    applying_ = false;
}

void TTimeForm::FrameEditExit() {
    entry(FrameEdit, false);
}

void TTimeForm::TimeEditExit() {
    entry(TimeEdit, true);
}

void TTimeForm::CalcButtonClick() {
    // With the target path edited, the click does nothing.
    if (s_.editedPath() == kTargetPath) return;
    if (s_.pr.PointCount(kCameraPath) < 2) {
        s_.prompter.message(kTitle, "Not enough control points to create timeline",
                            common::Icon::Information);
        return;
    }
    // The worker's completion runs after the runner has removed the job, so RedrawStrip in the
    // handler draws instead of returning. The display rate becomes the rate this calculation used.
    // Stale state is updated before the redraw so the marks come out black.
    s_.RunWorker(std::make_unique<TCalcPathLength>(s_.pr), [this](Worker&) {
        calcRate_ = s_.pr.FrameRate;
        TimelineCalculationDone(s_.pr, undo_);
        showTotals();
        UpdateBoxes();
        TimelineStaleChanged();
        RedrawStrip();
    });
}

void TTimeForm::UndoButtonClick() {
    // restore returns false when there is nothing to undo, and then nothing is refreshed.
    if (!undo_.restore(s_.pr)) return;
    showTotals();
    UpdateBoxes();
    RedrawStrip();
}

void TTimeForm::ApplyButtonClick() {
    // The settings are read when the button is clicked. The completion rebuilds the curves, then
    // chains a new length calculation.
    s_.RunWorker(std::make_unique<TRecalculatePath>(s_.pr, Settings()), [this](Worker&) {
        s_.RedrawMap(true);
        s_.UpdateEdits();
        // The marks that the new velocities give replace the edited ones.
        CalcButtonClick();
    });
}

bool TTimeForm::onStrip() const {
    const Project& pr = s_.pr;
    // Strip clicks and drags act only with the camera path edited and a current, non-empty
    // timeline.
    return s_.editedPath() == kCameraPath && pr.TimelineCalculated && pr.TotalFrames > 0 && !pr.TimelineStale;
}

void TTimeForm::StripMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint at) {
    if (button != Qt::LeftButton || !onStrip()) return;
    // Shift and Control are passed to PickPoints to extend or toggle the selection. true marks the
    // press half of a click.
    const ShiftState shift{(mods & Qt::ShiftModifier) != 0, (mods & Qt::ControlModifier) != 0};
    PickPoints(s_.pr, shift, kCameraPath, true);
    pressed_ = true;
    dragging_ = false;
    // pressX_ anchors the drag threshold. prevX_ is where the last frame shift was measured from.
    pressX_ = prevX_ = at.x();
    RedrawStrip();
    s_.RedrawMap(false);
    s_.UpdateEdits();
}

void TTimeForm::StripMouseMove(Qt::MouseButtons buttons, QPoint at) {
    if (!onStrip()) return;
    // A move less than 20 ms after the last handled one is dropped. prevX_ keeps its value, so the
    // next handled move still carries the full distance. The first move passes because the timer
    // is not yet valid.
    if (lastMove_.isValid() && lastMove_.elapsed() < 20) return;
    lastMove_.restart();
    Project& pr = s_.pr;
    if (pressed_ && (buttons & Qt::LeftButton)) {
        // A drag starts only after the pointer is more than 3 pixels from the press. For example,
        // a press at 100 and a move to 104 starts a drag.
        if (!dragging_ && std::abs(at.x() - pressX_) > 3) dragging_ = true;
        if (dragging_) {
            const int w = Strip->width() - 20;
            // The pixel change becomes a fraction of the scale width. For example, 40 pixels on a
            // 400-pixel scale passes 0.1.
            if (w > 0) ShiftFrames(pr, static_cast<double>(at.x() - prevX_) / w);
            prevX_ = at.x();
            showTotals();
            UpdateBoxes();
            s_.RedrawMap(false); // redraws the strip too
            s_.UpdateEdits();
            return;
        }
    }
    // The point nearest to the pointer within 6 pixels becomes hot.
    auto& pts = pr.Paths[kCameraPath].Points;
    bool changed = false;
    int best = -1;
    double bestDist = 6;
    for (int k = 0; k < static_cast<int>(pts.size()) && k < static_cast<int>(pr.Frames.size()); ++k) {
        // The distance is measured to the mark's centre at y 35. The comparison is strict, so a
        // point exactly 6 pixels away is not hot.
        const double d = std::hypot(at.x() - MarkX(pr.Frames[k]), at.y() - 35.0);
        if (d < bestDist) {
            bestDist = d;
            best = k;
        }
    }
    // This loop runs over all points, so points without a frame entry lose Hot too. The map is
    // redrawn only when some value changed.
    for (int k = 0; k < static_cast<int>(pts.size()); ++k) {
        const std::int32_t hot = k == best ? 1 : 0;
        if (pts[k].Hot != hot) {
            pts[k].Hot = hot;
            changed = true;
        }
    }
    if (changed) s_.RedrawMap(false);
}

void TTimeForm::StripMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint) {
    if (button != Qt::LeftButton) return;
    // Only a release without a drag completes the click selection. After a drag the selection
    // stays as the press set it.
    if (pressed_ && !dragging_ && onStrip()) {
        const ShiftState shift{(mods & Qt::ShiftModifier) != 0, (mods & Qt::ControlModifier) != 0};
        PickPoints(s_.pr, shift, kCameraPath, false);
        s_.RedrawMap(false);
        s_.UpdateEdits();
    }
    // The press and drag flags are cleared on every left release, even when the strip is not
    // active.
    pressed_ = dragging_ = false;
}

} // namespace vistaglide::ui
