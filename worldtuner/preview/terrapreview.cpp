/*
 * Draws a preview of surface layers, either as a graph of which layer wins at each slope and
 * altitude, or over a terrain's height map. Prepare turns the selected layers into a tFastTree
 * cache of numeric properties and makes a fresh TIsaac so every drawing starts from the same
 * draws. With a terrain it also works out the grid index of every picture column and row.
 * PointColour picks a layer per pixel with ChooseLayer and colours it. RenderPasses fills the
 * picture in interleaved passes over 3 x 3 cells and stops once DrawingNumber changes, which both
 * Prepare and ClearPreview bump. The functions at the end set the preview's sources and mode.
 */
#include "preview/terrapreview.h"
#include "common/rounding.h"
#include "layers/layerops.h"
#include "terrain/terramap.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace worldtuner {

namespace {

// Nearest integer, ties to the even one; quick for the magnitudes a picture
// meets, the general rule beyond them.
std::int32_t roundInt(double v) {
    constexpr double kShift = 6755399441055744.0; // 1.5 x 2^52: adding it rounds to a whole number
    // Within plus or minus 1e9 the shift trick applies; beyond that, general rounding is used and
    // the result is clamped to the int32 range.
    if (v > -1e9 && v < 1e9) return static_cast<std::int32_t>((v + kShift) - kShift);
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(common::roundHalfEven(v), INT32_MIN, INT32_MAX));
}

int clampInt(int v, int lo, int hi) {
    // Limits v to the range lo to hi, inclusive.
    return v < lo ? lo : (v > hi ? hi : v);
}

std::uint32_t screenColour(int r, int g, int b) {
    return common::makeRgb(r, g, b);
}

// A Windows colour value (red + 256 x green + 65536 x blue) as a pixel.
std::uint32_t screenColour(std::uint32_t colourValue) {
    // The value 3 x 65536 + 2 x 256 + 1 gives red 1, green 2 and blue 3.
    return screenColour(static_cast<int>(colourValue & 255), static_cast<int>((colourValue >> 8) & 255),
                        static_cast<int>((colourValue >> 16) & 255));
}

// Frees a chain of nodes along Next, each with its children.
void deleteChain(tFastTree* n) {
    while (n) {
        tFastTree* next = n->Next;
        n->Next = nullptr;
        delete n;
        n = next;
    }
}

// Builds the node for `s` (or for the first surface layer before it), with
// its children and the layers before it as its Next chain.
std::unique_ptr<tFastTree> buildChain(tTagTree* s, tFastTree* parent) {
    // Steps back over non-surface siblings, such as properties, to the nearest surface layer.
    while (s && !IsSurface(s))
        s = PreviousSibling(s);
    if (!s) return nullptr;
    auto* layer = static_cast<tSurfaceTree*>(s);
    auto node = std::make_unique<tFastTree>(layer);
    node->ParentNode = parent;
    // Children are built from the last child backwards, so the cache's FirstChild is the layer's
    // last surface child and Next leads toward the first one.
    node->FirstChild = buildChain(layer->Head ? LastSibling(layer->Head) : nullptr, node.get()).release();
    // Each earlier sibling adds one level of recursion.
    tFastTree* next = buildChain(PreviousSibling(layer), parent).release();
    try {
        // Properties are read only after the children and siblings exist, which is why a throw
        // here has to free next.
        node->ReadProperties();
    } catch (...) {
        // The node frees its children; the layers before it are nobody's yet.
        deleteChain(next);
        throw;
    }
    node->Next = next;
    return node;
}

// The node of `layer` in a cache, searched through children and Next chains.
tFastTree* nodeOf(tFastTree* root, const tTagTree* layer) {
    // Children are kept on an explicit stack, while Next chains are walked in a loop.
    std::vector<tFastTree*> todo{root};
    while (!todo.empty()) {
        tFastTree* n = todo.back();
        todo.pop_back();
        for (; n; n = n->Next) {
            if (n->Layer == layer) return n;
            if (n->FirstChild) todo.push_back(n->FirstChild);
        }
    }
    return nullptr;
}

bool inside(const tFastTree* node, const tFastTree* target) {
    // True when target is node itself or one of its ancestors; a null target never matches.
    for (const tFastTree* n = node; n; n = n->ParentNode)
        if (n == target) return true;
    return false;
}

} // namespace

