// Frames per second of the 3-D view under the X display it runs on:
//   movie   TERRAIN PATH.cpf OUTDIR  - the movie sequence at 320 x 240 with
//                                      the model at step 3, every frame drawn,
//                                      read back and written as a bitmap;
//                                      the share of read-back and writing
//   preview TERRAIN [FRAMES]         - preview frames of a circling flight,
//                                      model step 3, the default window size
#include "common/prompter.h"
#include "routely/dialogs.h"
#include "routely/model3d.h"
#include "routely/routely.h"
#include "ui/animform.h"
#include "ui/oglwindow.h"

#include <QApplication>
#include <QTest>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

using namespace routely;
using namespace routely::ui;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Processor time of the whole process (all threads, the renderer's too), in
// milliseconds: on a busy shared machine it tells what a frame costs when the
// wall clock also counts the waits for a processor.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// The orientation window of a movie run, timing each step of a frame.
struct TimedMovie : animform {
    using animform::animform;
    double draw = 0, readBack = 0, write = 0;
    int frames = 0;
    void showFrame(const FrameInfo& f) override {
        const auto t0 = Clock::now();
        animform::showFrame(f);
        draw += ms(Clock::now() - t0);
    }
    bool saveFrame(const std::string& path) override {
        std::vector<std::uint8_t> rgb;
        const auto t0 = Clock::now();
        if (!ogl->view()->readFrame(rgb)) return false;
        const auto t1 = Clock::now();
        std::string error;
        const bool ok = writeFrameBitmap(path, ogl->view()->width(), ogl->view()->height(), rgb, &error);
        const auto t2 = Clock::now();
        readBack += ms(t1 - t0);
        write += ms(t2 - t1);
        ++frames;
        if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
        return ok;
    }
};

int movie(const std::string& terrain, const std::string& path, const std::string& out) {
    common::ScriptedPrompter prompter;
    Routely r(prompter);
    if (!r.loadTerrain(terrain) || !r.loadCpf(path)) {
        std::fprintf(stderr, "cannot read %s or %s\n", terrain.c_str(), path.c_str());
        return 1;
    }
    r.options.framesPerSecond = 1000; // the timer does not hold the frames back
    QWidget main;
    main.show();
    OGLWindow w;
    w.rebuildModel(r.terrain, 3, r.waterLevel);
    w.setDrawingSize(320, 240);
    TimedMovie form(r);
    form.mainWindow = &main;
    form.ogl = &w;
    form.setOpenGL(true);
    r.view = &form;
    std::filesystem::create_directories(out);
    const auto t0 = Clock::now();
    const double c0 = cpuMs();
    const int made = r.makeMovie(320, 240, out + "/frame");
    const double total = ms(Clock::now() - t0), cpu = cpuMs() - c0;
    if (made <= 0 || form.frames != made) {
        std::fprintf(stderr, "the movie was not made\n");
        return 1;
    }
    std::printf(
        "movie 320 x 240, model step 3 (%zu triangles), %d frames in %.0f ms: %.1f frames per second\n",
        w.view()->triangleCount(), made, total, made / (total / 1000));
    std::printf("  per frame: %.2f ms drawing, %.2f ms read-back (%.0f%%), %.2f ms writing (%.0f%%), "
                "%.2f ms the rest\n",
                form.draw / made, form.readBack / made, 100 * form.readBack / total, form.write / made,
                100 * form.write / total, (total - form.draw - form.readBack - form.write) / made);
    std::printf("  processor time %.2f ms per frame: %.1f frames per second of processor time\n", cpu / made,
                made / (cpu / 1000));
    return 0;
}

int preview(const std::string& terrain, int frames) {
    common::ScriptedPrompter prompter;
    Routely r(prompter);
    if (!r.loadTerrain(terrain)) return 1;
    const Terrain& t = r.terrain;
    OGLWindow w;
    const auto b0 = Clock::now();
    w.rebuildModel(t, 3, r.waterLevel);
    const double build = ms(Clock::now() - b0);
    const int width = 250, height = viewHeight(250, 1.3333);
    w.setDrawingSize(width, height);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) return 1;
    const double cx = t.mapMaxX / 2.0, cy = t.mapMaxY / 2.0, radius = t.mapMaxX * 0.35;
    auto frameAt = [&](int i) {
        const double a = 2 * kPi * i / frames;
        GLFrame g;
        const double x = cx + radius * std::cos(a), y = cy + radius * std::sin(a);
        const double ground = std::max(t.heightAtRounded(x, y), t.lowest());
        g.camera = {x, t.mapMaxY - y, ground + 60};
        g.target = {cx + radius * std::cos(a + 0.05), cy + radius * std::sin(a + 0.05), ground + 50};
        g.aspect = 1.3333;
        return g;
    };
    w.view()->drawFrame(frameAt(0)); // warm-up
    QApplication::processEvents();
    std::size_t drawn = 0;
    const auto t0 = Clock::now();
    const double c0 = cpuMs();
    for (int i = 0; i < frames; ++i) {
        w.view()->drawFrame(frameAt(i));
        drawn += w.view()->lastDrawn();
        QApplication::processEvents(); // shows the frame
    }
    const double total = ms(Clock::now() - t0), cpu = cpuMs() - c0;
    std::printf("preview %d x %d over %d x %d, model step 3 (%zu triangles, built in %.0f ms): %d frames in "
                "%.0f ms: %.1f frames per second, %zu triangles drawn per frame\n",
                width, height, t.width(), t.length(), w.view()->triangleCount(), build, frames, total,
                frames / (total / 1000), drawn / frames);
    std::printf("  processor time %.2f ms per frame: %.1f frames per second of processor time\n",
                cpu / frames, frames / (cpu / 1000));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (probeOpenGL() != GLProbe::Ok) {
        std::fprintf(stderr, "routely_gl_bench: no OpenGL display\n");
        return 1;
    }
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "movie" && argc == 5) return movie(argv[2], argv[3], argv[4]);
    if (mode == "preview" && argc >= 3) return preview(argv[2], argc > 3 ? std::stoi(argv[3]) : 200);
    std::fprintf(stderr, "usage: routely_gl_bench movie TERRAIN PATH OUTDIR | preview TERRAIN [FRAMES]\n");
    return 2;
}
