// Where routely's windows open on the screen. Every rectangle here is a
// window's frame: the window with the title bar and borders the window
// manager puts around it.
#pragma once
#include <QRect>
#include <QSize>

class QWidget;

namespace routely::ui {

// `frame` moved as little as it must to lie inside `available`; a frame
// larger than the area is cut to it, but never below `least`, and then its
// top-left corner stays inside.
QRect keepInside(const QRect& available, QRect frame, QSize least = {});

// A frame of `size` in the middle of `available` (inside it as far as it fits).
QRect centredIn(const QRect& available, QSize size);

// The main window, the map and the height graph side by side.
struct WindowLayout {
    QRect main, map, graph;
};

struct LayoutRequest {
    QRect available;  // the screen's free area
    QRect main;       // the main window's frame as it stands
    QSize mapWanted;  // the map's frame when it shows its whole picture
    QSize mapLeast;   // the smallest map frame its layout allows
    QSize graph;      // the height graph's frame at its starting size
    QSize graphLeast; // the smallest graph frame its layout allows
};

// The main window's left edge at the middle of the area (moved left as far
// as it must to stay whole), the map left of it with their tops level,
// the height graph at the bottom of the map's column beside the main window,
// or under the main window when the map reaches down that far, or at the
// bottom of the area with the map ending above it. Every frame lies inside
// the area and is no smaller than its least size; none covers another while
// the area has room for all three.
WindowLayout arrangeWindows(const LayoutRequest& r);

// A frame of `size` left of `anchor` with its top level with the anchor's
// top; right of it when the area has no room on the left; inside the area.
QRect besideLeft(const QRect& available, const QRect& anchor, QSize size);

// The available area of the screen `w` is on (the primary screen's when it
// has none yet).
QRect availableAreaFor(const QWidget* w);

} // namespace routely::ui
