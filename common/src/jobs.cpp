/*
 * Runs a list of program invocations, either as child processes of this computer or as one Slurm
 * job array, and reports each task's state, exit code and log through the callbacks in RunOptions
 * before returning a RunResult. runTasks builds a Runner. The Runner's prepare step checks the
 * work folder and the tasks, then clears numbered files left in the farm subfolders. runLocal then
 * starts and reaps processes up to a limit. runSlurm first checks that a node can read and write
 * the work folder, then writes a fixed shell script and one args file per task, submits the array
 * and follows each task through its status files and squeue. The job folder's files (args, logs,
 * status, claims, cancelled) are the only channel between this computer and the array's shells.
 * parseFarm and farmText turn farm text such as "local:8" or "slurm:gpu" into a Farm and back.
 */
#include "common/jobs.h"

#include "common/fileio.h"
#include "common/numtext.h"
#include "common/process.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace common::jobs {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Gives each TaskState its enumerator's spelling; the final return covers a value outside the
// listed enumerators.
const char* stateName(TaskState s) {
    switch (s) {
    case TaskState::Waiting:
        return "Waiting";
    case TaskState::Queued:
        return "Queued";
    case TaskState::Running:
        return "Running";
    case TaskState::Done:
        return "Done";
    case TaskState::Failed:
        return "Failed";
    }
    return "";
}

// Splits the text at its first colon: the part before picks the kind, the part after (only when a
// colon is present) is a task count or a partition. For example, "local:8" gives Local with atOnce
// 8, "local" leaves atOnce 0 so the runner picks the count, and "slurm:" fails because the
// partition is empty. On failure the reason goes to *error when error is not null, and nullopt is
// returned.
std::optional<Farm> parseFarm(std::string_view text, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<Farm> {
        if (error) *error = why;
        return std::nullopt;
    };
    // With no colon, substr(0, npos) takes the whole text as the kind and rest stays empty.
    const std::size_t colon = text.find(':');
    const std::string_view kind = text.substr(0, colon);
    const std::string_view rest =
        colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    Farm f;
    if (kind == "local") {
        f.kind = Farm::Kind::Local;
        f.atOnce = 0;
        if (colon != std::string_view::npos) {
            const auto n = parseStrictInt(rest);
            // A count that does not parse or lies outside 1 to 1024 is refused, so "local:0" and
            // "local:2000" both fail.
            if (!n || *n < 1 || *n > 1024)
                return fail("\"" + std::string(text) + "\": the number of tasks at once must be 1 to 1024.");
            f.atOnce = static_cast<int>(*n);
        }
        return f;
    }
    if (kind == "slurm") {
        f.kind = Farm::Kind::Slurm;
        f.atOnce = 0;
        if (colon != std::string_view::npos) {
            if (rest.empty()) return fail("\"" + std::string(text) + "\": the partition name is empty.");
            // The partition later becomes part of a --partition= argument, so only this small
            // character set is let through.
            for (char c : rest) {
                const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '_' || c == '-' || c == '.';
                if (!ok)
                    return fail("\"" + std::string(text) +
                                "\": a partition name holds only letters, digits, '_', '-' and '.'.");
            }
            f.partition = std::string(rest);
        }
        return f;
    }
    // The kinds are matched exactly, so "Local" or "slurm " also land here.
    return fail("\"" + std::string(text) +
                "\" names no farm: give local, local:N, slurm or slurm:PARTITION.");
}

// Inverse of parseFarm for the farms it accepts: atOnce 0 or an empty partition gives the bare
// kind. A Slurm farm's atOnce is not written.
std::string farmText(const Farm& f) {
    if (f.kind == Farm::Kind::Local)
        return f.atOnce > 0 ? "local:" + formatInt(f.atOnce) : std::string("local");
    return f.partition.empty() ? std::string("slurm") : "slurm:" + f.partition;
}

// True only when there is no run error, no cancel and every task is Done; with no tasks and no
// error it is true.
bool RunResult::allDone() const {
    return error.empty() && !cancelled && std::all_of(tasks.begin(), tasks.end(), [](const TaskStatus& t) {
               return t.state == TaskState::Done;
           });
}

// Indexes of the Failed tasks in ascending order; tasks a cancel set back to Waiting are not among
// them.
std::vector<std::size_t> RunResult::failed() const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < tasks.size(); ++i)
        if (tasks[i].state == TaskState::Failed) out.push_back(i);
    return out;
}

