/*
 * Turns the project's height map into renderable terrain. It samples a vertex grid every
 * polygon-size points, raising that size when the vertex count would pass a limit. From the grid,
 * one routine builds a single mesh and another splits it into culling blocks that share index
 * lists and carry bounding boxes. Both report progress per row and give up when a stop is
 * requested. The file also fills water and sky-cap geometry, feeds height rows to a
 * level-of-detail terrain, and extracts and tests frustum planes.
 */
#include "model/terrainmodel.h"
#include "common/numtext.h"
#include <algorithm>
#include <cmath>

namespace vistaglide {

int EffectivePolySize(std::int32_t polySize) {
    return std::clamp<std::int32_t>(polySize, kMinPolySize, kMaxPolySize);
}

// Counts vertices at every step-th point, including index 0. A 1025 x 1025 map at step 4 gives 257
// x 257 = 66049.
std::int64_t ModelVertexCount(int mapWidth, int mapHeight, int step) {
    if (mapWidth < 1 || mapHeight < 1 || step < 1) return 0;
    return (static_cast<std::int64_t>((mapWidth - 1) / step) + 1) *
           (static_cast<std::int64_t>((mapHeight - 1) / step) + 1);
}

// Returns the first step, counting up from the clamped setting, whose vertex count fits
// maxVertices.
int ModelPolySize(int mapWidth, int mapHeight, std::int32_t polySize, std::int64_t maxVertices) {
    int step = EffectivePolySize(polySize);
    // Past the longer side a step leaves one vertex; it cannot go lower.
    const int last = std::max({mapWidth - 1, mapHeight - 1, 1});
    while (step <= last && ModelVertexCount(mapWidth, mapHeight, step) > maxVertices)
        ++step;
    return step;
}

// Empty when the requested size is used. Otherwise the message names both sizes and the vertex
// count that was too many.
std::string ModelPolySizeNotice(const Project& pr, std::int64_t maxVertices) {
    const int asked = EffectivePolySize(pr.PolySize);
    const int used = ModelPolySize(pr.MapWidth, pr.MapHeight, pr.PolySize, maxVertices);
    if (used == asked) return {};
    using common::formatInt;
    return "The terrain (" + formatInt(pr.MapWidth) + " x " + formatInt(pr.MapHeight) +
           " points) is too big for a 3-D model at polygon size " + formatInt(asked) + ": it would take " +
           formatInt(ModelVertexCount(pr.MapWidth, pr.MapHeight, asked)) + " vertices, more than the " +
           formatInt(maxVertices) + " the preview is built from. The model is built at polygon size " +
           formatInt(used) + " instead; the setting stays " + formatInt(asked) + ".";
}

// The sky cap is a grid of corners spanning ±SkySize/2 in X and Y, lowered onto a sphere of radius
// r = (MapWidth - 1) · 32 whose top touches z = 0. The centre corner sits at 0, and outer corners
// drop by r - sqrt(r² - x² - y²).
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

namespace {

// The heights at the model's vertices.
struct VertexGrid {
    int p = 1, cols = 0, rows = 0;
    std::vector<double> h; // vertex (j, i) at i x cols + j
};

// The step comes from ModelPolySize. An empty map leaves cols, rows and h at zero or empty.
VertexGrid sampleGrid(const Project& pr, int polySize, std::int64_t maxVertices) {
    VertexGrid g;
    g.p = ModelPolySize(pr.MapWidth, pr.MapHeight, polySize, maxVertices);
    if (pr.MapWidth < 1 || pr.MapHeight < 1) return g;
    g.cols = (pr.MapWidth - 1) / g.p + 1;
    g.rows = (pr.MapHeight - 1) / g.p + 1;
    g.h.resize(static_cast<std::size_t>(g.cols) * static_cast<std::size_t>(g.rows));
    std::size_t k = 0;
    for (int i = 0; i < g.rows; ++i)
        for (int j = 0; j < g.cols; ++j)
            g.h[k++] = pr.HeightAt(static_cast<long long>(j) * g.p, static_cast<long long>(i) * g.p);
    return g;
}

// Normals and positions of the vertices of row i, written with the given
// stride (in floats) from `normal` and `position`.
void rowVertices(const VertexGrid& g, int i, float* normal, float* position, std::size_t stride) {
    // Stride 3 fills separate normal and position arrays. Stride 6, with position three floats
    // after normal, fills interleaved vertices.
    const int p = g.p, cols = g.cols;
    const double pp = static_cast<double>(p) * p;
    const bool n = i + 1 < g.rows, s = i > 0;
    const double* row = &g.h[static_cast<std::size_t>(i) * static_cast<std::size_t>(cols)];
    for (int j = 0; j < cols; ++j, normal += stride, position += stride) {
        const double h0 = row[j];
        const bool e = j + 1 < cols, w = j > 0;
        // Height differences to the neighbours P grid steps away; the
        // neighbour vectors are E = (P, 0, dE), N = (0, P, dN),
        // W = (-P, 0, dW), S = (0, -P, dS).
        const double dE = e ? row[j + 1] - h0 : 0, dW = w ? row[j - 1] - h0 : 0;
        const double dN = n ? row[j + cols] - h0 : 0;
        const double dS = s ? row[j - cols] - h0 : 0;
        // Each cross product counts only when both of its neighbours lie
        // on the terrain.
        double nx = 0, ny = 0, nz = 0;
        // E x N = (-P dE, -P dN, P²). On flat ground every product is (0, 0, P²) and the normal is
        // (0, 0, 1); edge vertices average fewer products.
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
        // A lone vertex has no products, so its normal stays (0, 0, 0) instead of dividing by
        // zero.
        if (len != 0) {
            nx /= len;
            ny /= len;
            nz /= len;
        }
        normal[0] = static_cast<float>(nx);
        normal[1] = static_cast<float>(ny);
        normal[2] = static_cast<float>(nz);
        position[0] = static_cast<float>(j * p);
        position[1] = static_cast<float>(i * p);
        position[2] = static_cast<float>(h0);
    }
}

// Progress by rows, reported only when the percentage changes.
struct RowProgress {
    const common::Progress& progress;
    int rows;
    int reported = -1;
    // Percent is done · 100 / rows in whole numbers: with 300 rows, rows 1 and 2 report 0 and row
    // 3 reports 1.
    bool operator()(int done) {
        const int percent = static_cast<int>(static_cast<long long>(done) * 100 / rows);
        if (percent != reported) {
            reported = percent;
            progress(percent);
        }
        return !progress.stopRequested();
    }
};

} // namespace

// Writes three floats per vertex at (i · cols + j) · 3. Only polySize is set before the loop, so a
// stop returns false with an otherwise empty mesh. A map without vertices returns true.
bool ComputeTerrainMesh(const Project& pr, int polySize, TerrainMesh& mesh, const common::Progress& progress,
                        std::int64_t maxVertices) {
    mesh = TerrainMesh{};
    const VertexGrid g = sampleGrid(pr, polySize, maxVertices);
    mesh.polySize = g.p;
    if (g.h.empty()) return true;
    const std::size_t count = g.h.size();
    std::vector<float> vertices(count * 3), normals(count * 3);
    RowProgress rowDone{progress, g.rows};
    for (int i = 0; i < g.rows; ++i) {
        const std::size_t k = static_cast<std::size_t>(i) * static_cast<std::size_t>(g.cols) * 3;
        rowVertices(g, i, &normals[k], &vertices[k], 3);
        if (!rowDone(i + 1)) return false;
    }
    mesh.cols = g.cols;
    mesh.rows = g.rows;
    mesh.vertices = std::move(vertices);
    mesh.normals = std::move(normals);
    return true;
}

// Neighbouring blocks share border vertices, so the grid's last column or row is clamped into the
// last band. With 2 · kBlockQuads + 1 columns, j = 2 · kBlockQuads maps to band 1. bandsX equals
// the ceiling used in ComputeTerrainBlocks.
std::array<float, 6> TerrainBlocks::at(int j, int i) const {
    const int bandsX = (cols - 2) / kBlockQuads + 1;
    const int bx = std::min(j / kBlockQuads, bandsX - 1),
              by = std::min(i / kBlockQuads, (rows - 2) / kBlockQuads);
    const TerrainBlock& b = blocks[static_cast<std::size_t>(by * bandsX + bx)];
    const std::size_t k = b.first + (static_cast<std::size_t>(i - b.i0) * static_cast<std::size_t>(b.cols) +
                                     static_cast<std::size_t>(j - b.j0)) *
                                        6;
    std::array<float, 6> v;
    for (std::size_t c = 0; c < 6; ++c)
        v[c] = data[k + c];
    return v;
}

// Blocks are row-major with at most kBlockQuads quads a side. Each block's vertices, six floats
// each (normal, then position), lie contiguously in data from its first offset. A grid smaller
// than 2 x 2 gives no blocks.
bool ComputeTerrainBlocks(const Project& pr, int polySize, TerrainBlocks& out,
                          const common::Progress& progress, std::int64_t maxVertices) {
    out = TerrainBlocks{};
    const VertexGrid g = sampleGrid(pr, polySize, maxVertices);
    out.polySize = g.p;
    if (g.cols < 2 || g.rows < 2) return true;
    const int quadCols = g.cols - 1, quadRows = g.rows - 1;
    const int bandsX = (quadCols + kBlockQuads - 1) / kBlockQuads;
    const int bandsY = (quadRows + kBlockQuads - 1) / kBlockQuads;
    // Blocks of equal size share one index list: full, right-edge, bottom-edge and corner blocks,
    // at most four. Indices are 16-bit and local to the block.
    auto shapeFor = [&](int cols, int rows) {
        for (std::size_t k = 0; k < out.shapes.size(); ++k)
            if (out.shapes[k].cols == cols && out.shapes[k].rows == rows) return static_cast<int>(k);
        BlockShape sh;
        sh.cols = cols;
        sh.rows = rows;
        sh.indices.reserve(static_cast<std::size_t>(cols - 1) * (rows - 1) * 6);
        for (int i = 0; i + 1 < rows; ++i)
            for (int j = 0; j + 1 < cols; ++j) {
                const auto a = static_cast<std::uint16_t>(i * cols + j); // (j, i)
                const auto b = static_cast<std::uint16_t>(a + 1);        // (j + 1, i)
                const auto c = static_cast<std::uint16_t>(b + cols);     // (j + 1, i + 1)
                const auto d = static_cast<std::uint16_t>(a + cols);     // (j, i + 1)
                // Two triangles per quad: (d, a, b) and (c, d, b).
                sh.indices.insert(sh.indices.end(), {d, a, b, c, d, b});
            }
        out.shapes.push_back(std::move(sh));
        return static_cast<int>(out.shapes.size() - 1);
    };
    std::size_t total = 0;
    for (int by = 0; by < bandsY; ++by)
        for (int bx = 0; bx < bandsX; ++bx) {
            TerrainBlock b;
            b.j0 = bx * kBlockQuads;
            b.i0 = by * kBlockQuads;
            b.cols = std::min(kBlockQuads, quadCols - b.j0) + 1;
            b.rows = std::min(kBlockQuads, quadRows - b.i0) + 1;
            b.first = total;
            b.shape = shapeFor(b.cols, b.rows);
            b.min[0] = static_cast<float>(b.j0 * g.p);
            b.max[0] = static_cast<float>((b.j0 + b.cols - 1) * g.p);
            b.min[1] = static_cast<float>(b.i0 * g.p);
            b.max[1] = static_cast<float>((b.i0 + b.rows - 1) * g.p);
            // Z starts inverted so the first height copied sets both ends.
            b.min[2] = HUGE_VALF;
            b.max[2] = -HUGE_VALF;
            total += static_cast<std::size_t>(b.cols) * static_cast<std::size_t>(b.rows) * 6;
            out.blocks.push_back(b);
        }
    out.data.resize(total);
    // Row by row: the row's vertices once, then copied into the blocks that
    // hold the row (two bands of blocks on a border row).
    std::vector<float> row(static_cast<std::size_t>(g.cols) * 6);
    RowProgress rowDone{progress, g.rows};
    for (int i = 0; i < g.rows; ++i) {
        rowVertices(g, i, row.data(), row.data() + 3, 6);
        // Row i lies in band i / kBlockQuads. When i is a multiple of kBlockQuads it is also the
        // last row of the band above, so row 2 · kBlockQuads goes to bands 1 and 2.
        for (int by : {i / kBlockQuads - 1, i / kBlockQuads}) {
            if (by < 0 || by >= bandsY) continue;
            for (int bx = 0; bx < bandsX; ++bx) {
                TerrainBlock& b = out.blocks[static_cast<std::size_t>(by * bandsX + bx)];
                if (i < b.i0 || i >= b.i0 + b.rows) continue;
                const float* src = &row[static_cast<std::size_t>(b.j0) * 6];
                float* dst = &out.data[b.first + static_cast<std::size_t>(i - b.i0) *
                                                     static_cast<std::size_t>(b.cols) * 6];
                const std::size_t n = static_cast<std::size_t>(b.cols) * 6;
                std::copy(src, src + n, dst);
                // Index 5 of each vertex is the position's Z, the height.
                for (std::size_t k = 5; k < n; k += 6) {
                    b.min[2] = std::min(b.min[2], src[k]);
                    b.max[2] = std::max(b.max[2], src[k]);
                }
            }
        }
        // A stop discards everything, including polySize.
        if (!rowDone(i + 1)) {
            out = TerrainBlocks{};
            return false;
        }
    }
    out.cols = g.cols;
    out.rows = g.rows;
    return true;
}

bool ComputeTerrainLod(const Project& pr, terrain::LodTerrain& out, const common::Progress& progress) {
    const int w = pr.MapWidth, h = pr.MapHeight;
    terrain::LodTerrain::Options o;
    // The map's range of heights spares a pass (it is checked all the same).
    o.rangeKnown = pr.MaxHeight > pr.MinHeight;
    o.low = static_cast<float>(pr.MinHeight);
    o.high = static_cast<float>(pr.MaxHeight);
    // Reads the map at full resolution; polygon size and maxVertices play no part.
    return out.build(
        w, h,
        // A whole row at a time: the same values as HeightAt, without its
        // checks at every point.
        [&pr, w](int y, float* row) { pr.Heights.readRow(y, 0, w, row); }, progress, o);
}

// Gribb–Hartmann extraction from a column-major matrix gives planes w + x, w - x, w + y, w - y, w
// + z and w - z, each ≥ 0 inside. They are not normalised, since BoxInFrustum needs only the sign.
FrustumPlanes PlanesFromClipMatrix(const double m[16]) {
    // Row r of the matrix is m[r], m[4 + r], m[8 + r], m[12 + r].
    auto row = [&](int r, int c) { return m[c * 4 + r]; };
    FrustumPlanes f;
    for (int k = 0; k < 3; ++k)
        for (int side = 0; side < 2; ++side) {
            double* p = f.p[k * 2 + side];
            const double sign = side == 0 ? 1.0 : -1.0;
            for (int c = 0; c < 4; ++c)
                p[c] = row(3, c) + sign * row(k, c);
        }
    return f;
}

// Rejects a box only when its corner farthest along some plane's normal is still behind that
// plane. Every box touching the frustum passes, and some boxes just outside a frustum corner pass
// too.
bool BoxInFrustum(const FrustumPlanes& f, const float min[3], const float max[3]) {
    for (const auto& p : f.p) {
        // The box corner farthest along the plane's normal.
        const double x = p[0] >= 0 ? max[0] : min[0];
        const double y = p[1] >= 0 ? max[1] : min[1];
        const double z = p[2] >= 0 ? max[2] : min[2];
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0) return false;
    }
    return true;
}

} // namespace vistaglide
