// The map redraw as a drag does it (move the selection, rebuild the curves,
// copy the shaded map, draw both paths' curves and points, paint the window)
// on a 1025 x 1025 terrain at scale 1x with 50 camera and 20 target points,
// against a plain blit of a picture of the same size onto a window of the
// same size. Prints the medians and their ratio.
#include "model/maprender.h"
#include "model/project.h"
#include "model/splines.h"
#include "ui/session.h"
#include "ui/tmapform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <cmath>
#include <iostream>
#include <map>

using namespace vistaglide;

namespace {

constexpr int kSize = 1025;

// Answers nothing: the benchmark asks no questions.
class SilentPrompter : public common::ScriptedPrompter {};

struct Bench {
    SilentPrompter prompter;
    ui::Session s{prompter, std::string("/nonexistent/Vistaglide.ini")};
    Bench() {
        s.createWindows();
        Project& pr = s.pr;
        pr.MapWidth = pr.MapHeight = kSize;
        pr.Heights.resize(kSize, kSize);
        for (int x = 0; x < kSize; ++x)
            for (int y = 0; y < kSize; ++y)
                pr.Heights.ref(x, y) = 100 * std::sin(x * 0.01) * std::cos(y * 0.013) + 0.05 * x;
        ScaleBitmap(pr, {});
        for (int p = 0; p < 2; ++p) {
            const int n = p == kCameraPath ? 50 : 20;
            for (int i = 0; i < n; ++i) {
                const double a = 2 * M_PI * i / n;
                const double r = p == kCameraPath ? 400 : 150;
                TControlPoint pt;
                pt.Values = NewPointValues(pr, p, 512 + r * std::cos(a), 512 + r * std::sin(a));
                pt.Selected = p == kCameraPath && i % 5 == 0;
                pr.Paths[p].Points.push_back(pt);
            }
        }
        s.map->show();
        s.RedrawMap(true);
        exposed(s.map);
    }
    // Paints reach the screen only once the window is exposed.
    static void exposed(QWidget* w) {
        QElapsedTimer t;
        t.start();
        while (!(w->windowHandle() && w->windowHandle()->isExposed()) && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
    }
};

Bench& bench() {
    static Bench* b = new Bench;
    return *b;
}

void BM_MapRedraw(benchmark::State& state) {
    Bench& b = bench();
    int dir = 1;
    for (auto _ : state) {
        MoveSelected(b.s.pr, kCameraPath, 0, dir);
        dir = -dir;
        b.s.RedrawMap(true);
        b.s.map->view()->repaint();
    }
}

// A window that only shows a picture of the map's size.
class BlitView : public QWidget {
  public:
    explicit BlitView(const QImage& img) : img_(img) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(img.size());
    }

  protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.drawImage(e->rect(), img_, e->rect());
    }

  private:
    QImage img_;
};

void BM_PlainBlit(benchmark::State& state) {
    Bench& b = bench();
    QImage img = b.s.map->view()->image().copy();
    BlitView view(img);
    view.show();
    Bench::exposed(&view);
    for (auto _ : state)
        view.repaint();
}

BENCHMARK(BM_MapRedraw)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_PlainBlit)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Prints the two medians and their ratio after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians_[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double redraw = medians_["BM_MapRedraw"], blit = medians_["BM_PlainBlit"];
        if (redraw > 0 && blit > 0)
            std::cout << "map redraw median " << redraw << " ms, plain blit median " << blit << " ms, ratio "
                      << redraw / blit << " (targets: redraw <= 16 ms, ratio <= 3)\n";
    }

  private:
    std::map<std::string, double> medians_;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
