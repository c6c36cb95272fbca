/*
 * Builds and evaluates a cubic B-spline that passes through the points of a path. BuildCurveTable
 * copies the points into a 1-based table, three times over for a looping path, then
 * SolveControlVertices finds the control vertices that make the curve hit every data point.
 * AddEndVertices adds the extra vertices 0 and n+1 by reflection, and EvalCurve blends four
 * control vertices for a parameter. These steps must run in that order for ctrl to be valid.
 * SegmentLengths measures each segment as a polyline along EvalCurve, and Bearing turns a step in
 * x and y into a compass angle.
 */
#include "routely/curves.h"

#include <algorithm>
#include <cmath>

namespace routely {

namespace {

bool samePoint(const Vec3& a, const Vec3& b) {
    // Points count as equal when every coordinate differs by less than 0.00001.
    return std::fabs(a.x - b.x) < 0.00001 && std::fabs(a.y - b.y) < 0.00001 && std::fabs(a.z - b.z) < 0.00001;
}

// Rows that must hold their data point: the three rows around every point
// that equals both neighbours (1-based, index 0 unused).
std::vector<char> identityRows(const CurveTable& t) {
    const int n = t.n;
    std::vector<char> id(static_cast<std::size_t>(n) + 2, 0);
    // The first and last rows are always identity rows, so the curve starts and ends on the first
    // and last points.
    id[1] = 1;
    id[n] = 1;
    // If points 3, 4 and 5 are equal, point 4 equals both neighbours, so rows 3 to 5 keep their
    // data. Three equal control vertices P blend to (P+4P+P)/6 = P, so the curve rests on that
    // point.
    for (int i = 2; i <= n - 1; ++i) {
        if (samePoint(t.nodes[i].data, t.nodes[i - 1].data) &&
            samePoint(t.nodes[i].data, t.nodes[i + 1].data))
            id[i - 1] = id[i] = id[i + 1] = 1;
    }
    return id;
}

} // namespace

// Uniform cubic B-spline blend, where omt3 is (1-t)³ and the caller passes the powers of t. At t =
// 0 the weights are 1, 4, 1, 0 over 6; at t = 1 they are 0, 1, 4, 1 over 6.
double BSpline_Blend(double p0, double p1, double p2, double p3, double t, double t2, double t3,
                     double omt3) {
    return (omt3 * p0 + (4 - 6 * t2 + 3 * t3) * p1 + (1 + 3 * t + 3 * t2 - 3 * t3) * p2 + t3 * p3) / 6;
}

// points is read from index 1 to count, so it needs count+1 entries. With looping and count 4, n
// is 12 and point i is stored at i, i+4 and i+8. Tables of two rows or fewer get no control
// vertices; EvalCurve uses their data directly.
void BuildCurveTable(const std::vector<PathPoint>& points, int count, bool looping, CurveTable& table) {
    const int copies = looping ? 3 : 1;
    table.n = count * copies;
    table.nodes.assign(static_cast<std::size_t>(table.n) + 2, CurveNode{});
    for (int i = 1; i <= count; ++i) {
        const PathPoint& p = points[i];
        for (int c = 0; c < copies; ++c)
            table.nodes[i + c * count].data = {p.x, p.y, p.height};
    }
    if (table.n > 2) {
        SolveControlVertices(table);
        AddEndVertices(table);
    }
}

// Gaussian elimination without pivoting only ever touches the diagonal and
// the right-hand side of the row below (the rows further down have zeros in
// the pivot column, and subtracting 0 x value leaves them unchanged), so this
// O(N) sweep performs exactly the arithmetic of the full elimination.
void SolveControlVertices(CurveTable& t) {
    const int n = t.n;
    if (n < 1) return;
    const std::vector<char> id = identityRows(t);
    // A free row asks that the curve at its node, (P[i-1] + 4P[i] + P[i+1]) / 6, equal the data
    // point. An identity row has diagonal 1 and sets the vertex to the data itself.
    std::vector<double> lower(n + 2, 0), diag(n + 2, 1), upper(n + 2, 0);
    for (int i = 1; i <= n; ++i) {
        if (!id[i]) {
            lower[i] = 1.0 / 6;
            diag[i] = 2.0 / 3;
            upper[i] = 1.0 / 6;
        }
    }
    std::vector<Vec3> rhs(n + 2);
    for (int i = 1; i <= n; ++i)
        rhs[i] = t.nodes[i].data;
    // Forward sweep: each row removes the lower entry of the next row.
    for (int i = 1; i < n; ++i) {
        const double f = lower[i + 1] / diag[i];
        diag[i + 1] = diag[i + 1] - f * upper[i];
        rhs[i + 1].x = rhs[i + 1].x - f * rhs[i].x;
        rhs[i + 1].y = rhs[i + 1].y - f * rhs[i].y;
        rhs[i + 1].z = rhs[i + 1].z - f * rhs[i].z;
    }
    // Back substitution from the last row upwards.
    Vec3 next = {rhs[n].x / diag[n], rhs[n].y / diag[n], rhs[n].z / diag[n]};
    t.nodes[n].ctrl = next;
    for (int i = n - 1; i >= 1; --i) {
        Vec3 p = {(rhs[i].x - upper[i] * next.x) / diag[i], (rhs[i].y - upper[i] * next.y) / diag[i],
                  (rhs[i].z - upper[i] * next.z) / diag[i]};
        t.nodes[i].ctrl = p;
        next = p;
    }
}

// Solves the same system with a dense matrix and full elimination, in O(n³) time. Rows 1 and n are
// always identity rows, so a[i][i-1] and a[i][i+1] stay inside the matrix.
void SolveControlVerticesFull(CurveTable& t) {
    const int n = t.n;
    if (n < 1) return;
    const std::vector<char> id = identityRows(t);
    std::vector<std::vector<double>> a(n + 1, std::vector<double>(n + 1, 0.0));
    for (int i = 1; i <= n; ++i) {
        if (id[i]) {
            a[i][i] = 1;
        } else {
            a[i][i - 1] = 1.0 / 6;
            a[i][i] = 2.0 / 3;
            a[i][i + 1] = 1.0 / 6;
        }
    }
    std::vector<Vec3> rhs(n + 1);
    for (int i = 1; i <= n; ++i)
        rhs[i] = t.nodes[i].data;
    for (int k = 1; k < n; ++k) {
        for (int r = k + 1; r <= n; ++r) {
            const double f = a[r][k] / a[k][k];
            for (int c = k; c <= n; ++c)
                a[r][c] = a[r][c] - f * a[k][c];
            rhs[r].x = rhs[r].x - f * rhs[k].x;
            rhs[r].y = rhs[r].y - f * rhs[k].y;
            rhs[r].z = rhs[r].z - f * rhs[k].z;
        }
    }
    Vec3 next = {rhs[n].x / a[n][n], rhs[n].y / a[n][n], rhs[n].z / a[n][n]};
    t.nodes[n].ctrl = next;
    for (int i = n - 1; i >= 1; --i) {
        const double u = a[i][i + 1];
        Vec3 p = {(rhs[i].x - u * next.x) / a[i][i], (rhs[i].y - u * next.y) / a[i][i],
                  (rhs[i].z - u * next.z) / a[i][i]};
        t.nodes[i].ctrl = p;
        next = p;
    }
}

void AddEndVertices(CurveTable& t) {
    const int n = t.n;
    if (n < 2) return;
    const Vec3 p1 = t.nodes[1].ctrl, p2 = t.nodes[2].ctrl;
    const Vec3 pn = t.nodes[n].ctrl, pm = t.nodes[n - 1].ctrl;
    // Reflecting P2 through P1 gives P0 = 2P1 - P2, so the blend at the start, (P0 + 4P1 + P2) /
    // 6, equals P1; the far end works the same way.
    t.nodes[0].ctrl = {2 * p1.x - p2.x, 2 * p1.y - p2.y, 2 * p1.z - p2.z};
    t.nodes[n + 1].ctrl = {2 * pn.x - pm.x, 2 * pn.y - pm.y, 2 * pn.z - pm.z};
}

// u is 1-based: u = m lands on point m and u = m + 0.5 on the middle of segment m. One point gives
// that point, and two points are joined by a straight line that wraps when looping.
Vec3 EvalCurve(const CurveTable& t, int count, float u, bool looping) {
    if (count < 1 || t.n < 1) return {};
    if (count == 1) return t.nodes[1].data;
    double d = static_cast<double>(u) - 1;
    if (count == 2) {
        if (looping) d = d - std::floor(d);
        const Vec3 a = t.nodes[1].data, b = t.nodes[2].data;
        return {a.x + (b.x - a.x) * d, a.y + (b.y - a.y) * d, a.z + (b.z - a.z) * d};
    }
    // Moves the parameter into the middle copy of a looping table: with count 4, u = 1 gives d = 4
    // and node 5.
    if (looping) d = d + count;
    double kf = std::floor(d);
    // Parameters beyond the table are held at its ends.
    kf = std::clamp(kf, 0.0, static_cast<double>(t.n - 1));
    const int k = static_cast<int>(kf);
    const double tt = d - kf;
    // At a node the data point is returned exactly rather than through the blend.
    if (tt == 0) return t.nodes[k + 1].data;
    const double t2 = tt * tt, t3 = t2 * tt, o = 1 - tt, omt3 = o * o * o;
    const Vec3 &p0 = t.nodes[k].ctrl, &p1 = t.nodes[k + 1].ctrl, &p2 = t.nodes[k + 2].ctrl,
               &p3 = t.nodes[std::min(k + 3, t.n + 1)].ctrl;
    return {BSpline_Blend(p0.x, p1.x, p2.x, p3.x, tt, t2, t3, omt3),
            BSpline_Blend(p0.y, p1.y, p2.y, p3.y, tt, t2, t3, omt3),
            BSpline_Blend(p0.z, p1.z, p2.z, p3.z, tt, t2, t3, omt3)};
}

// len[m] is the length of segment m, from u = m to u = m+1, as the sum of resolution chords. Index
// 0 and the last entry stay 0, and a resolution below 1 is treated as 1.
std::vector<double> SegmentLengths(const CurveTable& t, int count, bool looping, int resolution) {
    const int segments = looping ? count : count - 1;
    std::vector<double> len(static_cast<std::size_t>(std::max(segments, 0)) + 2, 0.0);
    if (resolution < 1) resolution = 1;
    for (int m = 1; m <= segments; ++m) {
        double sum = 0;
        Vec3 a = EvalCurve(t, count, static_cast<float>(m + 0.0 / resolution), looping);
        for (int i = 0; i < resolution; ++i) {
            const Vec3 b =
                EvalCurve(t, count, static_cast<float>(m + static_cast<double>(i + 1) / resolution), looping);
            const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
            sum += std::sqrt(dx * dx + dy * dy + dz * dz);
            a = b;
        }
        len[m] = sum;
    }
    return len;
}

// Angle clockwise from +y, in radians from 0 up to 2π: a step of (1, 0) gives π/2, (0, -1) gives π
// and (-1, 0) gives 3π/2. Two equal points give 0.
double Bearing(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1, dy = y2 - y1;
    if (dx >= 0 && dy > 0) return std::atan(dx / dy);
    if (dx > 0 && dy <= 0) return kPi / 2 + std::atan(std::fabs(dy) / dx);
    if (dx <= 0 && dy < 0) return kPi + std::atan(std::fabs(dx) / std::fabs(dy));
    if (dx < 0 && dy >= 0) return 3 * kPi / 2 + std::atan(dy / std::fabs(dx));
    return 0;
}

} // namespace routely
