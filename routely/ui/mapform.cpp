/*
 * Shows the terrain map in a scrolling window and turns mouse and key input on it into edits of
 * the engine's paths. MapPicture paints an Image32 it only points to and passes mouse moves,
 * releases and key presses on as signals, which MapForm connects to its own handlers. DrawMap
 * paints the terrain into base_; redrawOverlay then copies base_ into shown_ and draws the paths
 * and any preview overlay onto the copy, so overlays change without painting the terrain again.
 */
#include "mapform.h"
#include "common/qt/imageview.h"

#include "routely/numtext.h"
#include "routely/preview2d.h"
#include "routely/routely.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

// ---------------------------------------------------------------- picture

namespace routely::ui {

MapPicture::MapPicture(QWidget* parent) : QWidget(parent) {
    setObjectName("imagebox");
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The image is held by pointer and not copied, so the caller keeps it alive. The widget is fixed
// to the image's size, so the scroll area scrolls the map instead of stretching it.
void MapPicture::setImage(const common::Image32* img) {
    img_ = img;
    const QSize s = sizeHint();
    if (size() != s) setFixedSize(s);
    update();
}

QSize MapPicture::sizeHint() const {
    if (!img_ || img_->empty()) return {64, 64};
    return {img_->width, img_->height};
}

void MapPicture::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    if (!img_ || img_->empty()) {
        p.fillRect(rect(), QColor::fromRgb(routely::kMapBackground));
        return;
    }
    // The buffer is shown in place, without a copy.
    p.drawImage(e->rect().topLeft(), common::imageView(*img_), e->rect());
}

void MapPicture::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    // The window repaints so that MapForm::paintEvent draws or drops the focus frame around the
    // map.
    if (window()) window()->update();
}

void MapPicture::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    if (window()) window()->update();
}

void MapPicture::mouseMoveEvent(QMouseEvent* e) {
    emit moved(e->position());
}

void MapPicture::mousePressEvent(QMouseEvent* e) {
    // A press only takes the focus for the keys. Points change on release, in pictureReleased.
    setFocus(Qt::MouseFocusReason);
    e->accept();
}

void MapPicture::mouseReleaseEvent(QMouseEvent* e) {
    emit released(e->position(), e->button());
}

void MapPicture::keyPressEvent(QKeyEvent* e) {
    emit keyPressed(e);
}

// ---------------------------------------------------------------- window

MapForm::MapForm(Routely& engine, QWidget* parent) : QWidget(parent, Qt::Window), r_(engine) {
    setObjectName("MapForm");
    setWindowTitle("Map");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 4);
    layout->setSpacing(4);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("mapscroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    imagebox_ = new MapPicture;
    imagebox_->setImage(&shown_);
    scroll_->setWidget(imagebox_);
    layout->addWidget(scroll_, 1);
    Check1 = new QCheckBox("Always on Top", this);
    Check1->setObjectName("Check1");
    // A click on the box leaves the keys with the picture; Tab still reaches it.
    Check1->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(Check1, 0, Qt::AlignHCenter);
    // The arrow keys move points, never the scroll bars.
    scroll_->setFocusPolicy(Qt::NoFocus);
    setFocusProxy(imagebox_);

    connect(imagebox_, &MapPicture::moved, this, &MapForm::pictureMoved);
    connect(imagebox_, &MapPicture::released, this, &MapForm::pictureReleased);
    connect(imagebox_, &MapPicture::keyPressed, this, &MapForm::pictureKey);
    connect(Check1, &QCheckBox::toggled, this, &MapForm::setTopmost);
}

void MapForm::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Whenever the window becomes active, the keys go to the picture again.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !imagebox_->hasFocus())
        imagebox_->setFocus(Qt::ActiveWindowFocusReason);
}

void MapForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!focusWidget()) imagebox_->setFocus(Qt::OtherFocusReason);
}

void MapForm::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    if (!imagebox_->hasFocus()) return;
    QPainter p(this);
    QPen pen(palette().color(QPalette::Highlight), 2);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The frame lies just outside the scroll area, inside the layout margins.
    p.drawRect(scroll_->geometry().adjusted(-2, -2, 1, 1));
}

void MapForm::setView(MapView v) {
    view_ = v;
}

MapGeometry MapForm::mapGeometry() const {
    return MapGeometry::of(r_.terrain, view_);
}

QSize MapForm::fittingSize() const {
    const QMargins m = layout()->contentsMargins();
    const QSize pic = imagebox_->sizeHint();
    // Example: a 400×300 picture with margins 6, 6, 6, 4, spacing 4 and a check box h high gives
    // 424 wide and 300 + 10 + 10 + 4 + h high.
    return {pic.width() + 12 + m.left() + m.right(),
            pic.height() + 10 + m.top() + m.bottom() + layout()->spacing() + Check1->sizeHint().height()};
}

