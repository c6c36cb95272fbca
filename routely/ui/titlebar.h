// Room for a window's caption in the window manager's title bar.
#pragma once
#include <QFont>
#include <QFontMetrics>
#include <QString>

namespace routely::ui {

// The width a title bar needs to show `title` whole: title bars set the
// caption in bold, beside the window's icon and its three buttons.
inline int titleBarWidth(const QString& title, QFont font) {
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + 150;
}

} // namespace routely::ui
