/*
 * Paints the tool bar pictures for each Glyph into 16×16 transparent pixmaps. glyphIcon prepares
 * the pixmap and an antialiased painter, and drawGlyph paints one picture with pens, brushes and
 * shapes in pixel coordinates 0 to 15. The page helper draws the sheet shared by New and Script.
 */
#include "ui/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vistaglide::ui {

namespace {

// A white sheet whose top right corner is cut off from (10,1) to (13,4); the pen and brush it sets
// stay on the painter for whatever the caller draws next.
void page(QPainter& p) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygon({{3, 1}, {10, 1}, {13, 4}, {13, 14}, {3, 14}}));
}

void drawGlyph(QPainter& p, Glyph g) {
    const QColor yellow(255, 255, 0), lime(0, 255, 0), blue(0, 0, 200), grey(128, 128, 128);
    // Each of the sixteen Glyph values has a case and there is no default, so a new enumerator
    // would draw nothing until it gets one.
    switch (g) {
    case Glyph::New:
        page(p);
        break;
    case Glyph::Open:
        p.setPen(Qt::black);
        p.setBrush(QColor(230, 200, 80));
        p.drawRect(1, 4, 13, 9);
        p.setBrush(QColor(250, 225, 120));
        p.drawPolygon(QPolygon({{3, 7}, {15, 7}, {13, 13}, {1, 13}}));
        break;
    case Glyph::Save:
        p.setPen(Qt::black);
        p.setBrush(blue);
        p.drawRect(1, 1, 13, 13);
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 7, 5);
        p.setBrush(grey);
        p.drawRect(4, 9, 7, 5);
        break;
    case Glyph::Import:
        p.setPen(Qt::black);
        p.setBrush(QColor(120, 160, 90));
        p.drawPolygon(QPolygon({{0, 14}, {5, 6}, {8, 10}, {11, 4}, {15, 14}}));
        p.setPen(QPen(blue, 2));
        p.drawLine(12, 0, 12, 5);
        p.drawLine(10, 3, 12, 5);
        p.drawLine(14, 3, 12, 5);
        break;
    case Glyph::Script:
        page(p);
        p.setPen(blue);
        // Four blue text lines at y = 5, 7, 9 and 11 on the sheet.
        for (int y = 5; y <= 12; y += 2)
            p.drawLine(5, y, 11, y);
        break;
    case Glyph::Graph:
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(1, 1, 13, 13);
        p.setPen(QPen(Qt::red, 1.5));
        p.drawPolyline(QPolygon({{2, 11}, {5, 6}, {8, 9}, {13, 3}}));
        break;
    case Glyph::Control:
        p.setPen(Qt::black);
        // Three slider tracks at x = 4, 8 and 12, with their knobs drawn below at different
        // heights.
        for (int x : {4, 8, 12})
            p.drawLine(x, 1, x, 14);
        p.setBrush(grey);
        p.drawRect(2, 9, 4, 3);
        p.drawRect(6, 3, 4, 3);
        p.drawRect(10, 7, 4, 3);
        break;
    case Glyph::Timeline:
        p.setPen(Qt::black);
        p.drawLine(1, 8, 14, 8);
        // Ticks at x = 1, 5, 9 and 13 above the time line, with a lime key and a yellow key
        // beneath it.
        for (int x = 1; x <= 14; x += 4)
            p.drawLine(x, 5, x, 8);
        p.setBrush(lime);
        p.drawEllipse(QPoint(3, 12), 2, 2);
        p.setBrush(yellow);
        p.drawRect(9, 10, 4, 4);
        break;
    case Glyph::Preview:
        p.setPen(Qt::black);
        p.setBrush(QColor(120, 170, 255));
        p.drawRect(1, 2, 13, 11);
        p.setBrush(QColor(90, 140, 70));
        p.drawPolygon(QPolygon({{1, 13}, {5, 7}, {8, 10}, {11, 6}, {14, 13}}));
        break;
    case Glyph::Add:
        p.setPen(Qt::black);
        p.setBrush(yellow);
        p.drawRect(5, 5, 6, 6);
        p.setPen(QPen(Qt::darkGreen, 2));
        p.drawLine(12, 1, 12, 6);
        p.drawLine(10, 3, 15, 3);
        break;
    case Glyph::Insert:
        p.setPen(QPen(QColor(180, 150, 0), 1.5));
        p.drawLine(0, 12, 15, 4);
        p.setPen(Qt::black);
        p.setBrush(yellow);
        p.drawRect(5, 5, 5, 5);
        break;
    case Glyph::Move: {
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(8, 1, 8, 14);
        p.drawLine(1, 8, 14, 8);
        p.drawPolyline(QPolygon({{6, 3}, {8, 1}, {10, 3}}));
        p.drawPolyline(QPolygon({{6, 12}, {8, 14}, {10, 12}}));
        p.drawPolyline(QPolygon({{3, 6}, {1, 8}, {3, 10}}));
        p.drawPolyline(QPolygon({{12, 6}, {14, 8}, {12, 10}}));
        break;
    }
    case Glyph::Select:
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygon({{3, 1}, {3, 13}, {6, 10}, {9, 15}, {11, 14}, {8, 9}, {12, 9}}));
        break;
    case Glyph::Delete:
        p.setPen(QPen(Qt::red, 2.5));
        p.drawLine(3, 3, 12, 12);
        p.drawLine(12, 3, 3, 12);
        break;
    case Glyph::Joined:
    case Glyph::Unjoined: {
        p.setPen(QPen(QColor(180, 150, 0), 2));
        p.setBrush(Qt::NoBrush);
        // Joined is a closed ring; Unjoined is an arc starting at 60° and spanning 300°, which
        // leaves a 60° gap. Qt angles are in sixteenths of a degree, hence the factors of 16.
        if (g == Glyph::Joined)
            p.drawEllipse(QRect(2, 2, 11, 11));
        else
            p.drawArc(QRect(2, 2, 11, 11), 60 * 16, 300 * 16);
        p.setPen(Qt::black);
        p.setBrush(lime);
        p.drawEllipse(QPoint(12, 5), 2, 2);
        break;
    }
    }
}

} // namespace

QIcon glyphIcon(Glyph g) {
    QPixmap pm(16, 16);
    // A new QPixmap has undefined contents, so it is cleared before painting.
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, true);
        drawGlyph(p, g);
    }
    return QIcon(pm);
}

} // namespace vistaglide::ui
