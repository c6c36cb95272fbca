#include "fixtures.h"
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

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

TempDir::TempDir() {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("vistaglide-test-" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

std::string readText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string programPath() {
    const char* bin = std::getenv("SUITE_BIN_DIR");
    return std::string(bin ? bin : "../build-vistaglide/bin") + "/vistaglide";
}

} // namespace vgtest
