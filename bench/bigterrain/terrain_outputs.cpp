// Prints everything Vistaglide and Routely compute from a terrain's heights,
// so that two builds can be compared line by line: the heights themselves,
// the height range, the maps at every scale, the map captions, new points,
// the preview target, the graphs, the 3-D models, Routely's statistics, map
// paintings, path overlay, height graph and the Targa export. Large results
// are given as their length and a 64-bit FNV-1a hash of their bytes, small
// ones as text, reals in hexadecimal so that every bit shows.
//   bench_terrain_outputs vistaglide PROJECT.tap
//   bench_terrain_outputs routely TERRAIN.ter [PATH.cpf]
#include "common/prompter.h"
#include "io/projectfile.h"
#include "model/graph.h"
#include "model/maprender.h"
#include "model/preview.h"
#include "model/project.h"
#include "model/terrainmodel.h"
#include "routely/mapview.h"
#include "routely/model3d.h"
#include "routely/povexport.h"
#include "routely/routely.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Answers every question with Yes and prints every message.
class Quiet : public common::Prompter {
  public:
    // Printing each message puts dialog text into the output, so two builds that warn differently
    // also differ line by line.
    void message(const std::string& title, const std::string& text, common::Icon) override {
        std::printf("message %s: %s\n", title.c_str(), text.c_str());
    }
    // Every question gets Yes, and every file dialog or input request is cancelled, so loading
    // never stops to wait for a user.
    common::Answer ask(const std::string&, const std::string&, common::Buttons, common::Icon) override {
        return common::Answer::Yes;
    }
    std::optional<std::string> openFile(const common::FileDialog&) override { return std::nullopt; }
    std::optional<std::string> saveFile(const common::FileDialog&) override { return std::nullopt; }
    std::optional<std::string> input(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
};

// The running value and the byte count are both printed, so inputs of different lengths are told
// apart even if their hashes collide.
struct Hash {
    std::uint64_t h = 0xcbf29ce484222325ull;
    std::uint64_t bytes = 0;
    void add(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ p[i]) * 0x100000001b3ull;
        bytes += n;
    }
    // Hashes the object's raw bytes, so for reals every bit, including the sign of zero, affects
    // the result.
    template <class T> void value(const T& v) { add(&v, sizeof v); }
    void print(const std::string& name) const {
        std::printf("%s: %llu bytes, hash %016llx\n", name.c_str(), static_cast<unsigned long long>(bytes),
                    static_cast<unsigned long long>(h));
    }
};

void printImage(const std::string& name, const common::Image32& img) {
    Hash h;
    // Width and height go in before the pixels, so a 2x3 and a 3x2 image with the same pixel bytes
    // hash differently.
    h.value(img.width);
    h.value(img.height);
    h.add(img.pixels.data(), img.pixels.size() * sizeof(std::uint32_t));
    h.print(name + " " + std::to_string(img.width) + "x" + std::to_string(img.height));
}

// A few grid positions spread over a w x h grid, corners and edges included,
// and one beyond each edge.
std::vector<std::pair<int, int>> samplePositions(int w, int h) {
    // 8 x 8 = 64 positions; for w = 10 the columns are -1, 0, 1, 3, 5, 8, 9, 10. Small grids
    // repeat positions, e.g. w = 2 gives -1, 0, 1, 0, 1, 0, 1, 2.
    std::vector<std::pair<int, int>> out;
    const int xs[] = {-1, 0, 1, w / 3, w / 2, w - 2, w - 1, w};
    const int ys[] = {-1, 0, 1, h / 5, h / 2, h - 2, h - 1, h};
    for (int y : ys)
        for (int x : xs)
            out.emplace_back(x, y);
    return out;
}

