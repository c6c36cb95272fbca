// The camera of the 2-D preview as it is drawn over the map: field-of-view
// and heading lines, the cone, the camera icon and the target cross, in
// picture coordinates of the map (grid units, rows growing south).
#pragma once
#include "routely/routely.h"

#include <cstdint>
#include <vector>

namespace routely {

struct OverlayLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::uint32_t colour = 0xFF000000u; // 0xAARRGGBB
    int width = 1;
    bool dotted = false;
};

struct CameraOverlay {
    std::vector<OverlayLine> lines;
    double cameraX = 0, cameraRow = 0, iconRadius = 2; // filled red circle
};

// Sizes from the visualisation options.
inline int cameraIconRadius(const VisOptions& v) {
    return v.cameraIcon + 2;
}
inline int fovLineLength(const VisOptions& v) {
    return v.fovLines + 60;
}
inline int coneLength(const VisOptions& v) {
    return v.cone + 12;
}

// DrawCamera and, when "Show Lookat Target" is on (and LookAt points exist),
// DrawLookat for one frame. `penWidth` is the map's pen width of a preview.
CameraOverlay previewOverlay(const FrameInfo& f, const VisOptions& vis, int mapMaxY, bool haveLookAt,
                             int penWidth = 2);

} // namespace routely
