/*
 * Implements the camera parameter graph windows. TParamForm is one window with a tool bar, a graph
 * picture and a position strip, and TParamForms owns the set of these windows. The drawing and
 * editing work is done by project functions such as DrawGraph, LayoutStrip, NudgeColumn and
 * PickPoints. The form keeps the view state (kind_, zoom_, range_, picture_) and renders their
 * results into QImages that GraphArea and StripArea paint. After an edit the form calls
 * UpdateEdits, PreviewRefresh and RedrawMap through ViewLinks. TParamForms registers itself in
 * ViewLinks, tracks its windows through QPointer so that deleted windows drop out, and numbers
 * their titles.
 */
#include "ui/paramform.h"
#include "common/numtext.h"
#include "common/qt/fontpolicy.h"
#include "common/qt/qtprompter.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace vistaglide::ui {

namespace {

// The caption of the questions and warnings shown through the prompter.
const char* const kTitle = "Vistaglide";
const char* const kGraphCaption = "Camera Parameter Graph";
// Both the strip widget's fixed height and its image height; the strip labels are clamped to stay
// inside it.
constexpr int kStripHeight = 15;

// Any ink other than red, lime or blue is drawn in black.
QColor inkColor(GraphInk ink) {
    switch (ink) {
    case GraphInk::Red:
        return QColor(255, 0, 0);
    case GraphInk::Lime:
        return QColor(0, 255, 0);
    case GraphInk::Blue:
        return QColor(0, 0, 255);
    default:
        return QColor(0, 0, 0);
    }
}

// The graph window's own button pictures, separate from ui::Glyph; the glyphIcon below is a local
// overload for them.
enum class ButtonGlyph { ZoomIn, ZoomOut, Left, Right, Scale };

// The tool bar pictures, drawn rather than loaded.
QIcon glyphIcon(ButtonGlyph g) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen pen(QColor(20, 20, 20), 1.6);
    p.setPen(pen);
    switch (g) {
    case ButtonGlyph::ZoomIn:
    case ButtonGlyph::ZoomOut:
        // A magnifier made of a ring, a handle and a minus bar; ZoomIn adds the vertical bar that
        // makes a plus.
        p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
        p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
        p.drawLine(QPointF(3.5, 6), QPointF(8.5, 6));
        if (g == ButtonGlyph::ZoomIn) p.drawLine(QPointF(6, 3.5), QPointF(6, 8.5));
        break;
    case ButtonGlyph::Left:
    case ButtonGlyph::Right: {
        QPainterPath path;
        const bool left = g == ButtonGlyph::Left;
        // A filled triangle with its tip at x = 4 and its base at x = 11 from y = 2 to 14; Right
        // is the mirror image, with its tip at x = 12.
        path.moveTo(left ? 4 : 12, 8);
        path.lineTo(left ? 11 : 5, 2);
        path.lineTo(left ? 11 : 5, 14);
        path.closeSubpath();
        p.fillPath(path, QColor(20, 20, 20));
        break;
    }
    case ButtonGlyph::Scale: {
        QPainterPath hill;
        hill.moveTo(1, 14);
        hill.lineTo(6, 6);
        hill.lineTo(9, 10);
        hill.lineTo(12, 4);
        hill.lineTo(15, 14);
        hill.closeSubpath();
        p.fillPath(hill, QColor(60, 140, 60));
        // Lines along the top and the bottom frame a hill, showing the full height range.
        p.drawLine(QPointF(1, 1.5), QPointF(15, 1.5));
        p.drawLine(QPointF(1, 14.5), QPointF(15, 14.5));
        break;
    }
    }
    return QIcon(pm);
}

} // namespace

