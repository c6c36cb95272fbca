#include "ui/placement.h"

#include "common/qt/windowplace.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <tuple>

namespace worldtuner::ui {

namespace {

long overlap(const QRect& a, const QRect& b) {
    const QRect c = a.intersected(b);
    return c.isEmpty() ? 0 : long(c.width()) * c.height();
}

// The largest rectangles of `area` that meet none of `obstacles`: each
// obstacle splits every room it meets into the parts left, right, above and
// below it, and a part lying within another is dropped.
std::vector<QRect> freeRooms(const QRect& area, const std::vector<QRect>& obstacles) {
    std::vector<QRect> rooms{area};
    for (const QRect& o : obstacles) {
        if (o.isEmpty()) continue;
        std::vector<QRect> parts;
        for (const QRect& r : rooms) {
            if (!r.intersects(o)) {
                parts.push_back(r);
                continue;
            }
            if (o.left() > r.left()) parts.emplace_back(r.topLeft(), QPoint(o.left() - 1, r.bottom()));
            if (o.right() < r.right()) parts.emplace_back(QPoint(o.right() + 1, r.top()), r.bottomRight());
            if (o.top() > r.top()) parts.emplace_back(r.topLeft(), QPoint(r.right(), o.top() - 1));
            if (o.bottom() < r.bottom())
                parts.emplace_back(QPoint(r.left(), o.bottom() + 1), r.bottomRight());
        }
        rooms.clear();
        for (std::size_t i = 0; i < parts.size(); ++i) {
            bool inside = false;
            for (std::size_t j = 0; j < parts.size() && !inside; ++j)
                inside = j != i && parts[j].contains(parts[i]) && (parts[j] != parts[i] || j < i);
            if (!inside) rooms.push_back(parts[i]);
        }
    }
    return rooms;
}

} // namespace

QRect PlaceClearOf(const QRect& available, const QRect& mainFrame, const std::vector<QRect>& others,
                   QSize wanted, QSize least, bool square, int squareExtra) {
    if (available.isEmpty()) return QRect(available.topLeft(), wanted);
    wanted = wanted.boundedTo(available.size());
    least = least.boundedTo(wanted);
    auto fit = [&](QSize room) {
        QSize s = wanted.boundedTo(room);
        if (square) {
            const int side = std::min(s.width(), s.height() - squareExtra);
            s = QSize(side, side + squareExtra);
        }
        return s;
    };

    // Lower is better: covering more of the other windows (each by the part
    // of it that is hidden; the main window counts twice), a smaller window,
    // farther from the main window, lower on the screen (the room below stays
    // free for the next window), farther along.
    using Score = std::tuple<double, long, int, int, int>;
    auto hidden = [](const QRect& r, const QRect& w) {
        return w.isEmpty() ? 0.0 : double(overlap(r, w)) / (double(w.width()) * w.height());
    };
    auto score = [&](const QRect& r) {
        double covered = 2 * hidden(r, mainFrame);
        for (const QRect& o : others)
            covered += hidden(r, o);
        const int dx = std::max({0, mainFrame.left() - r.right() - 1, r.left() - mainFrame.right() - 1});
        const int dy = std::max({0, mainFrame.top() - r.bottom() - 1, r.top() - mainFrame.bottom() - 1});
        return Score{covered, -long(r.width()) * r.height(), dx + dy, r.top() - available.top(),
                     std::abs(r.left() - mainFrame.left())};
    };
    std::vector<QRect> all{mainFrame};
    all.insert(all.end(), others.begin(), others.end());
    QRect best;
    Score bestScore{};
    bool found = false;
    // Places of a window of size `s` within `room`: next to the main window,
    // against the room's edges, and against the edges of the windows.
    auto tryIn = [&](const QRect& room, QSize s) {
        if (s.width() < least.width() || s.height() < least.height()) return;
        if (s.width() > room.width() || s.height() > room.height()) return;
        const int maxX = room.right() + 1 - s.width();
        const int maxY = room.bottom() + 1 - s.height();
        auto near = [](int lo, int hi, int mainLo, int mainHi, int length) {
            if (lo > mainHi) return lo;
            if (hi + length - 1 < mainLo) return hi;
            return std::clamp(mainLo, lo, hi);
        };
        std::vector<int> xs{near(room.left(), maxX, mainFrame.left(), mainFrame.right(), s.width()),
                            room.left(), maxX};
        std::vector<int> ys{near(room.top(), maxY, mainFrame.top(), mainFrame.bottom(), s.height()),
                            room.top(), maxY};
        for (const QRect& o : all) {
            xs.insert(xs.end(), {o.right() + 1, o.left() - s.width()});
            ys.insert(ys.end(), {o.bottom() + 1, o.top() - s.height()});
        }
        for (int x : xs)
            for (int y : ys) {
                const QRect r(QPoint(std::clamp(x, room.left(), maxX), std::clamp(y, room.top(), maxY)), s);
                const Score sc = score(r);
                if (!found || sc < bestScore) {
                    best = r;
                    bestScore = sc;
                    found = true;
                }
            }
    };

    // The largest room clear of every window.
    for (const QRect& room : freeRooms(available, all))
        tryIn(room, fit(room.size()));
    if (found) return best;
    // Else beside the main window or anywhere, over as little as can be.
    for (const QRect& room : freeRooms(available, {mainFrame})) {
        tryIn(room, fit(room.size()));
        tryIn(room, fit(least));
    }
    tryIn(available, fit(available.size()));
    tryIn(available, fit(least));
    if (found) return best;
    const QSize s = fit(available.size());
    return QRect(QPoint(available.right() + 1 - s.width(), available.top()), s);
}

std::vector<QRect> OtherWindowFrames(const QWidget* window, const QWidget* mainWindow) {
    std::vector<QRect> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == window || w == mainWindow || !w->isVisible() || !w->isWindow()) continue;
        const Qt::WindowType type = w->windowType();
        if (type != Qt::Window && type != Qt::Dialog) continue;
        out.push_back(w->frameGeometry());
    }
    return out;
}

void PlaceBeside(QWidget* window, const QWidget* mainWindow, QSize least, bool square, int squareExtra,
                 QRect available) {
    if (available.isEmpty()) {
        QScreen* screen = mainWindow->screen() ? mainWindow->screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        available = screen->availableGeometry();
    }
    // The decorations around the client area: measured once shown, else estimated.
    const QMargins m = common::frameMargins(window, mainWindow);
    const QSize decoration(m.left() + m.right(), m.top() + m.bottom());
    // What the window's layout needs, so nothing in it is cut.
    if (!square) least = least.expandedTo(window->minimumSizeHint());
    const QSize wanted = window->size() + decoration;
    const QRect frame = PlaceClearOf(
        available, mainWindow->frameGeometry(), OtherWindowFrames(window, mainWindow), wanted,
        least + decoration, square, square ? squareExtra + decoration.height() - decoration.width() : 0);
    window->resize(frame.size() - decoration);
    window->move(frame.topLeft());
}

} // namespace worldtuner::ui