// ------------------------------------------------------------------ tFastTree

tFastTree::tFastTree(tSurfaceTree* layer) : Layer(layer) {
    // The layer is told of every cache built from it, and the destructor detaches it again.
    if (Layer) Layer->AttachPreviewCache(this);
}

tFastTree::~tFastTree() {
    // The children, and their following siblings, iteratively along the chain.
    tFastTree* c = FirstChild;
    FirstChild = nullptr;
    deleteChain(c);
    if (Layer) Layer->DetachPreviewCache(this);
}

void tFastTree::ReadProperties() {
    tSurfaceTree* s = Layer;
    // The diffuse colour must be an RGB leaf; otherwise building the cache throws.
    auto* difc = dynamic_cast<tRGBLeaf*>(s->FindLeaf("TERM.DIFC", true));
    if (!difc) throw Error(PropertyErrorText("Floating point property ", "TERM.DIFC"));
    Colour = difc->GetColor();
    // Coverage is kept in 1024ths to match the top 10 bits tested in ChooseLayer: 0.25 becomes
    // 256.
    Coverage = roundInt(static_cast<double>(s->GetSingle("DENS.COVR", 0)) * 1024.0);
    AltitudeMin = s->GetSingle("DENS.ALTL", 0);
    AltitudeMax = s->GetSingle("DENS.ALTL", 1);
    AltitudeFuzzMin = s->GetSingle("DENS.ALTF", 0);
    AltitudeFuzzMax = s->GetSingle("DENS.ALTF", 1);
    AltitudeMinOn = s->GetSingle("DENS.ALTE", 0) > 0;
    AltitudeMaxOn = s->GetSingle("DENS.ALTE", 1) > 0;
    SlopeMin = s->GetSingle("DENS.SLPL", 0);
    SlopeMax = s->GetSingle("DENS.SLPL", 1);
    SlopeFuzzMin = s->GetSingle("DENS.SLPF", 0);
    SlopeFuzzMax = s->GetSingle("DENS.SLPF", 1);
    SlopeMinOn = s->GetSingle("DENS.SLPE", 0) > 0;
    SlopeMaxOn = s->GetSingle("DENS.SLPE", 1) > 0;
    Bumpiness = s->GetSingle("TERM.BMAM", 0);
    ScaleDepth = s->GetSingle("DENS.SMSZ", 0);
    MimicTerrain = s->GetSingle("TERM.MTER", 0);
    // Fuzz is counted in tenths, rounded half to even: 0.35 gives 4.
    auto steps = [](float fuzz) { return roundInt(static_cast<double>(fuzz) * 10.0); };
    AltitudeFuzzMinSteps = steps(AltitudeFuzzMin);
    AltitudeFuzzMaxSteps = steps(AltitudeFuzzMax);
    SlopeFuzzMinSteps = steps(SlopeFuzzMin);
    SlopeFuzzMaxSteps = steps(SlopeFuzzMax);
}

std::unique_ptr<tFastTree> BuildLayerCache(tSurfaceTree* layer) {
    // Only the layer and what lies inside it: the layers before it are never
    // searched, so the root gets no Next chain.
    auto node = std::make_unique<tFastTree>(layer);
    node->FirstChild = buildChain(layer->Head ? LastSibling(layer->Head) : nullptr, node.get()).release();
    node->ReadProperties();
    return node;
}

tSurfaceTree* OutermostSurface(tSurfaceTree* layer) {
    tSurfaceTree* s = layer;
    // Climbs while the parent is itself a surface layer.
    while (s && s->Parent && IsSurface(s->Parent))
        s = static_cast<tSurfaceTree*>(s->Parent);
    return s;
}

