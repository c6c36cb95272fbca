// The preview's playback over a big terrain with the camera a few units
// above the ground, for one detail setting:
//   vistaglide_detail_bench TERRAIN.ter adaptive|uniform [SECONDS] [ERROR]
// prints
//   N x N terrain, adaptive: playback F fps, screen error E px, model build B s, memory M MiB
// (uniform: "uniform step S"), then the triangles drawn per frame and the
// processor time per frame. The screen error is the largest seen in the
// frames sampled; for the uniform model it is that of its grid step as the
// detail levels measure it. Memory is the growth of the resident size from
// before the model build to the end of the playback (the model, OpenGL's
// copies and the blocks made while flying).
#include "io/terrainimport.h"
#include "model/maprender.h"
#include "model/splines.h"
#include "model/terrainmodel.h"
#include "ui/previewform.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSpinBox>
#include <QTimer>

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

using namespace vistaglide;
using namespace vistaglide::ui;

namespace {

void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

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

// A ring round the middle at a third of the terrain's size, four units
// above the ground, looking ahead along the ring at the ground.
void lowFlight(Project& pr) {
    const double n = pr.MapWidth - 1.0, c = n / 2, r = n * 0.3;
    for (int p : {kCameraPath, kTargetPath})
        pr.Paths[p].Points.clear();
    pr.Paths[kCameraPath].Joined = true;
    const int points = 24;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * M_PI * i / points;
        const double x = c + r * std::cos(a), y = c + r * std::sin(a);
        TControlPoint cam;
        cam.Values.assign(static_cast<std::size_t>(pr.ColumnCount(kCameraPath)), 0.0);
        cam.Values[kColX] = x;
        cam.Values[kColY] = y;
        cam.Values[kColZ] = pr.HeightAt(std::lround(x), std::lround(y)) + 4;
        cam.Values[kColVelocity] = 40;
        pr.Paths[kCameraPath].Points.push_back(cam);
        const double b = a + 0.15, tx = c + r * std::cos(b), ty = c + r * std::sin(b);
        TControlPoint tgt;
        tgt.Values.assign(static_cast<std::size_t>(pr.ColumnCount(kTargetPath)), 0.0);
        tgt.Values[kColX] = tx;
        tgt.Values[kColY] = ty;
        tgt.Values[kColZ] = pr.HeightAt(std::lround(tx), std::lround(ty));
        pr.Paths[kTargetPath].Points.push_back(tgt);
    }
    BuildCurves(pr);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TERRAIN.ter adaptive|uniform [SECONDS] [ERROR]\n", argv[0]);
        return 2;
    }
    const bool adaptive = std::strcmp(argv[2], "adaptive") == 0;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 5.0;
    const double maxError = argc > 4 ? std::atof(argv[4]) : 1.0;
    if (!TPreviewForm::OpenGLAvailable()) {
        std::fprintf(stderr, "no OpenGL on this display\n");
        return 1;
    }
    Project pr;
    if (!ImportTerrainFile(pr, argv[1], {}).ok) {
        std::fprintf(stderr, "cannot import %s\n", argv[1]);
        return 1;
    }
    ScaleBitmap(pr, {}); // as the import does: the map and its range of heights
    lowFlight(pr);
    common::ScriptedPrompter prompter;
    ViewLinks links(pr, prompter);
    TPreviewForm preview(links);
    preview.resize(640, 520);
    preview.show();
    wait(300);
    if (!preview.hasView()) {
        std::fprintf(stderr, "no OpenGL on this display\n");
        return 1;
    }
    preview.DetailCombo->setCurrentIndex(adaptive ? 1 : 0);
    preview.PolySizeEdit->setValue(1);
    preview.ErrorEdit->setValue(maxError);

    const double before = residentMiB(), buildCpu0 = processSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    preview.BuildModel(); // on the spot: no progress dialog here
    const double build = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double buildCpu = processSeconds() - buildCpu0;
    if (!preview.hasModel()) {
        std::fprintf(stderr, "no model\n");
        return 1;
    }
    const int step = adaptive ? 0 : preview.model()->terrain.polySize;

    // The uniform model's error as the detail levels measure it.
    terrain::LodTerrain levels;
    if (!adaptive) ComputeTerrainLod(pr, levels, {});

    // A picture of the view part way along the flight (at DETAIL_POSITION,
    // 2.5 by default), when asked for.
    if (const char* picture = std::getenv("DETAIL_PICTURE")) {
        const char* at = std::getenv("DETAIL_POSITION");
        preview.SetPosition(at ? std::atof(at) : 2.5);
        wait(300);
        preview.grabFrame().save(picture);
    }
    preview.SetPosition(0.0);
    wait(200);
    std::vector<double> errors, triangles;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (adaptive) {
            if (const auto* s = preview.lodSelection()) {
                errors.push_back(s->screenError);
                triangles.push_back(static_cast<double>(s->triangles));
            }
            return;
        }
        const PreviewView& v = preview.lastView();
        terrain::LodView lv;
        lv.eye[0] = v.eye.x, lv.eye[1] = v.eye.y, lv.eye[2] = v.eye.z;
        for (auto& p : lv.planes.p)
            p[0] = p[1] = p[2] = 0, p[3] = 1;
        lv.nearDistance = 0.1; // the near plane
        const QWidget* view = preview.findChild<QWidget*>("PreviewView");
        lv.pixelsPerUnit = view->height() * v.zoom * (view->width() / double(view->height())) / 2;
        errors.push_back(levels.uniformScreenError(lv, step));
        triangles.push_back(preview.blocksDrawn() * 2.0 * kBlockQuads * kBlockQuads);
    });
    QElapsedTimer clock;
    clock.start();
    const double cpu0 = processSeconds();
    preview.PlayButtonClick();
    sampler.start(25);
    wait(static_cast<int>(seconds * 1000));
    sampler.stop();
    const double elapsed = clock.elapsed() / 1000.0;
    const double cpu = processSeconds() - cpu0;
    const int frames = preview.framesPlayed();
    preview.PlayButtonClick();
    const double memory = residentMiB() - before;
    std::sort(triangles.begin(), triangles.end());
    const double worst = errors.empty() ? 0 : *std::max_element(errors.begin(), errors.end());
    const std::string mode = adaptive ? "adaptive" : "uniform step " + std::to_string(step);
    std::printf(
        "%d x %d terrain, %s: playback %.1f fps, screen error %.2f px, model build %.2f s, memory %.0f MiB\n",
        pr.MapWidth, pr.MapHeight, mode.c_str(), frames / elapsed, worst, build, memory);
    std::printf("    %.0f triangles a frame (median), %.1f ms processor time a frame, %d frames; "
                "model build %.2f s processor time\n",
                triangles.empty() ? 0.0 : triangles[triangles.size() / 2],
                frames > 0 ? cpu * 1000 / frames : 0.0, frames, buildCpu);
    return 0;
}
