// Runs the program's workers on threads of their own. Progress values and
// label texts are handed to the user-interface thread synchronously (the
// worker waits until the window has taken them); the completion handler runs
// on the user-interface thread, after which the worker is freed.
#pragma once
#include "workers/workers.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>

namespace vistaglide::ui {

class WorkerRunner : public QObject {
    Q_OBJECT
  public:
    // Runs on the user-interface thread when the worker has ended; `error`
    // holds the text of an exception that ended the worker, else empty.
    using Done = std::function<void(Worker& worker, const std::string& error)>;

    explicit WorkerRunner(QObject* parent = nullptr);
    ~WorkerRunner() override;

    // Starts a worker; it becomes the current kind, the one "Cancel" reaches.
    void start(std::unique_ptr<Worker> worker, Done done);
    // Asks the worker of the current kind to stop and clears the kind, so a
    // second call does nothing.
    void cancel();
    WorkerKind currentKind() const { return current_; }
    void setCurrentKind(WorkerKind k) { current_ = k; }
    bool running() const { return !jobs_.empty(); }
    // Whether a worker of this kind runs.
    bool running(WorkerKind kind) const;
    // The kind of the longest running worker, None when none runs.
    WorkerKind firstRunningKind() const;
    // Runs `f` on the user-interface thread and waits for its answer; for a
    // worker that must ask the user something.
    bool callOnUiThread(const std::function<bool()>& f);
    // Asks every running worker to stop and waits (serving their hand-offs)
    // until all have ended and their completion handlers have run.
    void stopAllAndWait();
    // Stop requests delivered so far (each worker counts once).
    int stopRequests() const { return stopRequests_; }
    // Workers started so far.
    int starts() const { return starts_; }

    // Receivers on the user-interface thread.
    std::function<void(WorkerKind, int)> onProgress;
    std::function<void(WorkerKind, const std::string&)> onLabel;

  signals:
    void allDone();

  private:
    struct Job;
    void finish(Job* job);
    std::list<std::unique_ptr<Job>> jobs_;
    WorkerKind current_ = WorkerKind::None;
    int stopRequests_ = 0;
    int starts_ = 0;
    bool shuttingDown_ = false;
};

} // namespace vistaglide::ui