GraphRanges LayerGraphRanges(tTagTree* outermost) {
    // These are the lowest enabled minimum and the highest enabled maximum found under the
    // outermost layer.
    double lo = outermost->MinOf("DENS.ALTL", 0, "DENS.ALTE");
    double hi = outermost->MaxOf("DENS.ALTL", 1, "DENS.ALTE");
    const bool hasLo = lo != static_cast<double>(kNoValue);
    const bool hasHi = hi != static_cast<double>(kNoValue);
    // With neither limit set the range is -1 to 1. With only a maximum of 50 it becomes 40 to 50,
    // and a margin of 10 is then added each side, giving origin 30 and extent 30.
    if (!hasLo && !hasHi) {
        lo = -1;
        hi = 1;
    } else if (!hasLo) {
        lo = hi - 10;
    } else if (!hasHi) {
        hi = lo + 10;
    }
    GraphRanges r;
    r.AltitudeOrigin = lo - 10;
    r.AltitudeExtent = (hi + 10) - r.AltitudeOrigin;
    double slopeHi = outermost->MaxOf("DENS.SLPL", 1, "DENS.SLPE");
    // With no enabled slope maximum, the slope axis runs from 0 to 1.
    if (slopeHi == static_cast<double>(kNoValue)) slopeHi = 1;
    r.SlopeOrigin = 0;
    r.SlopeExtent = slopeHi;
    return r;
}

const tFastTree* ChooseLayer(const tFastTree* n, double s, double h, TIsaac& isaac, bool ignoreSlope,
                             bool ignoreAltitude) {
    // r = |next value mod 50|, the value taken as a signed number.
    auto fuzzR = [&isaac] { return std::abs(static_cast<std::int32_t>(isaac.Val()) % 50); };
    if (!ignoreAltitude) {
        // A point below the minimum is always rejected; just above it, rejection is random. With
        // minimum 100 and 4 fuzz steps, h 101 is rejected for r 0 to 3 (4 in 50), while h 110 is
        // rejected only for r 0. A draw is taken only once the plain bound test passes.
        if (n->AltitudeMinOn &&
            (h < n->AltitudeMin || fuzzR() * (h - n->AltitudeMin) < n->AltitudeFuzzMinSteps))
            return nullptr;
        if (n->AltitudeMaxOn &&
            (h > n->AltitudeMax || fuzzR() * (n->AltitudeMax - h) < n->AltitudeFuzzMaxSteps))
            return nullptr;
    }
    if (!ignoreSlope) {
        if (n->SlopeMinOn && (s < n->SlopeMin || fuzzR() * (s - n->SlopeMin) < n->SlopeFuzzMinSteps))
            return nullptr;
        if (n->SlopeMaxOn && (s > n->SlopeMax || fuzzR() * (n->SlopeMax - s) < n->SlopeFuzzMaxSteps))
            return nullptr;
    }
    // Children in cache order; each is tried when the top 10 bits of a new
    // value are below its coverage.
    for (const tFastTree* c = n->FirstChild; c; c = c->Next) {
        const std::uint32_t u = isaac.Val();
        // u / 4194304 keeps the top 10 bits, 0 to 1023; with coverage 256 a child is tried for
        // about a quarter of draws. Each child that is visited takes one draw.
        if (static_cast<std::int32_t>(u / 4194304u) < c->Coverage) {
            if (const tFastTree* chosen = ChooseLayer(c, s, h, isaac, ignoreSlope, ignoreAltitude))
                return chosen;
        }
    }
    // No child taken or accepted: the node itself wins. Null is returned only when this node
    // rejects the point.
    return n;
}

// ------------------------------------------------------------------ tTerraPreview

// Grid positions of every column and row of the picture, worked out once per
// drawing: the first grid index follows x, the second follows y (upwards).
struct tTerraPreview::Grid {
    const float* heights = nullptr;
    int cols = 0;
    // Entry a comes from x scaled by Rows, and b from y scaled by Cols; at reads heights[a x cols
    // + b].
    std::vector<int> a, aBefore, aAfter; // per x
    std::vector<int> b, bBefore, bAfter; // per y
    float at(int ai, int bi) const {
        return heights[static_cast<std::size_t>(ai) * static_cast<std::size_t>(cols) +
                       static_cast<std::size_t>(bi)];
    }
};

tTerraPreview::tTerraPreview(int width, int height) {
    SetSize(width, height);
}

tTerraPreview::~tTerraPreview() = default;

void tTerraPreview::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The same size keeps the current picture; any other size starts a new white one.
    if (width == Picture.width && height == Picture.height) return;
    Picture = common::Image32(width, height, common::makeRgb(255, 255, 255));
}

