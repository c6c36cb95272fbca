// Routely's icon, as the desktop entry shows it: a flight path over a dark
// green square. The windows' title bars and the about box carry it.
#pragma once
#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace routely::ui {

inline QPixmap programIcon(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 48.0, size / 48.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x3b, 0x2c));
    p.drawRoundedRect(QRectF(2, 2, 44, 44), 5, 5);
    QPainterPath flight;
    flight.moveTo(6, 40);
    flight.cubicTo(10, 20, 22, 36, 26, 22);
    flight.cubicTo(30, 8, 38, 8, 42, 10);
    p.setPen(QPen(QColor(0xff, 0x6b, 0x35), 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(flight);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (const QPointF c : {QPointF(6, 40), QPointF(26, 22), QPointF(42, 10)})
        p.drawEllipse(c, 3.5, 3.5);
    return pm;
}

} // namespace routely::ui
