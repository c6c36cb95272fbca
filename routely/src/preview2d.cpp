/*
 * Builds the lines drawn over the 2D map for one frame: the camera's view cone, optional dotted
 * field-of-view rays and an optional look-at cross. Map y turns into a picture row as mapMaxY - y.
 * For example, on a 257-point-high map, y 0 becomes row 256.
 */
#include "routely/preview2d.h"

#include "common/bmp.h"
#include "common/rounding.h"

#include <cmath>

namespace routely {

CameraOverlay previewOverlay(const FrameInfo& f, const VisOptions& vis, int mapMaxY, bool haveLookAt,
                             int penWidth) {
    CameraOverlay o;
    o.cameraX = f.camera.x;
    o.cameraRow = mapMaxY - f.camera.y;
    o.iconRadius = cameraIconRadius(vis);
    const double a = f.heading;
    // Half the view angle: zoom 1 gives atan(1) = 45 degrees on each side of the heading, and zoom
    // 2 about 26.6 degrees.
    const double w = std::atan(1 / f.zoom);
    auto end = [&](double angle, double length) {
        return std::pair{o.cameraX + length * std::cos(angle), o.cameraRow + length * std::sin(angle)};
    };
    auto line = [&](std::pair<double, double> to, std::uint32_t colour, int width, bool dotted) {
        o.lines.push_back({o.cameraX, o.cameraRow, to.first, to.second, colour, width, dotted});
    };
    const std::uint32_t black = common::makeRgb(0, 0, 0);
    if (vis.showFovLines) {
        const double len = fovLineLength(vis);
        line(end(a - w, len), black, 1, true);
        line(end(a + w, len), black, 1, true);
        line(end(a, len), common::makeRgb(255, 255, 0), 1, true);
    }
    const double cone = coneLength(vis);
    const auto left = end(a - w, cone), right = end(a + w, cone);
    line(left, black, penWidth, false);
    line(right, black, penWidth, false);
    // Closes the cone with a line between the ends of its two side lines.
    o.lines.push_back({left.first, left.second, right.first, right.second, black, penWidth, false});
    if (vis.showLookatTarget && haveLookAt) {
        // The target is rounded half to even before drawing, so a target x of 2.5 centres the
        // 11-pixel cross at 2.
        const double tx = static_cast<double>(common::roundHalfEven(f.target.x));
        const double ty = static_cast<double>(mapMaxY - common::roundHalfEven(f.target.y));
        o.lines.push_back({tx - 5, ty, tx + 5, ty, black, penWidth, false});
        o.lines.push_back({tx, ty - 5, tx, ty + 5, black, penWidth, false});
    }
    return o;
}

} // namespace routely
