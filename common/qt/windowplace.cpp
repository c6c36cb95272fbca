#include "common/qt/windowplace.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace common {

QPoint placeWindow(const QPoint& remembered, const QSize& frameSize, int titleBarHeight,
                   const std::vector<QRect>& screens, const QRect& primary) {
    QRegion area;
    for (const QRect& r : screens)
        area += r;
    const QRect titleBar(remembered, QSize(std::max(1, frameSize.width()), std::max(1, titleBarHeight)));
    if (!area.isEmpty() && area.intersected(titleBar) == QRegion(titleBar)) return remembered;
    // Centred; a window larger than the screen keeps its title bar on it.
    const int x = primary.left() + (primary.width() - frameSize.width()) / 2;
    const int y = primary.top() + (primary.height() - frameSize.height()) / 2;
    return {std::max(primary.left(), x), std::max(primary.top(), y)};
}

QPoint placeWindow(const QWidget& window, const QPoint& remembered) {
    std::vector<QRect> screens;
    for (QScreen* s : QGuiApplication::screens())
        screens.push_back(s->availableGeometry());
    QScreen* primary = QGuiApplication::primaryScreen();
    const QRect primaryArea = primary ? primary->availableGeometry() : QRect();
    int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    QSize frame = window.frameGeometry().size();
    if (!window.isVisible() || frame == window.size()) {
        // Not decorated yet: the client area with a title bar and thin borders.
        const QSize client = window.size();
        frame = QSize(client.width() + 8, client.height() + title + 8);
    } else {
        title = std::max(1, window.geometry().top() - window.frameGeometry().top());
    }
    return placeWindow(remembered, frame, title, screens, primaryArea);
}

} // namespace common