namespace {

// The task script of an array. It is fixed text: the work folder arrives as
// its first argument and each task's arguments from args/<task>.txt, so no
// given text is ever part of a shell command.
constexpr const char* kTaskScript = R"sh(#!/bin/sh
# One task of a frame array. $1 is the job folder (the "farm" folder of the
# work folder), $2 the number of frame tasks each array task runs one after
# the other, $3 the number of frame tasks in all. With $2 = 0 each array task
# takes, one after the other, every frame task that no other has taken yet
# (a task is taken by creating claims/<n>, which only one can: the shell's
# noclobber creates a file only where none is).
# Frame task n's lines are read from args/<n>.txt: the folder to run in, then
# the program and its arguments, one a line, used as they are. Its output goes
# to logs/<n>.log, its exit status to status/<n> (whole once its line ends);
# status/<n>.started marks its start and names the array task running it.
# Only the frame's own program is started: everything else is the shell's own.
# A cancel writes the file "cancelled" before the array is cancelled: from
# then on no frame task is taken or started. (A cluster may end a program
# before its shell, and the shell would otherwise start the next one in the
# moment before its own end, out of the cancel's reach.)
job=$1
per=$2
total=$3
cd -- "$job" || exit 2
set -C
run() {
  [ ! -e cancelled ] || exit 0
  echo "$SLURM_ARRAY_TASK_ID" >|"status/$1.started"
  (
    n=$1
    exec >|"logs/$n.log" 2>&1 </dev/null
    dir=
    first=1
    set --
    while IFS= read -r line; do
      if [ "$first" = 1 ]; then dir=$line; first=0; else set -- "$@" "$line"; fi
    done <"args/$n.txt"
    [ ! -e cancelled ] || exit 143
    cd -- "$dir" || exit 2
    exec "$@"
  )
  echo "$?" >|"status/$1"
}
if [ "$per" = 0 ]; then
  m=0
  while [ "$m" -lt "$total" ] && [ ! -e cancelled ]; do
    # (true, not the special ":", whose failed redirection would end the shell)
    if true 2>/dev/null >"claims/$m"; then run "$m"; fi
    m=$((m + 1))
  done
  exit 0
fi
k=0
while [ "$k" -lt "$per" ]; do
  m=$((SLURM_ARRAY_TASK_ID * per + k))
  k=$((k + 1))
  [ "$m" -lt "$total" ] || break
  run "$m"
done
)sh";

// The check that a node sees the work folder: the token written here must
// be read there, and the reply written there must be seen here.
constexpr const char* kProbeScript = R"sh(#!/bin/sh
# Checks from a node that the job folder ($1) is the one the submitting
# computer wrote the token ($2) into, and answers through the same folder.
# It fails when the token is not there, so that a folder the node cannot see
# is told at once by the job's state.
if [ "$(cat -- "$1/probe-token" 2>/dev/null)" = "$2" ]; then
  echo "$2" >"$1/probe-reply"
else
  exit 3
fi
)sh";

void sleepSeconds(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

// Seconds since t on the steady clock, so changes to the wall clock do not stretch or cut the
// timeouts built on it.
double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Strips newlines, carriage returns and spaces from the end, but only newlines and spaces from the
// front; tabs stay.
std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    while (!s.empty() && (s.front() == '\n' || s.front() == ' '))
        s.erase(0, 1);
    return s;
}

// A command that never started reports the capture's own error; otherwise stderr is preferred over
// stdout. For example, squeue exiting 1 with stderr "x\n" gives "squeue failed: x".
std::string commandError(const std::string& what, const CaptureResult& r) {
    if (!r.started) return r.error;
    if (r.timedOut) return what + " did not answer in time.";
    std::string text = trim(r.err.empty() ? r.out : r.err);
    return what + " failed" + (text.empty() ? std::string(".") : ": " + text);
}

// Holds references to the caller's tasks and options, so both must outlive it; runTasks keeps them
// alive for the whole call. result_.tasks and dirs_ are sized once and indexed by task number
// everywhere.
class Runner {
  public:
    Runner(const std::vector<Task>& tasks, const RunOptions& o) : tasks_(tasks), o_(o) {
        result_.tasks.resize(tasks.size());
        dirs_.resize(tasks.size());
    }

    RunResult runLocal(int atOnce);
    RunResult runSlurm(const Farm& farm);