// The graph picture: shows the form's image and hands the mouse to the form.
class GraphArea : public QWidget {
  public:
    // Mouse tracking passes moves with no button held to graphMouseMove for its hover hit test.
    // Click focus lets the arrow keys reach the form's filter after a click.
    explicit GraphArea(TParamForm* form) : QWidget(form), form_(form) {
        setObjectName("GraphImage");
        setMouseTracking(true);
        setFocusPolicy(Qt::ClickFocus);
        setContextMenuPolicy(Qt::DefaultContextMenu);
        setMinimumSize(60, 40);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The image is drawn unscaled at the origin; renderGraph sizes it to this widget at each
        // Refresh.
        p.drawImage(0, 0, form_->graphImage_);
    }
    void mousePressEvent(QMouseEvent* e) override { form_->graphMousePress(e); }
    void mouseMoveEvent(QMouseEvent* e) override { form_->graphMouseMove(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { form_->graphMouseRelease(e); }
    // The same PopupMenu that the keyboard opens in eventFilter.
    void contextMenuEvent(QContextMenuEvent* e) override { form_->PopupMenu->popup(e->globalPos()); }

  private:
    TParamForm* form_;
};

// The strip under the graph.
class StripArea : public QWidget {
  public:
    explicit StripArea(TParamForm* form) : QWidget(form), form_(form) {
        setObjectName("StripImage");
        setFixedHeight(kStripHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, form_->stripImage_);
    }
    // Presses and moves both go to stripMouse, which acts only while the left button is held, so
    // dragging along the strip scrubs the position.
    void mousePressEvent(QMouseEvent* e) override { form_->stripMouse(e); }
    void mouseMoveEvent(QMouseEvent* e) override { form_->stripMouse(e); }

  private:
    TParamForm* form_;
};

// A Qt::Tool window. It holds a tool bar row, the graph taking the remaining height and the
// fixed-height strip below it.
TParamForm::TParamForm(ViewLinks& links, QWidget* parent) : QWidget(parent, Qt::Tool), links_(links) {
    setObjectName("ParamForm");
    setWindowTitle(kGraphCaption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName("ToolBar1");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    // Builds an auto-raised icon button and adds it to the row, so the buttons appear in the order
    // they are created.
    auto button = [&](const char* name, ButtonGlyph g, const char* hint) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setIcon(glyphIcon(g));
        b->setToolTip(hint);
        b->setAutoRaise(true);
        row->addWidget(b);
        return b;
    };
    ZoomInButton = button("ZoomInButton", ButtonGlyph::ZoomIn, "Zoom in on selected control points");
    ZoomOutButton = button("ZoomOutButton", ButtonGlyph::ZoomOut, "Zoom out");
    LeftButton = button("LeftButton", ButtonGlyph::Left, "Scroll left (when zoomed)");
    RightButton = button("RightButton", ButtonGlyph::Right, "Scroll right (when zoomed)");
    ScaleButton =
        button("ScaleButton", ButtonGlyph::Scale, "Scale height graph based on global terrain heights");
    // The checked state is passed to DrawGraph as its scale flag; toggling it redraws.
    ScaleButton->setCheckable(true);
    ScaleButton->setChecked(true);
    ParamBox = new QComboBox(bar);
    ParamBox->setObjectName("ParamBox");
    ParamBox->setToolTip("Select parameter to view/edit (Page Up, Page Down)");
    ParamBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ParamBox->setMinimumContentsLength(12);
    // Reached by Tab too; F4 or Alt+Down opens its list.
    ParamBox->setFocusPolicy(Qt::StrongFocus);
    // Stretch 1 gives the box the rest of the row's width.
    row->addWidget(ParamBox, 1);
    layout->addWidget(bar);

    graphView_ = new GraphArea(this);
    layout->addWidget(graphView_, 1);
    stripView_ = new StripArea(this);
    layout->addWidget(stripView_);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName("PopupMenu1");
    QAction* selectAll = PopupMenu->addAction("Select &All");
    selectAll->setObjectName("SelectAll1");
    QAction* deleteSelected = PopupMenu->addAction("&Delete Selected");
    deleteSelected->setObjectName("DeleteSelected1");

    connect(ZoomInButton, &QToolButton::clicked, this, &TParamForm::ZoomInButtonClick);
    connect(ZoomOutButton, &QToolButton::clicked, this, &TParamForm::ZoomOutButtonClick);
    connect(LeftButton, &QToolButton::clicked, this, &TParamForm::LeftButtonClick);
    connect(RightButton, &QToolButton::clicked, this, &TParamForm::RightButtonClick);
    connect(ScaleButton, &QToolButton::toggled, this, [this] { Refresh(false); });
    // This also fires while FillParamBox refills the box and during the separator restore;
    // ParamBoxChange ignores those through filling_.
    connect(ParamBox, &QComboBox::currentIndexChanged, this, &TParamForm::ParamBoxChange);
    connect(selectAll, &QAction::triggered, this, &TParamForm::SelectAllClick);
    connect(deleteSelected, &QAction::triggered, this, &TParamForm::DeleteSelectedClick);

    // The window sees the keys first; the parameter box takes none.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    setFocusPolicy(Qt::ClickFocus);
    installEventFilter(this);

    FillParamBox();
    // The same 360×220 that GraphWindows::WindowSize gives by default.
    resize(360, 220);
}

TParamForm::~TParamForm() = default;

// Mouse and key edits are allowed only when the shown kind is usable for the project's edited
// path.
bool TParamForm::editable() const {
    return GraphKindUsable(links_.pr, links_.EditedPath(), kind_);
}

// Refills the list and keeps the previous choice by its text. If that text is gone or empty, or it
// now lands on the separator, the height kind is chosen. kind_ is set here directly because
// filling_ keeps ParamBoxChange from setting it.
void TParamForm::FillParamBox() {
    const QString chosen = ParamBox->currentText();
    filling_ = true;
    ParamBox->clear();
    for (const std::string& k : GraphKinds(links_.pr))
        ParamBox->addItem(common::qs(k));
    // An empty text means there was no choice; findText gives -1 when the text is not found.
    int index = chosen.isEmpty() ? -1 : ParamBox->findText(chosen);
    if (index < 0 || index == kGraphSeparatorKind) index = kGraphHeightKind;
    ParamBox->setCurrentIndex(index);
    kind_ = index;
    filling_ = false;
}

void TParamForm::ParamBoxChange(int index) {
    // Index -1 comes from clear() and from showEvent's reset.
    if (filling_ || index < 0) return;
    if (index == kGraphSeparatorKind) {
        // The separator cannot be chosen: the previous choice comes back.
        filling_ = true;
        ParamBox->setCurrentIndex(kind_);
        filling_ = false;
        return;
    }
    kind_ = index;
    Refresh(false);
}

// Blanking the box first makes FillParamBox find no earlier choice, so each showing starts on the
// height kind; ParamBoxChange ignores the -1 this sends.
void TParamForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    ParamBox->setCurrentIndex(-1);
    FillParamBox();
    Refresh(false);
}

// Both images are sized to their widgets, so a resize needs a redraw.
void TParamForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Refresh(false);
}

