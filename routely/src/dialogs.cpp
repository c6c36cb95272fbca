/*
 * Converts and checks the entries of dialog boxes and computes the labels and geometry the dialogs
 * show. Each entry function parses a box's text, warns or clamps through the Prompter, and returns
 * what is to be stored. The field-of-view functions keep the zoom, focal-length and angle boxes of
 * FovBoxes in step, so editing one rewrites the others. sunLightPosition places the light far out
 * from the map centre along a heading and altitude.
 */
#include "routely/dialogs.h"

#include "common/rounding.h"
#include "routely/numtext.h"
#include "routely/routely.h"

#include <algorithm>
#include <cmath>

namespace routely {

using common::Icon;

std::string vecaWheelBaseEntry(const std::string& text, common::Prompter& prompter) {
    const int v = wholeNumber(text);
    // The warning leaves the value as entered; only the parse into a whole number changes it.
    if (v < 2)
        prompter.message(
            "Warning",
            "Using wheel base sizes smaller than 2 may lead to errors or incorrect banking computation.",
            Icon::Warning);
    return std::to_string(v);
}

std::string vecaHeightEntry(const std::string& text, common::Prompter& prompter) {
    std::string t = text;
    // A decimal comma is read as a point, and the box keeps the converted text.
    std::replace(t.begin(), t.end(), ',', '.');
    if (boxNumber(t) < 0.5)
        prompter.message("Warning",
                         "Setting the height too low may result in some frames falling \"below\" the ground, "
                         "especially on rough terrain maps.",
                         Icon::Warning);
    return t;
}

std::string vecaLengthEntry(const std::string& text, common::Prompter& prompter) {
    const int v = wholeNumber(text);
    if (v < 2)
        prompter.message("Warning", "A length less than 2 may lead to incorrect pitch computation.",
                         Icon::Warning);
    return std::to_string(v);
}

std::string vecaSmoothingEntry(const std::string& text) {
    return plainText(boxNumber(text));
}

std::string sunHeadingEntry(const std::string& text) {
    double v = boxNumber(text);
    // Wraps by one turn only: -30 becomes 330 and 400 becomes 40.
    if (v < 0)
        v += 360;
    else if (v >= 360)
        v -= 360;
    return plainText(v);
}

std::string sunAltitudeEntry(const std::string& text) {
    return plainText(std::clamp(boxNumber(text), -90.0, 90.0));
}

int sunPreviewInterval() {
    // 4500 / 49 is about 91.8, so this returns 92.
    return common::roundToInt(4500.0 / 49);
}

std::string cloudSpeedLabel(int speed) {
    return std::to_string(speed) + "% of maximum";
}
std::string cloudDirectionLabel(int direction) {
    return std::to_string(direction) + " degrees";
}

std::pair<int, int> cloudDirectionLineEnd(int direction, int speed) {
    // Direction 0 puts the end at (50, 50 - speed/2) and 90 at (50 + speed/2, 50); the length is
    // half the speed.
    const double a = (direction - 90) * kDegToRad;
    const double r = speed / 2.0;
    return {50 + common::roundToInt(std::cos(a) * r), 50 + common::roundToInt(std::sin(a) * r)};
}

void fovFromZoomBox(FovBoxes& b) {
    const double z = boxNumber(b.zoom);
    b.focal = plainText(focalFromZoom(z));
    // Shown to the four decimals the scene's camera angle has.
    b.fov = format4(fovFromZoom(z));
}

void zoomFromFocalBox(FovBoxes& b) {
    b.zoom = plainText(zoomFromFocal(boxNumber(b.focal)));
}

void fovLeaveZoom(FovBoxes& b) {
    // Leaving the box keeps the zoom at 0.001 or more.
    b.zoom = plainText(std::max(boxNumber(b.zoom), 0.001));
}

void fovLeaveFocal(FovBoxes& b) {
    const double f = std::max(boxNumber(b.focal), 0.001);
    b.focal = plainText(f);
    b.fov = format4(fovFromZoom(zoomFromFocal(f)));
}

void fovLeaveFov(FovBoxes& b) {
    // The angle is kept from 0.001 to 179 degrees before the focal length is computed from it.
    const double v = std::clamp(boxNumber(b.fov), 0.001, 179.0);
    b.fov = plainText(v);
    b.focal = plainText(focalFromFov(v));
}

double aspectEntry(const std::string& text, common::Prompter& prompter) {
    const double v = boxNumber(text);
    // Out of range, the error is shown and the value clamped: 7 becomes 5 and 0.2 becomes 0.5.
    if (v < 0.5 || v > 5) {
        prompter.message("Error", "Aspect ratio must be between " + plainText(0.5) + " and 5!", Icon::Error);
        return std::clamp(v, 0.5, 5.0);
    }
    return v;
}

int viewHeight(int width, double aspect) {
    // The height is width / aspect, rounded: 640 at 1.6 gives 400.
    return common::roundToInt(width / aspect);
}

std::string viewSizeLabel(int width, double aspect) {
    return std::to_string(width) + "x" + std::to_string(viewHeight(width, aspect));
}

double farDistance(const Terrain& t) {
    // Twice the diagonal of the map.
    return 2 * std::hypot(t.mapMaxX + 1.0, t.mapMaxY + 1.0);
}

// Starts 100 short of farDistance along +y, tilts up by the altitude, turns by the heading minus
// π, then shifts to the map centre. Altitude 90 puts the light straight above the centre at height
// d - 100.
Vec3 sunLightPosition(double headingDeg, double altitudeDeg, const Terrain& t) {
    const double d = farDistance(t);
    Vec3 p{0, d - 100, 0};
    const double a = altitudeDeg * kDegToRad;
    Vec3 q{p.x, p.y * std::cos(a) - p.z * std::sin(a), p.z * std::cos(a) + p.y * std::sin(a)};
    const double h = headingDeg * kDegToRad - kPi;
    return {q.x * std::cos(h) - q.y * std::sin(h) + t.mapMaxX / 2.0,
            q.y * std::cos(h) + q.x * std::sin(h) + t.mapMaxY / 2.0, q.z};
}

} // namespace routely
