/*
 * Shows the shaded map in a scrolling view and turns mouse, key, menu and drop input on it into
 * edits of the session's project. MapView wraps the form's canvas pixels without copying them and
 * hands every press, move, release and context-menu request to TMapForm. TMapForm keeps the
 * current tool in tool_ and mirrors it on both the tool buttons and the pop-up items through
 * SetTool. Map clicks go to the model's free functions (AddPoint, PickPoints, MoveSelected and
 * others) for the path chosen in PathBox, then to the session's RedrawMap and UpdateEdits. An
 * application-wide event filter lets the window take F2–F5 and the menu key before any of its
 * controls.
 */
#include "ui/tmapform.h"
#include "common/qt/imageview.h"

#include "common/numtext.h"
#include "common/qt/fontpolicy.h"
#include "common/qt/qtprompter.h"
#include "io/terrainimport.h"
#include "model/splines.h"
#include "ui/icons.h"
#include "ui/session.h"
#include "ui/tcontrolform.h"
#include "ui/tmainform.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vistaglide::ui {

namespace {
// Tooltips that setJoinLook swaps to match the join button's state.
const char* const kJoinHint = "Join the ends of the path";
const char* const kUnjoinHint = "Unjoin the ends of the path";
} // namespace

// Opaque painting is sound because paintEvent covers every exposed pixel, either with the image or
// with black. Mouse tracking sends button-less moves to MapMouseMove, which drives the readout and
// hover hit-testing.
MapView::MapView(TMapForm& form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName("MapImage");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

// Rewraps the pixels only when the size or the buffer address changed. A same-sized picture whose
// buffer was reallocated is still caught by the constBits comparison. The Image32 must stay alive
// and in place while it is shown.
void MapView::setPicture(const common::Image32& img) {
    // The window's picture is shown as it is, without a copy.
    if (img.empty()) {
        image_ = QImage();
    } else if (image_.isNull() || image_.width() != img.width || image_.height() != img.height ||
               image_.constBits() != reinterpret_cast<const uchar*>(img.pixels.data())) {
        image_ = common::imageView(img);
    }
    // With no picture the widget is held at 1x1 rather than 0x0.
    if (size() != image_.size()) setFixedSize(image_.isNull() ? QSize(1, 1) : image_.size());
    update();
}

// Redraws only the exposed rectangle, taken from the same rectangle of the image.
void MapView::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    if (image_.isNull())
        p.fillRect(rect(), Qt::black);
    else
        p.drawImage(e->rect(), image_, e->rect());
}

// Starts the timer that mouseDoubleClickEvent checks.
void MapView::mousePressEvent(QMouseEvent* e) {
    lastPress_.start();
    form_.MapMouseDown(e->button(), e->modifiers(), e->position().toPoint());
}
void MapView::mouseDoubleClickEvent(QMouseEvent* e) {
    // The first click went to a window that closed under the pointer (the
    // progress dialog's Cancel): the second one is not meant for the map.
    if (!lastPress_.isValid() || lastPress_.elapsed() > QApplication::doubleClickInterval()) return;
    // A genuine double click counts as a second press. With the Add tool, for example, two quick
    // clicks add two points.
    mousePressEvent(e);
}
void MapView::mouseMoveEvent(QMouseEvent* e) {
    form_.MapMouseMove(e->buttons(), e->modifiers(), e->position().toPoint());
}
void MapView::mouseReleaseEvent(QMouseEvent* e) {
    form_.MapMouseUp(e->button(), e->modifiers(), e->position().toPoint());
}
void MapView::contextMenuEvent(QContextMenuEvent* e) {
    // The menu opens at the pointer's screen position.
    form_.PopupAt(e->globalPos());
}

