/*
 * Builds uniform cubic B-spline coefficients for the camera and target paths, then samples those
 * curves for arc length, nearest point, timed travel, banking, velocity checks and the look-at
 * point. The curves must be rebuilt after control points change, because the samplers read
 * pr.Coefs through CurveValue. The samplers that check for a path without coefficients return 0,
 * nullopt, t0 or false. A parameter's integer part picks a segment and its fraction runs that
 * segment's cubic; distances are measured in X and Y only.
 */
#include "model/splines.h"
#include <cmath>
#include <numbers>

namespace vistaglide {

// Segment i blends P[i-1], P[i], P[i+1] and P[i+2]. Indices past the end come from three extra
// points, and P[n+2] stands in for P[-1] at segment 0.
void BuildPathCurve(Project& pr, int path) {
    auto& coefs = pr.Coefs[path];
    const auto& pts = pr.Paths[path].Points;
    const int n = static_cast<int>(pts.size());
    if (n < 2) {
        coefs.clear();
        return;
    }
    const int cols = pr.ColumnCount(path);
    const bool joined = pr.Paths[path].Joined;
    coefs.resize(static_cast<std::size_t>(n));
    // The three extra points P[n], P[n+1], P[n+2], column by column.
    std::vector<double> extra(static_cast<std::size_t>(3 * cols));
    auto val = [&](int i, int c) -> double {
        if (i < n) {
            const auto& v = pts[static_cast<std::size_t>(i)].Values;
            // A column that a point lacks counts as 0.
            return static_cast<std::size_t>(c) < v.size() ? v[static_cast<std::size_t>(c)] : 0.0;
        }
        return extra[static_cast<std::size_t>((i - n) * cols + c)];
    };
    for (int c = 0; c < cols; ++c) {
        double e0, e1, e2;
        // A joined path wraps: P[n] and P[n+1] repeat the first two points and P[-1] is the last
        // point, so the last segment ends exactly where segment 0 begins.
        if (joined) {
            e0 = val(0, c);
            e1 = val(1, c);
            e2 = val(n - 1, c);
        } else {
            // An open path runs on straight. P[n] mirrors P[n-2] through P[n-1], P[n+1] goes one
            // step further, and P[-1] mirrors P[1] through P[0]. End values 10 and 14 give 18 and
            // 22.
            const double last = val(n - 1, c), prev = val(n - 2, c);
            e0 = 2 * last - prev;
            e1 = e0 + (last - prev);
            e2 = 2 * val(0, c) - val(1, c);
        }
        extra[static_cast<std::size_t>(c)] = e0;
        extra[static_cast<std::size_t>(cols + c)] = e1;
        extra[static_cast<std::size_t>(2 * cols + c)] = e2;
    }
    for (int i = 0; i < n; ++i) {
        TCoefficients& k = coefs[static_cast<std::size_t>(i)];
        k.A.resize(static_cast<std::size_t>(cols));
        k.B.resize(static_cast<std::size_t>(cols));
        k.C.resize(static_cast<std::size_t>(cols));
        k.D.resize(static_cast<std::size_t>(cols));
        const int im = i == 0 ? n + 2 : i - 1;
        for (int c = 0; c < cols; ++c) {
            const double pm = val(im, c), p0 = val(i, c), p1 = val(i + 1, c), p2 = val(i + 2, c);
            const auto cc = static_cast<std::size_t>(c);
            k.A[cc] = (-pm + 3 * p0 - 3 * p1 + p2) / 6;
            k.B[cc] = (3 * pm - 6 * p0 + 3 * p1) / 6;
            k.C[cc] = (-3 * pm + 3 * p1) / 6;
            k.D[cc] = (pm + 4 * p0 + p1) / 6;
        }
    }
}

void BuildCurves(Project& pr) {
    BuildPathCurve(pr, kCameraPath);
    BuildPathCurve(pr, kTargetPath);
}

namespace {
double dist2(const Project& pr, int path, double t0, double t1) {
    const double dx = CurveValue(pr, path, kColX, t1) - CurveValue(pr, path, kColX, t0);
    const double dy = CurveValue(pr, path, kColY, t1) - CurveValue(pr, path, kColY, t0);
    return std::sqrt(dx * dx + dy * dy);
}
} // namespace

// Sums X–Y chords over parameter steps of 0.04. When a step crosses into whole parameter k, the
// running sum becomes the Length of point k and restarts, so a step straddling an integer counts
// wholly toward the earlier point.
double ArcLength(Project& pr, int path, int first, int last) {
    auto& pts = pr.Paths[path].Points;
    if (pts.size() < 2 || pr.Coefs[path].empty()) return 0.0;
    const int n = static_cast<int>(pts.size());
    auto setLength = [&](int k, double v) {
        if (k >= 0 && k < n) pts[static_cast<std::size_t>(k)].Length = v;
    };
    setLength(first, 0.0);
    const double limit = last > 0 ? last : pr.End(path);
    double b = first, d = first;
    int k = first;
    double s = 0, total = 0;
    for (;;) {
        d = b + 0.04;
        s += dist2(pr, path, b, d);
        if (static_cast<long long>(d) > k) {
            setLength(k, s);
            ++k;
            total += s;
            s = 0;
        }
        // The leftover piece, under 0.04 in parameter, is added after the loop.
        if (limit >= d + 0.04)
            b = d;
        else
            break;
    }
    // A whole joined loop measures its last piece to parameter 0, the start of the loop, instead
    // of to the limit.
    const double e = (pr.Paths[path].Joined && last == 0) ? 0.0 : limit;
    s += dist2(pr, path, d, e);
    setLength(k, s);
    return total + s;
}

// Samples every 0.04 from 0 to just before End. Only samples strictly nearer than 6 units count;
// if none does, the result is nullopt.
std::optional<double> NearestSample(const Project& pr, int path, double x, double y) {
    if (pr.PointCount(path) < 2 || pr.Coefs[path].empty()) return std::nullopt;
    const double end = pr.End(path);
    double best = 6.0;
    std::optional<double> result;
    for (double t = 0;;) {
        const double dx = CurveValue(pr, path, kColX, t) - x;
        const double dy = CurveValue(pr, path, kColY, t) - y;
        const double dist = std::sqrt(dx * dx + dy * dy);
        if (dist < best) {
            best = dist;
            result = t;
        }
        const double next = t + 0.04;
        if (!(next < end)) break;
        t = next;
    }
    return result;
}

namespace {
// True when a segment's polynomial does not move in X and Y at all.
bool stillInXY(const TCoefficients& k) {
    return k.A[kColX] == 0 && k.B[kColX] == 0 && k.C[kColX] == 0 && k.A[kColY] == 0 && k.B[kColY] == 0 &&
           k.C[kColY] == 0;
}
} // namespace

// Steps 0.00001 in the sign of dt, summing X–Y chords, until the distance reaches |dt| times the
// velocity at the current parameter. For example, dt 0.005 at velocity 200 needs 1 unit of travel.
// A velocity of 0 or below stops after one step.
double AdvanceByTime(const Project& pr, int path, double dt, double t0) {
    const double step = dt >= 0 ? 0.00001 : -0.00001;
    const double goal = std::fabs(dt);
    const auto& coefs = pr.Coefs[path];
    if (coefs.empty()) return t0;
    // Past the ends the first and last segments go on; when such a segment
    // does not move in X and Y (a path that only climbs) the distance would
    // never grow, so the search ends there.
    const double end = pr.End(path);
    const bool stillAhead = stillInXY(coefs.back());
    const bool stillBehind = stillInXY(coefs.front());
    double t = t0;
    double px = CurveValue(pr, path, kColX, t), py = CurveValue(pr, path, kColY, t);
    double sum = 0;
    for (long long steps = 0; steps < 100000000; ++steps) {
        t += step;
        const double x = CurveValue(pr, path, kColX, t), y = CurveValue(pr, path, kColY, t);
        const double dx = x - px, dy = y - py;
        sum += std::sqrt(dx * dx + dy * dy);
        px = x;
        py = y;
        const double v = CurveValue(pr, path, kColVelocity, t);
        if (sum >= goal * v) return t;
        if ((step > 0 && t > end && stillAhead) || (step < 0 && t < 0 && stillBehind)) return t;
    }
    return t;
}

namespace {
// Heading in radians from a forward difference; a step with no X change gives ±pi/2.
double heading(const Project& pr, int path, double a) {
    const double b = a + 0.000001;
    const double dx = CurveValue(pr, path, kColX, b) - CurveValue(pr, path, kColX, a);
    const double dy = CurveValue(pr, path, kColY, b) - CurveValue(pr, path, kColY, a);
    if (dx == 0) return dy >= 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
    return std::atan2(dy, dx);
}
} // namespace

// Headings taken 0.005 after and before t give a turn rate of (h1 - h2) / 0.01. The result is in
// degrees and uses g = Gravity / TerrainScale, or Gravity / 30 when the scale is 0.
double BankAngle(const Project& pr, int path, double t) {
    if (!pr.AutoBank) return 0.0;
    if (pr.Coefs[path].empty()) return 0.0;
    constexpr double pi = std::numbers::pi;
    const double a = AdvanceByTime(pr, path, 0.005, t);
    double h1 = heading(pr, path, a);
    const double b = AdvanceByTime(pr, path, -0.005, t);
    double h2 = heading(pr, path, b);
    // Unwraps the ±pi seam: h1 = -3.1 and h2 = 3.1 give a change of about 0.08 rather than -6.2.
    if (h1 < -pi / 2 && h2 > pi / 2) h1 += 2 * pi;
    if (h1 > pi / 2 && h2 < -pi / 2) h2 += 2 * pi;
    const double omega = (h1 - h2) / 0.01;
    if (omega == 0) return 0.0;
    const double v = CurveValue(pr, path, kColVelocity, t);
    const double g =
        pr.TerrainScale != 0.0f ? pr.Gravity / static_cast<double>(pr.TerrainScale) : pr.Gravity / 30;
    return -std::atan(v * (pi / 180) * g * omega) * 180 / pi;
}

// Scans the velocity column from i - 1 to i + 1 (to End when i is at or past End) in steps of
// 0.000001, about two million samples. Returns true at the first value of 0 or below.
bool VelocityDropsToZero(const Project& pr, int i) {
    const auto& coefs = pr.Coefs[kCameraPath];
    if (coefs.empty()) return false;
    const int end = pr.End(kCameraPath);
    const double upper = i < end ? i + 1 : end;
    // CurveValue of the velocity column with the segment's coefficients
    // held while the samples stay in it.
    const long long last = static_cast<long long>(coefs.size()) - 1;
    long long seg = -1;
    double a = 0, b = 0, c = 0, d = 0;
    for (double t = i - 1; t <= upper; t += 0.000001) {
        long long sg = static_cast<long long>(t);
        if (sg > last) sg = last;
        if (sg < 0) sg = 0;
        // Coefficients are reloaded only on entering another segment, clamped to the first and
        // last segment the same way CurveValue does.
        if (sg != seg) {
            seg = sg;
            const TCoefficients& k = coefs[static_cast<std::size_t>(seg)];
            a = k.A[kColVelocity], b = k.B[kColVelocity], c = k.C[kColVelocity], d = k.D[kColVelocity];
        }
        const double u = t - static_cast<double>(seg);
        if (((a * u) * u) * u + (b * u) * u + c * u + d <= 0) return true;
    }
    return false;
}

Vec3 TargetAt(const Project& pr, double t) {
    auto onCurve = [&](int path, double u) {
        return Vec3{CurveValue(pr, path, kColX, u), CurveValue(pr, path, kColY, u),
                    CurveValue(pr, path, kColZ, u)};
    };
    // Mode 0 looks 0.001 ahead on the camera path, mode 1 the same distance behind, and any other
    // mode at the target path.
    switch (pr.TargetMode) {
    case 0:
        return onCurve(kCameraPath, t + 0.001);
    case 1:
        return onCurve(kCameraPath, t - 0.001);
    default: {
        const auto& target = pr.Paths[kTargetPath].Points;
        // With no target points the camera looks at the map centre at terrain height. With one
        // point, or a path without coefficients, it looks at that point's first three values.
        if (target.empty()) {
            const double x = pr.MapWidth / 2.0, y = pr.MapHeight / 2.0;
            return {x, y, pr.HeightAt(pr.MapWidth / 2, pr.MapHeight / 2)};
        }
        if (target.size() == 1 || pr.Coefs[kTargetPath].empty()) {
            const auto& v = target[0].Values;
            return {v.size() > 0 ? v[0] : 0.0, v.size() > 1 ? v[1] : 0.0, v.size() > 2 ? v[2] : 0.0};
        }
        // The parameter is scaled so both paths reach End together: camera End 10, target End 5
        // and t = 4 give 2.
        return onCurve(kTargetPath, t * pr.End(kTargetPath) / pr.End(kCameraPath));
    }
    }
}

} // namespace vistaglide
