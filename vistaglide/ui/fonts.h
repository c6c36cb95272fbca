// Fonts of the windows, by the family names the drawing code asks for
// ("Tahoma", "Small Fonts", "MS Sans Serif"), at a fixed pixel size.
#pragma once
#include <QFont>
#include <QString>

namespace vistaglide::ui {

QFont uiFont(const QString& family, int pixelSize, bool bold = false);

} // namespace vistaglide::ui
