/*
 * Builds a QFont at a fixed pixel size. If the requested family is missing, it takes the first
 * installed name from a fixed sans list, and keeps the requested name when none of those is
 * installed.
 */
#include "ui/viewfonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace vistaglide::ui {

QFont viewFont(const QString& family, int pixelSize, bool bold) {
    static const QStringList sans = {"Liberation Sans", "Arimo", "DejaVu Sans", "Nimbus Sans", "Sans Serif"};
    const QStringList installed = QFontDatabase::families();
    QString chosen = family;
    if (!installed.contains(family))
        for (const QString& f : sans)
            if (installed.contains(f)) {
                chosen = f;
                break;
            }
    QFont font(chosen);
    // The sans style hint steers font matching toward a sans face when the chosen name is not
    // installed.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace vistaglide::ui
