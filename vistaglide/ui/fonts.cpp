#include "ui/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace vistaglide::ui {

QFont uiFont(const QString& family, int pixelSize, bool bold) {
    // The nearest installed sans family stands in for a family that is missing.
    static const QStringList sans = {"Liberation Sans", "Arimo", "DejaVu Sans", "Nimbus Sans", "Sans Serif"};
    QString chosen = family;
    if (!QFontDatabase::families().contains(family)) {
        for (const QString& f : sans)
            if (QFontDatabase::families().contains(f)) {
                chosen = f;
                break;
            }
    }
    QFont font(chosen);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace vistaglide::ui