  private:
    bool prepare();
    // A call with the same state and no message does nothing, so polling that finds no change does
    // not call onChange again; an old message is kept until a new non-empty one replaces it.
    void set(std::size_t i, TaskState s, const std::string& message = {}) {
        TaskStatus& t = result_.tasks[i];
        if (t.state == s && message.empty()) return;
        t.state = s;
        if (!message.empty()) t.message = message;
        if (o_.onChange) o_.onChange(i, t);
    }
    // A zero exit counts as Done only if every listed output file exists; the goto skips setting
    // Done after the first missing output. Each call adds one to finished_, so a task must be
    // finished only once.
    void finish(std::size_t i, int code, const std::string& why = {}) {
        TaskStatus& t = result_.tasks[i];
        t.exitCode = code;
        if (code != 0) {
            set(i, TaskState::Failed, why.empty() ? "exit status " + formatInt(code) : why);
        } else {
            for (const auto& out : tasks_[i].outputs) {
                if (!fileExists(out)) {
                    set(i, TaskState::Failed, "ended without writing \"" + out + "\"");
                    goto reported;
                }
            }
            set(i, TaskState::Done);
        }
    reported:
        ++finished_;
        report();
    }
    void report() {
        // Integer percent: 3 of 8 finished gives 37.
        if (!tasks_.empty()) o_.progress(static_cast<int>(finished_ * 100 / tasks_.size()));
    }
    void note(const std::string& s) {
        if (o_.note) o_.note(s);
    }
    bool stopped() const { return o_.progress.stopRequested(); }
    // Falls back to a 1-based name, so index 0 becomes "task 1".
    std::string taskName(std::size_t i) const {
        return tasks_[i].name.empty() ? "task " + formatInt(static_cast<std::int64_t>(i) + 1)
                                      : tasks_[i].name;
    }
    // The same relative names the task script writes, for example logs/3.log; local runs log to
    // the same place.
    std::string logPath(std::size_t i) const { return joinPath(jobDir_, "logs/" + formatInt(i) + ".log"); }
    std::string statusPath(std::size_t i) const { return joinPath(jobDir_, "status/" + formatInt(i)); }
    // A task's exit status once written whole (its line ended).
    std::optional<int> exitStatus(std::size_t i) const {
        std::string code;
        // Example: a status file holding "143\n" yields 143, while "14" with no newline yet yields
        // nullopt and is read again on a later pass.
        if (!readTextFile(statusPath(i), code) || code.empty() || code.back() != '\n') return std::nullopt;
        const auto c = parseStrictInt(trim(code));
        if (!c) return std::nullopt;
        return static_cast<int>(*c);
    }

    // Slurm pieces.
    bool probe(const Farm& farm);
    // Each array task asks for one task and one processor; its own output goes to /dev/null
    // because each frame task redirects to its own log. --parsable makes sbatch print the bare id,
    // or "id;cluster", which the callers cut at ';'.
    std::vector<std::string> sbatchArgs(const Farm& farm, const std::string& name) const;
    // The states of the job's tasks still known to the queue, by task;
    // nullopt when squeue could not be asked.
    std::optional<std::map<std::size_t, std::string>> queued(const std::string& jobId, std::string* error);
    std::string finalState(const std::string& jobId, std::size_t i);
    // The state of a job (or array task) that left the queue, from the
    // accounting or the controller; empty when neither knows it.
    std::string stateOf(const std::string& jobSpec);
    void cancelJob(const std::string& jobId);
    // The processors of the partition the tasks go to.
    std::size_t processors(const Farm& farm);
    // How many array tasks to submit when the partition's size is unknown.
    static constexpr std::size_t kArrayTasksUnknown = 64;

    // Not owned; see the constructor.
    const std::vector<Task>& tasks_;
    const RunOptions& o_;
    RunResult result_;
    // workDir_ is absolute, normalised and without a trailing slash; jobDir_ is its "farm"
    // subfolder, passed to the shells as $1.
    std::string workDir_, jobDir_;
    // The absolute folder each task runs in, written as the first line of its args file.
    std::vector<std::string> dirs_;
    // Count of tasks that reached Done or Failed; both run loops end when it equals the task
    // count.
    std::size_t finished_ = 0;
};

