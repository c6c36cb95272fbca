// Projects with hand-made paths for the tests.
#pragma once
#include "model/project.h"
#include <cstdint>
#include <string>
#include <vector>

namespace vgtest {

// Appends a point with exactly these values (padded with zeros to the
// path's column count).
void addPoint(vistaglide::Project& pr, int path, std::vector<double> values, bool selected = false);
// A camera path through (x, y) pairs at height z with velocity v.
void cameraPath(vistaglide::Project& pr, const std::vector<std::pair<double, double>>& xy, double z,
                double v);

// The bundled demo project (paths, commands, settings) over rolling hills
// of -21 .. 3 units (like the demo terrain) on the 257 x 257 grid, with its
// curves built. With a water level the low ground is under water.
void demoProject(vistaglide::Project& pr, double waterLevel = -1000.0);

} // namespace vgtest
