// The frame walk (how the splined velocity turns into frames), frame
// counting, and the edits of the timeline marks.
#pragma once
#include "model/project.h"
#include "model/splines.h"
#include <cmath>
#include <optional>
#include <string>

namespace vistaglide {

inline constexpr double kWalkStep = 0.000001;

// The exact state of a frame walk; resuming from a copy gives the same
// result as walking on.
struct WalkState {
    double t = 0;                  // the next sample's parameter
    double px = 0, py = 0, pz = 0; // previous position
    double m = 0;                  // running mean of the velocity samples
    double c = 1;                  // number of samples in the mean
    double a = 0;                  // distance since the last frame boundary
    std::int32_t f = 0;            // frame boundaries found
    double walked = 0;             // distance walked up to the last boundary
};

// Walks the camera path with the coefficients cached per segment. The
// curve must have been built and must not change while a walker is used.
class FrameWalker {
  public:
    FrameWalker(const Project& pr, double frameRate) : pr_(pr), frameRate_(frameRate) {
        last_ = static_cast<long long>(pr.Coefs[kCameraPath].size()) - 1;
    }

    // A fresh state at t0.
    WalkState start(double t0) const {
        WalkState s;
        s.px = CurveValue(pr_, kCameraPath, kColX, t0);
        s.py = CurveValue(pr_, kCameraPath, kColY, t0);
        s.pz = CurveValue(pr_, kCameraPath, kColZ, t0);
        s.m = CurveValue(pr_, kCameraPath, kColVelocity, t0);
        s.c = 1;
        s.a = 0;
        s.f = 0;
        s.t = t0 + kWalkStep;
        return s;
    }

    // Processes samples while t <= t1 and t < tStop. After each sample
    // onSample(t, boundary, frames, walked) is called (walked: the distance up
    // to the last boundary); it returns false to end the walk.
    template <class OnSample> void walk(WalkState& s, double t1, double tStop, OnSample&& onSample) {
        double t = s.t, px = s.px, py = s.py, pz = s.pz, m = s.m, c = s.c, a = s.a;
        std::int32_t f = s.f;
        double walked = s.walked;
        long long seg = -1;
        double ax = 0, bx = 0, cx = 0, dx = 0, ay = 0, by = 0, cy = 0, dy = 0;
        double az = 0, bz = 0, cz = 0, dz = 0, av = 0, bv = 0, cv = 0, dv = 0;
        const auto& coefs = pr_.Coefs[kCameraPath];
        const double rate = frameRate_;
        while (t <= t1 && t < tStop) {
            long long sg = static_cast<long long>(t);
            if (sg > last_) sg = last_;
            if (sg < 0) sg = 0;
            if (sg != seg) {
                seg = sg;
                const TCoefficients& k = coefs[static_cast<std::size_t>(seg)];
                ax = k.A[0], bx = k.B[0], cx = k.C[0], dx = k.D[0];
                ay = k.A[1], by = k.B[1], cy = k.C[1], dy = k.D[1];
                az = k.A[2], bz = k.B[2], cz = k.C[2], dz = k.D[2];
                av = k.A[3], bv = k.B[3], cv = k.C[3], dv = k.D[3];
            }
            const double u = t - static_cast<double>(seg);
            const double x = ((ax * u) * u) * u + (bx * u) * u + cx * u + dx;
            const double y = ((ay * u) * u) * u + (by * u) * u + cy * u + dy;
            const double z = ((az * u) * u) * u + (bz * u) * u + cz * u + dz;
            const double v = ((av * u) * u) * u + (bv * u) * u + cv * u + dv;
            m = (c * m + v) / (c + 1);
            c = c + 1;
            const double ex = x - px, ey = y - py, ez = z - pz;
            a += std::sqrt(ex * ex + ey * ey + ez * ez);
            px = x;
            py = y;
            pz = z;
            bool boundary = false;
            if (a >= rate * m) {
                boundary = true;
                ++f;
                walked += a;
                m = v;
                c = 1;
                a = 0;
            }
            const double here = t;
            t += kWalkStep;
            if (!onSample(here, boundary, f, walked)) {
                break;
            }
        }
        s.t = t;
        s.px = px;
        s.py = py;
        s.pz = pz;
        s.m = m;
        s.c = c;
        s.a = a;
        s.f = f;
        s.walked = walked;
    }

    // Walks to t1 and returns the frame count.
    std::int32_t count(WalkState& s, double t1) {
        walk(s, t1, HUGE_VAL, [](double, bool, std::int32_t, double) { return true; });
        return s.f;
    }

  private:
    const Project& pr_;
    double frameRate_;
    long long last_;
};

// Frame boundaries from t = i - 1 (or from 0 with fullSearch) up to t = i,
// with a fresh walk state.
std::int32_t CountFrames(const Project& pr, int i, bool fullSearch);

// Moves the frame marks of the selected camera points by
// trunc(TotalFrames x fraction); true when the last point's mark moved.
bool ShiftFrames(Project& pr, double fraction);

// Sets (or, relative, advances) the mark of the single selected camera
// point. Returns the refusal message, or nothing when applied or ignored.
std::optional<std::string> SetPointFrame(Project& pr, std::int32_t frames, bool relative);

// The timeline window's undo copy.
struct TimelineUndo {
    std::vector<std::int32_t> Frames;
    std::int32_t TotalFrames = 0;
    bool valid = false;
    void take(const Project& pr) {
        Frames = pr.Frames;
        TotalFrames = pr.TotalFrames;
        valid = true;
    }
    bool restore(Project& pr) const {
        if (!valid) return false;
        pr.Frames = Frames;
        pr.TotalFrames = TotalFrames;
        return true;
    }
};

// "Animation length is ..." for the current timeline, or empty when there
// are no frames.
std::string AnimationLengthMessage(const Project& pr);

} // namespace vistaglide
