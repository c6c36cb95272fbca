/*
 * Runs the frame walk over the camera path's splined velocity and applies the timeline window's
 * edits to the frame marks. advance, record and replay drive the same sampling loop in three ways:
 * plain, saving each sample's distance, or reusing saved distances so that a change of velocities
 * alone needs no positions. CountFrames wraps a fresh walker. ShiftFrames and SetPointFrame edit
 * Project::Frames and TotalFrames and require at least one mark per camera point.
 */
#include "model/timing.h"
#include "common/numtext.h"
#include "common/rounding.h"
#include <algorithm>
#include <climits>

namespace vistaglide {

// The callback never ends the walk, so the loop runs until t passes t1 or reaches tStop.
void FrameWalker::advance(WalkState& s, double t1, double tStop) {
    walk(s, t1, tStop, [](double, bool, std::int32_t, double, double) { return true; });
}

// Appends one distance per sample in walk order, the order in which replay later reads them from
// its index k.
void FrameWalker::record(WalkState& s, double t1, double tStop, std::vector<double>& dist) {
    walk(s, t1, tStop, [&dist](double, bool, std::int32_t, double, double d) {
        dist.push_back(d);
        return true;
    });
}

bool FrameWalker::replay(WalkState& s, double t1, double tStop, const std::vector<double>& dist,
                         std::size_t& k) {
    // This is the same bound as walk uses: the largest double below tStop makes t <= limit mean
    // both t <= t1 and t < tStop.
    const double limit = std::min(t1, std::nextafter(tStop, -HUGE_VAL));
    double t = s.t, m = s.m, c = s.c, a = s.a;
    std::int32_t f = s.f;
    double walked = s.walked;
    const auto& coefs = pr_.Coefs[kCameraPath];
    const double rate = frameRate_;
    double va = 0, vb = 0, vc = 0, vd = 0, seg = 0;
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    const std::size_t n = dist.size();
    const double* dp = dist.data();
    std::size_t i = k;
    bool ok = true;
    // Follows walk's loop, but takes each sample's distance from dist instead of the curve. Only
    // the velocity column is evaluated, so px, py and pz in s are left untouched.
    while (t <= limit) {
        // When dist runs out, the state reached so far is still written back and k ends at
        // dist.size(), so false marks a partial walk.
        if (i >= n) {
            ok = false;
            break;
        }
        // Segment 0 also serves t below 1, including negative t, and the last segment serves
        // everything past it. For example, with last_ = 4, t = 2.5 loads segment 2 with lo = 2 and
        // hi = 3.
        if (!(t >= lo && t < hi)) {
            long long sg = static_cast<long long>(t);
            if (sg > last_) sg = last_;
            if (sg < 0) sg = 0;
            seg = static_cast<double>(sg);
            lo = sg == 0 ? -HUGE_VAL : seg;
            hi = sg == last_ ? HUGE_VAL : seg + 1;
            const TCoefficients& q = coefs[static_cast<std::size_t>(sg)];
            va = q.A[kColVelocity], vb = q.B[kColVelocity], vc = q.C[kColVelocity], vd = q.D[kColVelocity];
        }
        const double u = t - seg;
        const double v = ((va * u) * u) * u + (vb * u) * u + vc * u + vd;
        m = (c * m + v) / (c + 1);
        c = c + 1;
        a += dp[i++];
        // FrameRate is seconds per frame (AnimationLengthMessage shows 1 / FrameRate as fps), so
        // rate x m is one frame's distance at the mean velocity. At 0.04 and a mean of 100, a
        // boundary comes once 4 units are walked.
        if (a >= rate * m) {
            if (f < kMaxFrameCount) ++f;
            walked += a;
            m = v;
            c = 1;
            a = 0;
        }
        t += kWalkStep;
    }
    k = i;
    s.t = t;
    s.m = m;
    s.c = c;
    s.a = a;
    s.f = f;
    s.walked = walked;
    return ok;
}

std::int32_t CountFrames(const Project& pr, int i, bool fullSearch) {
    // With no coefficients, last_ would be -1 and no segment could be read, so an unbuilt path
    // counts no frames.
    if (pr.Coefs[kCameraPath].empty()) return 0;
    FrameWalker walker(pr, pr.FrameRate);
    // Starting fresh at i - 1 counts the boundaries within segment i - 1 alone, while fullSearch
    // counts everything from the path's start up to i.
    WalkState s = walker.start(fullSearch ? 0.0 : static_cast<double>(i - 1));
    return walker.count(s, i);
}

bool ShiftFrames(Project& pr, double fraction) {
    const int n = pr.PointCount(kCameraPath);
    if (n < 2 || static_cast<int>(pr.Frames.size()) < n) return false;
    // The product is truncated towards zero: with TotalFrames 1000, fraction 0.05 gives 50 and
    // -0.05 gives -50.
    const auto delta = static_cast<std::int32_t>(static_cast<double>(pr.TotalFrames) * fraction);
    const int last = n - 1;
    const auto& pts = pr.Paths[kCameraPath].Points;
    auto& fr = pr.Frames;
    // Every check runs before any mark changes, so a refusal leaves the timeline as it was. Point
    // 0 never moves, and each selected interior mark must stay strictly between its neighbours'
    // present marks.
    for (int i = 1; i < last; ++i) {
        if (!pts[static_cast<std::size_t>(i)].Selected) continue;
        const std::int32_t mark = fr[i] + delta;
        if (!(mark > fr[i - 1] && mark < fr[i + 1])) return false;
    }
    const bool lastSelected = pts[static_cast<std::size_t>(last)].Selected;
    if (lastSelected) {
        // The last mark is compared with its neighbour's shifted mark when that neighbour moves
        // too.
        std::int32_t prev = fr[last - 1];
        if (last - 1 >= 1 && pts[static_cast<std::size_t>(last - 1)].Selected) prev += delta;
        if (!(fr[last] + delta > prev)) return false;
    }
    for (int i = 1; i < last; ++i)
        if (pts[static_cast<std::size_t>(i)].Selected) fr[i] += delta;
    // The interior marks have already moved at this point. False here only means that the last
    // mark, and with it TotalFrames, is unchanged.
    if (!lastSelected) return false;
    const std::int32_t old = fr[last];
    fr[last] += delta;
    // A joined path's total grows by the same delta, while an open path ends at its last mark.
    pr.TotalFrames = pr.Paths[kCameraPath].Joined ? pr.TotalFrames + delta : fr[last];
    return fr[last] != old;
}

std::optional<std::string> SetPointFrame(Project& pr, std::int32_t frames, bool relative) {
    const int n = pr.PointCount(kCameraPath);
    if (SelectedCount(pr, kCameraPath) != 1 || frames <= 0 || static_cast<int>(pr.Frames.size()) < n)
        return std::nullopt;
    int k = 0;
    while (!pr.Paths[kCameraPath].Points[static_cast<std::size_t>(k)].Selected)
        ++k;
    // The first point's mark is fixed, so an entry for it is ignored without a message.
    if (k == 0) return std::nullopt;
    auto& fr = pr.Frames;
    const int last = n - 1;
    // A positive step moves this point and every later one by the same amount, so their order
    // holds without checks.
    if (relative) {
        for (int i = k; i <= last; ++i)
            fr[i] += frames;
        pr.TotalFrames += frames;
        return std::nullopt;
    }
    const std::string before =
        "Invalid Entry - Cannot move point " + std::to_string(k) + " before point " + std::to_string(k - 1);
    if (k < last) {
        if (frames >= fr[k + 1])
            return "Invalid Entry - Cannot move point " + std::to_string(k) + " beyond point " +
                   std::to_string(k + 1);
        if (frames <= fr[k - 1]) return before;
        fr[k] = frames;
        return std::nullopt;
    }
    // Moving the last point changes the length by the same amount: with marks 0, 100, 200 and an
    // entry of 250, TotalFrames grows by 50.
    if (frames > fr[k - 1]) {
        pr.TotalFrames += frames - fr[k];
        fr[k] = frames;
        return std::nullopt;
    }
    return before;
}

void TimelineCalculationDone(Project& pr, TimelineUndo& undo) {
    undo.take(pr);
    // The undo copy is always taken, but a calculation that found no frames leaves the timeline
    // stale.
    if (pr.TotalFrames > 0) pr.TimelineStale = false;
}

std::optional<TimelineEntry> ParseTimelineEntry(const std::string& text, bool timeBox, double frameRate) {
    TimelineEntry e;
    std::string number = text;
    if (text.size() >= 2 && text[0] == '+' && text[1] == '=') {
        e.relative = true;
        number = text.substr(2);
    }
    if (timeBox) {
        auto v = common::parseStrict(number);
        if (!v) return std::nullopt;
        // Seconds divided by FrameRate give frames, rounded half to even: 1.25 s at 0.5 is 2.5
        // frames and gives 2.
        const std::int64_t f = common::roundHalfEven(*v / frameRate);
        e.frames = static_cast<std::int32_t>(std::clamp<std::int64_t>(f, INT32_MIN, INT32_MAX));
    } else {
        auto v = common::parseStrictInt(number);
        if (!v) return std::nullopt;
        e.frames = static_cast<std::int32_t>(std::clamp<std::int64_t>(*v, INT32_MIN, INT32_MAX));
    }
    return e;
}

std::string AnimationLengthMessage(const Project& pr) {
    if (pr.TotalFrames <= 0) return {};
    // With FrameRate 0.04 and 250 frames, this reads 25.000 fps and 10.000 seconds.
    return "Animation length is " + std::to_string(pr.TotalFrames) + " frames. At " +
           common::formatFixed(1 / pr.FrameRate, 3) + " fps this is " +
           common::formatFixed(pr.TotalFrames * pr.FrameRate, 3) + " seconds";
}

} // namespace vistaglide