// The window has a title but no close box, does not keep the application running when closed, and
// accepts dropped terrain files.
TMapForm::TMapForm(Session& s)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), s_(s) {
    setObjectName("MapForm");
    setWindowTitle(" ");
    setAttribute(Qt::WA_QuitOnClose, false);
    setAcceptDrops(true);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    bar_ = new QWidget(this);
    bar_->setObjectName("ToolBar1");
    auto* barLay = new QHBoxLayout(bar_);
    barLay->setContentsMargins(1, 1, 1, 1);
    barLay->setSpacing(0);
    // Builds a checkable 22x22 auto-raise button with a 16px icon and appends it to the toolbar
    // row.
    auto button = [&](const char* name, const char* hint, Glyph g) {
        auto* b = new QToolButton(bar_);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setIcon(glyphIcon(g));
        b->setIconSize(QSize(16, 16));
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setFixedSize(22, 22);
        barLay->addWidget(b);
        return b;
    };
    // F1 is Help here as in every window: Add is its button and "&Add" on the pop-up menu.
    AddButton = button("AddButton", "Add Control Points", Glyph::Add);
    InsertButton = button("InsertButton", "Insert Control Points (F2)", Glyph::Insert);
    MoveButton = button("MoveButton", "Move Control Points (F3)", Glyph::Move);
    SelectButton = button("SelectButton", "Select Control Points (F4)", Glyph::Select);
    DeleteButton = button("DeleteButton", "Delete Control Points (F5)", Glyph::Delete);
    barLay->addSpacing(3);
    // The button starts with the unjoined look; ShowJoined sets the real state later.
    JoinButton = button("JoinButton", kJoinHint, Glyph::Unjoined);
    barLay->addSpacing(3);
    PathBox = new QComboBox(bar_);
    PathBox->setObjectName("PathBox");
    PathBox->setToolTip("Select Path to Edit");
    PathBox->addItems({"Camera Path", "Target Path"});
    // The combo never takes keyboard focus.
    PathBox->setFocusPolicy(Qt::NoFocus);
    barLay->addWidget(PathBox, 1);
    bar_->setFixedHeight(bar_->sizeHint().height());
    lay->addWidget(bar_);
    // Button order matches the Tool enum (Add=0 … Delete=4), so index i is passed straight to
    // SetTool.
    const std::array<QToolButton*, 5> tools{AddButton, InsertButton, MoveButton, SelectButton, DeleteButton};
    for (int i = 0; i < 5; ++i)
        connect(tools[i], &QToolButton::clicked, this, [this, i] { SetTool(i); });
    connect(JoinButton, &QToolButton::clicked, this, &TMapForm::JoinButtonClick);
    // This signal also fires when SelectCameraPath changes the index from code.
    connect(PathBox, &QComboBox::currentIndexChanged, this, &TMapForm::PathBoxChange);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("MapScroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    // A picture smaller than the viewport sits at the top left on a dark background.
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new MapView(*this, scroll_);
    scroll_->setWidget(view_);
    lay->addWidget(scroll_, 1);
    ReadoutLine = new QLabel(" ", this);
    ReadoutLine->setObjectName("ReadoutLine");
    ReadoutLine->setContentsMargins(3, 1, 3, 1);
    ReadoutLine->setFixedHeight(ReadoutLine->sizeHint().height());
    lay->addWidget(ReadoutLine);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName("PopupMenu");
    // The exclusive group lets only one tool item show a check.
    auto* toolGroup = new QActionGroup(this);
    // Each item its own access letter.
    const char* toolCaptions[5] = {"&Add", "&Insert", "&Move", "S&elect", "&Delete"};
    for (int i = 0; i < 5; ++i) {
        QAction* a = PopupMenu->addAction(toolCaptions[i]);
        a->setCheckable(true);
        toolGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { SetTool(i); });
        ToolItems[i] = a;
    }
    PopupMenu->addSeparator();
    PopupMenu->addAction("Select A&ll", this, &TMapForm::SelectAllClick);
    PopupMenu->addAction("Delete Selec&ted", this, &TMapForm::DeleteSelectedClick);
    PopupMenu->addSeparator();
    PopupMenu->addAction("Set &Camera Target Mode", this, &TMapForm::TargetModeClick);
    PopupMenu->addAction("Set &Water Level", this, &TMapForm::WaterLevelClick);
    QMenu* scale = PopupMenu->addMenu("&Scale");
    auto* scaleGroup = new QActionGroup(this);
    // Five scale choices. A click asks the session to change the scale, and SetScaleChecked sets
    // the checks from outside.
    for (int i = 0; i < 5; ++i) {
        QAction* a = scale->addAction(MapScaleMenuText(i));
        a->setObjectName(QString("MapScale%1").arg(i));
        a->setCheckable(true);
        scaleGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { s_.ChooseScale(i); });
        ScaleItems[i] = a;
    }
    // "1x" starts checked.
    ScaleItems[1]->setChecked(true);

    // The window takes the keys before its controls.
    qApp->installEventFilter(this);
    // Must come after view_ exists, because SetTool sets the view's cursor.
    SetTool(AddTool);
    // A 257x257 placeholder canvas sizes the first window: toolbar height, plus the picture, plus
    // the readout line.
    canvas_ = common::Image32(257, 257);
    view_->setPicture(canvas_);
    resize(257, bar_->sizeHint().height() + 257 + ReadoutLine->height());
}

