#include "model/terrainmodel.h"
#include <algorithm>
#include <cmath>

namespace vistaglide {

int EffectivePolySize(std::int32_t polySize) {
    return std::clamp<std::int32_t>(polySize, kMinPolySize, kMaxPolySize);
}

void ComputeWaterAndSky(const Project& pr, PreviewModel& model) {
    model.waterWidth = pr.MapWidth - 1.0;
    model.waterHeight = pr.MapHeight - 1.0;
    const double s = (pr.SkySize / 2.0) / kSkyHalf;
    const double r = (pr.MapWidth - 1.0) * 32;
    SkyCap& sky = model.sky;
    sky.spacing = s;
    sky.corners.assign(static_cast<std::size_t>(kSkyPoints) * kSkyPoints * 3, 0.0);
    std::size_t k = 0;
    for (int i = -kSkyHalf; i <= kSkyHalf; ++i)
        for (int j = -kSkyHalf; j <= kSkyHalf; ++j) {
            const double x = s * i, y = s * j;
            // A sky wider than the sphere would take the root of a negative
            // number; its rim stays on the sphere's equator instead.
            const double under = std::max(0.0, r * r - x * x - y * y);
            sky.corners[k++] = x;
            sky.corners[k++] = y;
            sky.corners[k++] = std::sqrt(under) - r;
        }
}

bool ComputeTerrainMesh(const Project& pr, int polySize, TerrainMesh& mesh, const common::Progress& progress) {
    const int p = EffectivePolySize(polySize);
    mesh = TerrainMesh{};
    mesh.polySize = p;
    if (pr.MapWidth < 1 || pr.MapHeight < 1) return true;
    const int cols = (pr.MapWidth - 1) / p + 1;
    const int rows = (pr.MapHeight - 1) / p + 1;
    const std::size_t count = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
    std::vector<double> h(count);
    std::vector<float> vertices(count * 3), normals(count * 3);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            const std::size_t k = static_cast<std::size_t>(i) * cols + static_cast<std::size_t>(j);
            const double z = pr.HeightAt(static_cast<long long>(j) * p, static_cast<long long>(i) * p);
            h[k] = z;
            vertices[k * 3] = static_cast<float>(j * p);
            vertices[k * 3 + 1] = static_cast<float>(i * p);
            vertices[k * 3 + 2] = static_cast<float>(z);
        }
    const double pp = static_cast<double>(p) * p;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            const std::size_t k = static_cast<std::size_t>(i) * cols + static_cast<std::size_t>(j);
            const double h0 = h[k];
            const bool e = j + 1 < cols, w = j > 0, n = i + 1 < rows, s = i > 0;
            // Height differences to the neighbours P grid steps away; the
            // neighbour vectors are E = (P, 0, dE), N = (0, P, dN),
            // W = (-P, 0, dW), S = (0, -P, dS).
            const double dE = e ? h[k + 1] - h0 : 0, dW = w ? h[k - 1] - h0 : 0;
            const double dN = n ? h[k + static_cast<std::size_t>(cols)] - h0 : 0;
            const double dS = s ? h[k - static_cast<std::size_t>(cols)] - h0 : 0;
            double nx = 0, ny = 0, nz = 0;
            if (e && n) { // E x N
                nx += -p * dE;
                ny += -p * dN;
                nz += pp;
            }
            if (n && w) { // N x W
                nx += p * dW;
                ny += -p * dN;
                nz += pp;
            }
            if (w && s) { // W x S
                nx += p * dW;
                ny += p * dS;
                nz += pp;
            }
            if (s && e) { // S x E
                nx += -p * dE;
                ny += p * dS;
                nz += pp;
            }
            const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
            if (len != 0) {
                nx /= len;
                ny /= len;
                nz /= len;
            }
            normals[k * 3] = static_cast<float>(nx);
            normals[k * 3 + 1] = static_cast<float>(ny);
            normals[k * 3 + 2] = static_cast<float>(nz);
        }
        progress(static_cast<int>(static_cast<long long>(i + 1) * 100 / rows));
        if (progress.stopRequested()) return false;
    }
    mesh.cols = cols;
    mesh.rows = rows;
    mesh.vertices = std::move(vertices);
    mesh.normals = std::move(normals);
    return true;
}

} // namespace vistaglide
