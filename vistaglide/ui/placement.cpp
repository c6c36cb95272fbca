/*
 * Lays out the opening frames of all windows from the usable screen area and their frame sizes.
 * The right column is placed first, the preview at the top and the graph under it. The map then
 * takes what is left between the main window and that column, less the control panel, and the
 * timeline goes under the tallest of the top row. KeepOnArea clamps one frame into the area.
 */
#include "ui/placement.h"

#include <algorithm>

namespace vistaglide::ui {

namespace {
// The map window keeps at least room for its tool bar and some terrain.
constexpr int kMinMapWidth = 200, kMinMapHeight = 160;
} // namespace

WindowSlots PlanWindows(const QRect& avail, const WindowFrames& f) {
    WindowSlots s;
    const int rightWidth = std::max(f.preview.width(), f.graph.width());
    // With no column yet, its left edge is the area's right edge less the wider of preview and
    // graph, but never left of the area.
    const int rightX = f.rightX >= 0 ? f.rightX : std::max(avail.left(), avail.right() + 1 - rightWidth);
    s.preview = QRect(QPoint(rightX, avail.top()), f.preview);
    // The graph goes under the preview, pulled up so its bottom stays on the area. For example,
    // with an area of 768 px high, a preview of 400 and a graph of 450, graphY is min(400, 318) =
    // 318.
    const int graphY = std::min(s.preview.bottom() + 1, avail.bottom() + 1 - f.graph.height());
    s.graph = QRect(QPoint(rightX, std::max(avail.top(), graphY)), f.graph);

    s.main = QRect(avail.topLeft(), f.main);
    // Map width is the gap between the main window and the right column less the control panel, at
    // least 200 px.
    s.mapMax = QSize(std::max(kMinMapWidth, rightX - s.main.right() - 1 - f.control.width()),
                     std::max(kMinMapHeight, avail.height() - f.timeline.height()));
    s.map = QRect(QPoint(s.main.right() + 1, avail.top()), f.map.boundedTo(s.mapMax));
    s.control = QRect(QPoint(s.map.right() + 1, avail.top()), f.control);
    const int below = std::max({s.main.bottom(), s.map.bottom(), s.control.bottom()}) + 1;
    s.timeline =
        QRect(QPoint(avail.left(),
                     std::max(avail.top(), std::min(below, avail.bottom() + 1 - f.timeline.height()))),
              f.timeline);
    return s;
}

QPoint KeepOnArea(const QRect& frame, const QRect& avail) {
    // Shifting left and up first, then clamping to the top left corner, keeps that corner on the
    // area when the frame is larger.
    int x = std::min(frame.left(), avail.right() + 1 - frame.width());
    int y = std::min(frame.top(), avail.bottom() + 1 - frame.height());
    return {std::max(x, avail.left()), std::max(y, avail.top())};
}

} // namespace vistaglide::ui