int vistaglideOutputs(const std::string& tap) {
    using namespace vistaglide;
    Quiet prompter;
    Project pr;
    const LoadResult lr = LoadProject(pr, tap, &prompter, {}, false);
    // The load result is printed before the early return, so a failed load still yields comparable
    // output.
    std::printf("load ok %d terrain found %d error \"%s\"\n", lr.ok, lr.terrainFound, lr.error.c_str());
    if (!lr.ok) return 1;
    const int w = pr.MapWidth, h = pr.MapHeight;
    std::printf("size %d x %d scale %a\n", w, h, static_cast<double>(pr.TerrainScale));

    Hash heights;
    // The loops go one cell beyond every edge, so out-of-range lookups are hashed as well.
    for (long long y = -1; y <= h; ++y)
        for (long long x = -1; x <= w; ++x)
            heights.value(pr.HeightAt(x, y));
    heights.print("heights");
    for (auto [x, y] : samplePositions(w, h))
        std::printf("height %d %d %a\n", x, y, pr.HeightAt(x, y));

    // The range must be known before the water levels below, since the second level is derived
    // from it.
    FindHeightRange(pr);
    std::printf("range %a %a\n", pr.MinHeight, pr.MaxHeight);

    // Maps at each scale that fits, dry and with the water at a third of the range.
    const double waters[] = {pr.WaterLevel, pr.MinHeight + (pr.MaxHeight - pr.MinHeight) / 3};
    for (double water : waters) {
        pr.WaterLevel = water;
        for (int s = 0; s < 5; ++s) {
            SetMapScale(pr, s);
            // Scales whose picture MapPictureAt reports as not fitting are skipped.
            if (!MapPictureAt(pr, pr.MapZoom).fits) continue;
            // Pictures over 64 million pixels only at the scales a user of
            // such a terrain would take.
            if (static_cast<double>(w) / pr.MapZoom * (h / pr.MapZoom) > 64e6 && s < 3) continue;
            ScaleBitmap(pr, {});
            printImage("map water " + std::to_string(water) + " scale " + std::to_string(s), pr.MapBitmap);
            std::printf("map range %a %a\n", pr.MinHeight, pr.MaxHeight);
            // The map is redrawn only when the bitmap is at most 16 million pixels.
            if (static_cast<double>(pr.MapBitmap.width) * pr.MapBitmap.height <= 16e6)
                printImage("redrawn map", RedrawMapImage(pr, kCameraPath));
        }
        for (auto [x, y] : samplePositions(w, h))
            std::printf("caption %d %d %s\n", x, y, MapCaption(pr, x, h - 1 - y).c_str());
        for (auto [x, y] : samplePositions(w, h)) {
            const auto v = NewPointValues(pr, kCameraPath, x, y);
            // Points with fewer than three values print 0.0 for z.
            std::printf("new point %d %d z %a\n", x, y, v.size() > 2 ? v[2] : 0.0);
        }
    }

    for (double q : {0.0, 0.5, 1.25}) {
        const PreviewView v = ComputePreviewView(pr, q);
        std::printf("preview %g valid %d eye %a %a %a target %a %a %a\n", q, v.valid, v.eye.x, v.eye.y,
                    v.eye.z, v.target.x, v.target.y, v.target.z);
    }

    for (int path : {kCameraPath, kTargetPath}) {
        GraphLayout range;
        const GraphPicture g = DrawGraph(pr, path, kGraphHeightKind, GraphZoom{}, 600, 200, true, range);
        Hash gh;
        for (const GraphLine& l : g.lines) {
            gh.value(l.x0);
            gh.value(l.y0);
            gh.value(l.x1);
            gh.value(l.y1);
            // The ink is converted to int, so the hashed bytes do not depend on the enum's own
            // storage type.
            gh.value(static_cast<int>(l.ink));
        }
        std::printf("graph path %d drawn %d range %a %a\n", path, g.drawn, g.layout.min, g.layout.max);
        gh.print("graph lines");
    }

    for (int step = 1; step <= kMaxPolySize; ++step) {
        // Steps needing more than 1100 * 1100 = 1,210,000 vertices are skipped; for the rest the
        // mesh is hashed even when ComputeTerrainMesh fails, and ok goes into the label.
        if (ModelVertexCount(w, h, step) > 1100LL * 1100) continue;
        TerrainMesh mesh;
        const bool ok = ComputeTerrainMesh(pr, step, mesh, {});
        Hash mh;
        mh.add(mesh.vertices.data(), mesh.vertices.size() * sizeof(float));
        mh.add(mesh.normals.data(), mesh.normals.size() * sizeof(float));
        mh.print("mesh step " + std::to_string(step) + " ok " + std::to_string(ok));
    }
    return 0;
}