// Order matters: the work folder is checked and created first, then the old "cancelled" marker is
// removed so a new array is not stopped by an earlier cancel, then the subfolders are emptied of
// numbered files, then each task is checked. Returns false with result_.error set on the first
// problem.
bool Runner::prepare() {
    if (o_.workDir.empty()) {
        result_.error = "No work folder given.";
        return false;
    }
    // The task script reads its args file line by line, so a line break in the folder name would
    // split the path.
    if (o_.workDir.find_first_of("\n\r") != std::string::npos) {
        result_.error = "The work folder's name holds a line break, which the task files cannot carry.";
        return false;
    }
    std::error_code ec;
    workDir_ = fs::absolute(o_.workDir, ec).lexically_normal().string();
    // Keeps "/" itself intact while dropping the slash from "/a/b/".
    if (workDir_.size() > 1 && workDir_.back() == '/') workDir_.pop_back();
    fs::create_directories(workDir_, ec);
    // Existence is checked instead of ec, so a folder that already existed passes.
    if (!directoryExists(workDir_)) {
        result_.error = "Cannot make the work folder \"" + workDir_ + "\": " + ec.message();
        return false;
    }
    jobDir_ = joinPath(workDir_, "farm");
    fs::remove(joinPath(jobDir_, "cancelled"), ec);
    for (const char* sub : {"args", "logs", "status", "claims"}) {
        const fs::path p = fs::path(jobDir_) / sub;
        fs::create_directories(p, ec);
        if (!directoryExists(p.string())) {
            result_.error = "Cannot make the folder \"" + p.string() + "\": " + ec.message();
            return false;
        }
        // What an earlier run left: only our own numbered files.
        for (const auto& e : fs::directory_iterator(p, ec)) {
            const std::string n = e.path().filename().string();
            // Only names starting with a digit, such as "3.txt", "12.log" or "5.started", are
            // removed. A status file left from an earlier run would otherwise be read at once as
            // the new task's exit status.
            if (!n.empty() && std::isdigit(static_cast<unsigned char>(n[0]))) fs::remove(e.path(), ec);
        }
    }
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        const Task& t = tasks_[i];
        // args[0] is the program the script hands to exec "$@", so it must be present and
        // non-empty.
        if (t.args.empty() || t.args[0].empty()) {
            result_.error = taskName(i) + " names no program.";
            return false;
        }
        auto bad = [](const std::string& s) {
            // The length 3 keeps the NUL in the set; a plain literal would end before it.
            return s.find_first_of(std::string("\n\r\0", 3)) != std::string::npos;
        };
        if (bad(t.dir) || std::any_of(t.args.begin(), t.args.end(), bad)) {
            result_.error =
                "An argument of " + taskName(i) + " holds a line break, which a task cannot be given.";
            return false;
        }
        result_.tasks[i].log = logPath(i);
        // A task's folder is named as the caller sees it: a relative one is
        // taken from here, since a Slurm task starts in the job folder.
        dirs_[i] = t.dir.empty() ? workDir_ : fs::absolute(t.dir, ec).lexically_normal().string();
    }
    return true;
}