TMapForm::~TMapForm() {
    // Without this, qApp would keep calling eventFilter on a destroyed form.
    qApp->removeEventFilter(this);
}

int TMapForm::editedPath() const {
    // Index 1 ("Target Path") selects the target path; any other index selects the camera path.
    return PathBox->currentIndex() == 1 ? kTargetPath : kCameraPath;
}

// Out-of-range values are ignored. The crosshair cursor for Add and Insert relies on the enum
// order (tool <= InsertTool). Clearing pressed_ and dragging_ stops a drag begun under the
// previous tool from carrying on. Switching to Delete also deselects every point of the edited
// path and redraws.
void TMapForm::SetTool(int tool) {
    if (tool < 0 || tool > 4) return;
    tool_ = tool;
    const std::array<QToolButton*, 5> tools{AddButton, InsertButton, MoveButton, SelectButton, DeleteButton};
    for (int i = 0; i < 5; ++i) {
        tools[i]->setChecked(i == tool);
        ToolItems[i]->setChecked(i == tool);
    }
    view_->setCursor(tool <= InsertTool ? Qt::CrossCursor : Qt::ArrowCursor);
    pressed_ = dragging_ = false;
    if (tool == DeleteTool) {
        DeselectAll(s_.pr, editedPath());
        s_.RedrawMap(false);
        s_.UpdateEdits();
    }
}

void TMapForm::RedrawMap() {
    const int oldW = canvas_.width, oldH = canvas_.height;
    RedrawMapInto(canvas_, s_.pr, editedPath());
    view_->setPicture(canvas_);
    // The window is refitted only when the picture's size changed, so a size the user chose
    // survives ordinary redraws.
    if (canvas_.width != oldW || canvas_.height != oldH) fitToPicture();
}

// Sizes the window in two passes. First, the width covers the picture, the toolbar's minimum and
// the readout, capped at the session's mapMax less the window decoration. Then, once the layout is
// applied, the viewport is measured and any shortfall is added. Example: a 513-wide canvas with a
// 509-wide viewport grows the window by 4.
void TMapForm::fitToPicture() {
    int w = std::max({canvas_.width, bar_->minimumSizeHint().width(), readoutWidth()});
    int h = bar_->height() + canvas_.height + ReadoutLine->height();
    // A map larger than its place beside the other windows scrolls.
    const QSize frame = s_.FrameSize(this) - size();
    const QSize most = s_.PlanWindows().mapMax - frame;
    // The cap never falls below the toolbar's or the readout's needs, so these stay whole even
    // past mapMax.
    const int maxW = std::max({most.width(), bar_->minimumSizeHint().width(), readoutWidth()});
    const int maxH = most.height();
    resize(std::min(w, maxW), std::min(h, maxH));
    // The picture must fit the scroll area's view exactly, or scroll bars
    // would cover its edge.
    layout()->activate();
    const QSize vp = scroll_->maximumViewportSize();
    w = width() + std::max(0, canvas_.width - vp.width());
    h = height() + std::max(0, canvas_.height - vp.height());
    resize(std::min(w, maxW), std::min(h, maxH));
    s_.KeepWindowsApart();
}

