// The preview renderer: draws, onto a pixel buffer, either a layer graph
// (slope across, altitude up, every point coloured by the surface layer that
// would win there) or a top-down view of a terrain, in grey or covered by a
// surface map. Which layer wins imitates the renderer's layering: altitude
// and slope limits with fuzzy edges and a random coverage test per child
// layer, driven by the ISAAC generator, which is made anew for every drawing
// so that the same data always gives the same picture.
#pragma once
#include "common/bmp.h"
#include "common/lcg.h"
#include "preview/isaac.h"
#include "tagtree/tagtree.h"
#include <cstdint>
#include <functional>
#include <memory>

namespace worldtuner {

class tTerraMap;

// One surface layer of the layer cache: the numbers the inner loop reads,
// so that it never searches tags.
class tFastTree final : public tPreviewCacheLink {
  public:
    // Adds the new node to the layer's preview links.
    explicit tFastTree(tSurfaceTree* layer);
    // Frees the children and takes the node out of the layer's links.
    ~tFastTree();
    tFastTree(const tFastTree&) = delete;
    tFastTree& operator=(const tFastTree&) = delete;

    void LayerFreed() override { Layer = nullptr; }
    // Copies the layer's properties; a missing one raises the
    // "Floating point property" error.
    void ReadProperties();

    std::uint32_t Colour = 0;  // red + 256 x green + 65536 x blue
    std::int32_t Coverage = 0; // 0..1024
    float AltitudeMin = 0, AltitudeMax = 0, AltitudeFuzzMin = 0, AltitudeFuzzMax = 0;
    bool AltitudeMinOn = false, AltitudeMaxOn = false;
    float SlopeMin = 0, SlopeMax = 0, SlopeFuzzMin = 0, SlopeFuzzMax = 0;
    bool SlopeMinOn = false, SlopeMaxOn = false;
    float Bumpiness = 0;
    float ScaleDepth = 0;
    float MimicTerrain = 0;

    tFastTree* Next = nullptr;       // owned by the parent node
    tFastTree* FirstChild = nullptr; // owned
    tFastTree* ParentNode = nullptr;
    tSurfaceTree* Layer = nullptr;

    // round(fuzz x 10) of the four fuzz values, worked out once.
    std::int32_t AltitudeFuzzMinSteps = 0, AltitudeFuzzMaxSteps = 0;
    std::int32_t SlopeFuzzMinSteps = 0, SlopeFuzzMaxSteps = 0;
};

// The cache of a surface layer and of everything inside it: children in
// reverse file order (the last layer of the file first, the one on top).
std::unique_ptr<tFastTree> BuildLayerCache(tSurfaceTree* layer);
// The outermost surface layer that contains `layer` (the layer itself when
// its parent is no surface layer).
tSurfaceTree* OutermostSurface(tSurfaceTree* layer);

// The axes of the layer graph.
struct GraphRanges {
    double AltitudeOrigin = 0, AltitudeExtent = 0;
    double SlopeOrigin = 0, SlopeExtent = 0;
};
// The graph's value ranges over `outermost`: altitude from the lowest
// enabled lower limit - 10 to the highest enabled upper limit + 10, slope
// from 0 to the highest enabled upper slope limit.
GraphRanges LayerGraphRanges(tTagTree* outermost);

// Which layer wins at (slope, altitude), searching from `node`; none when
// `node` itself fails its limits. Draws its fuzz and coverage numbers from
// `isaac`.
const tFastTree* ChooseLayer(const tFastTree* node, double slope, double altitude, TIsaac& isaac,
                             bool ignoreSlope, bool ignoreAltitude);

class tTerraPreview {
  public:
    tTerraPreview(int width = 0, int height = 0);
    ~tTerraPreview();

    // The picture's size; a new size starts from a white picture.
    void SetSize(int width, int height);
    int Width() const { return Picture.width; }
    int Height() const { return Picture.height; }

    // Published properties. ViewLeft and ViewTop offset the first pixel that
    // a pass draws.
    int ViewLeft = 0, ViewRight = 0, ViewTop = 0, ViewBottom = 0;

    tSurfaceTree* Surface = nullptr;
    tMapTree* Terrain = nullptr;
    tTerraMap* MapOfTerrain = nullptr;
    // 0 altitude only, 1 slope only, 2 altitude against slope, 3 terrain
    // alone, 4 surface over terrain.
    int Mode = 2;
    bool IgnoreSlope = false;
    bool IgnoreAltitude = false;
    bool Shadow = true;
    // 0 none, 1 fast, 2 detailed, 3 quality; only fast changes the drawing.
    int Quality = 2;
    float WaterLevel = 0;
    bool Ready = true;
    std::int64_t DrawingNumber = 0;
    std::unique_ptr<tFastTree> LayerRoot;
    tFastTree* TargetLayer = nullptr;

    // The picture, top row first.
    common::Image32 Picture;

    // Called after each pass: the window lets its pending messages run and
    // shows the picture. A drawing begun meanwhile on this preview makes the
    // older one stop at its next point.
    std::function<void()> ProcessMessages;
    // The colour noise; none means the program's general generator.
    common::PlatformRandom* ColourNoise = nullptr;

    // Draws the picture.
    void Draw();
    // Draws every pixel once, row after row, without the lattice: the
    // yardstick the passes are measured against. The same preparation and
    // the same colours per point as Draw.
    void DrawPlain();

  private:
    struct Grid;
    bool Prepare();
    void RenderPasses();
    std::uint32_t PointColour(int x, int y);
    std::uint32_t GraphColour(int x, int y);
    std::uint32_t TerrainColour(int x, int y);

    std::unique_ptr<TIsaac> isaac_;
    GraphRanges ranges_;
    std::unique_ptr<Grid> grid_;
};

// Sets what the preview shows. Modes 0 to 2 need a surface and clear the
// terrain; mode 3 needs a terrain and clears the surface; mode 4 needs both.
void SetPreview(tTerraPreview& preview, tSurfaceTree* surface, tMapTree* terrain, int mode);
// Stores both and draws at once.
void SetSource(tTerraPreview& preview, tSurfaceTree* surface, tMapTree* terrain);
// Forgets the surface and the terrain; a drawing still running stops.
void ClearPreview(tTerraPreview& preview);
void Draw(tTerraPreview& preview);
// The terrain height under a pixel, the grid indexes clamped to the grid.
float HeightAt(tTerraPreview& preview, int x, int y);

} // namespace worldtuner
