// Interpolating uniform cubic B-spline curves through the control points of
// a path, their evaluation and segment lengths, and the compass bearing.
#pragma once
#include <vector>

namespace routely {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

struct PathPoint {
    double x = 0;
    double y = 0;
    float bank = 0;   // degrees
    short speed = 50; // distance per frame is speed / 50 grid units
    double height = 0;
    float zoom = 1.414f;
};

struct CurveNode {
    Vec3 data; // the control point the curve passes through
    Vec3 ctrl; // the B-spline control vertex
};

// Elements 0 ... n + 1; element 0 and n + 1 hold only the end vertices.
struct CurveTable {
    int n = 0;
    std::vector<CurveNode> nodes;
};

double BSpline_Blend(double p0, double p1, double p2, double p3, double t, double t2, double t3, double omt3);

// Fills the table from points[1 ... count] (three copies in a row for a
// looping path) and, with more than two nodes, solves and adds the end
// vertices. The table grows with the path, so any count is handled.
void BuildCurveTable(const std::vector<PathPoint>& points, int count, bool looping, CurveTable& table);

// Control vertices through the data points: a tridiagonal solve in O(N) that
// gives exactly the vertices of Gaussian elimination without pivoting on the
// full matrix; three equal neighbouring points make identity rows.
void SolveControlVertices(CurveTable& table);
// The same solve on the full N x N matrix (O(N^3)); kept as the reference.
void SolveControlVerticesFull(CurveTable& table);
void AddEndVertices(CurveTable& table);

// The point of the curve at parameter u (u = i gives control point i).
Vec3 EvalCurve(const CurveTable& table, int count, float u, bool looping);

// Lengths of the segments 1 ... count - 1 (count when looping), each the sum
// of `resolution` straight pieces; element 0 is unused.
std::vector<double> SegmentLengths(const CurveTable& table, int count, bool looping, int resolution);

// Clockwise angle from north (+y) toward east (+x), in [0, 2 pi).
double Bearing(double x1, double y1, double x2, double y2);

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kDegToRad = 0.017453292519943278;
inline constexpr double kRadToDeg = 57.29577951308238;

} // namespace routely