// Builds the longest text the readout can show. For example, a 257-wide map gives x = 256. z is
// the longest formatted value among the minimum height, maximum height and water level.
int TMapForm::readoutWidth() const {
    // The widest readout: the largest grid numbers, the longest of the
    // heights and the water level, under water.
    const Project& pr = s_.pr;
    std::string z;
    for (double v : {pr.MinHeight, pr.MaxHeight, pr.WaterLevel}) {
        const std::string t = common::formatFixed(v, 3);
        if (t.size() > z.size()) z = t;
    }
    const std::string longest = "(x, y, z) = " + std::to_string(pr.MapWidth - 1) + ", " +
                                std::to_string(pr.MapHeight - 1) + ", " + z + " (" + z + ")";
    const QMargins m = ReadoutLine->contentsMargins();
    // The width adds the label's margins plus 4 pixels of slack.
    return ReadoutLine->fontMetrics().horizontalAdvance(common::qs(longest)) + m.left() + m.right() + 4;
}

// An empty optional unchecks all five scale items.
void TMapForm::SetScaleChecked(std::optional<int> index) {
    for (int i = 0; i < 5; ++i)
        ScaleItems[i]->setChecked(index && *index == i);
}

void TMapForm::setJoinLook(bool down) {
    JoinButton->setChecked(down);
    JoinButton->setToolTip(down ? kUnjoinHint : kJoinHint);
    JoinButton->setIcon(glyphIcon(down ? Glyph::Joined : Glyph::Unjoined));
}

// Shows the join state stored in the project for the path now being edited.
void TMapForm::ShowJoined() {
    setJoinLook(s_.pr.Paths[editedPath()].Joined);
}

void TMapForm::SelectCameraPath() {
    // Changing the index fires PathBoxChange, which calls ShowJoined itself. When index 0 is
    // already current no signal fires, so the else branch calls it directly.
    if (PathBox->currentIndex() != 0)
        PathBox->setCurrentIndex(0); // runs PathBoxChange
    else
        ShowJoined();
}

QString MapScaleMenuText(int index) {
    // "2x", "1x", "0.5x", "0.25x", "0.125x", each with a letter of its own.
    static const char* const texts[5] = {"&2x", "&1x", "0.&5x", "&0.25x", "0.125&x"};
    // Any index outside 0–4 gives an empty string.
    return index >= 0 && index < 5 ? QString(texts[index]) : QString();
}

void TMapForm::ClearReadout() {
    // Resets the title and readout to the same single space the constructor uses.
    setWindowTitle(" ");
    ReadoutLine->setText(" ");
}

void TMapForm::ShowBesideMain() {
    // Puts the form against the main window's right frame edge, at the same top. It does nothing
    // when there is no main window.
    auto place = [this] {
        if (!s_.main) return;
        const QRect f = s_.main->frameGeometry();
        move(f.right() + 1, f.top());
        s_.KeepWindowsApart();
    };
    place();
    fitToPicture();
    show();
    // The window manager frames the main window only after it is shown.
    QTimer::singleShot(150, this, place);
    // Every showing starts on the camera path with the Add tool and a full redraw.
    SelectCameraPath();
    SetTool(AddTool);
    s_.RedrawMap(true);
}

