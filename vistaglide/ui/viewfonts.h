// Fonts of the preview and graph windows by the family names their drawing
// asks for, at a fixed pixel size; a family that is not installed is
// replaced by the nearest installed sans family.
#pragma once
#include <QFont>
#include <QString>

namespace vistaglide::ui {

QFont viewFont(const QString& family, int pixelSize, bool bold = false);

} // namespace vistaglide::ui