bool tTerraPreview::Prepare() {
    // With neither source, Prepare returns before bumping DrawingNumber or touching any state.
    MapOfTerrain = Terrain ? GetMap(Terrain) : nullptr;
    if (!Surface && !MapOfTerrain) return false;
    Ready = false;
    // Bumping the number makes any drawing still running return at its next check.
    ++DrawingNumber;
    // A new generator gives every drawing the same draws, so the same inputs give the same picture
    // apart from the colour noise.
    isaac_ = std::make_unique<TIsaac>();
    grid_.reset();
    TargetLayer = nullptr;
    LayerRoot.reset();
    // With a map, the mode is set from whether a surface exists: 4 with one, 3 without.
    if (MapOfTerrain) Mode = Surface ? 4 : 3;
    if (Surface) {
        if (Mode == 4) {
            LayerRoot = BuildLayerCache(OutermostSurface(Surface));
            // With the root's limits off, the root never rejects a point, so in mode 4 ChooseLayer
            // always returns a layer.
            LayerRoot->AltitudeMinOn = LayerRoot->AltitudeMaxOn = false;
            LayerRoot->SlopeMinOn = LayerRoot->SlopeMaxOn = false;
        } else {
            LayerRoot = BuildLayerCache(Surface);
        }
        // This preview's own node of the layer; another preview may hold
        // one of the same layer.
        TargetLayer = nodeOf(LayerRoot.get(), Surface);
    }
    // Graph ranges are needed only when there is no map.
    if (!MapOfTerrain) ranges_ = LayerGraphRanges(OutermostSurface(Surface));
    if (MapOfTerrain && Picture.width > 0 && Picture.height > 0) {
        const tTerraMap& m = *MapOfTerrain;
        auto g = std::make_unique<Grid>();
        g->heights = m.Heights.data();
        g->cols = m.Cols;
        // Indexes are kept where all eight neighbours exist; a grid too small
        // for that keeps them on the grid.
        auto place = [](double v, int n, std::vector<int>& at, std::vector<int>& before,
                        std::vector<int>& after) {
            int i = roundInt(v);
            // With Rows 100 and W 200, x 199 gives 99.5, which rounds to 100 and is clamped to 98,
            // with neighbours 97 and 99; x 0 is clamped to 1.
            i = n >= 3 ? clampInt(i, 1, n - 2) : clampInt(i, 0, n - 1);
            at.push_back(i);
            before.push_back(std::max(i - 1, 0));
            after.push_back(std::min(i + 1, n - 1));
        };
        const int W = Picture.width, H = Picture.height;
        for (int x = 0; x < W; ++x)
            place(static_cast<double>(x) / W * m.Rows, m.Rows, g->a, g->aBefore, g->aAfter);
        // y runs upwards: row 0 maps to Cols and is clamped to Cols - 2.
        for (int y = 0; y < H; ++y)
            place(static_cast<double>(H - y) / H * m.Cols, m.Cols, g->b, g->bBefore, g->bAfter);
        grid_ = std::move(g);
    }
    return true;
}

std::uint32_t tTerraPreview::GraphColour(int x, int y) {
    const double W = Picture.width, H = Picture.height;
    // Slope grows linearly left to right, and altitude grows from the bottom to the top.
    const double slope = x / W * ranges_.SlopeExtent + ranges_.SlopeOrigin;
    const double altitude = ranges_.AltitudeExtent * (H - y) / H + ranges_.AltitudeOrigin;
    const tFastTree* chosen =
        ChooseLayer(LayerRoot.get(), slope, altitude, *isaac_, IgnoreSlope, IgnoreAltitude);
    // When the root rejects the point, the root's colour is used.
    return screenColour((chosen ? chosen : LayerRoot.get())->Colour);
}

