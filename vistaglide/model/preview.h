// What the 3-D preview shows at a position of the camera path: the camera,
// its target, bank and zoom, the projection, the real-time playback step and
// the position arithmetic of the preview's buttons and track bar.
#pragma once
#include "model/project.h"
#include "model/splines.h"

namespace vistaglide {

struct PreviewView {
    bool valid = false; // false when the camera path is empty
    Vec3 eye, target;
    double bank = 0; // degrees about the view axis
    double zoom = 1;
};

// The view at camera curve parameter q. The curves must be built.
PreviewView ComputePreviewView(const Project& pr, double q);

struct Frustum {
    double left = 0, right = 0, bottom = 0, top = 0, nearPlane = 0.1, farPlane = 1000;
};
// The projection for a zoom and an aspect ratio (client width / height); a
// zoom of 1 shows 90 degrees horizontally.
Frustum PreviewFrustum(double zoom, double aspect);
// Whether a zoom gives a usable projection (finite and not 0).
bool UsableZoom(double zoom);

struct PlaybackStepResult {
    double q = 0;
    bool atEnd = false; // the walk reached End(0)
};
// Moves q along the camera path by dt seconds of flight at the path's own
// velocity (the frame walk with dt as the frame length). The curves must be
// built and the camera path must have at least 2 points.
PlaybackStepResult PlaybackStep(const Project& pr, double q, double dt);

// The rewind button: to the previous whole position, never below 0.
double RewindPosition(double q);
// The forward button: to the next whole position, at most `end`.
double ForwardPosition(double q, int end);
// Track bar position 0..1000 for q, and q for a track bar position.
int TrackPosition(double q, int end);
double TrackToPosition(int position, int end);

} // namespace vistaglide
