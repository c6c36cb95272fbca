// The frame walk (how the splined velocity turns into frames), frame
// counting, and the edits of the timeline marks.
#pragma once
#include "model/project.h"
#include "model/splines.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vistaglide {

inline constexpr double kWalkStep = 0.000001;
// Frame counts stop at the top of their type instead of wrapping (a path
// of thousands of points at zero velocity finds a frame at every sample).
inline constexpr std::int32_t kMaxFrameCount = std::numeric_limits<std::int32_t>::max();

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
    // onSample(t, boundary, frames, walked, step) is called (walked: the
    // distance up to the last boundary; step: this sample's distance); it
    // returns false to end the walk.
    template <class OnSample> void walk(WalkState& s, double t1, double tStop, OnSample&& onSample) {
        // t <= t1 && t < tStop, as one comparison.
        const double limit = std::min(t1, std::nextafter(tStop, -HUGE_VAL));
        double t = s.t, px = s.px, py = s.py, pz = s.pz, m = s.m, c = s.c, a = s.a;
        std::int32_t f = s.f;
        double walked = s.walked;
        const auto& coefs = pr_.Coefs[kCameraPath];
        const double rate = frameRate_;
        double k[16] = {};
        double seg = 0;
        // The cached segment serves the samples with lo <= t < hi.
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        while (t <= limit) {
            if (!(t >= lo && t < hi)) {
                long long sg = static_cast<long long>(t); // towards zero, clamped
                if (sg > last_) sg = last_;
                if (sg < 0) sg = 0;
                seg = static_cast<double>(sg);
                lo = sg == 0 ? -HUGE_VAL : seg;
                hi = sg == last_ ? HUGE_VAL : seg + 1;
                const TCoefficients& q = coefs[static_cast<std::size_t>(sg)];
                for (int col = 0; col < 4; ++col) {
                    k[col * 4 + 0] = q.A[col];
                    k[col * 4 + 1] = q.B[col];
                    k[col * 4 + 2] = q.C[col];
                    k[col * 4 + 3] = q.D[col];
                }
            }
            const double u = t - seg;
            const double x = ((k[0] * u) * u) * u + (k[1] * u) * u + k[2] * u + k[3];
            const double y = ((k[4] * u) * u) * u + (k[5] * u) * u + k[6] * u + k[7];
            const double z = ((k[8] * u) * u) * u + (k[9] * u) * u + k[10] * u + k[11];
            const double v = ((k[12] * u) * u) * u + (k[13] * u) * u + k[14] * u + k[15];
            m = (c * m + v) / (c + 1);
            c = c + 1;
            const double ex = x - px, ey = y - py, ez = z - pz;
            const double d = std::sqrt(ex * ex + ey * ey + ez * ez);
            a += d;
            px = x;
            py = y;
            pz = z;
            bool boundary = false;
            if (a >= rate * m) {
                boundary = true;
                if (f < kMaxFrameCount) ++f;
                walked += a;
                m = v;
                c = 1;
                a = 0;
            }
            const double here = t;
            t += kWalkStep;
            if (!onSample(here, boundary, f, walked, d)) break;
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

    // Processes samples while t <= t1 and t < tStop, without a callback.
    void advance(WalkState& s, double t1, double tStop);

    // Like advance(), with the sample distances taken from `dist` from index
    // k on instead of computed (they depend on X, Y and Z only, so they stay
    // valid while only velocities change and the walk starts from the same
    // state). The previous position is not tracked. False when `dist` ran out.
    bool replay(WalkState& s, double t1, double tStop, const std::vector<double>& dist, std::size_t& k);
    // Like advance(), appending every sample's distance to `dist`.
    void record(WalkState& s, double t1, double tStop, std::vector<double>& dist);

    // Walks to t1 and returns the frame count.
    std::int32_t count(WalkState& s, double t1) {
        advance(s, t1, HUGE_VAL);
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

// What the timeline window does when a calculation ends: the undo copy takes
// the marks, and a timeline with frames is no longer stale.
void TimelineCalculationDone(Project& pr, TimelineUndo& undo);

// An entry of the timeline window's frame or time box: "+=N" is relative,
// anything else absolute; the time box takes seconds, rounded to the nearest
// frame. Nothing for an unparsable entry ("Invalid Entry").
struct TimelineEntry {
    std::int32_t frames = 0; // <= 0 means the entry is ignored
    bool relative = false;
};
std::optional<TimelineEntry> ParseTimelineEntry(const std::string& text, bool timeBox, double frameRate);

// "Animation length is ..." for the current timeline, or empty when there
// are no frames.
std::string AnimationLengthMessage(const Project& pr);

// A scale mark of the timeline strip: its frame, its x in a strip `width`
// pixels wide (10 pixels kept free at each end), and whether its labels are
// drawn.
struct ScaleMark {
    std::int64_t frame;
    int x;
    bool labelled;
};
// The marks every `range` frames from 0 to `total`. Marks that fall on the
// pixel of the mark before are left out, and a mark is labelled only where
// its labels (starting 2 pixels left of the mark, labelWidth(frame) pixels
// wide) stay clear of the last labels drawn, so a long animation gives a
// readable scale and at most one mark a pixel.
template <class LabelWidth>
std::vector<ScaleMark> TimelineScaleMarks(std::int32_t total, int range, int width, LabelWidth&& labelWidth) {
    std::vector<ScaleMark> marks;
    if (total <= 0 || range <= 0) return marks;
    const int w = width - 20;
    constexpr int kGap = 4;
    long long labelEnd = LLONG_MIN / 2;
    const std::int64_t last = total / range * static_cast<std::int64_t>(range);
    for (std::int64_t frame = 0; frame <= last;) {
        const int x = 10 + static_cast<int>(static_cast<double>(frame) / total * w);
        if (marks.empty() || marks.back().x != x) {
            const bool labelled = x - 2 >= labelEnd + kGap;
            if (labelled) labelEnd = x - 2 + static_cast<long long>(labelWidth(frame));
            marks.push_back({frame, x, labelled});
        }
        // Go on from a little before the first frame of the next pixel, so
        // that marks closer than a pixel are not visited one by one.
        std::int64_t next = frame + range;
        if (w > 0) {
            const auto before = static_cast<std::int64_t>(static_cast<double>(x + 1 - 10) * total / w) - 1;
            next = std::max(next, before / range * static_cast<std::int64_t>(range));
        }
        frame = next;
    }
    return marks;
}

} // namespace vistaglide
