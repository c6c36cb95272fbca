// One font policy for every window of the suite.
//
// The windows were laid out for the classic desktop's faces ("MS Sans Serif"
// 8 pt, "Tahoma", "Small Fonts", "Courier New", ...) at 96 dots per inch.
// Their controls have fixed sizes, so a text only fits when it is drawn at the
// layout's pixel size in a face about as wide as the original. The policy maps
// every layout face to an installed family: monospace faces to a monospace
// family, all others to one compact sans (Liberation Sans, metric-compatible
// with Arial; see the README). Sizes are pixels, never points, so the screen's
// dots per inch do not change the layout.
#pragma once
#include <QFont>
#include <QString>

class QApplication;

namespace common {

// Pixel height of a layout's point size at the 96 dots per inch it was made
// for (8 pt -> 11 px), rounded as the classic desktop does (halves away from zero).
int layoutPixelSize(int points);

// The pixel size of the suite's application font (an 8-point "MS Sans Serif").
inline constexpr int kApplicationFontPixels = 11;

// The installed family that stands in for a layout face at the given pixel
// size. Unknown names are treated as proportional faces.
QFont layoutFont(const QString& family, int pixelSize, bool bold = false);

// True for the layout faces that are monospace ("Courier New", "Fixedsys", ...).
bool isMonospaceLayoutFace(const QString& family);

// Sets the suite's application font (the compact sans at 11 px) and maps the
// layout faces' names onto installed families, so that a QFont made from a
// layout name alone still lands on the policy's family.
void applyFontPolicy(QApplication& app);

} // namespace common
