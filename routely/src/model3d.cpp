#include "routely/model3d.h"

#include "routely/numtext.h"

#include <cmath>
#include <cstdio>

namespace routely {

namespace {

Vec3 sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 normalised(Vec3 v) {
    const double len = std::sqrt(dot(v, v));
    if (len != 0 && len != 1) v = {v.x / len, v.y / len, v.z / len};
    return v;
}

Triangle makeTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& normal) {
    Triangle t;
    t.v[0] = a;
    t.v[1] = b;
    t.v[2] = c;
    t.normal = normal;
    t.d = dot(normal, a);
    return t;
}

} // namespace

std::vector<Triangle> buildTerrainModel(const Terrain& t, int step) {
    std::vector<Triangle> model;
    if (t.empty() || step < 1) return model;
    model.reserve(2 * static_cast<std::size_t>(t.mapMaxY / step) *
                  static_cast<std::size_t>(t.mapMaxX / step));
    auto p = [&](int c, int r) { return Vec3{double(c), double(r), double(t.atRow(c, r))}; };
    for (int c = 0; c <= t.mapMaxX - step; c += step) {
        for (int r = 0; r <= t.mapMaxY - step; r += step) {
            const Vec3 p00 = p(c, r), p10 = p(c + step, r), p01 = p(c, r + step), p11 = p(c + step, r + step);
            model.push_back(makeTriangle(p00, p10, p11, normalised(cross(sub(p10, p00), sub(p11, p00)))));
            model.push_back(makeTriangle(p00, p11, p01, normalised(cross(sub(p11, p00), sub(p01, p00)))));
        }
    }
    return model;
}

std::string modelStepLabel(int step) {
    const char* name = step <= 1   ? "Very High"
                       : step == 2 ? "High"
                       : step == 3 ? "Medium"
                       : step == 4 ? "Medium-Low"
                                   : "Low";
    return std::to_string(step) + ": " + name;
}

std::string modelMemoryLabel(const Terrain& t, int step) {
    if (step < 1 || t.empty()) return "0.0 Mb";
    const double bytes = static_cast<double>(t.mapMaxY / step) * (t.mapMaxX / step) * 2 * 104;
    return format4(bytes / 1048576) + " Mb";
}

common::Bytes encodeFrameBitmap(int width, int height, std::span<const std::uint8_t> rgb) {
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
    const std::size_t stride = (rowBytes + 3) & ~static_cast<std::size_t>(3);
    const std::size_t image = stride * static_cast<std::size_t>(height);
    common::ByteWriter w(54 + image);
    w.text("BM");
    w.u32(static_cast<std::uint32_t>(image + 54));
    w.u16(0);
    w.u16(0);
    w.u32(54);
    w.u32(40);
    w.i32(width);
    w.i32(height);
    w.u16(1);
    w.u16(24);
    w.u32(0);
    w.u32(static_cast<std::uint32_t>(image));
    w.zeros(16);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
            const bool inside = i + 2 < rgb.size();
            // Red and blue swap places: the bitmap stores blue first.
            w.u8(inside ? rgb[i + 2] : 0);
            w.u8(inside ? rgb[i + 1] : 0);
            w.u8(inside ? rgb[i] : 0);
        }
        w.zeros(stride - rowBytes);
    }
    return w.take();
}

std::string frameFileName(const std::string& base, int frame) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", frame);
    return base + buf + ".bmp";
}

} // namespace routely
