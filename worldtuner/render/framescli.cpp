/*
 * Runs the --render-frames command. The arguments name the farm, an optional Terragen program and
 * the worlds; the options file is loaded, and every world is opened before anything is started.
 * One FarmQueue run is then driven from this thread and ticked every 100 ms until it ends. SIGINT
 * and SIGTERM only set a flag, which the loop turns into a single Abort(), and the earlier
 * handlers are restored on every path after the start. Progress goes to `out`, failures go to
 * `err`, and the return value is the process's exit status.
 */
#include "render/framescli.h"

#include "common/fileio.h"
#include "common/jobs.h"
#include "common/numtext.h"
#include "common/process.h"
#include "render/farmqueue.h"
#include "tagfile/tagfile.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <ostream>
#include <thread>

namespace worldtuner {

namespace {

// Written by the signal handler and read by the polling loop; this atomic flag is the only state
// the handler touches.
std::atomic<bool> gStop{false};

extern "C" void stopOnSignal(int) {
    gStop = true;
}

} // namespace

int RenderFramesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    auto fail = [&](const std::string& text) {
        err << "worldtuner: " << text << "\n";
        return 1;
    };
    std::string farmText = "local", terragen;
    std::vector<std::string> worlds;
    // Example: "--farm slurm:gpu a.tgw b.tgw" gives the farm text "slurm:gpu" and the worlds a.tgw
    // and b.tgw. A value is taken as it stands, even when it begins with "--".
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--farm" || a == "--terragen") {
            if (i + 1 >= args.size()) return fail(a + " needs a value.\nUsage:\n" + kRenderFramesUsage);
            (a == "--farm" ? farmText : terragen) = args[++i];
        } else if (a.rfind("--", 0) == 0) {
            return fail("Unknown option " + a + " of --render-frames.\nUsage:\n" + kRenderFramesUsage);
        } else {
            worlds.push_back(a);
        }
    }
    if (worlds.empty())
        return fail(std::string("--render-frames needs the world files to render.\nUsage:\n") +
                    kRenderFramesUsage);
    std::string why;
    // The farm text defaults to "local"; when parseFarm rejects a text, it puts the reason in
    // `why`.
    const auto farm = common::jobs::parseFarm(farmText, &why);
    if (!farm) return fail("--farm " + why);

    WtOptions options;
    const std::string ini = WtOptions::DefaultPath();
    if (!options.LoadFile(ini, &why)) return fail(why);
    // --terragen replaces the options' program for this run only; nothing is saved.
    if (!terragen.empty()) options.TerragenPath = terragen;
    // Here a renderer that cannot be found is told before anything is
    // written; a cluster's nodes may have it where this computer has not.
    if (farm->kind == common::jobs::Farm::Kind::Local) {
        // No arguments are needed here: the call only shows which program would really be started,
        // which is Wine for a ".exe" when Wine is found, and otherwise the Terragen path itself.
        const ProgramCall call = TerragenCall(options.TerragenPath, {}, common::findProgram("wine"));
        if (common::findProgram(call.Program).empty())
            return fail("Terragen \"" + options.TerragenPath + "\" cannot be started: no such program" +
                        (call.ThroughWine ? std::string(" (started through Wine)") : std::string()) +
                        ". Give its path with --terragen, or as TerragenPath in " + ini + ".");
    }

    common::ConsolePrompter prompter(out, err, "worldtuner");
    std::vector<std::unique_ptr<tTagFile>> files;
    std::vector<QueueFile> queue;
    try {
        for (const std::string& w : worlds) {
            // The files stay open in `files` for the whole run because the queue holds only their
            // roots. `files` is declared before the queue, so the queue is destroyed first, while
            // the worlds are still open.
            auto f = std::make_unique<tTagFile>(w, &prompter);
            if (f->Kind != kWorld || !dynamic_cast<tWorldTree*>(f->Root.get()))
                return fail("\"" + w + "\" is not a Terragen world file.");
            queue.push_back({w, f->Root.get()});
            files.push_back(std::move(f));
        }
    } catch (const std::exception& e) {
        return fail(e.what());
    }

    FarmQueue q(DefaultEnvironment(), options);
    q.Farm = *farm;
    const std::size_t total = queue.size();
    std::size_t finished = 0;
    q.OnNote = [&](const std::string& line) { out << line << "\n" << std::flush; };
    // Only the ends of frames are printed, numbered in the order they end, e.g. "[3/10] /w/a.tgw
    // done: /w/a.bmp".
    q.OnFrame = [&](std::size_t i, const FarmFrame& f) {
        using common::jobs::TaskState;
        if (f.Status.state != TaskState::Done && f.Status.state != TaskState::Failed) return;
        ++finished;
        out << "[" << finished << "/" << total << "] " << f.Path << " "
            << (f.Status.state == TaskState::Done ? "done: " + f.Picture
                                                  : "FAILED (" + f.Status.message + ")")
            << "\n"
            << std::flush;
        (void)i;
    };
    out << "Rendering " << total << " frames with " << options.TerragenPath << " on "
        << common::jobs::farmText(*farm) << "\n"
        << std::flush;

    // The flag is cleared in case an earlier call in this process left it set. The handlers go in
    // before Start, so a signal during the start only sets the flag.
    gStop = false;
    struct sigaction act = {}, oldInt = {}, oldTerm = {};
    act.sa_handler = stopOnSignal;
    sigemptyset(&act.sa_mask);
    ::sigaction(SIGINT, &act, &oldInt);
    ::sigaction(SIGTERM, &act, &oldTerm);
    try {
        q.Start(queue);
    } catch (const std::exception& e) {
        ::sigaction(SIGINT, &oldInt, nullptr);
        ::sigaction(SIGTERM, &oldTerm, nullptr);
        return fail(e.what());
    }
    // Tick() turns false only after the run has ended and its reports are taken; Stopping() keeps
    // a second Ctrl+C from calling Abort() again.
    while (q.Tick()) {
        if (gStop && !q.Stopping()) {
            err << "worldtuner: cancelling the frames not done ...\n" << std::flush;
            q.Abort();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGTERM, &oldTerm, nullptr);

    if (!q.Error().empty()) return fail(q.Error());
    if (q.Cancelled()) return fail("rendering cancelled; no frame of it is left running or queued.");
    // A frame counts as bad when the run failed it, or when the run reported it done but its
    // picture is absent.
    std::vector<std::size_t> bad = q.FailedFrames();
    for (std::size_t i = 0; i < q.Frames().size(); ++i) {
        const FarmFrame& f = q.Frames()[i];
        if (f.Status.state == common::jobs::TaskState::Done && !common::fileExists(f.Picture))
            bad.push_back(i);
    }
    if (bad.empty()) {
        out << "All " << total << " frames rendered; each picture is beside its world.\n";
        return 0;
    }
    err << "worldtuner: " << bad.size() << " of " << total << " frames failed:\n";
    for (std::size_t i : bad) {
        const FarmFrame& f = q.Frames()[i];
        const bool failed = f.Status.state == common::jobs::TaskState::Failed;
        err << "  " << f.Path << ": "
            << (failed ? f.Status.message : "its picture " + f.Picture + " is missing") << "; log "
            << f.Status.log << "\n";
        // Up to the last three lines of the frame's log are printed under it, when the log has
        // any.
        const std::string tail = common::jobs::logTail(f.Status.log, 3);
        if (!tail.empty()) err << tail << "\n";
    }
    return 1;
}

} // namespace worldtuner
