#include "fixtures.h"
#include <algorithm>

namespace vgtest {

void addPoint(vistaglide::Project& pr, int path, std::vector<double> values, bool selected) {
    vistaglide::TControlPoint p;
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
