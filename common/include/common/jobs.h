// Runs a list of frame tasks, each one program with its argument list, on
// this computer (N at once) or as one job array on a Slurm cluster, and
// follows every task to its end.
//
// Nothing given here is ever read by a shell: local tasks are started with
// their argument lists; on Slurm, a task script that we write ourselves reads
// each task's arguments from a file in the work folder, one argument a line.
#pragma once
#include "common/progress.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common::jobs {

enum class TaskState { Waiting, Queued, Running, Done, Failed };
const char* stateName(TaskState s); // "Waiting", "Queued", ...

// Where the tasks run: "local" / "local:N", "slurm" / "slurm:PARTITION".
struct Farm {
    enum class Kind { Local, Slurm } kind = Kind::Local;
    int atOnce = 0;        // tasks at once (local, 0: one per processor; Slurm, 0: no limit)
    std::string partition; // Slurm: the partition (empty: the cluster's default)
};
std::optional<Farm> parseFarm(std::string_view text, std::string* error = nullptr);
std::string farmText(const Farm& f);

struct Task {
    std::vector<std::string> args;    // the program (a path, or a name found on PATH) and its arguments
    std::string dir;                  // the folder it runs in (empty: the work folder)
    std::vector<std::string> outputs; // files that must exist when it is done
    std::string name;                 // for messages, e.g. "frame 12"
};

struct TaskStatus {
    TaskState state = TaskState::Waiting;
    int exitCode = -1;
    std::string log;     // the file holding the task's output
    std::string message; // why it failed, in a few words
};

struct RunOptions {
    // Holds the task script, the argument files, the logs and the exit
    // statuses (in its sub-folder "farm"). On Slurm it must be the same folder
    // on the cluster's nodes, which is checked before anything is submitted.
    std::string workDir;
    std::string jobName = "frames";
    // Percent of the tasks finished, and the stop request (Cancel).
    Progress progress;
    // Called on each change of a task's state.
    std::function<void(std::size_t task, const TaskStatus&)> onChange;
    // Short lines about the run as a whole ("Submitted job 12 ...").
    std::function<void(const std::string&)> note;
    // Slurm: how many tasks each array task runs one after the other. 0:
    // the array has as many tasks as can run at once (the farm's limit, else
    // the partition's processors), and each takes the next task that none
    // has taken yet, so the cluster's start-up cost is paid once per
    // processor rather than once per task, and no processor idles while
    // tasks wait. More than 0: fixed shares, in order.
    int tasksPerArrayTask = 0;
    double pollSeconds = 0.5;
    // How long the check of the work folder may wait for its test task
    // (pending in a busy queue included).
    double probeSeconds = 300;
    // How long a task that left the queue may take to show its exit status
    // (a shared file system can show new files late).
    double resultGraceSeconds = 20;
    // The Slurm commands (names on PATH or paths).
    std::string sbatch = "sbatch", squeue = "squeue", sacct = "sacct", scontrol = "scontrol",
                scancel = "scancel", sinfo = "sinfo";
};

struct RunResult {
    std::vector<TaskStatus> tasks;
    bool cancelled = false;
    std::string error; // a failure before or outside the tasks (submission, work folder, queue)
    std::string jobId; // Slurm: the array's job id
    bool allDone() const;
    std::vector<std::size_t> failed() const;
};

// Runs every task and returns when all have ended, or the run was stopped
// (then no task of it is left running or queued).
RunResult runTasks(const Farm& farm, const std::vector<Task>& tasks, const RunOptions& options);

// The last `lines` non-empty lines of the log file at `path`, each indented
// by four spaces, for a failure report; empty when it cannot be read.
std::string logTail(const std::string& path, std::size_t lines);

} // namespace common::jobs
