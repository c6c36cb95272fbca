// The frame queue on a render farm: every world becomes one task that starts
// Terragen exactly as a local render of that world would (the same world
// copy, script and argument list, through Wine for a Windows program), and
// the tasks run through the job layer on this computer (N at once) or as one
// job array on a Slurm cluster.
//
// The job layer runs in a thread of its own; everything else, the worlds'
// render states and the files included, is done by Tick() on the caller's
// thread.
#pragma once
#include "common/jobs.h"
#include "render/terragen.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace worldtuner {

struct FarmFrame {
    std::string Path;           // the world file
    tTagTree* Root = nullptr;   // the open world; null once forgotten
    std::string WorldFile;      // what Terragen loads (the copy written for it)
    std::string GeneratedWorld; // WorldFile when we wrote it, else empty
    std::string ScriptFile;     // the generated script; empty with the user's own
    std::string OutputFile;     // the bitmap Terragen writes
    std::string Picture;        // where the finished picture is kept
    ProgramCall Call;           // how Terragen is started
    std::string Folder;         // where it runs and its files go
    common::jobs::TaskStatus Status;
};

class FarmQueue {
  public:
    FarmQueue(RenderEnvironment& env, const WtOptions& options);
    // Abandons a run still going and waits for its end (the worlds it
    // renders must still be open, or forgotten).
    ~FarmQueue();
    FarmQueue(const FarmQueue&) = delete;
    FarmQueue& operator=(const FarmQueue&) = delete;

    common::jobs::Farm Farm;
    RenderSettings Settings;
    bool DashSwitches = false;
    std::string ScriptFilePath;
    // Where the generated files of a world without a folder go.
    std::string UserFolder;
    // The farm's own files (task lists, logs, exit statuses): empty for the
    // folder "_wt_farm" beside the first world. On a cluster it must be
    // shared with the nodes, as the worlds' folders must.
    std::string WorkDir;
    // Slurm: frames run one after the other by each array task (0: chosen
    // by the job layer).
    int FramesPerTask = 0;

    std::vector<std::string> Log;
    std::function<void(const std::string&)> OnLog;              // each new log line
    std::function<void(const std::string&)> OnNote;             // the farm's own lines ("Submitted job ...")
    std::function<void(std::size_t, const FarmFrame&)> OnFrame; // each change of a frame's state
    std::function<void()> OnFinished;                           // the run has ended (see Finished())
    std::function<void()> Repaint;

    // Writes every world's copy and script and starts the run; a world that
    // cannot be prepared fails the whole start (nothing is left of it).
    void Start(const std::vector<QueueFile>& worlds);
    // Takes what the run reported. True while it runs.
    bool Tick();
    // Asks the run to stop; Tick() (or Wait()) then finds it ended: no task
    // left running or queued, nothing of the unfinished frames left behind.
    void Abort();
    // Until the run has ended and all it reported is taken.
    void Wait();
    void Forget(const tTagTree* root);

    bool Running() const { return worker_.joinable(); }
    bool Stopping() const { return stop_.load(); }
    const std::vector<FarmFrame>& Frames() const { return frames_; }
    // How the last run ended: an error outside the frames, cancelled, or
    // each frame's state.
    const std::string& Error() const { return error_; }
    bool Cancelled() const { return cancelled_; }
    std::vector<std::size_t> FailedFrames() const;

  private:
    struct Event {
        std::size_t Frame;
        common::jobs::TaskStatus Status;
    };
    void add(const std::string& line);
    void drain();
    void frameDone(FarmFrame& f);
    void removeGenerated(FarmFrame& f, bool picture);
    void setState(FarmFrame& f, const char* state);
    void finish();

    RenderEnvironment& env_;
    const WtOptions& options_;
    std::vector<FarmFrame> frames_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::mutex mutex_;
    std::vector<Event> events_;
    std::vector<std::string> notes_;
    common::jobs::RunResult result_;
    std::string workDir_;
    std::string error_;
    bool cancelled_ = false;
};

// The worlds of a list whose render state is "Waiting", in list order.
std::vector<QueueFile> WaitingWorlds(const std::vector<QueueFile>& files);

} // namespace worldtuner