// Curves are rebuilt when asked for, or when a path with at least two points has a coefficient
// count that differs from its point count. For example, 5 points with 4 coefficients after an
// insert trigger a rebuild. zoom_ takes the layout's zoom only when something was drawn. The strip
// is redrawn at the current preview position because its scale comes from the new layout.
void TParamForm::Refresh(bool rebuildCurves) {
    Project& pr = links_.pr;
    if (rebuildCurves) BuildCurves(pr);
    const int path = links_.EditedPath();
    const int n = pr.PointCount(path);
    if (n >= 2 && pr.Coefs[path].size() != static_cast<std::size_t>(n)) BuildCurves(pr);
    picture_ = DrawGraph(pr, path, kind_, zoom_, graphView_->width(), graphView_->height(),
                         ScaleButton->isChecked(), range_);
    if (picture_.drawn) zoom_ = picture_.layout.zoom;
    renderGraph();
    graphView_->update();
    UpdatePreviewGraph(links_.PreviewPosition());
}

void TParamForm::renderGraph() {
    // At least 1×1 so the image is never null when the view collapses; when nothing is drawn the
    // image stays plain white.
    const int w = std::max(1, graphView_->width()), h = std::max(1, graphView_->height());
    graphImage_ = QImage(w, h, QImage::Format_RGB32);
    graphImage_.fill(Qt::white);
    if (!picture_.drawn) return;
    QPainter p(&graphImage_);
    for (const GraphLine& l : picture_.lines) {
        p.setPen(QPen(inkColor(l.ink), 1));
        p.drawLine(l.x0, l.y0, l.x1, l.y1);
    }
    p.setPen(QPen(Qt::black, 1));
    for (const GraphHandle& hd : picture_.handles) {
        // Each handle's fill is an RGB value drawn as a square or circle of side 2·half centred on
        // its point.
        p.setBrush(QColor::fromRgb(static_cast<QRgb>(hd.fill)));
        const QRect r(hd.x - hd.half, hd.y - hd.half, 2 * hd.half, 2 * hd.half);
        if (hd.circle)
            p.drawEllipse(r);
        else
            p.drawRect(r);
    }
    // The range: max at the top left corner, min at the bottom left, on white.
    p.setFont(common::layoutFont("MS Sans Serif", 11));
    // An opaque white background keeps the curves from showing through the labels.
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(Qt::white);
    p.setPen(Qt::black);
    const QFontMetrics fm(p.font());
    const GraphLayout& L = picture_.layout;
    p.drawText(0, fm.ascent(), common::qs(GraphRangeLabel(L.max)));
    // A baseline of h − height + ascent puts the bottom of the text on the image's last row.
    p.drawText(0, h - fm.height() + fm.ascent(), common::qs(GraphRangeLabel(L.min)));
}

