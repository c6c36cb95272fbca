/*
 * Runs each Worker on its own std::thread. Progress and label changes reach the UI thread through
 * blocking queued calls, and when run ends a queued call to finish joins the thread, removes the
 * job, calls done with any error text and emits allDone once no job remains. current_ names the
 * kind that cancel stops. The destructor and stopAllAndWait set every stop flag.
 */
#include "ui/workerrunner.h"

#include <QEventLoop>
#include <QMetaObject>
#include <exception>

namespace vistaglide::ui {

struct WorkerRunner::Job {
    std::unique_ptr<Worker> worker;
    WorkerKind kind = WorkerKind::None;
    // Atomic because the worker thread reads it through progress.stop while the UI thread sets it.
    std::atomic<bool> stop{false};
    // Ensures each job adds to stopRequests_ at most once.
    bool stopCounted = false;
    std::thread thread;
    Done done;
    std::string error;
    // Last values handed over, touched by the worker thread only.
    int lastValue = -1;
    std::string lastLabel;
};

WorkerRunner::WorkerRunner(QObject* parent) : QObject(parent) {}

WorkerRunner::~WorkerRunner() {
    // Nothing may outlive the model it works on.
    for (auto& j : jobs_)
        j->stop.store(true);
    // All flags are set before any join so the threads wind down together.
    for (auto& j : jobs_)
        if (j->thread.joinable()) j->thread.join();
}

void WorkerRunner::start(std::unique_ptr<Worker> worker, Done done) {
    auto job = std::make_unique<Job>();
    Job* j = job.get();
    j->worker = std::move(worker);
    j->kind = j->worker->kind();
    j->done = std::move(done);
    current_ = j->kind;
    ++starts_;
    // A start during shutdown begins already stopped and is not counted as a request.
    if (shuttingDown_) {
        // A worker chained from a completion handler while the program closes.
        j->stop.store(true);
        j->stopCounted = true;
    }
    // An unchanged label is skipped. The blocking call makes the worker wait until the UI thread
    // has run onLabel.
    j->worker->label = [this, j](const std::string& text) {
        if (text == j->lastLabel) return;
        j->lastLabel = text;
        QMetaObject::invokeMethod(
            this,
            [this, j, text] {
                if (onLabel) onLabel(j->kind, text);
            },
            Qt::BlockingQueuedConnection);
    };
    // The job is listed before its thread starts, so finish always finds it.
    jobs_.push_back(std::move(job));
    j->thread = std::thread([this, j] {
        common::Progress progress;
        progress.stop = &j->stop;
        progress.report = [this, j](int v) {
            if (v == j->lastValue) return;
            j->lastValue = v;
            QMetaObject::invokeMethod(
                this,
                [this, j, v] {
                    if (onProgress) onProgress(j->kind, v);
                },
                Qt::BlockingQueuedConnection);
        };
        // An exception becomes error text passed to done. Out of memory gets a fixed message.
        try {
            j->worker->run(progress);
        } catch (const std::bad_alloc&) {
            j->error = "Not enough memory to finish the operation";
        } catch (const std::exception& e) {
            j->error = e.what();
        }
        QMetaObject::invokeMethod(
            this, [this, j] { finish(j); }, Qt::QueuedConnection);
    });
}

void WorkerRunner::finish(Job* j) {
    if (j->thread.joinable()) j->thread.join();
    std::unique_ptr<Job> owned;
    for (auto it = jobs_.begin(); it != jobs_.end(); ++it)
        if (it->get() == j) {
            owned = std::move(*it);
            jobs_.erase(it);
            break;
        }
    // A job that is no longer listed has already been finished, so there is nothing to do.
    if (!owned) return;
    // When the finished kind was current, the oldest remaining job's kind takes its place.
    if (current_ == j->kind) current_ = firstRunningKind();
    // done runs after removal, so running() no longer reports this job and done may start another
    // worker.
    if (j->done) j->done(*j->worker, j->error);
    if (jobs_.empty()) emit allDone();
}

bool WorkerRunner::running(WorkerKind kind) const {
    for (const auto& j : jobs_)
        if (j->kind == kind) return true;
    return false;
}

WorkerKind WorkerRunner::firstRunningKind() const {
    return jobs_.empty() ? WorkerKind::None : jobs_.front()->kind;
}

// Must be called from another thread. A blocking queued call made on the runner's own thread never
// returns.
bool WorkerRunner::callOnUiThread(const std::function<bool()>& f) {
    bool answer = false;
    QMetaObject::invokeMethod(
        this, [&answer, &f] { answer = f(); }, Qt::BlockingQueuedConnection);
    return answer;
}

void WorkerRunner::cancel() {
    if (current_ == WorkerKind::None) return;
    for (auto& j : jobs_)
        if (j->kind == current_ && !j->stopCounted) {
            j->stop.store(true);
            j->stopCounted = true;
            ++stopRequests_;
        }
    current_ = WorkerKind::None;
}

void WorkerRunner::stopAllAndWait() {
    shuttingDown_ = true;
    if (jobs_.empty()) return;
    for (auto& j : jobs_) {
        j->stop.store(true);
        if (!j->stopCounted) {
            j->stopCounted = true;
            ++stopRequests_;
        }
    }
    // The local loop keeps handling the workers' blocking progress and label calls and their
    // queued finish calls until allDone. Without it, blocked threads could never end.
    QEventLoop loop;
    connect(this, &WorkerRunner::allDone, &loop, &QEventLoop::quit);
    if (!jobs_.empty()) loop.exec();
}

} // namespace vistaglide::ui