// `down` is the button's new checked state, written straight into the edited path's Joined flag.
void TMapForm::JoinButtonClick(bool down) {
    const int path = editedPath();
    s_.pr.Paths[path].Joined = down;
    setJoinLook(down);
    // The curve, and so the timing, of the path changed.
    if (path == kCameraPath) MarkTimelineStale(s_.pr);
    s_.RedrawMap(true);
}

void TMapForm::PathBoxChange() {
    ShowJoined();
    // Hot marks on the path at the other index are cleared, so only the edited path stays
    // highlighted.
    for (auto& pt : s_.pr.Paths[1 - editedPath()].Points)
        pt.Hot = 0;
    s_.RedrawMap(false);
    s_.UpdateEdits();
    if (s_.main) s_.main->ToggleEdits();
    if (s_.graphs) s_.graphs->EditedPathChanged();
}

// Only the left button edits. Add, Insert and Delete change the path at once and mark the timeline
// stale. Move picks points and arms a possible drag. Select only picks. Every case ends with a
// full redraw and an update of the edit boxes.
void TMapForm::MapMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint at) {
    if (button != Qt::LeftButton) return;
    // A click that closed a dialog, or came right after one closed, was
    // meant for the dialog.
    if (s_.JustAfterDialog(view_->mapToGlobal(at))) return;
    Project& pr = s_.pr;
    const int path = editedPath();
    const GridPos g = MouseToGrid(pr, at.x(), at.y());
    const ShiftState shift{(mods & Qt::ShiftModifier) != 0, (mods & Qt::ControlModifier) != 0};
    switch (tool_) {
    case AddTool:
        AddPoint(pr, path, g.mx, g.my);
        MarkTimelineStale(pr);
        break;
    case InsertTool:
        InsertPoint(pr, path, g.mx, g.my);
        MarkTimelineStale(pr);
        break;
    case DeleteTool:
        DeleteHotPoint(pr, path, s_.prompter);
        MarkTimelineStale(pr);
        break;
    case MoveTool:
        PickPoints(pr, shift, path, true);
        // press_ fixes the drag threshold's origin, and prev_ is the last position already
        // applied.
        press_ = prev_ = g;
        pressed_ = true;
        dragging_ = false;
        break;
    case SelectTool:
        PickPoints(pr, shift, path, false);
        break;
    }
    s_.RedrawMap(true);
    s_.UpdateEdits();
}

void TMapForm::MapMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers, QPoint at) {
    // Moves are handled at most every 20 ms.
    if (lastMove_.isValid() && lastMove_.elapsed() < 20) return;
    lastMove_.restart();
    Project& pr = s_.pr;
    const int path = editedPath();
    const GridPos g = MouseToGrid(pr, at.x(), at.y());
    const std::string caption = MapCaption(pr, g.mx, g.my);
    // When MapCaption gives nothing, the previous readout stays.
    if (!caption.empty()) {
        setWindowTitle(common::qs(caption));
        ReadoutLine->setText(common::qs(caption));
    }
    if (tool_ == MoveTool && pressed_ && (buttons & Qt::LeftButton)) {
        // A drag starts only after moving more than 3 grid units on either axis. Example: a press
        // at (10,10) moved to (14,10) gives dx 4 and starts a drag; (13,10) does not.
        if (!dragging_ && (std::abs(g.mx - press_.mx) > 3 || std::abs(g.my - press_.my) > 3))
            dragging_ = true;
        if (dragging_) {
            // Steps are passed row first, then column. Each step is measured from prev_, so the
            // steps add up to the full distance; the first step covers everything since the press.
            const bool moved = MoveSelected(pr, path, g.my - prev_.my, g.mx - prev_.mx);
            prev_ = g;
            s_.UpdateEdits();
            if (moved) MarkTimelineStale(pr);
            s_.RedrawMap(true);
            // During a drag, hover hit-testing is skipped.
            return;
        }
    }
    if (tool_ == MoveTool || tool_ == SelectTool || tool_ == DeleteTool) {
        // A redraw happens only when HitTest returns true.
        if (HitTest(pr, path, g.mx, g.my)) s_.RedrawMap(false);
    }
}

