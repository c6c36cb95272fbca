// Where a window with a remembered position opens.
#pragma once
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace common {

// The top-left corner for a window whose frame (title bar included) has the
// given size: the remembered corner when the whole title bar lies on the
// screens' available areas, else the window centred on the primary screen.
QPoint placeWindow(const QPoint& remembered, const QSize& frameSize, int titleBarHeight,
                   const std::vector<QRect>& screens, const QRect& primary);

// The same for a widget on the screens of this session; the frame is estimated
// from the style's title bar height when the window is not shown yet.
QPoint placeWindow(const QWidget& window, const QPoint& remembered);

// The window manager's frame around `window`: its own once it has one, else
// that of `like` (a window of the program that is already framed), else a
// title bar and thin borders as the style draws them.
QMargins frameMargins(const QWidget* window, const QWidget* like = nullptr);

} // namespace common
