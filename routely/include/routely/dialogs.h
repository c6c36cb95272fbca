// The rules of Routely's small dialogs, apart from their widgets: what a box
// shows after it is left, the warnings it gives, and the numbers the 3-D
// view derives from its options.
#pragma once
#include "common/prompter.h"
#include "routely/curves.h"
#include "routely/terrain.h"

#include <string>
#include <utility>

namespace routely {

// Vehicle cam ("vecaform"): each returns the text the box shows afterwards.
std::string vecaWheelBaseEntry(const std::string& text, common::Prompter& prompter);
std::string vecaHeightEntry(const std::string& text, common::Prompter& prompter);
std::string vecaLengthEntry(const std::string& text, common::Prompter& prompter);
std::string vecaSmoothingEntry(const std::string& text);

// Sun movement ("sunform"): headings into [0, 360) by one turn, altitudes
// clamped to -90 ... 90.
std::string sunHeadingEntry(const std::string& text);
std::string sunAltitudeEntry(const std::string& text);
// The sun preview's timer interval in milliseconds.
int sunPreviewInterval();

// Cloud movement ("cloudform").
std::string cloudSpeedLabel(int speed);
std::string cloudDirectionLabel(int direction);
// End of the direction line in the 100 x 100 direction picture.
std::pair<int, int> cloudDirectionLineEnd(int direction, int speed);

// Field-of-view calculator ("calcform").
struct FovBoxes {
    std::string zoom = "1.414", focal, fov;
};
void fovFromZoomBox(FovBoxes& b);   // on opening and "---->"
void zoomFromFocalBox(FovBoxes& b); // "<----"
void fovLeaveZoom(FovBoxes& b);
void fovLeaveFocal(FovBoxes& b);
void fovLeaveFov(FovBoxes& b);

// 3-D view options: the aspect box accepts 0.5 ... 5 (clamped with the error
// box); the drawing height for a width; the size label.
double aspectEntry(const std::string& text, common::Prompter& prompter);
int viewHeight(int width, double aspect);
std::string viewSizeLabel(int width, double aspect);
// Far clipping distance: twice the grid's diagonal.
double farDistance(const Terrain& t);
// Position of the sun (and of its directional light) for a heading and an
// altitude in degrees.
Vec3 sunLightPosition(double headingDeg, double altitudeDeg, const Terrain& t);

} // namespace routely