int routelyOutputs(const std::string& ter, const std::string& cpf) {
    using namespace routely;
    Quiet prompter;
    Routely r(prompter);
    // A refused terrain ends the run with 1, but a refused path is only noted, and the outputs go
    // on without it.
    if (!r.loadTerrain(ter)) {
        std::printf("terrain refused\n");
        return 1;
    }
    if (!cpf.empty() && !r.loadCpf(cpf)) std::printf("path refused\n");
    const Terrain& t = r.terrain;
    std::printf("size %d x %d scale %d base %d raw %d .. %d\n", t.width(), t.length(), t.heightScale,
                t.baseHeight, t.rawLowest, t.rawHighest);
    Hash heights, raw;
    // Rows and columns run from -1 to one past mapMaxY and mapMaxX, covering the edges and one
    // cell beyond them.
    for (int row = -1; row <= t.mapMaxY + 1; ++row)
        for (int col = -1; col <= t.mapMaxX + 1; ++col) {
            heights.value(t.atRow(col, row));
            raw.value(t.rawAtRow(col, row));
        }
    heights.print("heights");
    raw.print("raw");
    for (auto [x, y] : samplePositions(t.width(), t.length()))
        std::printf("height %d %d %a rounded %a ground %a %a\n", x, y, static_cast<double>(t.heightAt(x, y)),
                    static_cast<double>(t.heightAtRounded(x + 0.5, y - 0.5)),
                    static_cast<double>(r.groundAt(x, y, false)),
                    static_cast<double>(r.groundAt(x, y, true)));
    std::printf("statistics\n%s\n", statisticsText(t).c_str());

    // Two water levels: kNoWater, then a third of the way from lowest to highest.
    const float waters[] = {kNoWater, t.lowest() + (t.highest() - t.lowest()) / 3};
    for (float water : waters) {
        r.waterLevel = water;
        for (MapView v : {MapView::Normal, MapView::Double, MapView::Half}) {
            const MapGeometry g = MapGeometry::of(t, v);
            // Views of more than 70 million pixels are skipped.
            if (static_cast<double>(g.width) * g.height > 70e6) continue;
            for (bool relief : {true, false}) {
                // Relief uses lightOffset(2, 3) with the light on; the flat painting uses
                // lightOffset(0, 1) with it off.
                ReliefLight light = lightOffset(relief ? 2 : 0, relief ? 3 : 1);
                light.on = relief;
                common::Image32 img;
                paintTerrain(t, water, light, g, img);
                printImage("map water " + std::to_string(water) + " view " + viewWord(v) + " relief " +
                               std::to_string(relief),
                           img);
                // The overlay is drawn over the relief image that was just hashed, so it is
                // printed as a separate image.
                if (relief && static_cast<double>(g.width) * g.height <= 16e6) {
                    drawPathOverlay(img, g, r, OverlayStyle{});
                    printImage("overlay", img);
                }
            }
        }
        // The height graph is painted once for each water level.
        common::Image32 graph(600, 200);
        paintHeightGraph(graph, r);
        printImage("height graph", graph);
    }

    for (int step = 1; step <= 9; ++step) {
        // Steps needing more than 600 * 600 = 360,000 vertices are skipped, so their memory label
        // is not printed either.
        if (modelVertexCount(t.mapMaxX, t.mapMaxY, step) > 600LL * 600) continue;
        const std::vector<Triangle> model = buildTerrainModel(t, step);
        Hash mh;
        for (const Triangle& tr : model) {
            for (const Vec3& v : tr.v) {
                mh.value(v.x);
                mh.value(v.y);
                mh.value(v.z);
            }
            mh.value(tr.normal.x);
            mh.value(tr.normal.y);
            mh.value(tr.normal.z);
            mh.value(tr.d);
        }
        mh.print("model step " + std::to_string(step));
        std::printf("memory label %s\n", modelMemoryLabel(t, step).c_str());
    }
    // The Targa bytes are hashed once, after both water levels.
    const common::Bytes tga = targaBytes(t);
    Hash th;
    th.add(tga.data(), tga.size());
    th.print("targa");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Any other kind or argument count prints the usage and returns 2.
    const std::string kind = argc > 1 ? argv[1] : "";
    if (kind == "vistaglide" && argc == 3) return vistaglideOutputs(argv[2]);
    if (kind == "routely" && (argc == 3 || argc == 4))
        return routelyOutputs(argv[2], argc == 4 ? argv[3] : "");
    std::fputs("usage: bench_terrain_outputs vistaglide PROJECT.tap\n"
               "       bench_terrain_outputs routely TERRAIN.ter [PATH.cpf]\n",
               stderr);
    return 2;
}
