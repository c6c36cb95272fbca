// Where the program's other windows open: inside the screen's available
// area and, where the screen allows, clear of the main window and of the
// program's other open windows.
#pragma once
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace worldtuner::ui {

// The frame rectangle for a window that would like the frame size `wanted`
// (at least `least`), always inside `available`: in the largest room clear
// of the main window's frame and of the frames in `others`, shrunk to that
// room, next to the main window and as high as it can be; where no such room
// is, where it hides the least part of the other windows (of the main window
// counting twice), at the size of its room or at `least`. A square window keeps its
// frame square less `squareExtra` of height (its title bar and status bar).
QRect PlaceClearOf(const QRect& available, const QRect& mainFrame, const std::vector<QRect>& others,
                   QSize wanted, QSize least, bool square = false, int squareExtra = 0);

// The frames of the program's shown windows other than `window` and `mainWindow`.
std::vector<QRect> OtherWindowFrames(const QWidget* window, const QWidget* mainWindow);

// Moves and sizes `window` so, clear of the program's other shown windows
// (its frame estimated while it is not shown). `least` is raised to what the
// window's layout needs. `available` empty: the available area of the main
// window's screen.
void PlaceBeside(QWidget* window, const QWidget* mainWindow, QSize least, bool square = false,
                 int squareExtra = 0, QRect available = QRect());

} // namespace worldtuner::ui