// Rebuilds the whole strip for position q: an axis at y = 5 from x = 3 to w − 3, ticks from y = 5
// up to 1 with labels under them, and, when LayoutStrip gives one, a red marker.
void TParamForm::UpdatePreviewGraph(double q) {
    const int w = std::max(1, stripView_->width());
    stripImage_ = QImage(w, kStripHeight, QImage::Format_RGB32);
    stripImage_.fill(palette().color(QPalette::Button));
    QPainter p(&stripImage_);
    p.setPen(Qt::black);
    p.drawLine(3, 5, w - 3, 5);
    const QFont font = common::layoutFont("Small Fonts", 9);
    p.setFont(font);
    const QFontMetrics fm(font);
    const StripPicture strip = LayoutStrip(picture_.layout, q);
    for (const StripMark& m : strip.marks) {
        p.drawLine(m.x, 5, m.x, 1);
        const QString label = common::qs(m.label);
        const int tw = fm.horizontalAdvance(label);
        // The number centred under its tick from y = 6, its digits inside the strip.
        p.drawText(m.x - tw / 2, std::min(6 + fm.ascent(), kStripHeight - 1), label);
    }
    if (strip.markerX) {
        p.setPen(QColor(255, 0, 0));
        p.drawLine(*strip.markerX, 1, *strip.markerX, 14);
    }
    // The painter ends before the widget is asked to repaint from the image.
    p.end();
    stripView_->update();
}

void TParamForm::graphMousePress(QMouseEvent* e) {
    // Only a left press on an editable kind selects; the true flag marks the press, and
    // graphMouseRelease repeats the pick with false.
    if (e->button() != Qt::LeftButton || !editable()) return;
    const Qt::KeyboardModifiers mods = e->modifiers();
    PickPoints(links_.pr, {mods.testFlag(Qt::ShiftModifier), mods.testFlag(Qt::ControlModifier)},
               links_.EditedPath(), true);
    pressed_ = true;
    dragging_ = false;
    // Both anchors are reset, so a drag counts only from this press.
    pressY_ = prevY_ = e->position().toPoint().y();
    links_.UpdateEdits();
}

void TParamForm::graphMouseMove(QMouseEvent* e) {
    // At most one move every 20 ms.
    if (lastMove_.isValid() && lastMove_.elapsed() < 20) return;
    // The limit covers hover moves too; the first move always passes because lastMove_ is not
    // valid yet.
    lastMove_.restart();
    if (!editable()) return;
    Project& pr = links_.pr;
    const int path = links_.EditedPath();
    const QPoint pos = e->position().toPoint();
    if (pressed_ && (e->buttons() & Qt::LeftButton)) {
        // A drag starts only after more than 3 px of vertical travel. For example, a press at y =
        // 100 then a move to 105 starts it with dy = 5, and a further move to 107 gives dy = 2.
        // The layout's pixel height and its max and min turn the pixels into a value change.
        if (!dragging_ && std::abs(pos.y() - pressY_) > 3) dragging_ = true;
        if (!dragging_) return;
        const int dy = pos.y() - prevY_;
        prevY_ = pos.y();
        if (dy == 0) return;
        const GraphLayout& L = picture_.layout;
        if (NudgeColumn(pr, path, column(), L.height, L.max, L.min, dy)) MarkTimelineStale(pr);
        links_.UpdateEdits();
        links_.PreviewRefresh(true);
        links_.RedrawMap(true);
        return;
    }
    // Without a drag a move is a hover test, which redraws the map, without rebuilding, only when
    // the test reports a hit.
    if (GraphHitTest(pr, path, picture_, pos.x(), pos.y())) links_.RedrawMap(false);
}

