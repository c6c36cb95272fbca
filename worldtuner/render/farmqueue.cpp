/*
 * Prepares world files for rendering on a farm and keeps each frame's outcome. Start prepares
 * every world with a TTerragen renderer through a PlanEnvironment, so that only the command line
 * of each frame is recorded, and then runs all the frames through common::jobs::runTasks on a
 * worker thread. The job layer's callbacks only queue status events and notes under mutex_; drain,
 * called from Tick, Wait and the destructor, applies them on the calling thread. Once ended_ is
 * set, the worker is joined and finish runs. Each frame's progress is mirrored in its world's
 * RenderPath as "Rendering", "Done" or back to "Waiting".
 */
#include "render/farmqueue.h"

#include "common/fileio.h"
#include "common/numtext.h"
#include "tagtree/errors.h"

#include <chrono>
#include <filesystem>
#include <set>

namespace worldtuner {

namespace fs = std::filesystem;
using common::jobs::TaskState;

namespace {

// Files go to the real environment; starting Terragen is only noted, so a
// renderer prepares a frame exactly as for a local render without starting
// anything.
class PlanEnvironment : public RenderEnvironment {
  public:
    explicit PlanEnvironment(RenderEnvironment& real) : real_(real) {}
    double Now() override { return real_.Now(); }
    std::string CurrentDir() override { return real_.CurrentDir(); }
    bool FileExists(const std::string& p) override { return real_.FileExists(p); }
    bool DeleteFile(const std::string& p) override { return real_.DeleteFile(p); }
    bool RenameFile(const std::string& a, const std::string& b) override { return real_.RenameFile(a, b); }
    bool WriteFile(const std::string& p, const std::string& d, std::string* e) override {
        return real_.WriteFile(p, d, e);
    }
    bool ReadTextFile(const std::string& p, std::string& t) override { return real_.ReadTextFile(p, t); }
    std::string FindProgram(const std::string& name) override { return real_.FindProgram(name); }
    // Starts nothing: LastChild is set to 0 and success is reported, so the renderer carries on as
    // it would after a local start.
    bool StartProgram(const std::string&, const std::vector<std::string>&) override {
        LastChild = 0;
        return true;
    }
    // Nothing was started here, so there is nothing to stop.
    bool StopProgram(pid_t) override { return false; }

  private:
    RenderEnvironment& real_;
};

// Falls back to the path as given when it cannot be made absolute; lexically_normal drops "." and
// ".." without reading the disk, so "a/../b.tgw" in /w becomes "/w/b.tgw".
std::string absolutePath(const std::string& p) {
    std::error_code ec;
    const fs::path a = fs::absolute(p, ec);
    return ec ? p : a.lexically_normal().string();
}

} // namespace

// Keeps only world roots whose render path reads exactly "Waiting"; roots that are not worlds are
// dropped.
std::vector<QueueFile> WaitingWorlds(const std::vector<QueueFile>& files) {
    std::vector<QueueFile> out;
    for (const QueueFile& f : files) {
        auto* world = dynamic_cast<tWorldTree*>(f.Root);
        if (world && world->RenderPath() == "Waiting") out.push_back(f);
    }
    return out;
}

FarmQueue::FarmQueue(RenderEnvironment& env, const WtOptions& options) : env_(env), options_(options) {}

// Abort only asks for a stop, so Wait must follow: it joins the worker, so no callback can reach
// this object after it is destroyed.
FarmQueue::~FarmQueue() {
    Abort();
    Wait();
}

void FarmQueue::add(const std::string& line) {
    Log.push_back(line);
    if (OnLog) OnLog(line);
}

void FarmQueue::setState(FarmFrame& f, const char* state) {
    if (auto* world = dynamic_cast<tWorldTree*>(f.Root)) world->SetRenderPath(state);
}

// With `picture` false, a picture already on disk is kept; only the generated world and script are
// deleted.
void FarmQueue::removeGenerated(FarmFrame& f, bool picture) {
    if (!f.GeneratedWorld.empty()) env_.DeleteFile(f.GeneratedWorld);
    if (!f.ScriptFile.empty()) env_.DeleteFile(f.ScriptFile);
    // A picture that turns up after its frame was given up is not a result.
    if (picture && !f.OutputFile.empty() && env_.FileExists(f.OutputFile)) env_.DeleteFile(f.OutputFile);
}

std::vector<std::size_t> FarmQueue::FailedFrames() const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < frames_.size(); ++i)
        if (frames_[i].Status.state == TaskState::Failed) out.push_back(i);
    return out;
}