// Each pass either handles a stop request or starts tasks until atOnce are running, then polls
// every live pid with WNOHANG. It sleeps 10 ms only when nothing ended. An atOnce below 1 becomes
// the hardware concurrency, or 1 when that is reported as 0.
RunResult Runner::runLocal(int atOnce) {
    if (!prepare()) return result_;
    if (atOnce < 1) atOnce = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<pid_t> pids(tasks_.size(), -1);
    std::size_t next = 0;
    int running = 0;
    while (finished_ < tasks_.size()) {
        if (stopped()) {
            for (pid_t p : pids)
                if (p > 0) ::kill(-p, SIGTERM);
            const auto t0 = Clock::now();
            for (std::size_t i = 0; i < pids.size(); ++i) {
                if (pids[i] <= 0) continue;
                int status = 0;
                // Each child gets 5 seconds from the first SIGTERM; after that its group is sent
                // SIGKILL at every 20 ms poll until it is reaped.
                while (::waitpid(pids[i], &status, WNOHANG) == 0) {
                    if (since(t0) > 5) ::kill(-pids[i], SIGKILL);
                    sleepSeconds(0.02);
                }
                // Reaped tasks go back to Waiting with the message "cancelled"; tasks never
                // started are left as they were.
                pids[i] = -1;
                set(i, TaskState::Waiting, "cancelled");
            }
            result_.cancelled = true;
            return result_;
        }
        // A task that cannot be started finishes at once with 127, the shell's code for a missing
        // program, and takes no slot, so the loop goes on to the next.
        while (running < atOnce && next < tasks_.size()) {
            const std::size_t i = next++;
            const Task& t = tasks_[i];
            std::string err;
            const pid_t pid = spawnLogged(t.args, dirs_[i], logPath(i), &err);
            if (pid < 0) {
                finish(i, 127, err);
                continue;
            }
            pids[i] = pid;
            ++running;
            set(i, TaskState::Running);
        }
        bool any = false;
        for (std::size_t i = 0; i < pids.size(); ++i) {
            if (pids[i] <= 0) continue;
            int status = 0;
            // A waitpid error (r below 0) also counts as the end of the task, with exit code -1.
            const pid_t r = ::waitpid(pids[i], &status, WNOHANG);
            if (r == 0) continue;
            pids[i] = -1;
            --running;
            any = true;
            // For example, SIGTERM (15) gives exit code 143 and the message "killed by signal 15
            // (Terminated)".
            if (r > 0 && WIFSIGNALED(status))
                // As a shell (and so a Slurm task) reports it.
                finish(i, 128 + WTERMSIG(status),
                       "killed by signal " + formatInt(WTERMSIG(status)) + " (" +
                           strsignal(WTERMSIG(status)) + ")");
            else
                finish(i, r > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        }
        if (!any) sleepSeconds(0.01);
    }
    return result_;
}

std::vector<std::string> Runner::sbatchArgs(const Farm& farm, const std::string& name) const {
    std::vector<std::string> a{o_.sbatch,    "--parsable",       "--job-name=" + name, "--output=/dev/null",
                               "--ntasks=1", "--cpus-per-task=1"};
    if (!farm.partition.empty()) a.push_back("--partition=" + farm.partition);
    return a;
}

// %K is the array task index and %T its state, and --array puts each array task on its own line,
// so "3 RUNNING" becomes out[3] = "RUNNING". Lines without a space, or whose index does not parse
// as a whole number, are skipped.
std::optional<std::map<std::size_t, std::string>> Runner::queued(const std::string& jobId,
                                                                 std::string* error) {
    const auto r = runCapture({o_.squeue, "--noheader", "--array", "--jobs=" + jobId, "--format=%K %T"}, 60);
    std::map<std::size_t, std::string> out;
    if (!r.started || r.timedOut || r.exitCode != 0) {
        // A job that the controller has already forgotten is no error.
        if (r.started && !r.timedOut && r.err.find("Invalid job id") != std::string::npos) return out;
        if (error) *error = commandError("squeue", r);
        return std::nullopt;
    }
    std::size_t at = 0;
    while (at < r.out.size()) {
        std::size_t end = r.out.find('\n', at);
        if (end == std::string::npos) end = r.out.size();
        const std::string line = trim(r.out.substr(at, end - at));
        at = end + 1;
        const std::size_t sp = line.find(' ');
        if (sp == std::string::npos) continue;
        const auto task = parseStrictInt(line.substr(0, sp));
        if (task && *task >= 0) out[static_cast<std::size_t>(*task)] = line.substr(sp + 1);
    }
    return out;
}

// The array task spec is "<job>_<index>", for example "1234_5".
std::string Runner::finalState(const std::string& jobId, std::size_t i) {
    return stateOf(jobId + "_" + formatInt(i));
}

// sacct comes first: --allocations leaves out job steps, so its first line is the allocation's own
// state. The fallback takes the word after "JobState=" in scontrol's one-line output, so
// "JobState=FAILED Reason=..." gives "FAILED".
std::string Runner::stateOf(const std::string& id) {
    auto r = runCapture(
        {o_.sacct, "--noheader", "--parsable2", "--allocations", "--jobs=" + id, "--format=State"}, 30);
    if (r.started && r.exitCode == 0 && !trim(r.out).empty()) return trim(r.out.substr(0, r.out.find('\n')));
    r = runCapture({o_.scontrol, "--oneliner", "show", "job", id}, 30);
    if (r.started && r.exitCode == 0) {
        const std::size_t p = r.out.find("JobState=");
        if (p != std::string::npos) return r.out.substr(p + 9, r.out.find(' ', p) - p - 9);
    }
    return {};
}

// scancel is repeated every 5 seconds while squeue is asked every 0.2 s, for at most 60 seconds.
// The function returns once squeue answers with no lines, or answers that the id is unknown.
// lastCancel starts at -10 so the first pass cancels at once.
void Runner::cancelJob(const std::string& jobId) {
    // First the word to the array's shells, so that none starts another
    // program while the cluster ends them.
    std::string ignored;
    // A failed write is not reported; the scancel still follows.
    writeFileAtomic(joinPath(jobDir_, "cancelled"), std::string_view("cancelled\n"), &ignored);
    const auto t0 = Clock::now();
    double lastCancel = -10;
    while (since(t0) < 60) {
        if (since(t0) - lastCancel >= 5) {
            runCapture({o_.scancel, jobId}, 30);
            lastCancel = since(t0);
        }
        const auto q = queued(jobId, nullptr);
        if (q && q->empty()) return;
        sleepSeconds(0.2);
    }
}

// Submits a one-task job that runs kProbeScript with the job folder and a random token, then
// succeeds only if the reply file comes back holding that token. The token joins four numbers
// below 100000000, so a reply from an earlier check cannot match; the old reply file is removed
// first as well.
bool Runner::probe(const Farm& farm) {
    std::random_device rd;
    std::string token;
    for (int k = 0; k < 4; ++k)
        token += formatInt(rd() % 100000000u);
    const std::string tokenFile = joinPath(jobDir_, "probe-token");
    const std::string replyFile = joinPath(jobDir_, "probe-reply");
    const std::string script = joinPath(jobDir_, "probe.sh");
    std::error_code ec;
    fs::remove(replyFile, ec);
    std::string err;
    if (!writeFileAtomic(tokenFile, std::string_view(token + "\n"), &err) ||
        !writeFileAtomic(script, std::string_view(kProbeScript), &err)) {
        result_.error = err;
        return false;
    }
    note("Checking that the cluster's nodes see the work folder " + workDir_ + " ...");
    auto args = sbatchArgs(farm, o_.jobName + "-check");
    // The probe starts in /tmp so its start does not depend on the work folder; the script reaches
    // that folder only through the absolute path in $1.
    args.push_back("--chdir=/tmp");
    args.push_back(script);
    args.push_back(jobDir_);
    args.push_back(token);
    const auto r = runCapture(args, 120);
    if (!r.started || r.exitCode != 0) {
        result_.error = "Slurm did not take the check of the work folder. " + commandError("sbatch", r);
        return false;
    }
    // The part before ';' of sbatch's parsable output is the job id.
    const std::string id = trim(r.out.substr(0, r.out.find(';')));
    const auto t0 = Clock::now();
    double lastQueue = -1e9;
    bool gone = false;
    // The reply is looked for often, the queue at most four times a second.
    while (!fileExists(replyFile)) {
        if (stopped()) {
            cancelJob(id);
            result_.cancelled = true;
            return false;
        }
        // The queue is asked at most every min(pollSeconds, 0.25) seconds, while the reply file is
        // checked every 20 ms.
        if (since(t0) - lastQueue >= std::min(o_.pollSeconds, 0.25)) {
            lastQueue = since(t0);
            // A job of one task has no array task number: its own line counts.
            const auto q = runCapture({o_.squeue, "--noheader", "--jobs=" + id, "--format=%T"}, 60);
            // "Invalid job id" means the controller has already forgotten the job, so it counts as
            // an answer; together with empty output it means the check left the queue.
            const bool asked = q.started && !q.timedOut &&
                               (q.exitCode == 0 || q.err.find("Invalid job id") != std::string::npos);
            if (asked && trim(q.out).empty()) {
                gone = true;
                break;
            }
            if (!asked) err = commandError("squeue", q);
            // squeue failing for more than 60 seconds from the start ends the check with squeue's
            // last error.
            if (!asked && since(t0) > 60) {
                result_.error = err;
                return false;
            }
        }
        // probeSeconds bounds the whole wait, time in the queue included.
        if (since(t0) > o_.probeSeconds) {
            cancelJob(id);
            result_.error = "The cluster did not run the check of the work folder within " +
                            formatInt(static_cast<std::int64_t>(o_.probeSeconds)) + " seconds (job " + id +
                            "); is the partition busy or down?";
            return false;
        }
        sleepSeconds(0.02);
    }
    // A check that ended well may take a moment to show its reply here
    // (a shared file system shows new files late); one that failed will not.
    if (gone && stateOf(id).rfind("COMPLETED", 0) == 0) {
        const auto t1 = Clock::now();
        while (!fileExists(replyFile) && since(t1) < o_.resultGraceSeconds)
            sleepSeconds(0.1);
    }
    std::string reply;
    readTextFile(replyFile, reply);
    fs::remove(replyFile, ec);
    fs::remove(tokenFile, ec);
    // A missing reply and a wrong reply fail the same way.
    if (trim(reply) != token) {
        result_.error = "The work folder \"" + workDir_ +
                        "\" is not reachable from the cluster's nodes: a test task on the cluster could not "
                        "read and write it there. Choose a work folder on a file system shared with the "
                        "nodes. Nothing was submitted.";
        return false;
    }
    return true;
}

// Steps run in order: prepare, look for sbatch, probe, write the script and the args files,
// submit, follow the tasks, then wait for the array to leave the queue. An empty task list returns
// before the probe with no error and no job.
RunResult Runner::runSlurm(const Farm& farm) {
    if (!prepare()) return result_;
    if (findProgram(o_.sbatch).empty()) {
        result_.error =
            "Slurm's \"" + o_.sbatch + "\" is not on this computer's PATH: is Slurm installed here?";
        return result_;
    }
    if (tasks_.empty()) return result_;
    if (!probe(farm)) return result_;

    std::string err;
    const std::string script = joinPath(jobDir_, "task.sh");
    if (!writeFileAtomic(script, std::string_view(kTaskScript), &err)) {
        result_.error = err;
        return result_;
    }
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        // First line the folder, then one argument a line, as the script's read loop expects. For
        // example, folder /w with args render, -f, 3 gives "/w\nrender\n-f\n3\n".
        std::string text = dirs_[i] + "\n";
        for (const auto& a : tasks_[i].args)
            text += a + "\n";
        if (!writeFileAtomic(joinPath(jobDir_, "args/" + formatInt(i) + ".txt"), std::string_view(text),
                             &err)) {
            result_.error = err;
            return result_;
        }
    }
    // Array tasks that each take the next frame task not yet taken pay the
    // cluster's start-up cost once, not once a frame, and keep every
    // processor busy to the end; fixed shares are the caller's choice.
    const bool pull = o_.tasksPerArrayTask < 1;
    const std::size_t per = pull ? 0 : static_cast<std::size_t>(o_.tasksPerArrayTask);
    std::size_t arrayTasks = 0;
    if (pull) {
        // Pull mode sizes the array by atOnce or by the partition's processors, capped by the task
        // count. For example, 10 tasks and 64 processors give 10 array tasks, while 500 tasks and
        // 32 processors give 32.
        const std::size_t slots = farm.atOnce > 0 ? static_cast<std::size_t>(farm.atOnce) : processors(farm);
        arrayTasks = std::min(tasks_.size(), std::max<std::size_t>(1, slots));
    } else {
        // Ceiling division: 10 tasks with 3 per array task give 4 array tasks, and the last runs
        // only task 9 because the script stops once m reaches the total.
        arrayTasks = (tasks_.size() + per - 1) / per;
    }
    auto args = sbatchArgs(farm, o_.jobName);
    std::string array = "--array=0-" + formatInt(static_cast<std::int64_t>(arrayTasks) - 1);
    // The "%N" suffix limits how many array tasks run at once, for example "--array=0-9%4".
    if (farm.atOnce > 0) array += "%" + formatInt(farm.atOnce);
    args.push_back(array);
    args.push_back("--chdir=" + jobDir_);
    args.push_back(script);
    // These three become the script's $1 (job folder), $2 (tasks per array task, 0 for pull mode)
    // and $3 (the task count).
    args.push_back(jobDir_);
    args.push_back(formatInt(static_cast<std::int64_t>(per)));
    args.push_back(formatInt(static_cast<std::int64_t>(tasks_.size())));
    const auto r = runCapture(args, 120);
    if (!r.started || r.exitCode != 0) {
        result_.error = commandError("sbatch", r);
        return result_;
    }
    const std::string id = trim(r.out.substr(0, r.out.find(';')));
    result_.jobId = id;
    note("Submitted job " + id + " with " + formatInt(static_cast<std::int64_t>(tasks_.size())) + " tasks" +
         (farm.partition.empty() ? std::string() : " to partition " + farm.partition) + ".");
    for (std::size_t i = 0; i < tasks_.size(); ++i)
        set(i, TaskState::Queued);

    // Seconds since t0 when a task was first found out of the queue without a status; -1 while it
    // is not.
    std::vector<double> goneAt(tasks_.size(), -1);
    const auto t0 = Clock::now();
    // Start of the current run of failed squeue calls, or -1 while squeue answers.
    double queueFailingSince = -1;
    // A task's start and end show in its files, which are looked at often
    // (a look costs next to nothing). The queue, whose every question costs
    // the controller and this computer's processors (busy rendering), only
    // tells of tasks that ended without a word: it is asked at the poll
    // interval at first, then less and less often.
    double lastQueue = -1e9, queueEvery = o_.pollSeconds;
    std::map<std::size_t, std::string> q;
    bool fresh = false;
    while (finished_ < tasks_.size()) {
        if (stopped()) {
            // What ended before the cancel counts as it ended; after it, only
            // a task that still finished whole does: one the cancel stopped
            // may have had its killed program's status written.
            for (int pass = 0; pass < 2; ++pass) {
                if (pass == 1) cancelJob(id);
                for (std::size_t i = 0; i < tasks_.size(); ++i) {
                    const TaskState s = result_.tasks[i].state;
                    if (s == TaskState::Done || s == TaskState::Failed) continue;
                    const auto c = exitStatus(i);
                    // Pass 0 accepts any status written before the cancel. Pass 1, after
                    // cancelJob, accepts only 0, since a status such as 143 may come from the
                    // cancel killing the program.
                    if (c && (pass == 0 || *c == 0))
                        finish(i, static_cast<int>(*c));
                    else if (pass == 1)
                        set(i, TaskState::Waiting, "cancelled");
                }
            }
            result_.cancelled = true;
            return result_;
        }
        fresh = false;
        if (since(t0) - lastQueue >= queueEvery) {
            lastQueue = since(t0);
            // The queue interval doubles up to eight times the poll: with a 2 s poll, the waits
            // are 2, 4, 8, 16, 16 and so on.
            queueEvery = std::min(queueEvery * 2, o_.pollSeconds * 8);
            const auto got = queued(id, &err);
            if (!got) {
                if (queueFailingSince < 0) queueFailingSince = since(t0);
                // squeue failing for more than 120 seconds in a row ends the run with its error
                // and cancels the job.
                if (since(t0) - queueFailingSince > 120) {
                    result_.error = "Lost track of job " + id + ": " + err;
                    cancelJob(id);
                    return result_;
                }
            } else {
                queueFailingSince = -1;
                q = *got;
                fresh = true;
            }
        }
        for (std::size_t i = 0; i < tasks_.size(); ++i) {
            const TaskState s = result_.tasks[i].state;
            if (s == TaskState::Done || s == TaskState::Failed) continue;
            // A written exit status decides a task before anything the queue says.
            if (const auto c = exitStatus(i)) {
                finish(i, *c);
                continue;
            }
            std::string startedBy;
            const bool started = readTextFile(statusPath(i) + ".started", startedBy);
            // The array task that runs (or is to run) it, when known.
            std::optional<std::size_t> owner;
            // With fixed shares the owner follows from the index: with 3 per array task, task 7
            // belongs to array task 2.
            if (!pull) {
                owner = i / per;
            } else if (started) {
                // In pull mode the owner is the SLURM_ARRAY_TASK_ID the script wrote into the
                // .started file.
                if (const auto t = parseStrictInt(trim(startedBy)); t && *t >= 0)
                    owner = static_cast<std::size_t>(*t);
            }
            const auto it = owner ? q.find(*owner) : q.end();
            // Not taken yet (or just taken): it waits while any of the array does.
            const bool inQueue = owner ? it != q.end() : !q.empty();
            if (inQueue) {
                goneAt[i] = -1;
                set(i, started ? TaskState::Running : TaskState::Queued);
                continue;
            }
            // A task is judged gone only against an answer from this pass, never against an older
            // copy of q.
            if (!fresh) continue;
            // Left the queue without an exit status (yet).
            if (goneAt[i] < 0) goneAt[i] = since(t0);
            // The grace period lets a late status file show up on a shared file system before the
            // task is failed. Without a known owner, array task 0's final state is looked up.
            if (since(t0) - goneAt[i] > o_.resultGraceSeconds) {
                const std::string st = finalState(id, owner ? *owner : 0);
                result_.tasks[i].exitCode = -1;
                const std::string as = st.empty() ? std::string() : " as " + st;
                set(i, TaskState::Failed,
                    started || !pull ? "ended" + as + " without an exit status"
                                     : "was never started: its job array ended" + as);
                // finished_ is counted here rather than through finish, since there is no exit
                // code to report and no outputs to check.
                ++finished_;
                report();
            }
        }
        // Many tasks on a shared file system: their files are looked at a
        // little less often.
        if (finished_ < tasks_.size())
            sleepSeconds(
                std::min(o_.pollSeconds, 0.05 + 0.0005 * static_cast<double>(tasks_.size() - finished_)));
    }
    // The tasks write their status as their last step: wait for the array to
    // leave the queue, so nothing of the run is left behind when it returns.
    const auto t1 = Clock::now();
    // Waits at most 30 seconds; a failing squeue ends the wait at once.
    while (since(t1) < 30) {
        const auto left = queued(id, nullptr);
        if (!left || left->empty()) break;
        sleepSeconds(0.05);
    }
    return result_;
}

