// The render farm on this computer: 48 frames of the sample flight at
// 160 x 120 rendered with POV-Ray through local:1, local:2 and a one-node
// Slurm cluster started for the run, one after the other. Prints each wall
// time, the speedup over local:1 and Slurm's overhead per task.
//   routely_farm_bench TERRAIN.ter FLIGHT.cpf [FRAMES]
#include "common/fileio.h"
#include "common/jobs.h"
#include "common/numtext.h"
#include "common/prompter.h"
#include "common/testing/files.h"
#include "common/testing/slurmcluster.h"
#include "routely/povanim.h"
#include "routely/routely.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>

namespace {

struct Timed {
    double seconds = 0;
    bool ok = false;
    std::string error;
};

Timed renderOnce(routely::Routely& r, const std::string& dir, int frames, const std::string& farmText,
                 int chunk) {
    Timed t;
    routely::PovAnimationSettings s;
    s.width = 160;
    s.height = 120;
    s.first = 1;
    s.last = frames;
    routely::PovAnimation a;
    std::string err;
    if (!routely::writePovAnimation(r, dir, s, a, &err)) {
        t.error = err;
        return t;
    }
    common::jobs::RunOptions o;
    o.workDir = dir;
    o.jobName = "farm-bench";
    o.pollSeconds = 0.2;
    o.tasksPerArrayTask = chunk;
    const auto farm = common::jobs::parseFarm(farmText);
    const auto t0 = std::chrono::steady_clock::now();
    const auto res = routely::renderPovAnimation(a, *farm, o);
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    t.ok = res.allDone();
    t.error = res.error;
    if (!t.ok && t.error.empty()) {
        t.error = common::formatInt(static_cast<std::int64_t>(res.failed().size())) + " frames failed:";
        for (std::size_t i : res.failed()) {
            std::string log;
            common::readTextFile(res.tasks[i].log, log);
            t.error += "\n  frame " + common::formatInt(static_cast<std::int64_t>(i) + 1) + ": " +
                       res.tasks[i].message + "; its log:\n" + log;
        }
    }
    return t;
}

std::string secs(double s) {
    return common::formatFixed(s, 2) + " s";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: routely_farm_bench TERRAIN.ter FLIGHT.cpf [FRAMES]\n";
        return 2;
    }
    const int frames = argc > 3 ? std::atoi(argv[3]) : 48;
    common::ScriptedPrompter prompter;
    routely::Routely r(prompter);
    if (!r.loadTerrain(argv[1]) || !r.loadCpf(argv[2])) {
        std::cerr << "routely_farm_bench: cannot read " << argv[1] << " or " << argv[2] << "\n";
        return 1;
    }
    const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
    suitetest::SlurmCluster cluster;
    const bool slurm = cluster.start();
    suitetest::TempDir tmp("farm-bench");
    const std::string base = slurm ? cluster.sharedDir() : tmp.str();
    std::cout << frames << " frames of the sample flight at 160 x 120 with POV-Ray, " << cpus
              << " processors\n";

    struct Row {
        const char* name;
        std::string farm;
        int chunk;
        Timed t;
    };
    std::vector<Row> rows = {{"local:1", "local:1", 1, {}}, {"local:2", "local:2", 1, {}}};
    if (slurm) {
        // The default: as many array tasks as processors, each taking the
        // next frame not yet taken; then one array task a frame, for the
        // cluster's cost per task.
        rows.push_back({"slurm", "slurm:" + cluster.partition(), 0, {}});
        rows.push_back({"slurm, 1 frame a task", "slurm:" + cluster.partition(), 1, {}});
    }
    int n = 0;
    for (auto& row : rows) {
        row.t = renderOnce(r, base + "/run" + std::to_string(++n), frames, row.farm, row.chunk);
        if (!row.t.ok) {
            std::cerr << "routely_farm_bench: " << row.name << ": " << row.t.error << "\n";
            return 1;
        }
    }
    const double one = rows[0].t.seconds;
    // A frame's own work is local:1's time per frame; on N processors the
    // frames would ideally take local:1 / N. What a farm adds beyond that,
    // spread over the frames (each holding one processor), is its overhead
    // per task.
    auto overhead = [&](double wall) { return (wall - one / cpus) * cpus / frames; };
    std::printf("  %-24s %10s %9s %18s  %s\n", "farm", "wall", "speedup", "overhead a task", "targets");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double speedup = one / rows[i].t.seconds;
        std::string verdict;
        if (i == 1) verdict = speedup >= 1.7 ? "1.7x met" : "1.7x NOT met";
        if (i == 3) verdict = "(the cluster's cost per task, for comparison)";
        if (i == 2)
            verdict = std::string(speedup >= 1.7 ? "1.7x met" : "1.7x NOT met") + ", " +
                      (overhead(rows[i].t.seconds) <= 0.5 ? "0.5 s met" : "0.5 s NOT met");
        std::printf("  %-24s %10s %8sx %18s  %s\n", rows[i].name, secs(rows[i].t.seconds).c_str(),
                    common::formatFixed(speedup, 2).c_str(),
                    i == 0 ? "" : secs(overhead(rows[i].t.seconds)).c_str(), verdict.c_str());
    }
    if (!slurm) std::printf("  Slurm skipped: %s\n", cluster.reason().c_str());
    cluster.stop();
    return 0;
}
