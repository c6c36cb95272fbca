// Uniform cubic B-spline curves over the control points of both paths, and
// every sampling operation the other parts of the program use.
#pragma once
#include "model/project.h"
#include <optional>

namespace vistaglide {

// Rebuilds the coefficients of both paths (paths of fewer than 2 points get none).
void BuildCurves(Project& pr);
// Rebuilds one path's coefficients.
void BuildPathCurve(Project& pr, int path);

// Value of one column at curve parameter t (a coefficient lookup and a cubic).
inline double CurveValue(const Project& pr, int path, int column, double t) {
    const auto& coefs = pr.Coefs[path];
    long long seg = static_cast<long long>(t); // towards zero
    const long long last = static_cast<long long>(coefs.size()) - 1;
    if (seg > last) seg = last;
    if (seg < 0) seg = 0;
    const double u = t - static_cast<double>(seg);
    const TCoefficients& c = coefs[static_cast<std::size_t>(seg)];
    // A column the curves were not yet built for (a parameter just added)
    // has no curve: 0 until the next build.
    if (column < 0 || static_cast<std::size_t>(column) >= c.A.size()) return 0.0;
    return ((c.A[column] * u) * u) * u + (c.B[column] * u) * u + c.C[column] * u + c.D[column];
}

// 2-D length of the curve from `first` to `last` (0 = the end); fills the
// segment lengths of the points first .. last - 1.
double ArcLength(Project& pr, int path, int first, int last);
// Curve parameter of the sample nearest to (x, y) within 6 grid units.
std::optional<double> NearestSample(const Project& pr, int path, double x, double y);
// Parameter reached by travelling |dt| seconds from t0 at the curve's velocity.
double AdvanceByTime(const Project& pr, int path, double dt, double t0);
// Automatic camera bank at t in degrees (0 when AutoBank is off).
double BankAngle(const Project& pr, int path, double t);
// Whether the camera velocity curve reaches a value <= 0 near point i.
bool VelocityDropsToZero(const Project& pr, int i);

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
// Where the camera looks at parameter t of the camera path.
Vec3 TargetAt(const Project& pr, double t);

} // namespace vistaglide
