/*
 * Works out the 3-D preview's view at camera parameter q and how playback and the buttons move q.
 * ComputePreviewView reads eye, bank and zoom from the camera curves and the custom command
 * columns, and falls back to the first point's raw values when there is one point or the
 * coefficients do not match the points. PlaybackStep advances q with a FrameWalker; the rest is
 * arithmetic on q and End.
 */
#include "model/preview.h"
#include "model/timing.h"
#include <algorithm>
#include <cctype>
#include <cmath>

namespace vistaglide {

namespace {
std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
} // namespace

PreviewView ComputePreviewView(const Project& pr, double q) {
    PreviewView v;
    const auto& cam = pr.Paths[kCameraPath].Points;
    if (cam.empty()) return v;
    v.valid = true;
    v.zoom = pr.Zoom;
    const double tx = pr.MapWidth / 2.0, ty = pr.MapHeight / 2.0;
    // The default target is the map centre, e.g. (128.5, 128.5) on a 257 x 257 map, with the
    // height read at the integer point (128, 128).
    v.target = {tx, ty, pr.HeightAt(pr.MapWidth / 2, pr.MapHeight / 2)};
    if (cam.size() == 1 || pr.Coefs[kCameraPath].size() != cam.size()) {
        const auto& p = cam[0].Values;
        v.eye = {p.size() > 0 ? p[0] : 0.0, p.size() > 1 ? p[1] : 0.0, p.size() > 2 ? p[2] : 0.0};
        v.bank = 0;
        return v;
    }
    v.bank = BankAngle(pr, kCameraPath, q);
    v.eye = {CurveValue(pr, kCameraPath, kColX, q), CurveValue(pr, kCameraPath, kColY, q),
             CurveValue(pr, kCameraPath, kColZ, q)};
    const int columns = pr.ColumnCount(kCameraPath);
    // Each used command with parameters is matched by ScriptName ignoring case; a later match
    // overwrites an earlier one, and "camb" applies only with AutoBank off.
    for (int c = 0; c < pr.CommandCount(); ++c) {
        const TCommands& cmd = pr.Commands[static_cast<std::size_t>(c)];
        if (cmd.ParamList.empty() || !cmd.Used) continue;
        const int column = CommandColumn(pr, c);
        if (column >= columns) continue;
        const std::string name = lower(cmd.ScriptName);
        if (name == "camb" && !pr.AutoBank)
            v.bank = CurveValue(pr, kCameraPath, column, q);
        else if (name == "zoom")
            v.zoom = CurveValue(pr, kCameraPath, column, q);
    }
    v.target = TargetAt(pr, q);
    return v;
}

bool UsableZoom(double zoom) {
    return std::isfinite(zoom) && zoom != 0;
}

Frustum PreviewFrustum(double zoom, double aspect) {
    Frustum f;
    f.left = -0.1 / zoom;
    f.right = 0.1 / zoom;
    f.bottom = -0.1 / (zoom * aspect);
    f.top = 0.1 / (zoom * aspect);
    return f;
}

PlaybackStepResult PlaybackStep(const Project& pr, double q, double dt) {
    const double end = pr.End(kCameraPath);
    if (q >= end) return {end, true};
    // The frame walk with dt as the frame length stops at the first sample
    // where the distance walked reaches dt x the mean velocity.
    FrameWalker walker(pr, dt);
    WalkState s = walker.start(q);
    PlaybackStepResult r{end, true};
    walker.walk(s, end, HUGE_VAL, [&](double t, bool boundary, std::int32_t, double, double) {
        if (!boundary) return true;
        r = {t, false};
        return false;
    });
    // A boundary at or past end counts as reaching the end.
    if (r.q >= end) r = {end, true};
    return r;
}

double RewindPosition(double q) {
    const double whole = std::trunc(q);
    // Examples: 2.5 gives 2, 2 gives 1, and 0 gives -1, which is clamped to 0.
    const double r = q != whole ? whole : q - 1;
    return std::max(0.0, r);
}

double ForwardPosition(double q, int end) {
    return std::min(std::trunc(q + 1), static_cast<double>(end));
}

int TrackPosition(double q, int end) {
    if (end <= 0) return 0;
    // Example: q 2.5 with end 5 gives 500; an end of 0 or below gives 0 rather than dividing.
    return std::clamp(static_cast<int>(std::trunc(q * 1000 / end)), 0, 1000);
}

double TrackToPosition(int position, int end) {
    return position / 1000.0 * end;
}

} // namespace vistaglide
