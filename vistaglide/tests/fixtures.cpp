/*
 * Builds projects for the tests. addPoint appends a control point padded with zeros to the path's
 * column count, and cameraPath adds a run of camera points at one height and velocity. demoProject
 * reads the bundled demo project, overwrites its flat grid with a sum of sines, then rebuilds the
 * bitmap and curves.
 */
#include "fixtures.h"
#include "common/ini.h"
#include "io/projectfile.h"
#include "model/maprender.h"
#include "model/splines.h"
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vgtest {

void addPoint(vistaglide::Project& pr, int path, std::vector<double> values, bool selected) {
    vistaglide::TControlPoint p;
    // std::max pads values up to ColumnCount but never truncates, so longer input keeps every
    // value.
    values.resize(std::max<std::size_t>(values.size(), static_cast<std::size_t>(pr.ColumnCount(path))), 0.0);
    p.Values = std::move(values);
    p.Selected = selected;
    pr.Paths[path].Points.push_back(std::move(p));
}

void cameraPath(vistaglide::Project& pr, const std::vector<std::pair<double, double>>& xy, double z,
                double v) {
    for (auto [x, y] : xy)
        addPoint(pr, vistaglide::kCameraPath, {x, y, z, v});
}

} // namespace vgtest

namespace vgtest {

void demoProject(vistaglide::Project& pr, double waterLevel) {
    common::IniFile ini;
    const std::string file = std::string(VG_SAMPLES_DIR) + "/demo.tap";
    if (!ini.load(file)) throw std::runtime_error("cannot read " + file);
    vistaglide::ReadProject(pr, ini);
    // The heights range over -9 ± 8 ± 4, that is -21 .. 3. ScaleBitmap and BuildCurves run after
    // the heights and water level are set, so they use the new values.
    for (int x = 0; x < pr.MapWidth; ++x)
        for (int y = 0; y < pr.MapHeight; ++y)
            pr.Heights.ref(x, y) =
                -9 + 8 * std::sin(x / 19.0) * std::cos(y / 23.0) + 4 * std::sin((x + y) / 41.0);
    pr.WaterLevel = waterLevel;
    vistaglide::ScaleBitmap(pr, {});
    vistaglide::BuildCurves(pr);
}

} // namespace vgtest