void MapForm::DrawMap() {
    if (!r_.terrainLoaded) {
        // Without a terrain both buffers are emptied, so the picture paints the plain background.
        base_ = common::Image32();
        shown_ = common::Image32();
        imagebox_->setImage(&shown_);
        return;
    }
    emit status(QString("Drawing at %1 size...").arg(viewWord(view_)));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor is restored right after painting, before the overlays are drawn.
    paintTerrain(r_.terrain, r_.waterLevel, light_, mapGeometry(), base_);
    QApplication::restoreOverrideCursor();
    emit status("Done.");
    redrawOverlay();
}

void MapForm::redrawOverlay() {
    if (base_.empty() || !r_.terrainLoaded) {
        imagebox_->setImage(&shown_);
        return;
    }
    // A new buffer is made only when the size changed; otherwise the pixels are copied into the
    // existing one.
    if (shown_.width != base_.width || shown_.height != base_.height)
        shown_ = base_;
    else
        std::copy(base_.pixels.begin(), base_.pixels.end(), shown_.pixels.begin());
    const MapGeometry g = mapGeometry();
    // Paths are drawn unless a preview is set that hides them. The preview is drawn last, on top.
    if (!preview_ || previewShowsPaths_) {
        OverlayStyle s;
        // A width of 5 draws as 3, and 0 draws as 1.
        s.pathWidth = std::clamp(r_.vis.pathWidth, 1, 3);
        s.overlayOther = overlayOther_;
        s.marker = markerRadius(view_);
        drawPathOverlay(shown_, g, r_, s);
    }
    if (preview_) preview_(shown_, g);
    imagebox_->setImage(&shown_);
    imagebox_->update();
}

void MapForm::setPreviewOverlay(Overlay overlay, bool showPaths) {
    preview_ = std::move(overlay);
    previewShowsPaths_ = showPaths;
    redrawOverlay();
}

void MapForm::showCamera(const CameraOverlay* camera) {
    if (!camera) {
        setPreviewOverlay({});
        return;
    }
    setPreviewOverlay(
        [c = *camera](common::Image32& img, const MapGeometry& g) { drawCameraOverlay(img, g, c); });
}

void MapForm::pictureMoved(QPointF at) {
    // The status line is left alone during an animation or while the timer runs.
    if (!r_.terrainLoaded || r_.animating || r_.timerRunning) return;
    const MapGeometry g = mapGeometry();
    const int x = g.columnAt(at.x());
    const int row = g.rowAt(at.y());
    // Picture rows count from the top, but Y counts up from the bottom: row 0 is Y = mapMaxY.
    const int y = r_.terrain.mapMaxY - row;
    emit status(QString("X = %1, Y = %2, Z = %3")
                    .arg(x)
                    .arg(y)
                    .arg(QString::fromStdString(format2(r_.terrain.atRow(x, row)))));
}

void MapForm::pictureReleased(QPointF at, Qt::MouseButton button) {
    if (!r_.terrainLoaded || r_.animating) return;
    if (button != Qt::LeftButton && button != Qt::RightButton) return;
    const MapGeometry g = mapGeometry();
    r_.mapRelease(g.columnAt(at.x()), r_.terrain.mapMaxY - g.rowAt(at.y()), button == Qt::RightButton);
}

void MapForm::pictureKey(QKeyEvent* e) {
    if (!r_.terrainLoaded || r_.animating) return;
    // Shift, Ctrl or Alt moves a point by 5 instead of 1. Up raises Y, because Y grows upward.
    const bool big = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int step = big ? 5 : 1;
    switch (e->key()) {
    case Qt::Key_Left:
        r_.nudgeSelected(-step, 0);
        return;
    case Qt::Key_Right:
        r_.nudgeSelected(step, 0);
        return;
    case Qt::Key_Up:
        r_.nudgeSelected(0, step);
        return;
    case Qt::Key_Down:
        r_.nudgeSelected(0, -step);
        return;
    case Qt::Key_Delete:
        emit deleteRequested();
        return;
    default:
        break;
    }
    // Other keys are passed on only when they give text or carry Ctrl, so that the main window can
    // handle them.
    if (!e->text().isEmpty() || (e->modifiers() & Qt::ControlModifier)) emit characterTyped(e);
}

void MapForm::setTopmost(bool on) {
    const bool visible = isVisible();
    // Changing the flag hides a visible window, so it is shown again.
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible) show();
}

} // namespace routely::ui