std::uint32_t tTerraPreview::TerrainColour(int x, int y) {
    const Grid& g = *grid_;
    const tTerraMap& m = *MapOfTerrain;
    const int a = g.a[static_cast<std::size_t>(x)], a0 = g.aBefore[static_cast<std::size_t>(x)],
              a1 = g.aAfter[static_cast<std::size_t>(x)];
    const int b = g.b[static_cast<std::size_t>(y)], b0 = g.bBefore[static_cast<std::size_t>(y)],
              b1 = g.bAfter[static_cast<std::size_t>(y)];
    const double altitude = g.at(a, b);
    const bool underWater = altitude < WaterLevel;
    const double minH = m.MinHeight, range = static_cast<double>(m.MaxHeight) - m.MinHeight;

    if (Mode != 4) {
        if (underWater) {
            // With water at 0 and a minimum of -50, the depth range is 50. Altitude -25 then gives
            // 175, drawn as (43, 87, 175).
            const double depthRange = std::max(10.0, static_cast<double>(WaterLevel) - minH);
            int l = clampInt(roundInt((altitude - minH) * 150.0 / depthRange) + 100, 0, 255);
            return screenColour(l / 4, l / 2, std::min(l, 200));
        }
        // With heights 0 to 100, altitude 50 gives 127.5, which rounds to 128. A flat map is drawn
        // black.
        int grey = range > 0 ? roundInt((altitude - minH) * 255.0 / range) : 0;
        // A height difference of 2 across the a neighbours adds 25.
        if (Shadow) grey += roundInt((static_cast<double>(g.at(a0, b)) - g.at(a1, b)) / 4.0 * 50.0);
        grey = clampInt(grey, 0, 255);
        return screenColour(grey, grey, grey);
    }

    // The axis differences and the diagonal differences, the latter divided by 1.414, are each
    // halved and averaged; a flat patch gives 0.
    const double slope = (std::fabs(static_cast<double>(g.at(a, b0)) - g.at(a, b1)) +
                          std::fabs(static_cast<double>(g.at(a0, b)) - g.at(a1, b))) /
                             4.0 +
                         (std::fabs(static_cast<double>(g.at(a0, b0)) - g.at(a1, b1)) +
                          std::fabs(static_cast<double>(g.at(a0, b1)) - g.at(a1, b0))) /
                             1.414 / 4.0;
    const tFastTree* chosen =
        ChooseLayer(LayerRoot.get(), slope, altitude, *isaac_, IgnoreSlope, IgnoreAltitude);
    int r, gr, bl;
    // Only layers inside the selected one show their own colour.
    if (chosen && inside(chosen, TargetLayer)) {
        const std::uint32_t c = chosen->Colour;
        // Without ColourNoise, each pixel draws from the shared GeneralRandom and moves it on.
        common::PlatformRandom& noise = ColourNoise ? *ColourNoise : GeneralRandom();
        // A bumpiness of 2 gives a raise of 10 plus a draw below 10.
        const int raise = 10 + noise.nextInt(roundInt(static_cast<double>(chosen->Bumpiness) * 5.0));
        r = static_cast<int>(c & 255) + raise;
        gr = static_cast<int>((c >> 8) & 255) + raise;
        bl = static_cast<int>((c >> 16) & 255) + raise;
        if (Shadow) {
            // The shading is clamped to plus or minus 50 before it is added.
            double l = slope * 30.0 * chosen->MimicTerrain +
                       (static_cast<double>(g.at(a0, b1)) - g.at(a1, b0)) * 40.0;
            const int li = roundInt(std::clamp(l, -50.0, 50.0));
            r += li;
            gr += li;
            bl += li;
        }
        r = clampInt(r, 0, 255);
        gr = clampInt(gr, 0, 255);
        bl = clampInt(bl, 0, 255);
    } else {
        r = 128; // dark red: a layer outside the selected one
        gr = 0;
        bl = 0;
    }
    if (underWater) {
        // Under water, every channel is halved and blue gains 100.
        r /= 2;
        gr /= 2;
        bl = bl / 2 + 100;
    }
    return screenColour(r, gr, bl);
}

std::uint32_t tTerraPreview::PointColour(int x, int y) {
    return grid_ ? TerrainColour(x, y) : GraphColour(x, y);
}

