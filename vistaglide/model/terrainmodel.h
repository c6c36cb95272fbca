// The geometry of the 3-D preview's model: the terrain mesh with one normal
// per vertex, the water plane and the sky cap, computed from the height grid
// without any drawing. The preview window turns it into display lists.
#pragma once
#include "common/progress.h"
#include "model/project.h"
#include "terrain/lod.h"
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vistaglide {

// Lowest and highest grid step of the model.
inline constexpr int kMinPolySize = 1;
inline constexpr int kMaxPolySize = 8;
// PolySize as the model uses it: values from a project file outside 1..8
// are brought into that range.
int EffectivePolySize(std::int32_t polySize);

// The most vertices a model is built from: the model of a 4097 x 4097
// terrain at PolySize 1, 16.8 million vertices. Its blocks take 24 bytes a
// vertex (0.4 GB) and OpenGL keeps a copy; a 16385 x 16385 terrain at
// PolySize 1 would take 268 million vertices, over 13 GB.
inline constexpr std::int64_t kMaxModelVertices = 4097LL * 4097;
// Vertices of the model of a mapWidth x mapHeight terrain at a grid step.
std::int64_t ModelVertexCount(int mapWidth, int mapHeight, int step);
// The grid step a model is built at: PolySize (brought into 1..8) when its
// vertices stay within maxVertices, else the smallest larger step whose
// vertices do. The setting itself is left as it is.
int ModelPolySize(int mapWidth, int mapHeight, std::int32_t polySize,
                  std::int64_t maxVertices = kMaxModelVertices);
// What the user is told when the model is built at a larger step than
// PolySize asks for; empty when PolySize is used.
std::string ModelPolySizeNotice(const Project& pr, std::int64_t maxVertices = kMaxModelVertices);

// Vertices at every PolySize-th grid point: vertex (j, i) lies at grid
// (j x PolySize, i x PolySize), j along x, i along y.
struct TerrainMesh {
    int polySize = 1;
    int cols = 0; // vertices along x
    int rows = 0; // vertices along y
    // Three floats per vertex, vertex (j, i) at index i x cols + j.
    std::vector<float> vertices;
    std::vector<float> normals;

    std::size_t index(int j, int i) const {
        return (static_cast<std::size_t>(i) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(j)) *
               3;
    }
    std::array<float, 3> vertex(int j, int i) const {
        const std::size_t k = index(j, i);
        return {vertices[k], vertices[k + 1], vertices[k + 2]};
    }
    std::array<float, 3> normal(int j, int i) const {
        const std::size_t k = index(j, i);
        return {normals[k], normals[k + 1], normals[k + 2]};
    }
};

// The sky cap: a 30 x 30 grid of quads around the origin, the corner points
// (i, j) for i, j = -15 .. 15 at (s i, s j, z) on a sphere of radius
// (MapWidth - 1) x 32 whose top touches z = 0.
inline constexpr int kSkyHalf = 15;
inline constexpr int kSkyPoints = 2 * kSkyHalf + 1;
struct SkyCap {
    double spacing = 0;
    // Three doubles per corner; corner (i, j) at ((i + 15) x 31 + (j + 15)) x 3.
    std::vector<double> corners;
    std::array<double, 3> corner(int i, int j) const {
        const std::size_t k =
            (static_cast<std::size_t>(i + kSkyHalf) * kSkyPoints + static_cast<std::size_t>(j + kSkyHalf)) *
            3;
        return {corners[k], corners[k + 1], corners[k + 2]};
    }
};

// The terrain for drawing, cut into square blocks of at most kBlockQuads x
// kBlockQuads quads: each block holds its own vertices (normal and position
// interleaved, three floats each, rows of the block one after the other)
// and its bounding box, so that a frame draws only the blocks in view.
// Neighbouring blocks share their border vertices.
inline constexpr int kBlockQuads = 32;
struct TerrainBlock {
    int j0 = 0, i0 = 0;     // first vertex of the block in the vertex grid
    int cols = 0, rows = 0; // vertices of the block along x and y
    std::size_t first = 0;  // offset of its first float in TerrainBlocks::data
    int shape = 0;          // its triangle list in TerrainBlocks::shapes
    float min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
};
struct BlockShape {
    int cols = 0, rows = 0;
    // Two triangles per quad, counter-clockwise seen from above; the last
    // vertex of both is the quad's (j + 1, i) corner, as in a quad strip.
    std::vector<std::uint16_t> indices;
};
struct TerrainBlocks {
    int polySize = 1;
    int cols = 0, rows = 0; // the whole vertex grid, as in TerrainMesh
    std::vector<float> data;
    std::vector<TerrainBlock> blocks;
    std::vector<BlockShape> shapes;
    // Normal and position of vertex (j, i), from the block that holds it.
    std::array<float, 6> at(int j, int i) const;
};
// The same vertices and normals as ComputeTerrainMesh, written straight
// into blocks. Progress 0..100 by rows of vertices; false (and no blocks)
// when stopped.
bool ComputeTerrainBlocks(const Project& pr, int polySize, TerrainBlocks& out,
                          const common::Progress& progress, std::int64_t maxVertices = kMaxModelVertices);

// The planes of a view frustum from a clip matrix (projection x model-view,
// column-major as OpenGL keeps it), each as a, b, c, d with the inside
// where a x + b y + c z + d >= 0.
struct FrustumPlanes {
    double p[6][4] = {};
};
FrustumPlanes PlanesFromClipMatrix(const double clip[16]);
// False only when the box lies wholly outside one of the planes.
bool BoxInFrustum(const FrustumPlanes& planes, const float min[3], const float max[3]);

// How the terrain model is built: one grid step for the whole terrain
// (PolySize), or blocks whose detail each frame chooses so that no height
// is off by more than `maxError` pixels on screen.
enum class DetailMode { Uniform, Adaptive };
inline constexpr double kDefaultDetailError = 1.0;

// The detail levels of the whole height grid, for the adaptive model.
// Progress 0..100; false (and nothing built) when stopped.
bool ComputeTerrainLod(const Project& pr, terrain::LodTerrain& out, const common::Progress& progress);

// Everything one model build produces.
struct PreviewModel {
    TerrainBlocks terrain;                    // the uniform model
    std::shared_ptr<terrain::LodTerrain> lod; // the adaptive one, instead
    double waterWidth = 0;                    // the water rectangle runs from (0, 0) to
    double waterHeight = 0;                   // (waterWidth, waterHeight) at z = 0
    SkyCap sky;
};

// Water rectangle and sky cap from MapWidth, MapHeight and SkySize.
void ComputeWaterAndSky(const Project& pr, PreviewModel& model);
// Terrain vertices and normals at the grid step ModelPolySize gives for
// polySize. Reports progress 0..100 after each row of vertices; false (and
// an empty mesh) when stopped.
bool ComputeTerrainMesh(const Project& pr, int polySize, TerrainMesh& mesh, const common::Progress& progress,
                        std::int64_t maxVertices = kMaxModelVertices);

} // namespace vistaglide
