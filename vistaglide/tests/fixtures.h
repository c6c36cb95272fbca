// Small helpers shared by the tests: projects with hand-made paths, temporary
// folders and terrain files.
#pragma once
#include "common/bytes.h"
#include "model/project.h"
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vgtest {

// Appends a point with exactly these values (padded with zeros to the
// path's column count).
void addPoint(vistaglide::Project& pr, int path, std::vector<double> values, bool selected = false);
// A camera path through (x, y) pairs at height z with velocity v.
void cameraPath(vistaglide::Project& pr, const std::vector<std::pair<double, double>>& xy, double z,
                double v);

// A fresh empty folder under the system's temporary folder.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    const std::filesystem::path& dir() const { return dir_; }

  private:
    std::filesystem::path dir_;
};

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& data);
void writeText(const std::string& path, const std::string& text);
std::string readText(const std::string& path);

// Terrain file bytes built chunk by chunk.
struct TerrainBuilder {
    common::ByteWriter w;
    TerrainBuilder() { w.text("TERRAGENTERRAIN "); }
    TerrainBuilder& size(std::uint16_t s) { return chunk16("SIZE", s); }
    TerrainBuilder& xpts(std::uint16_t s) { return chunk16("XPTS", s); }
    TerrainBuilder& ypts(std::uint16_t s) { return chunk16("YPTS", s); }
    TerrainBuilder& scal(float x, float y, float z) {
        w.text("SCAL");
        w.f32(x);
        w.f32(y);
        w.f32(z);
        return *this;
    }
    TerrainBuilder& chunk16(const char* marker, std::uint16_t v) {
        w.text(marker);
        w.u16(v);
        w.u16(0);
        return *this;
    }
    TerrainBuilder& altw(std::int16_t heightScale, std::int16_t base, const std::vector<std::int16_t>& elev) {
        w.text("ALTW");
        w.i16(heightScale);
        w.i16(base);
        for (auto e : elev)
            w.i16(e);
        w.padTo(4);
        return *this;
    }
    TerrainBuilder& eof() {
        w.text("EOF ");
        return *this;
    }
    std::vector<std::uint8_t> bytes() const { return w.data(); }
};

// Path of the built program, from the test environment.
std::string programPath();

} // namespace vgtest