void TParamForm::graphMouseRelease(QMouseEvent* e) {
    // pressed_ ignores releases of presses that did not start on this graph.
    if (e->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    const bool dragged = dragging_;
    dragging_ = false;
    // A drag ends with no second pick; a plain click picks again with the release flag.
    if (dragged || !editable()) return;
    const Qt::KeyboardModifiers mods = e->modifiers();
    PickPoints(links_.pr, {mods.testFlag(Qt::ShiftModifier), mods.testFlag(Qt::ControlModifier)},
               links_.EditedPath(), false);
    links_.UpdateEdits();
    links_.RedrawMap(false);
}

void TParamForm::stripMouse(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton)) return;
    // StripPosition maps the x to a path position and gives none where there is no position; such
    // presses are ignored.
    const std::optional<double> q = StripPosition(picture_.layout, e->position().toPoint().x());
    if (q) links_.SetPreviewPosition(*q);
}

// The filter is on the window and on its children. Up and Down nudge and are consumed on every
// widget, the combo box included. Page keys and the menu keys are consumed. Other keys pass on
// unchanged.
bool TParamForm::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    const bool arrow = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
    if (arrow) keyNudge(key);
    // Page Up and Page Down choose the parameter before or after the one shown.
    if (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown) {
        StepParam(key->key() == Qt::Key_PageUp ? -1 : 1);
        return true;
    }
    // The pop-up menu from the keyboard.
    if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
        PopupMenu->popup(graphView_->mapToGlobal(graphView_->rect().center()));
        return true;
    }
    // The parameter box keeps the keys that open its list; the arrows nudge.
    if (watched == ParamBox && !arrow) return false;
    return arrow;
}

void TParamForm::StepParam(int step) {
    // The separator is skipped. For example, from the index after it a step of -1 lands on the
    // separator and moves on to the index before it. Steps past either end do nothing, with no
    // wrap. setCurrentIndex then reaches ParamBoxChange.
    int index = ParamBox->currentIndex() + step;
    if (index == kGraphSeparatorKind) index += step;
    if (index < 0 || index >= ParamBox->count()) return;
    ParamBox->setCurrentIndex(index);
}

void TParamForm::keyNudge(QKeyEvent* e) {
    if (!editable()) return;
    Project& pr = links_.pr;
    // Up gives a negative step, the same sign as a drag upwards; Shift makes the step a tenth.
    const double step = e->modifiers().testFlag(Qt::ShiftModifier) ? 0.1 : 1.0;
    const double d = e->key() == Qt::Key_Up ? -step : step;
    const GraphLayout& L = picture_.layout;
    if (NudgeColumn(pr, links_.EditedPath(), column(), L.height, L.max, L.min, d)) MarkTimelineStale(pr);
    links_.UpdateEdits();
    links_.PreviewRefresh(true);
    // The map redraw rebuilds the curves and redraws every graph, this one too.
    links_.RedrawMap(true);
}

void TParamForm::ZoomInButtonClick() {
    // The zoom comes from the points selected on the edited path.
    zoom_ = GraphZoomIn(links_.pr, links_.EditedPath());
    Refresh(false);
}

void TParamForm::ZoomOutButtonClick() {
    // A default GraphZoom means no zoom.
    zoom_ = {};
    Refresh(false);
}

void TParamForm::LeftButtonClick() {
    zoom_ = GraphScrollLeft(zoom_);
    Refresh(false);
}

void TParamForm::RightButtonClick() {
    // Scrolling right is bounded by the path's point count.
    zoom_ = GraphScrollRight(zoom_, links_.pr.PointCount(links_.EditedPath()));
    Refresh(false);
}

void TParamForm::SelectAllClick() {
    SelectAll(links_.pr, links_.EditedPath());
    links_.UpdateEdits();
    links_.RedrawMap(false);
}

void TParamForm::DeleteSelectedClick() {
    // Anything but Yes leaves the points as they are.
    if (links_.prompter.ask(kTitle, "Delete selected control points. Are you sure?", common::Buttons::YesNo,
                            common::Icon::Question) != common::Answer::Yes)
        return;
    if (DeleteSelected(links_.pr, links_.EditedPath())) MarkTimelineStale(links_.pr);
    links_.UpdateEdits();
    // The curves must be rebuilt because points are gone.
    links_.RedrawMap(true);
}

TParamForms::TParamForms(ViewLinks& links, QWidget* parent)
    : QObject(parent), links_(links), parent_(parent) {
    // Registers itself as ViewLinks' graph set; the destructor clears that link only if it still
    // points here.
    links_.graphs = this;
}