void TMapForm::MapMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint) {
    if (button != Qt::LeftButton) return;
    // A Move press that never became a drag is treated as a click: points are picked again with
    // the last argument false, as the Select tool does.
    if (tool_ == MoveTool && pressed_ && !dragging_) {
        const ShiftState shift{(mods & Qt::ShiftModifier) != 0, (mods & Qt::ControlModifier) != 0};
        PickPoints(s_.pr, shift, editedPath(), false);
        s_.UpdateEdits();
        s_.RedrawMap(false);
    }
    // Any left release ends the press, whatever the tool.
    pressed_ = dragging_ = false;
}

void TMapForm::PopupAt(const QPoint& global) {
    PopupMenu->popup(global);
}

void TMapForm::SelectAllClick() {
    SelectAll(s_.pr, editedPath());
    s_.UpdateEdits();
    s_.RedrawMap(false);
}

void TMapForm::DeleteSelectedClick() {
    // Only a Yes answer deletes the points.
    if (s_.prompter.ask("Vistaglide", "Delete selected control points. Are you sure?") != common::Answer::Yes)
        return;
    DeleteSelected(s_.pr, editedPath());
    s_.UpdateEdits();
    s_.RedrawMap(true);
    MarkTimelineStale(s_.pr);
}

void TMapForm::TargetModeClick() {
    // Opens the control window on the page holding the setting and puts focus on its field.
    s_.control->ShowBesideMap(TControlForm::ScriptingPage);
    s_.control->TargetModeBox->setFocus();
}

void TMapForm::WaterLevelClick() {
    s_.control->ShowBesideMap(TControlForm::MiscPage);
    s_.control->WaterLevelEdit->setFocus();
}

// Handles only key presses and shortcut overrides aimed at widgets whose window is this form. The
// pop-up menu is a window of its own, so its keys still work. Accepting ShortcutOverride keeps
// application shortcuts from taking the key, so the key then arrives as a KeyPress.
bool TMapForm::eventFilter(QObject* o, QEvent* e) {
    const auto type = e->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->window() != this) return false;
    if (type == QEvent::ShortcutOverride) {
        e->accept();
        return true;
    }
    const auto* k = static_cast<QKeyEvent*>(e);
    const int key = k->key();
    // Subtracting F1 maps F2–F5 to 1–4, which are Insert through Delete. For example, F3 gives 2,
    // MoveTool.
    if (key >= Qt::Key_F2 && key <= Qt::Key_F5) SetTool(key - Qt::Key_F1);
    // The pop-up menu from the keyboard, at the middle of the map in view.
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && k->modifiers() == Qt::ShiftModifier))
        PopupAt(scroll_->viewport()->mapToGlobal(scroll_->viewport()->rect().center()));
    // Every key press in this window is consumed, including keys that do nothing here.
    return true;
}

void TMapForm::dragEnterEvent(QDragEnterEvent* e) {
    // Any URL drag is accepted here; the file is checked only on drop.
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TMapForm::dropEvent(QDropEvent* e) {
    const QList<QUrl> urls = e->mimeData()->urls();
    // Exactly one local file is required, and it must also pass IsTerrainDrop before it is
    // accepted and imported.
    if (urls.size() != 1 || !urls.front().isLocalFile()) return;
    const std::string file = common::ss(urls.front().toLocalFile());
    if (!IsTerrainDrop(file)) return;
    e->acceptProposedAction();
    s_.ImportTerrain(file);
}

void TMapForm::closeEvent(QCloseEvent* e) {
    // The map stays for the program's life; it has no close box.
    e->ignore();
}

} // namespace vistaglide::ui
