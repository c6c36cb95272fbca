// The 3-D view over a big terrain with the camera a few units above the
// ground, for one detail setting:
//   routely_detail_bench TERRAIN.ter adaptive|uniform [FRAMES] [ERROR]
// prints
//   N x N terrain, adaptive: playback F fps, screen error E px, model build B s, memory M MiB
// (uniform: "uniform step S", the step the model is really built at), then
// the triangles drawn per frame and the processor time per frame. Frames
// are drawn one after another at 320 x 240 (the movie's size) round a ring
// flight. The screen error is the largest of the frames; for the uniform
// model it is that of its grid step as the detail levels measure it.
// Memory is the growth of the resident size from before the model build to
// the end of the flight.
#include "common/prompter.h"
#include "routely/model3d.h"
#include "routely/routely.h"
#include "ui/oglwindow.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

using namespace routely;
using namespace routely::ui;
using Clock = std::chrono::steady_clock;

namespace {

double residentMiB() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TERRAIN.ter adaptive|uniform [FRAMES] [ERROR]\n", argv[0]);
        return 2;
    }
    if (probeOpenGL() != GLProbe::Ok) {
        std::fprintf(stderr, "no OpenGL display\n");
        return 1;
    }
    const bool adaptive = std::strcmp(argv[2], "adaptive") == 0;
    const int frames = argc > 3 ? std::atoi(argv[3]) : 300;
    const double maxError = argc > 4 ? std::atof(argv[4]) : 1.0;
    common::ScriptedPrompter prompter;
    Routely r(prompter);
    if (!r.loadTerrain(argv[1])) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const Terrain& t = r.terrain;
    OGLWindow w;
    w.view()->maxError = [maxError] { return maxError; };
    w.setDrawingSize(320, 240);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) return 1;

    const double before = residentMiB(), buildCpu0 = processSeconds();
    const auto b0 = Clock::now();
    w.rebuildModel(t, 1, r.waterLevel, adaptive);
    const double build = std::chrono::duration<double>(Clock::now() - b0).count();
    const double buildCpu = processSeconds() - buildCpu0;
    const int step = adaptive ? 0 : modelStepUsed(t.mapMaxX, t.mapMaxY, 1);
    terrain::LodTerrain levels;
    if (!adaptive) buildTerrainLevels(t, levels);

    // A ring at a third of the terrain's size round the middle, four units
    // above the ground, looking ahead along it at the ground.
    const double cx = t.mapMaxX / 2.0, cy = t.mapMaxY / 2.0, radius = t.mapMaxX * 0.3;
    auto frameAt = [&](int i) {
        const double a = 2 * kPi * i / frames, b = a + 0.15;
        const double x = cx + radius * std::cos(a), y = cy + radius * std::sin(a);
        const double tx = cx + radius * std::cos(b), ty = cy + radius * std::sin(b);
        GLFrame g;
        g.camera = {x, t.mapMaxY - y, t.heightAtRounded(x, y) + 4.0};
        g.target = {tx, ty, t.heightAtRounded(tx, ty)};
        g.aspect = 320.0 / 240;
        return g;
    };
    w.view()->drawFrame(frameAt(0)); // warm-up
    QApplication::processEvents();
    // A picture of a frame (DETAIL_FRAME, the first by default), when asked for.
    if (const char* picture = std::getenv("DETAIL_PICTURE")) {
        const char* at = std::getenv("DETAIL_FRAME");
        w.view()->drawFrame(frameAt(at ? std::atoi(at) : 0));
        std::vector<std::uint8_t> rgb;
        if (w.view()->readFrame(rgb))
            QImage(rgb.data(), 320, 240, 320 * 3, QImage::Format_RGB888).mirrored().save(picture);
    }
    std::vector<double> errors, triangles;
    const auto t0 = Clock::now();
    const double c0 = processSeconds();
    for (int i = 0; i < frames; ++i) {
        const GLFrame g = frameAt(i);
        w.view()->drawFrame(g);
        QApplication::processEvents(); // shows the frame
        if (adaptive) {
            errors.push_back(w.view()->lodSelection().screenError);
        } else {
            terrain::LodView lv;
            lv.eye[0] = g.camera.x, lv.eye[1] = g.camera.y, lv.eye[2] = g.camera.z;
            for (auto& p : lv.planes.p)
                p[0] = p[1] = p[2] = 0, p[3] = 1;
            lv.nearDistance = 0.4; // the near plane
            lv.pixelsPerUnit = 240 / (2 * std::tan(std::atan(1 / g.zoom)));
            if (i % 10 == 0) errors.push_back(levels.uniformScreenError(lv, step));
        }
        triangles.push_back(static_cast<double>(w.view()->lastDrawn()));
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = processSeconds() - c0;
    const double memory = residentMiB() - before;
    std::sort(triangles.begin(), triangles.end());
    const double worst = errors.empty() ? 0 : *std::max_element(errors.begin(), errors.end());
    const std::string mode = adaptive ? "adaptive" : "uniform step " + std::to_string(step);
    std::printf(
        "%d x %d terrain, %s: playback %.1f fps, screen error %.2f px, model build %.2f s, memory %.0f MiB\n",
        t.width(), t.length(), mode.c_str(), frames / elapsed, worst, build, memory);
    std::printf("    %.0f triangles a frame (median), %.1f ms processor time a frame, %d frames; "
                "model build %.2f s processor time\n",
                triangles[triangles.size() / 2], cpu * 1000 / frames, frames, buildCpu);
    return 0;
}
