// Times the editor window's list work on large files, offscreen:
//  - showing a generated surface map of 2000 layers in the file list and
//    selecting a layer (the first fill), and RefreshFile after an edit of
//    that layer, reported as a ratio to the first fill of the same run;
//  - one keystroke in the tag filter on a world of 5000 tags.
#include "common/prompter.h"
#include "common/qt/fontpolicy.h"
#include "tagfile/tagfile.h"
#include "ui/tagtreeview.h"
#include "ui/tgfileview.h"
#include "ui/tune.h"

#include "tagbytes.h"
#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

using benchbytes::f32;
using namespace worldtuner::ui;
using benchbytes::tag;

std::string layer(const std::string& name, const std::string& children) {
    std::string two = f32(10) + f32(90);
    return tag("SRFL",
               children + tag("NAME", name + std::string(1, '\0')) +
                   tag("TERM", tag("DIFC", std::string("\x64\0\x64\0\x64\0", 6)) + tag("BMAM", f32(0.2f)) +
                                   tag("MTER", f32(0.5f))) +
                   tag("DENS", tag("COVR", f32(1)) + tag("ALTE", two) + tag("ALTL", two) + tag("ALTF", two) +
                                   tag("SLPE", two) + tag("SLPL", two) + tag("SLPF", two)));
}

// 40 layers of 49 sublayers each under one root layer: 2000 layers.
std::string surfaceMap() {
    std::string groups;
    for (int g = 0; g < 40; ++g) {
        std::string subs;
        for (int k = 0; k < 49; ++k)
            subs += layer("Layer " + std::to_string(g) + "." + std::to_string(k), "");
        groups += layer("Group " + std::to_string(g), subs);
    }
    return "TERRAGENSURFMAP2" + layer("All", groups);
}

// A world of 5000 tags: 50 sections of 99 values under ATLI, and WLDG.
std::string bigWorld() {
    std::string atli;
    for (int s = 0; s < 50; ++s) {
        std::string values;
        for (int v = 0; v < 99; ++v)
            values +=
                tag("V" + std::string(1, char('A' + v / 26 % 26)) + std::string(1, char('A' + v % 26)) + "X",
                    f32(static_cast<float>(v)));
        atli +=
            tag("S" + std::string(1, char('A' + s / 26)) + std::string(1, char('A' + s % 26)) + "X", values);
    }
    return "TERRAGENWORLD2  " + tag("WLDG", tag("IMWI", f32(640)) + tag("IMHI", f32(480))) +
           tag("ATLI", atli) + tag("WATR", tag("LEVL", f32(0)));
}

// The n-th child of a branch (counted from 0).
worldtuner::tTagTree* child(worldtuner::tTagTree* branch, int n) {
    worldtuner::tTagTree* c = static_cast<worldtuner::tTagBranch*>(branch)->Head;
    while (c && n-- > 0)
        c = c->Next;
    return c;
}

// A layer in the middle of the map.
worldtuner::tTagTree* middleLayer(worldtuner::tTagFile& f) {
    return child(child(f.Root.get(), 20), 25);
}

std::unique_ptr<worldtuner::tTagFile> load(const std::string& image, const char* name) {
    auto f = std::make_unique<worldtuner::tTagFile>();
    f->FileName = name;
    f->LoadFromBytes(common::Bytes(image.begin(), image.end()));
    return f;
}

struct Window {
    common::ScriptedPrompter prompter;
    std::unique_ptr<TTune> tune;
    Window() {
        TTune::Setup s;
        s.prompter = &prompter;
        s.iniPath = "/nonexistent/wt.ini";
        tune = std::make_unique<TTune>(s);
        tune->show();
        QApplication::processEvents();
    }
};

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Showing the surface map and selecting a layer: the first fill.
void SurfaceMapFill(benchmark::State& state) {
    const std::string image = surfaceMap();
    Window w;
    for (auto _ : state) {
        state.PauseTiming();
        w.tune->TerraFiles1->CloseAll();
        auto file = load(image, "big.srf");
        worldtuner::tTagTree* target = middleLayer(*file);
        state.ResumeTiming();
        QTreeWidgetItem* item = w.tune->TerraFiles1->ShowFile(std::move(file));
        item->setExpanded(true);
        w.tune->TerraFiles1->setCurrentItem(w.tune->TerraFiles1->ItemFor(target));
        benchmark::DoNotOptimize(w.tune->TerraFiles1->currentItem());
    }
}
BENCHMARK(SurfaceMapFill)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// RefreshFile after an edit of the selected layer, against the first fill
// of the same run ("ratio" must stay at or below 2).
void RefreshAfterEdit(benchmark::State& state) {
    const std::string image = surfaceMap();
    Window w;
    std::vector<double> fills;
    for (int i = 0; i < 9; ++i) {
        w.tune->TerraFiles1->CloseAll();
        auto file = load(image, "big.srf");
        worldtuner::tTagTree* target = middleLayer(*file);
        auto t0 = std::chrono::steady_clock::now();
        QTreeWidgetItem* item = w.tune->TerraFiles1->ShowFile(std::move(file));
        item->setExpanded(true);
        w.tune->TerraFiles1->setCurrentItem(w.tune->TerraFiles1->ItemFor(target));
        fills.push_back(msSince(t0));
    }
    worldtuner::tTagTree* layer = w.tune->TerraFiles1->SelectedTree();
    std::vector<double> refreshes;
    float v = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        layer->FindSingles("DENS.COVR")->SetSingle(0, v += 0.001f);
        w.tune->TerraFiles1->RefreshFile(w.tune->TerraFiles1->topLevelItem(0), layer);
        double ms = msSince(t0);
        refreshes.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["first_fill_ms"] = median(fills);
    state.counters["refresh_ms"] = median(refreshes);
    state.counters["ratio"] = median(refreshes) / median(fills);
}
BENCHMARK(RefreshAfterEdit)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

// One keystroke in the tag filter on a world of 5000 tags: typing a letter
// after an empty filter, and deleting it again (which shows every tag).
void TagFilterKeystroke(benchmark::State& state) {
    Window w;
    w.tune->TerraFiles1->setCurrentItem(w.tune->TerraFiles1->ShowFile(load(bigWorld(), "big.tgw")));
    w.tune->PageControl1->setCurrentWidget(w.tune->EditSheet);
    QApplication::processEvents();
    bool typed = false;
    for (auto _ : state) {
        w.tune->TagFilter->setText(typed ? QString() : QString("A"));
        typed = !typed;
        QApplication::processEvents(); // the repaint the user waits for
    }
}
BENCHMARK(TagFilterKeystroke)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    common::applyFontPolicy(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