void tTerraPreview::RenderPasses() {
    // Pass k uses column offset kDx[k / 3] and row offset kDy[k % 3], so nine passes visit all
    // nine positions of each 3 x 3 cell, starting at its centre.
    static constexpr int kDx[3] = {1, 0, 2};
    static constexpr int kDy[3] = {1, 2, 0};
    const int W = Picture.width, H = Picture.height;
    const std::int64_t number = DrawingNumber;
    const int passes = Quality == 1 ? 1 : 9;
    // The first pass paints each cell with its centre's colour, except in mode 4 with nine passes,
    // where every pixel is coloured on its own.
    const bool fillCells = !(Mode == 4 && passes > 1);
    std::uint32_t* px = Picture.pixels.data();
    for (int k = 0; k < passes; ++k) {
        const int dx = kDx[k / 3], dy = kDy[k % 3];
        const bool fill = fillCells && k == 0;
        // Stepping forward by 3 keeps the pass aligned with the view origin when ViewLeft or
        // ViewTop is negative.
        int x = ViewLeft + dx;
        while (x < 0)
            x += 3;
        for (; x < W; x += 3) {
            int y = ViewTop + dy;
            while (y < 0)
                y += 3;
            for (; y < H; y += 3) {
                // This check runs at every point, so a redraw started from ProcessMessages stops
                // this one.
                if (DrawingNumber != number) return;
                if (fill) {
                    if (x <= 1 || y <= 1) continue;
                    const std::uint32_t c = PointColour(x, y);
                    // The fill is clipped at the right and bottom edges.
                    for (int yy = y - 1; yy <= std::min(y + 1, H - 1); ++yy)
                        for (int xx = x - 1; xx <= std::min(x + 1, W - 1); ++xx)
                            px[static_cast<std::size_t>(yy) * static_cast<std::size_t>(W) +
                               static_cast<std::size_t>(xx)] = c;
                } else {
                    px[static_cast<std::size_t>(y) * static_cast<std::size_t>(W) +
                       static_cast<std::size_t>(x)] = PointColour(x, y);
                }
            }
        }
        // Between passes the caller may handle events; a drawing started there ends this one.
        if (ProcessMessages) ProcessMessages();
        if (DrawingNumber != number) return;
    }
}

namespace {
// Sets Ready again on every way out of a drawing.
struct ReadyGuard {
    tTerraPreview& p;
    // The flag is set even when a drawing returns early or throws.
    ~ReadyGuard() { p.Ready = true; }
};
} // namespace

void tTerraPreview::Draw() {
    ReadyGuard guard{*this};
    if (!Prepare()) return;
    if (Picture.width <= 0 || Picture.height <= 0) return;
    RenderPasses();
}

void tTerraPreview::DrawPlain() {
    ReadyGuard guard{*this};
    if (!Prepare()) return;
    // Every pixel is drawn once, row by row, with no cancellation check.
    for (int y = 0; y < Picture.height; ++y)
        for (int x = 0; x < Picture.width; ++x)
            Picture.at(x, y) = PointColour(x, y);
}

// ------------------------------------------------------------------ interface

void SetPreview(tTerraPreview& p, tSurfaceTree* surface, tMapTree* terrain, int mode) {
    // A surface is required for modes 0 to 2 and 4, and a terrain for modes 3 and up.
    if (mode <= 2 || mode == 4) {
        if (!surface) checkFailed("No surface map provided for SetPreview.");
    }
    if (mode >= 3) {
        if (!terrain) checkFailed("No terrain provided for SetPreview.");
    }
    p.IgnoreSlope = mode == 0;
    p.IgnoreAltitude = mode == 1;
    // Mode 3 keeps only the terrain, and modes 0 to 2 keep only the surface.
    p.Surface = mode == 3 ? nullptr : surface;
    p.Terrain = mode <= 2 ? nullptr : terrain;
    p.Mode = mode;
}

void SetSource(tTerraPreview& p, tSurfaceTree* surface, tMapTree* terrain) {
    p.Surface = surface;
    p.Terrain = terrain;
    // Unlike SetPreview, this draws at once.
    p.Draw();
}

void ClearPreview(tTerraPreview& p) {
    p.Surface = nullptr;
    p.Terrain = nullptr;
    p.MapOfTerrain = nullptr;
    p.TargetLayer = nullptr;
    // The bump stops a drawing in progress; the layer cache is kept.
    ++p.DrawingNumber;
}

void Draw(tTerraPreview& p) {
    p.Draw();
}

float HeightAt(tTerraPreview& p, int x, int y) {
    const tTerraMap* m = p.MapOfTerrain;
    if (!m || m->Rows < 1 || m->Cols < 1) throw Error("Trying to get height of non-existent map.");
    const double W = std::max(p.Width(), 1), H = std::max(p.Height(), 1);
    // This clamps to the whole grid, not to 1 to n - 2: x 199 with W 200 and Rows 100 gives 100,
    // clamped to 99. The width and height are at least 1, so the division is never by zero.
    const int a = clampInt(roundInt(x / W * m->Rows), 0, m->Rows - 1);
    const int b = clampInt(roundInt((H - y) / H * m->Cols), 0, m->Cols - 1);
    return m->GetHeight(a, b);
}

} // namespace worldtuner