TParamForms::~TParamForms() {
    if (links_.graphs == this) links_.graphs = nullptr;
    // Each deletion takes its form off the list (the destroyed handler
    // below), so the loop walks a list of its own.
    const QList<QPointer<QObject>> forms = std::exchange(list_, {});
    for (const QPointer<QObject>& f : forms)
        delete f.data();
}

QList<TParamForm*> TParamForms::forms() const {
    QList<TParamForm*> out;
    for (const QPointer<QObject>& f : list_)
        if (f) out.push_back(static_cast<TParamForm*>(f.data()));
    return out;
}

TParamForm* TParamForms::CreateGraph() {
    if (count() >= kMaxGraphs) {
        links_.prompter.message(kTitle, "The maximum number of graph windows has been reached!",
                                common::Icon::Warning);
        return nullptr;
    }
    auto* form = new TParamForm(links_, parent_);
    // Closing the window deletes it, and the destroyed handler then drops it from the list and
    // renumbers the rest.
    form->setAttribute(Qt::WA_DeleteOnClose);
    // A new window follows the last SetEnabled call.
    form->setEnabled(enabled_);
    connect(form, &QObject::destroyed, this, [this](QObject* gone) {
        // By now the form is a QObject only: compared as one, never cast.
        list_.removeIf([gone](const QPointer<QObject>& p) { return p.isNull() || p.data() == gone; });
        renumber();
    });
    list_.push_back(form);
    renumber();
    // The new window's list index sets its offset: the third window gets index 2 and a 48 px step.
    placeNew(form, count() - 1);
    form->show();
    form->raise();
    return form;
}

// A placeGraph hook in ViewLinks takes precedence. Otherwise, on a 1920×1080 screen with a 360×220
// form, index 1 gives step 24, x = min(0 + 8 + 24, 1919 − 360) = 32 and y = 1079 − 220 − 32 − 24 =
// 803. x is clamped so the window stays on screen, and y is clamped at the top.
void TParamForms::placeNew(TParamForm* form, int index) const {
    // In the bottom left corner of the screen, clear of the main window, the
    // map, the control panel and the timeline that open along the top; each
    // further window a step up and to the right.
    if (links_.placeGraph) {
        form->move(links_.placeGraph(index, form->size()));
        return;
    }
    const QScreen* sc = parent_ ? parent_->screen() : QGuiApplication::primaryScreen();
    // Without a screen the window stays where Qt puts it.
    if (!sc) return;
    const QRect avail = sc->availableGeometry();
    // The frame is not known before the first showing: room for a title bar
    // and the borders.
    const int titleRoom = 32, border = 8;
    const int step = 24 * index;
    const int x =
        std::min(avail.left() + border + step, std::max(avail.left(), avail.right() - form->width()));
    const int y = std::max(avail.top(), avail.bottom() - form->height() - titleRoom - step);
    form->move(x, y);
}

// Titles are numbered #0, #1, … in list order, so closing a window renumbers the rest without
// gaps.
void TParamForms::renumber() {
    int k = 0;
    for (TParamForm* f : forms())
        f->setWindowTitle(QString(kGraphCaption) + " #" + QString::number(k++));
}

// The default zoom and range, so the next Refresh lays out the graph afresh.
void TParamForm::ForgetView() {
    zoom_ = GraphZoom{};
    range_ = GraphLayout{};
}

void TParamForms::ProjectReplaced() {
    for (TParamForm* f : forms()) {
        f->ForgetView();
        f->Refresh(false);
    }
}

// Redraws each live form's graph and strip without forcing a curve rebuild.
void TParamForms::RefreshAll() {
    for (TParamForm* f : forms())
        f->Refresh(false);
}

// Redraws only the strips, at the new preview position.
void TParamForms::UpdatePreviewGraphs(double q) {
    for (TParamForm* f : forms())
        f->UpdatePreviewGraph(q);
}

void TParamForms::SetEnabled(bool enable) {
    // Stored so that windows created later start in the same state.
    enabled_ = enable;
    for (TParamForm* f : forms())
        f->setEnabled(enable);
}

// Each box is refilled, keeping its kind by name when that name still exists.
void TParamForms::ParamListChanged() {
    for (TParamForm* f : forms()) {
        f->FillParamBox();
        f->Refresh(false);
    }
}

} // namespace vistaglide::ui