// A call with an empty list still clears the previous run's frames and results, but starts no
// worker, so Tick then returns false.
void FarmQueue::Start(const std::vector<QueueFile>& worlds) {
    if (Running()) throw worldtuner::Error("The frames started before are still rendering.");
    frames_.clear();
    result_ = {};
    error_.clear();
    cancelled_ = false;
    stop_ = false;
    ended_ = false;
    if (worlds.empty()) return;

    // Each frame is prepared as the local queue prepares it, with files of
    // its own so that frames rendering at once share none.
    PlanEnvironment plan(env_);
    // The per-frame messages are held back until every frame is prepared, so a failed start logs
    // none of them.
    std::vector<std::string> lines;
    // Holds folder plus base name for every frame of this call; a failed insert means the name is
    // already taken.
    std::set<std::string> bases;
    try {
        for (const QueueFile& q : worlds) {
            auto* world = dynamic_cast<tWorldTree*>(q.Root);
            if (!world) throw worldtuner::Error("\"" + q.Path + "\" is not a world file.");
            FarmFrame f;
            f.Path = absolutePath(q.Path);
            f.Root = q.Root;
            TTerragen r(plan, options_);
            r.DashSwitches = DashSwitches;
            r.HideTerragen = Settings.HideTerragen;
            r.ScriptFilePath = ScriptFilePath;
            r.TerrainFile = TerrainFor(world, Settings.SelectedTerrainPath);
            r.WorldFile.clear();
            r.Folder = GeneratedFilesFolder(f.Path, UserFolder);
            // Two worlds of one name (a.tgw, a.TGW) still get files of their own.
            r.BaseName = "_wt_" + fs::path(f.Path).stem().string();
            // For three worlds named a.tgw that share one folder, this gives _wt_a, then _wt_a_2,
            // then _wt_a_3.
            for (int k = 2; !bases.insert(common::joinPath(r.Folder, r.BaseName)).second; ++k)
                r.BaseName = "_wt_" + fs::path(f.Path).stem().string() + "_" + common::formatInt(k);
            // A negative frame number leaves the renderer's own FrameNum as it is.
            if (world->FrameNumber() >= 0) r.FrameNum = world->FrameNumber();
            SetupRenderer(&r, world, kRenderImage, Settings, options_);
            // Set after SetupRenderer so that this value, not whatever SetupRenderer chose, is the
            // one in force.
            r.UniqueNames = false;
            // The world is marked before preparing it, so the outer catch can turn every frame
            // pushed so far, the failing one included, back to "Waiting".
            setState(f, "Rendering");
            f.Folder = r.Folder;
            frames_.push_back(f);
            FarmFrame& added = frames_.back();
            try {
                r.PrepareWorld(world, false);
            } catch (...) {
                // Records the files made before the failure, so the outer catch deletes them; the
                // script is deleted only when no ScriptFilePath was supplied.
                added.GeneratedWorld = r.GeneratedWorld;
                if (r.ScriptFilePath.empty()) added.ScriptFile = r.ScriptFile;
                throw;
            }
            added.WorldFile = r.WorldFile;
            added.GeneratedWorld = r.GeneratedWorld;
            added.ScriptFile = r.SingleFrame ? r.ScriptFile : std::string();
            added.OutputFile = r.OutputFile;
            added.Call = r.LastCall;
            // A single frame is saved next to its world: "/w/a.tgw" gives "/w/a.bmp". The test is
            // case-sensitive, so "A.TGW" gives "A.TGW.bmp".
            if (r.SingleFrame) {
                std::string target = f.Path;
                if (target.size() > 4 && target.compare(target.size() - 4, 4, ".tgw") == 0)
                    target.resize(target.size() - 4);
                added.Picture = target + ".bmp";
            } else {
                added.Picture = r.OutputFile;
            }
            lines.push_back("Rendering " + f.Path + " with terrain: " + r.TerrainFile);
        }
    } catch (...) {
        for (FarmFrame& f : frames_) {
            removeGenerated(f, false);
            setState(f, "Waiting");
        }
        frames_.clear();
        throw;
    }

    // Tasks are built in frames_ order, so a task index from the job layer is also the frame's
    // index.
    std::vector<common::jobs::Task> tasks;
    for (const FarmFrame& f : frames_) {
        common::jobs::Task t;
        t.args.push_back(f.Call.Program);
        t.args.insert(t.args.end(), f.Call.Args.begin(), f.Call.Args.end());
        t.dir = f.Folder;
        t.outputs = {f.OutputFile};
        t.name = fs::path(f.Path).filename().string();
        tasks.push_back(std::move(t));
    }
    // By default the work folder goes beside the first frame's generated files.
    workDir_ = WorkDir.empty() ? common::joinPath(frames_.front().Folder, "_wt_farm") : WorkDir;
    common::jobs::RunOptions o;
    o.workDir = workDir_;
    o.jobName = "worldtuner-frames";
    // The job layer watches stop_; Abort sets it to ask for cancellation.
    o.progress.stop = &stop_;
    o.tasksPerArrayTask = FramesPerTask;
    // This may run off the owner's thread, so it only queues the event; drain applies it.
    o.onChange = [this](std::size_t i, const common::jobs::TaskStatus& s) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back({i, s});
    };
    o.note = [this](const std::string& s) {
        std::lock_guard<std::mutex> lock(mutex_);
        notes_.push_back(s);
    };
    add("Rendering " + common::formatInt(static_cast<std::int64_t>(frames_.size())) + " frames on " +
        common::jobs::farmText(Farm) + ".");
    for (const std::string& l : lines)
        add(l);
    // Copied so that changing Farm during the run does not affect it.
    const common::jobs::Farm farm = Farm;
    worker_ = std::thread([this, farm, tasks = std::move(tasks), o] {
        common::jobs::RunResult r = common::jobs::runTasks(farm, tasks, o);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            result_ = std::move(r);
        }
        // Set only after result_ is stored, so once Tick sees ended_, finish reads the complete
        // result.
        ended_ = true;
    });
}

