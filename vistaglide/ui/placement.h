// Where the windows open, so that none covers another on a screen of
// 1366 x 768 or larger: the main window at the top left, the map right of it,
// the control panel right of the map, the timeline under those three, and
// the preview at the top right with the graph windows under it.
#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>

namespace vistaglide::ui {

// Frame sizes (title bar and borders included) of the windows.
struct WindowFrames {
    QSize main, map, control, timeline, preview, graph;
    // Where the column of the preview and the graphs begins once the
    // preview has been placed; -1: not yet.
    int rightX = -1;
};

struct WindowSlots {
    QRect main, map, control, timeline, preview, graph;
    // The largest frame the map window may take: a larger map scrolls.
    QSize mapMax;
};

WindowSlots PlanWindows(const QRect& avail, const WindowFrames& f);

// A frame moved as little as needed to lie within `avail` (its top left
// corner kept on the area when it is larger).
QPoint KeepOnArea(const QRect& frame, const QRect& avail);

} // namespace vistaglide::ui
