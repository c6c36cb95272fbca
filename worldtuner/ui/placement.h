// Where the program's other windows open: inside the screen's available
// area and, where the screen allows, clear of the main window.
#pragma once
#include <QRect>
#include <QSize>

class QWidget;

// The frame rectangle for a window that would like the frame size `wanted`
// (at least `least`): beside the main window's frame on the side with the
// most room, shrunk to that room; when no side has room for `least`, the
// wanted size cut to the area, against the area's right edge. A square
// window keeps its frame square less `squareExtra` of height (its title bar
// and status bar).
QRect PlaceClearOf(const QRect& available, const QRect& mainFrame, QSize wanted, QSize least, bool square = false,
                   int squareExtra = 0);

// Moves and sizes `window` so (its frame estimated while it is not shown).
void PlaceBeside(QWidget* window, const QWidget* mainWindow, QSize least, bool square = false, int squareExtra = 0);