// If the rename fails, the output keeps its own name and nothing is logged for it.
void FarmQueue::frameDone(FarmFrame& f) {
    add("World file " + f.WorldFile + " rendered.");
    if (f.Picture != f.OutputFile) {
        if (env_.RenameFile(f.OutputFile, f.Picture)) add("Image saved as " + f.Picture + ".");
    }
    if (options_.DeleteScripts && !f.ScriptFile.empty()) env_.DeleteFile(f.ScriptFile);
    if (options_.DeleteWorlds && !f.GeneratedWorld.empty()) env_.DeleteFile(f.GeneratedWorld);
    setState(f, "Done");
}

// The queues are swapped out under the lock and handled without it, so the worker can queue new
// events while callbacks run.
void FarmQueue::drain() {
    std::vector<Event> events;
    std::vector<std::string> notes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events.swap(events_);
        notes.swap(notes_);
    }
    for (const std::string& n : notes) {
        add(n);
        if (OnNote) OnNote(n);
    }
    for (const Event& e : events) {
        // An index outside frames_ is ignored rather than trusted.
        if (e.Frame >= frames_.size()) continue;
        FarmFrame& f = frames_[e.Frame];
        f.Status = e.Status;
        if (e.Status.state == TaskState::Done) {
            frameDone(f);
        } else if (e.Status.state == TaskState::Failed) {
            // The frame can be rendered again; its log stays for the reason.
            removeGenerated(f, true);
            setState(f, "Waiting");
            add("* Render of " + f.Path + " failed: " + e.Status.message + "; its log: " + e.Status.log);
        }
        if (OnFrame) OnFrame(e.Frame, f);
    }
    if ((!events.empty() || !notes.empty()) && Repaint) Repaint();
}

// Frames still neither Done nor Failed, whether still rendering or never reported, go back to
// "Waiting".
void FarmQueue::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        error_ = result_.error;
        cancelled_ = result_.cancelled;
    }
    for (FarmFrame& f : frames_) {
        if (f.Status.state == TaskState::Done || f.Status.state == TaskState::Failed) continue;
        // The renderers have ended (the job layer returns only then): what
        // they wrote can go now, and the frame waits to be rendered again.
        removeGenerated(f, true);
        setState(f, "Waiting");
        f.Status.state = TaskState::Waiting;
        if (cancelled_) add("* Render of " + f.WorldFile + " aborted.");
    }
    if (!error_.empty()) add("* " + error_);
    const auto failed = FailedFrames();
    if (error_.empty() && !cancelled_) {
        if (failed.empty()) {
            add("All " + common::formatInt(static_cast<std::int64_t>(frames_.size())) + " frames rendered.");
            // Nothing of the run is needed any more.
            std::error_code ec;
            // Only after a complete success is the run's work folder removed; fs::remove succeeds
            // only on an empty folder, and errors are ignored.
            fs::remove_all(common::joinPath(workDir_, "farm"), ec);
            fs::remove(workDir_, ec);
        } else {
            add(common::formatInt(static_cast<std::int64_t>(failed.size())) + " of " +
                common::formatInt(static_cast<std::int64_t>(frames_.size())) + " frames failed.");
        }
    }
    // Cleared so that Abort works again in the next run.
    stop_ = false;
    if (Repaint) Repaint();
    if (OnFinished) OnFinished();
}

// Returns true while the run goes on; the second drain picks up events queued between the first
// drain and the end of the worker.
bool FarmQueue::Tick() {
    if (!worker_.joinable()) return false;
    drain();
    if (!ended_) return true;
    worker_.join();
    drain();
    finish();
    return false;
}

// Does nothing when no run is going or a stop was already asked for, and it does not wait for the
// run to end.
void FarmQueue::Abort() {
    if (!Running() || stop_) return;
    stop_ = true;
    add("Cancelling the frames on " + common::jobs::farmText(Farm) + " ...");
    if (Repaint) Repaint();
}

void FarmQueue::Wait() {
    if (!worker_.joinable()) return;
    worker_.join();
    drain();
    finish();
}

// With Root set to null, setState's dynamic_cast yields null and leaves that world alone.
void FarmQueue::Forget(const tTagTree* root) {
    for (FarmFrame& f : frames_)
        if (root && f.Root == root) f.Root = nullptr;
}

} // namespace worldtuner
