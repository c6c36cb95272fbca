// Adaptive detail for drawing a height grid: the grid cut into a quadtree of
// square blocks, each block drawable at its own grid step, with the largest
// height difference between the block at that step and the full grid known
// beforehand. Each frame picks for every block in view the coarsest step
// whose height difference, seen from the camera, stays within a number of
// pixels. Neighbouring blocks differ by at most one level, and the finer one
// leaves out its edge vertices that the coarser one does not have, so the
// surface has no cracks.
//
// Plain C++: the heights come through a row callback, so the program keeps
// its heights as it likes. Drawing is the caller's (see lodgl.h).
#pragma once
#include "common/bigarray.h"
#include "common/progress.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

namespace terrain {

// A plane a x + b y + c z + d >= 0 for the inside of a view volume.
struct LodPlanes {
    double p[6][4] = {};
};
// The six planes of a clip matrix (projection x model-view, column-major as
// OpenGL keeps it).
LodPlanes lodPlanesFromClip(const double clip[16]);

// What the selection needs to know of a frame.
struct LodView {
    double eye[3] = {0, 0, 0};
    LodPlanes planes;
    // Pixels that one unit of length covers at distance 1 in front of the
    // camera: viewport height / (2 tan(vertical field of view / 2)).
    double pixelsPerUnit = 1;
    // The largest height error allowed on screen, in pixels.
    double maxError = 1;
    // When the blocks chosen would make more triangles than this, the
    // allowed error is raised for the frame until they fit (0: no limit).
    std::size_t triangleBudget = 0;
    // Distances below this count as this (the near plane) when a uniform
    // model's error is measured: a block round the camera is not at 0.
    double nearDistance = 0;
};

// Edges of a block, as bits of a stitch mask: the edges whose neighbour is
// drawn one level coarser.
enum LodEdge : std::uint8_t { kLodWest = 1, kLodEast = 2, kLodSouth = 4, kLodNorth = 8 };

struct LodDraw {
    std::uint32_t node = 0;
    std::uint8_t stitch = 0;
};

// One frame's choice. The vectors are kept between frames to spare
// allocations.
struct LodSelection {
    std::vector<LodDraw> draws; // blocks in view, with their stitched edges
    double threshold = 0;       // the error allowed (raised above maxError by the budget)
    double screenError = 0;     // the largest error of a block drawn, in pixels
    std::size_t triangles = 0;  // of the blocks drawn
    int culled = 0;             // blocks left out as out of view
    // Scratch of the selection.
    std::vector<std::uint8_t> split;
    std::vector<std::vector<std::uint32_t>> splitAt;
};

struct LodNode {
    std::int32_t x0 = 0, y0 = 0; // first grid point
    std::int32_t step = 1;       // grid steps between its vertices
    std::uint16_t cols = 0;      // vertices along x (0: the block lies off the grid)
    std::uint16_t rows = 0;      // vertices along y
    std::uint8_t depth = 0;      // 0: the root
    float error = 0;             // largest height difference to the full grid
    float zmin = 0, zmax = 0;    // heights of the block
};

// A vertex for drawing: the normal in bytes (-127..127, the fourth byte
// unused) and the position.
struct LodVertex {
    std::int8_t n[4];
    float p[3];
};
static_assert(sizeof(LodVertex) == 16);

class LodTerrain {
  public:
    // Fills `heights` (width floats) with row y of the grid. It may be
    // called from several threads at once for different rows.
    using RowSource = std::function<void(int y, float* heights)>;
    struct Options {
        int blockQuads = 32; // quads along a block's side, a power of two
        int threads = 2;     // threads the build runs on
        double spacing = 1;  // distance between grid points
        // The range of the heights when the caller knows it: spares a pass
        // over the grid. Heights found outside it are not lost: the grid
        // is then read again with the range found.
        bool rangeKnown = false;
        float low = 0, high = 0;
    };

    // Builds the blocks of a width x height grid. Reports progress 0..100;
    // false (and nothing built) when stopped.
    bool build(int width, int height, const RowSource& rows, const common::Progress& progress,
               const Options& options);
    bool build(int width, int height, const RowSource& rows, const common::Progress& progress = {}) {
        return build(width, height, rows, progress, Options{});
    }
    void clear();

    bool empty() const { return nodes_.empty(); }
    int width() const { return w_; }
    int height() const { return h_; }
    double spacing() const { return spacing_; }
    int blockQuads() const { return b_; }
    // Depth of the finest blocks (grid step 1); the root has depth 0.
    int leafDepth() const { return depth_; }
    std::size_t nodeCount() const { return nodes_.size(); }
    const LodNode& node(std::uint32_t i) const { return nodes_[i]; }
    // Block (i, j) of a depth (i along x); 2^depth blocks a side.
    std::uint32_t nodeIndex(int depth, int i, int j) const;
    // Whether the index names a block that lies on the grid.
    bool exists(std::uint32_t i) const { return i < nodes_.size() && nodes_[i].cols != 0; }
    // The height held for a grid point (the row callback's value brought
    // to 16 bits over the grid's range).
    float heightAt(int x, int y) const {
        return base_ + static_cast<float>(q_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) +
                                             static_cast<std::size_t>(x)]) *
                           scale_;
    }
    // Grid x of vertex column c of a block, and grid y of its row r.
    int vertexX(const LodNode& n, int c) const;
    int vertexY(const LodNode& n, int r) const;

    // Chooses the blocks of a frame.
    void select(const LodView& view, LodSelection& out) const;
    // The largest screen error of the blocks in view when the whole grid is
    // drawn at one step (a power of two up to the coarsest); -1 for other
    // steps.
    double uniformScreenError(const LodView& view, int step) const;
    // The error of a block seen from a point, in pixels.
    double projectedError(const LodNode& n, const double eye[3], double pixelsPerUnit) const;

    // Vertices of a block, cols x rows, row after row.
    void blockVertices(std::uint32_t node, LodVertex* out) const;
    // The triangles of a block shape with the given edges stitched, as
    // indices into its vertices, counter-clockwise seen from above.
    static std::vector<std::uint16_t> blockIndices(int cols, int rows, std::uint8_t stitch);

    // Memory held (heights and blocks), in bytes.
    std::size_t bytes() const;

  private:
    double boxDistance(const LodNode& n, const double eye[3]) const;
    bool inView(const LodNode& n, const LodPlanes& planes) const;
    int w_ = 0, h_ = 0, b_ = 32, depth_ = 0;
    double spacing_ = 1;
    float base_ = 0, scale_ = 1;
    common::BigArray<std::uint16_t> q_; // in large pages: no page fault every few kilobytes
    std::vector<LodNode> nodes_;
};

// Index lists of block shapes, made once for each shape and stitch mask.
class LodShapes {
  public:
    const std::vector<std::uint16_t>& indices(int cols, int rows, std::uint8_t stitch);
    void clear() { cache_.clear(); }

  private:
    std::map<std::tuple<int, int, int>, std::vector<std::uint16_t>> cache_;
};

} // namespace terrain