// Sums TOTAL minus OTHER over the matching sinfo lines; the default partition's name ends in '*'.
// For example, "main* 10/20/2/32" counts 30. With no usable line, or a sum of zero, it returns
// kArrayTasksUnknown.
std::size_t Runner::processors(const Farm& farm) {
    // "ALLOCATED/IDLE/OTHER/TOTAL" processors; those of nodes that are down
    // or drained count as other.
    std::vector<std::string> a{o_.sinfo, "--noheader", "--format=%P %C"};
    if (!farm.partition.empty()) a.push_back("--partition=" + farm.partition);
    const auto r = runCapture(a, 30);
    if (!r.started || r.exitCode != 0) return kArrayTasksUnknown;
    std::size_t at = 0, chosen = 0;
    bool found = false;
    while (at < r.out.size()) {
        std::size_t end = r.out.find('\n', at);
        if (end == std::string::npos) end = r.out.size();
        const std::string line = trim(r.out.substr(at, end - at));
        at = end + 1;
        const std::size_t sp = line.find(' ');
        if (sp == std::string::npos) continue;
        const bool isDefault = line[sp - 1] == '*';
        // Without a partition, the cluster's default one.
        if (farm.partition.empty() && !isDefault) continue;
        std::vector<std::int64_t> n;
        std::size_t from = sp + 1;
        // The <= bound lets the field after the last slash be parsed too.
        while (from <= line.size()) {
            std::size_t slash = line.find('/', from);
            if (slash == std::string::npos) slash = line.size();
            if (const auto v = parseStrictInt(line.substr(from, slash - from))) n.push_back(*v);
            from = slash + 1;
        }
        // Lines without exactly four numeric counts are skipped.
        if (n.size() != 4) continue;
        chosen += static_cast<std::size_t>(std::max<std::int64_t>(0, n[3] - n[2]));
        found = true;
    }
    return found && chosen > 0 ? chosen : kArrayTasksUnknown;
}

} // namespace

// The Runner lives only for this call, so the references it holds stay valid throughout.
RunResult runTasks(const Farm& farm, const std::vector<Task>& tasks, const RunOptions& options) {
    Runner r(tasks, options);
    return farm.kind == Farm::Kind::Local ? r.runLocal(farm.atOnce) : r.runSlurm(farm);
}

std::string logTail(const std::string& path, std::size_t lines) {
    std::string text;
    if (!common::readTextFile(path, text)) return {};
    std::vector<std::string> all;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        if (nl > at) all.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    std::string out;
    for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i)
        out += (out.empty() ? "    " : "\n    ") + all[i];
    return out;
}

} // namespace common::jobs
