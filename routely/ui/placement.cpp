#include "ui/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace routely::ui {

QRect keepInside(const QRect& available, QRect frame, QSize least) {
    if (available.isEmpty()) return frame;
    const QSize s = frame.size().boundedTo(available.size()).expandedTo(least);
    const int x = std::max(available.left(), std::min(frame.left(), available.right() + 1 - s.width()));
    const int y = std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - s.height()));
    return {QPoint(x, y), s};
}

QRect centredIn(const QRect& available, QSize size) {
    const QPoint at(available.left() + (available.width() - size.width()) / 2,
                    available.top() + (available.height() - size.height()) / 2);
    return keepInside(available, QRect(at, size), size);
}

WindowLayout arrangeWindows(const LayoutRequest& r) {
    const QRect& a = r.available;
    const int gap = 4;
    WindowLayout out;

    const QSize mainSize = r.main.size();
    const int half = a.left() + a.width() / 2;
    const int mainLeft = std::max(a.left(), std::min(half, a.right() + 1 - mainSize.width()));
    const int top = std::clamp(r.main.top(), a.top(), std::max(a.top(), a.bottom() + 1 - mainSize.height()));
    out.main = QRect(QPoint(mainLeft, top), mainSize);

    // The map as wide as its picture asks, cut to the room left of the main
    // window, never narrower than its layout.
    const QSize mapLeast = r.mapLeast.boundedTo(a.size());
    const QSize mapWanted = r.mapWanted.expandedTo(mapLeast);
    const int mapWidth = std::max(mapLeast.width(), std::min(mapWanted.width(), mainLeft - a.left()));

    // The graph at the bottom of the map's column beside the main window;
    // when the map reaches down that far, under the main window where there
    // is room, else at the bottom of the area with the map ending above it
    // (a map bigger than its window scrolls).
    const QSize graph = r.graph.expandedTo(r.graphLeast).boundedTo(a.size());
    int mapBottomLimit = a.bottom();
    QPoint graphAt(std::max(a.left(), mainLeft - graph.width()), out.main.bottom() + 1 - graph.height());
    const int mapFullBottom = top + std::min(mapWanted.height(), a.bottom() + 1 - top) - 1;
    if (mapFullBottom + gap >= graphAt.y()) {
        if (out.main.bottom() + gap + graph.height() <= a.bottom()) {
            graphAt = QPoint(mainLeft, out.main.bottom() + 1 + gap);
        } else {
            graphAt.setY(a.bottom() + 1 - graph.height());
            mapBottomLimit = graphAt.y() - gap - 1;
        }
    }
    int mapHeight = std::min(mapWanted.height(), mapBottomLimit + 1 - top);
    int mapTop = top;
    if (mapHeight < mapLeast.height()) {
        // Too little room under the main window's top: the map rises.
        mapHeight = mapLeast.height();
        mapTop = mapBottomLimit + 1 - mapHeight;
    }
    out.map =
        keepInside(a, QRect(std::max(a.left(), mainLeft - mapWidth), mapTop, mapWidth, mapHeight), mapLeast);
    out.graph = keepInside(a, QRect(graphAt, graph), graph);
    return out;
}

QRect besideLeft(const QRect& available, const QRect& anchor, QSize size) {
    int x = anchor.left() - size.width();
    if (x < available.left() && anchor.right() + size.width() <= available.right()) x = anchor.right() + 1;
    return keepInside(available, QRect(QPoint(x, anchor.top()), size), size);
}

QRect availableAreaFor(const QWidget* w) {
    const QScreen* screen = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1600, 1200);
}

} // namespace routely::ui
