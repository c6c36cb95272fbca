/*
 * Chooses where a window with a remembered position opens. The first placeWindow is a pure
 * function over rectangles: it keeps the remembered corner when the title bar lies wholly on the
 * union of the screens' available areas, else it centres the window on the primary screen. The
 * widget overload gathers those rectangles from the live session and the frame from frameMargins.
 * frameMargins measures a shown, decorated window, else a framed sibling, else estimates from the
 * style.
 */
#include "common/qt/windowplace.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <optional>

namespace common {

QPoint placeWindow(const QPoint& remembered, const QSize& frameSize, int titleBarHeight,
                   const std::vector<QRect>& screens, const QRect& primary) {
    QRegion area;
    for (const QRect& r : screens)
        area += r;
    // The title bar is at least 1 by 1 px, so an empty frame or title height is still tested
    // rather than passing trivially.
    const QRect titleBar(remembered, QSize(std::max(1, frameSize.width()), std::max(1, titleBarHeight)));
    // Equality of the clipped region with the bar means every pixel is on some screen; a bar
    // straddling two adjacent screens passes. With no screens at all the window is centred.
    if (!area.isEmpty() && area.intersected(titleBar) == QRegion(titleBar)) return remembered;
    // Centred; a window larger than the screen keeps its title bar on it.
    const int x = primary.left() + (primary.width() - frameSize.width()) / 2;
    const int y = primary.top() + (primary.height() - frameSize.height()) / 2;
    // Primary 1920 wide at x 0 and a frame 2000 wide: x = (1920 - 2000) / 2 = -40, clamped to 0.
    return {std::max(primary.left(), x), std::max(primary.top(), y)};
}

QPoint placeWindow(const QWidget& window, const QPoint& remembered) {
    std::vector<QRect> screens;
    for (QScreen* s : QGuiApplication::screens())
        screens.push_back(s->availableGeometry());
    QScreen* primary = QGuiApplication::primaryScreen();
    const QRect primaryArea = primary ? primary->availableGeometry() : QRect();
    const QMargins m = frameMargins(&window);
    // The title bar: the frame's top once the window is decorated, else the
    // style's title bar.
    const bool decorated = window.isVisible() && window.frameGeometry() != window.geometry();
    // A decorated window's title bar height is its frame's top margin, at least 1.
    const int title = decorated ? std::max(1, m.top())
                                : window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return placeWindow(remembered, window.size().grownBy(m), title, screens, primaryArea);
}

namespace {

std::optional<QMargins> measuredFrame(const QWidget* w) {
    // Hidden windows and undecorated ones, whose frame equals their geometry, give no measurement.
    if (!w || !w->isVisible()) return std::nullopt;
    const QRect f = w->frameGeometry(), g = w->geometry();
    if (f == g) return std::nullopt;
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

} // namespace

QMargins frameMargins(const QWidget* window, const QWidget* like) {
    if (const auto m = measuredFrame(window)) return *m;
    if (const auto m = measuredFrame(like)) return *m;
    // Neither window is framed yet: 4 px borders, and a top of the style's title bar height plus a
    // border.
    const int border = 4;
    return {border, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) + border, border,
            border};
}

} // namespace common
