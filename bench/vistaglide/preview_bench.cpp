// The 3-D preview on a display: playback frames per second over the demo
// terrain at PolySize 1 and over a 1025 x 1025 terrain at PolySize 4, and
// the model build (the worker's vertices and normals in drawing blocks, then
// handing them to OpenGL) against computing the same vertices and normals
// only. Build times are the median and the fastest of 15 runs: on a busy
// machine the fastest shows the cost, the median the noise.
//
// Usage: vistaglide_preview_bench DEMO.tap DEMO.ter [SECONDS]
#include "common/ini.h"
#include "io/projectfile.h"
#include "io/terrainimport.h"
#include "model/maprender.h"
#include "model/splines.h"
#include "model/terrainmodel.h"
#include "ui/previewform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

using namespace vistaglide;
using namespace vistaglide::ui;

namespace {

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double minOf(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Processor time of the whole process (every thread, the software
// OpenGL's among them), in seconds.
double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Run {
    double fps = 0;
    double cpuMsPerFrame = 0;                // processor time per played frame
    double buildMs = 0, computeMs = 0;       // medians
    double buildMinMs = 0, computeMinMs = 0; // fastest runs
    int vertices = 0;
};

Run measure(Project& pr, int polySize, double seconds) {
    common::ScriptedPrompter prompter;
    ViewLinks links(pr, prompter);
    TPreviewForm preview(links);
    preview.resize(640, 480);
    preview.show();
    wait(300);
    Run r;
    if (!preview.hasView()) {
        std::fprintf(stderr, "no OpenGL on this display\n");
        return r;
    }
    pr.PolySize = polySize;
    std::vector<double> build, compute;
    for (int i = 0; i < 15; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        TerrainMesh mesh;
        ComputeTerrainMesh(pr, pr.PolySize, mesh, {});
        auto t1 = std::chrono::steady_clock::now();
        compute.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        t0 = std::chrono::steady_clock::now();
        preview.BuildModel(); // computes on the spot (no progress dialog here), then compiles the lists
        t1 = std::chrono::steady_clock::now();
        build.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    r.computeMs = medianOf(compute);
    r.buildMs = medianOf(build);
    r.computeMinMs = minOf(compute);
    r.buildMinMs = minOf(build);
    r.vertices = preview.model()->terrain.cols * preview.model()->terrain.rows;
    preview.SetPosition(0.5);
    wait(200);
    QElapsedTimer clock;
    clock.start();
    const double cpu0 = processSeconds();
    preview.PlayButtonClick();
    wait(static_cast<int>(seconds * 1000));
    const double elapsed = clock.elapsed() / 1000.0;
    const double cpu = processSeconds() - cpu0;
    const int frames = preview.framesPlayed();
    preview.PlayButtonClick();
    r.fps = frames / elapsed;
    r.cpuMsPerFrame = frames > 0 ? cpu * 1000 / frames : 0;
    return r;
}

void report(const char* what, const Run& r) {
    std::printf("%s: %d vertices\n", what, r.vertices);
    std::printf("  playback        %8.1f fps   (target >= 25)\n", r.fps);
    // On a busy machine the frame rate shows the share of the processors the
    // playback got; the processor time per frame shows what a frame costs.
    std::printf("  processor time  %8.2f ms per frame (%.1f frames per processor second)\n", r.cpuMsPerFrame,
                r.cpuMsPerFrame > 0 ? 1000 / r.cpuMsPerFrame : 0.0);
    std::printf("  model build     %8.2f ms median, %8.2f ms fastest\n", r.buildMs, r.buildMinMs);
    std::printf("  compute only    %8.2f ms median, %8.2f ms fastest\n", r.computeMs, r.computeMinMs);
    std::printf("  build / compute %8.2f median,    %8.2f fastest (target <= 2)\n",
                r.computeMs > 0 ? r.buildMs / r.computeMs : 0.0,
                r.computeMinMs > 0 ? r.buildMinMs / r.computeMinMs : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DEMO.tap DEMO.ter [SECONDS]\n", argv[0]);
        return 2;
    }
    const double seconds = argc > 3 ? std::atof(argv[3]) : 5.0;
    if (!TPreviewForm::OpenGLAvailable()) {
        std::fprintf(stderr, "no OpenGL on this display\n");
        return 1;
    }

    Project pr;
    common::IniFile ini;
    if (!ini.load(argv[1])) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    ReadProject(pr, ini);
    if (!ImportTerrainFile(pr, argv[2], {}).ok) {
        std::fprintf(stderr, "cannot import %s\n", argv[2]);
        return 1;
    }
    ScaleBitmap(pr, {});
    BuildCurves(pr);
    report("demo terrain 257 x 257, PolySize 1", measure(pr, 1, seconds));

    // The same flight four times as large over a 1025 x 1025 terrain.
    Project big;
    ReadProject(big, ini);
    big.MapWidth = big.MapHeight = 1025;
    big.Heights.resize(1025, 1025);
    for (int x = 0; x < 1025; ++x)
        for (int y = 0; y < 1025; ++y)
            big.Heights.ref(x, y) =
                -36 + 32 * std::sin(x / 76.0) * std::cos(y / 92.0) + 16 * std::sin((x + y) / 164.0);
    for (int p : {kCameraPath, kTargetPath})
        for (auto& pt : big.Paths[p].Points)
            for (int c : {kColX, kColY, kColZ})
                pt.Values[static_cast<std::size_t>(c)] *= 4;
    big.SkyAlt *= 4;
    ScaleBitmap(big, {});
    BuildCurves(big);
    report("1025 x 1025 terrain, PolySize 4", measure(big, 4, seconds));
    // For scale: the whole large terrain at full detail (no target).
    report("1025 x 1025 terrain, PolySize 1", measure(big, 1, seconds));
    return 0;
}
