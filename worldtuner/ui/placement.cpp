#include "ui/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

QRect PlaceClearOf(const QRect& available, const QRect& mainFrame, QSize wanted, QSize least, bool square,
                   int squareExtra) {
    wanted = wanted.boundedTo(available.size());
    auto fit = [&](QSize room) {
        QSize s = wanted.boundedTo(room);
        if (square) {
            const int side = std::min(s.width(), s.height() - squareExtra);
            s = QSize(side, side + squareExtra);
        }
        return s;
    };
    struct Side {
        QRect room;
    };
    const QRect right(QPoint(mainFrame.right() + 1, available.top()), available.bottomRight());
    const QRect left(available.topLeft(), QPoint(mainFrame.left() - 1, available.bottom()));
    const QRect below(QPoint(available.left(), mainFrame.bottom() + 1), available.bottomRight());
    const QRect above(available.topLeft(), QPoint(available.right(), mainFrame.top() - 1));
    QRect best;
    long bestArea = -1;
    for (const QRect& room : {right, left, below, above}) {
        if (room.width() <= 0 || room.height() <= 0) continue;
        const QSize s = fit(room.size());
        if (s.width() < least.width() || s.height() < least.height()) continue;
        const long area = long(s.width()) * s.height();
        if (area <= bestArea) continue;
        // Level with the main window where the room allows, else as near as it can.
        QPoint at = room.topLeft();
        if (room == right || room == left) {
            at.setY(std::clamp(mainFrame.top(), room.top(), room.bottom() + 1 - s.height()));
            if (room == left) at.setX(room.right() + 1 - s.width());
        } else {
            at.setX(std::clamp(mainFrame.left(), room.left(), room.right() + 1 - s.width()));
            if (room == above) at.setY(room.bottom() + 1 - s.height());
        }
        best = QRect(at, s);
        bestArea = area;
    }
    if (bestArea >= 0) return best;
    const QSize s = fit(available.size());
    return QRect(QPoint(available.right() + 1 - s.width(), available.top()), s);
}

void PlaceBeside(QWidget* window, const QWidget* mainWindow, QSize least, bool square, int squareExtra) {
    QScreen* screen = mainWindow->screen() ? mainWindow->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    // The decorations around the client area: measured once shown, else estimated.
    QSize decoration(8, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) + 8);
    if (window->isVisible() && window->frameGeometry().size() != window->size())
        decoration = window->frameGeometry().size() - window->size();
    const QSize wanted = window->size() + decoration;
    const QRect frame =
        PlaceClearOf(available, mainWindow->frameGeometry(), wanted, least + decoration, square,
                     square ? squareExtra + decoration.height() - decoration.width() : 0);
    window->resize(frame.size() - decoration);
    window->move(frame.topLeft());
}
