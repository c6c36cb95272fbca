// The job layer: tasks on this computer and as a Slurm job array on a
// one-node cluster started by the test.
#include "common/jobs.h"
#include "common/process.h"
#include "common/testing/files.h"
#include "common/testing/process.h"
#include "common/testing/slurmcluster.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace common::jobs;
using suitetest::SlurmCluster;

namespace {

namespace fs = std::filesystem;

// A stand-in renderer: writes its arguments after the first, one a line, to
// the file named by the first, and a line about the folder it ran in.
std::string writeFakeRenderer(const std::string& dir) {
    // The script at `dir`/fake-render writes to the file named by its first argument. It writes
    // each further argument on a line of its own, then the base name of the folder it ran in as
    // the last line.
    const std::string path = dir + "/fake-render";
    suitetest::writeText(
        path, "#!/bin/sh\n"
              "out=$1\n"
              "shift\n"
              "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; basename \"$(pwd)\"; } >\"$out\"\n");
    ::chmod(path.c_str(), 0755);
    // The file is made executable first, since a task starts it as a program.
    return path;
}

// Arguments a shell would read as commands, globs, words or options.
const std::vector<std::string> kAwkwardArgs = {"two words",      "quote\"d and 'single'",
                                               "$(touch pwned)", "`touch pwned`",
                                               "; touch pwned",  "*",
                                               "--option=1",     "",
                                               "tab\there",      "$HOME"};

std::vector<Task> fakeTasks(const std::string& program, const std::string& outDir, int n) {
    std::vector<Task> tasks;
    for (int i = 0; i < n; ++i) {
        Task t;
        const std::string out = outDir + "/frame" + std::to_string(i) + ".txt";
        t.args = {program, out, "frame " + std::to_string(i)};
        t.args.insert(t.args.end(), kAwkwardArgs.begin(), kAwkwardArgs.end());
        t.outputs = {out};
        t.dir = outDir;
        t.name = "frame " + std::to_string(i + 1);
        tasks.push_back(t);
    }
    return tasks;
}

// `workDir` is where the runner keeps its own files: the Slurm tests find farm/status, farm/args
// and farm/task.sh under it.
RunOptions quickOptions(const std::string& work) {
    RunOptions o;
    o.workDir = work;
    o.pollSeconds = 0.2;
    o.resultGraceSeconds = 3;
    o.probeSeconds = 60;
    return o;
}

// `atOnce` 0 leaves the number at once unset, just as "local" and "slurm" parse to 0 while
// "local:0" is refused. The partition is the test cluster's own.
Farm slurmFarm(const SlurmCluster& c) {
    Farm f;
    f.kind = Farm::Kind::Slurm;
    f.atOnce = 0;
    f.partition = c.partition();
    return f;
}

// Skips the test with the cluster's reason when it could not start. It is an unbraced if, so it
// must stand as a statement of its own.
#define NEED_CLUSTER(c)                                                                                      \
    if (!(c).up()) GTEST_SKIP() << "Slurm tests skipped: " << (c).reason()

} // namespace

// A count after "local:" must be a positive whole number, and a partition after "slurm:" must be
// non-empty and free of spaces and shell characters. Every refusal quotes the text it refused.
TEST(JobsTest, FarmTextsAreReadOrRefusedByName) {
    struct Case {
        const char* text;
        bool ok;
        Farm::Kind kind;
        int atOnce;
        const char* partition;
    };
    const Case cases[] = {
        {"local", true, Farm::Kind::Local, 0, ""},       {"local:4", true, Farm::Kind::Local, 4, ""},
        {"local:0", false, Farm::Kind::Local, 0, ""},    {"local:x", false, Farm::Kind::Local, 0, ""},
        {"slurm", true, Farm::Kind::Slurm, 0, ""},       {"slurm:gpu-2", true, Farm::Kind::Slurm, 0, "gpu-2"},
        {"slurm:", false, Farm::Kind::Slurm, 0, ""},     {"slurm:a b", false, Farm::Kind::Slurm, 0, ""},
        {"slurm:$(x)", false, Farm::Kind::Slurm, 0, ""}, {"cluster", false, Farm::Kind::Local, 0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string err;
        const auto f = parseFarm(c.text, &err);
        ASSERT_EQ(f.has_value(), c.ok) << err;
        if (!c.ok) {
            EXPECT_NE(err.find(c.text), std::string::npos) << err;
            continue;
        }
        EXPECT_EQ(f->kind, c.kind);
        EXPECT_EQ(f->atOnce, c.atOnce);
        EXPECT_EQ(f->partition, c.partition);
        // farmText's output parses back to the same partition.
        EXPECT_EQ(parseFarm(farmText(*f))->partition, f->partition);
    }
}

TEST(JobsTest, LocalTasksRunWithTheirArgumentsAsGivenAndEndDoneOrFailed) {
    suitetest::TempDir dir("jobs");
    const std::string fake = writeFakeRenderer(dir.str());
    fs::create_directories(dir.file("out"));
    // Of five tasks, task 2 expects an extra output it never writes, and task 3 names a program
    // that does not exist.
    auto tasks = fakeTasks(fake, dir.file("out"), 5);
    // One task reports success but leaves no output, one cannot start.
    tasks[2].outputs.push_back(dir.file("out/never-written"));
    tasks[3].args[0] = dir.file("no-such-renderer");
    std::vector<std::vector<TaskState>> seen(tasks.size());
    auto o = quickOptions(dir.file("work"));
    // Records each state every task passes through, by task index.
    o.onChange = [&](std::size_t i, const TaskStatus& s) { seen[i].push_back(s.state); };
    const RunResult r = runTasks(*parseFarm("local:2"), tasks, o);

    EXPECT_TRUE(r.error.empty()) << r.error;
    EXPECT_FALSE(r.allDone());
    // failed() lists the failing indices in ascending order.
    EXPECT_EQ(r.failed(), (std::vector<std::size_t>{2, 3}));
    EXPECT_NE(r.tasks[2].message.find("never-written"), std::string::npos) << r.tasks[2].message;
    EXPECT_EQ(r.tasks[3].exitCode, 127);
    EXPECT_NE(suitetest::readText(r.tasks[3].log).find("no-such-renderer"), std::string::npos);
    // Each working task goes exactly from Running to Done. A local run has no Queued state.
    for (std::size_t i : {0u, 1u, 4u}) {
        EXPECT_EQ(seen[i], (std::vector<TaskState>{TaskState::Running, TaskState::Done})) << i;
        std::string expect = "frame " + std::to_string(i) + "\n";
        for (const auto& a : kAwkwardArgs)
            expect += a + "\n";
        // The last line is "out" because each task's folder is the out folder.
        EXPECT_EQ(suitetest::readText(dir.file("out/frame" + std::to_string(i) + ".txt")), expect + "out\n");
    }
    // No awkward argument was run as a command: a shell reading any of them would have made
    // "pwned".
    EXPECT_FALSE(fs::exists(dir.file("out/pwned")));
}

TEST(JobsTest, AnArgumentWithALineBreakIsRefusedBeforeAnythingRuns) {
    suitetest::TempDir dir("jobs");
    const std::string fake = writeFakeRenderer(dir.str());
    auto tasks = fakeTasks(fake, dir.str(), 2);
    // Only the second task, named "frame 2", carries the line break.
    tasks[1].args.push_back("line\nbreak");
    bool changed = false;
    auto o = quickOptions(dir.file("work"));
    o.onChange = [&](std::size_t, const TaskStatus&) { changed = true; };
    const RunResult r = runTasks(*parseFarm("local:2"), tasks, o);
    EXPECT_NE(r.error.find("frame 2"), std::string::npos) << r.error;
    EXPECT_FALSE(changed);
    // frame0 was not written either: every task's arguments are checked before any task starts.
    EXPECT_FALSE(fs::exists(dir.file("frame0.txt")));

    // A work folder whose name holds a line break is refused in the same way.
    o.workDir = dir.file("work\nfolder");
    const RunResult w = runTasks(*parseFarm("local:2"), fakeTasks(fake, dir.str(), 1), o);
    EXPECT_NE(w.error.find("line break"), std::string::npos) << w.error;
    EXPECT_FALSE(changed);
}

// Four tasks that sleep 60 seconds, at most two at once. The stop flag is set once the second has
// started, and finishing under 10 seconds shows that the running sleeps were ended, not waited
// out.
TEST(JobsTest, CancellingLocalTasksEndsTheirProcesses) {
    suitetest::TempDir dir("jobs");
    std::vector<Task> tasks(4);
    for (auto& t : tasks)
        t.args = {"sleep", "60"};
    std::atomic<bool> stop{false};
    auto o = quickOptions(dir.file("work"));
    o.progress.stop = &stop;
    int running = 0;
    o.onChange = [&](std::size_t, const TaskStatus& s) {
        if (s.state == TaskState::Running && ++running == 2) stop = true;
    };
    const auto t0 = std::chrono::steady_clock::now();
    const RunResult r = runTasks(*parseFarm("local:2"), tasks, o);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    EXPECT_TRUE(r.cancelled);
    // Every task ends Waiting, both the two that ran and the two that never started.
    for (const auto& t : r.tasks)
        EXPECT_EQ(t.state, TaskState::Waiting);
}

// A file this process holds open without close-on-exec (as a library or an
// older part of a program may) is none of a started program's business: a
// renderer that kept it would hold our files, pipes and sockets open.
TEST(JobsTest, StartedProgramsInheritNoStrayDescriptors) {
    suitetest::TempDir dir("jobs");
    const std::string held = dir.file("held.txt");
    suitetest::writeText(held, "ours\n");
    // Opened without O_CLOEXEC. A descriptor of 3 or more is not one of the standard streams.
    const int fd = ::open(held.c_str(), O_RDONLY);
    ASSERT_GE(fd, 3);
    // The child looks at its own /proc/self/fd entry of the same number, so `test -e` exits 0 if
    // it inherited the descriptor and 1 if not.
    const std::string probe = "/proc/self/fd/" + std::to_string(fd);
    // `test -e` in the started program: 0 when it has the descriptor.
    const std::vector<std::string> check = {"test", "-e", probe};

    struct Case {
        const char* how;
        std::function<int()> exitCode;
    };
    // Each of the three ways of starting a program must give 1, meaning the descriptor was not
    // passed on.
    const std::vector<Case> cases = {
        {"runCapture", [&] { return common::runCapture(check, 30).exitCode; }},
        {"spawnLogged",
         [&] {
             std::string err;
             const pid_t pid = common::spawnLogged(check, dir.str(), dir.file("spawn.log"), &err);
             int status = 0;
             // -1 for a failed start, a failed wait or an abnormal end, so none of those passes as
             // 1.
             if (pid <= 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
             return WEXITSTATUS(status);
         }},
        {"a local task",
         [&] {
             Task t;
             t.args = check;
             const RunResult r = runTasks(*parseFarm("local:1"), {t}, quickOptions(dir.file("work")));
             return r.tasks.empty() ? -1 : r.tasks[0].exitCode;
         }},
    };
    // The check itself sees a descriptor that is there.
    EXPECT_EQ(common::runCapture({"test", "-e", "/proc/self/fd/1"}, 30).exitCode, 0);
    for (const auto& c : cases)
        EXPECT_EQ(c.exitCode(), 1) << c.how << " passed descriptor " << fd << " on";
    ::close(fd);
}

// ---------------------------------------------------------------- Slurm

TEST(JobsSlurmTest, TasksThroughSlurmGiveWhatTheyGiveLocally) {
    // One cluster is shared by the Slurm tests; its shared folder is visible to the node.
    SlurmCluster& c = SlurmCluster::shared();
    NEED_CLUSTER(c);
    const std::string base = c.sharedDir() + "/same";
    fs::create_directories(base + "/local");
    fs::create_directories(base + "/slurm");
    const std::string fake = writeFakeRenderer(base);
    // The local run is the reference and must succeed before the cluster's results are compared
    // with it.
    const auto local = runTasks(*parseFarm("local:2"), fakeTasks(fake, base + "/local", 6),
                                quickOptions(base + "/work-local"));
    ASSERT_TRUE(local.allDone()) << local.error;

    std::vector<std::vector<TaskState>> seen(6);
    std::vector<std::string> notes;
    // A work folder name with a space, so the cluster's scripts must quote it.
    auto o = quickOptions(base + "/work slurm");
    o.onChange = [&](std::size_t i, const TaskStatus& s) { seen[i].push_back(s.state); };
    o.note = [&](const std::string& s) { notes.push_back(s); };
    const auto slurm = runTasks(slurmFarm(c), fakeTasks(fake, base + "/slurm", 6), o);
    ASSERT_TRUE(slurm.allDone()) << slurm.error;
    EXPECT_FALSE(slurm.jobId.empty());
    for (int i = 0; i < 6; ++i) {
        const std::string name = "/frame" + std::to_string(i) + ".txt";
        std::string fromSlurm = suitetest::readText(base + "/slurm" + name);
        // The last line names the folder the task ran in.
        ASSERT_EQ(fromSlurm.substr(fromSlurm.size() - 6), "slurm\n");
        fromSlurm.replace(fromSlurm.size() - 6, 6, "local\n");
        EXPECT_EQ(fromSlurm, suitetest::readText(base + "/local" + name)) << name;
        ASSERT_FALSE(seen[i].empty());
        // Through Slurm a task is first Queued and ends Done.
        EXPECT_EQ(seen[i].front(), TaskState::Queued);
        EXPECT_EQ(seen[i].back(), TaskState::Done);
    }
    EXPECT_FALSE(fs::exists(base + "/slurm/pwned"));
    EXPECT_FALSE(fs::exists(base + "/work slurm/farm/pwned"));
    EXPECT_EQ(c.jobsInQueue(), 0);
}

// How many array tasks carry the tasks: by default one per processor that
// can run at once, each taking the next task not taken, so the cluster's
// cost of starting an array task is not paid per task; fixed shares when
// asked for.
TEST(JobsSlurmTest, TheArrayHasATaskPerProcessorThatTakesTheNextTaskNotTaken) {
    SlurmCluster& c = SlurmCluster::shared();
    NEED_CLUSTER(c);
    const std::string base = c.sharedDir() + "/shares";
    fs::create_directories(base);
    // sbatch as it is, noting the array it was asked for.
    const std::string arrays = base + "/arrays.txt";
    // This sbatch appends every --array=... argument to arrays.txt, then runs the sbatch found on
    // the PATH with the same arguments.
    const std::string sbatch = base + "/sbatch";
    suitetest::writeText(sbatch, "#!/bin/sh\n"
                                 "for a in \"$@\"; do case $a in --array=*) echo \"$a\" >>'" +
                                     arrays +
                                     "';; esac; done\n"
                                     "exec sbatch \"$@\"\n");
    ::chmod(sbatch.c_str(), 0755);
    // hardware_concurrency may return 0, hence at least 1. For example, 4 processors give
    // "--array=0-3" in the default case. Three tasks to an array task give ceil(8 / 3) = 3 array
    // tasks, "--array=0-2". atOnce 1 gives one array task that runs at most one at a time,
    // "0-0%1".
    const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
    struct Case {
        int atOnce, perArrayTask;
        std::string array;
    } cases[] = {
        {0, 0, "--array=0-" + std::to_string(std::min(8u, cpus) - 1)},
        {1, 0, "--array=0-0%1"},
        {0, 3, "--array=0-2"},
    };
    for (const auto& k : cases) {
        // Removed so that each case finds only its own submissions.
        fs::remove(arrays);
        std::vector<Task> tasks(8);
        for (auto& t : tasks)
            t.args = {"sleep", "0.4"};
        auto o = quickOptions(base + "/work");
        o.sbatch = sbatch;
        o.tasksPerArrayTask = k.perArrayTask;
        Farm f = slurmFarm(c);
        f.atOnce = k.atOnce;
        const auto r = runTasks(f, tasks, o);
        ASSERT_TRUE(r.allDone()) << k.array << ": " << r.error;
        // The check of the work folder is one job, the tasks one array.
        EXPECT_EQ(suitetest::readText(arrays), k.array + "\n");
        // Every array task of the default kind kept taking tasks: none
        // stopped at a task another had taken.
        std::set<std::string> runners;
        // Each .started file holds the array task that took that task, so counting distinct
        // contents counts the array tasks that did work.
        for (int i = 0; i < 8; ++i)
            runners.insert(suitetest::readText(base + "/work/farm/status/" + std::to_string(i) + ".started"));
        // Only the default case is checked, since the other cases fix the shares or the number at
        // once.
        if (k.perArrayTask == 0 && k.atOnce == 0) {
            EXPECT_EQ(runners.size(), std::min(8u, cpus)) << k.array;
        }
    }
    EXPECT_EQ(c.jobsInQueue(), 0);
}

TEST(JobsSlurmTest, RelativeFoldersAreTakenFromTheCallersFolder) {
    SlurmCluster& c = SlurmCluster::shared();
    NEED_CLUSTER(c);
    const std::string base = c.sharedDir() + "/relative";
    fs::create_directories(base + "/out");
    const std::string fake = writeFakeRenderer(base);
    // The task runs in "out" and names its output from there.
    auto tasks = fakeTasks(fake, "out", 2);
    for (int i = 0; i < 2; ++i) {
        tasks[i].args[1] = "frame" + std::to_string(i) + ".txt";
        tasks[i].outputs = {base + "/out/frame" + std::to_string(i) + ".txt"};
    }
    const fs::path was = fs::current_path();
    // The current folder changes so that "work" and "out" resolve under `base`. It is restored
    // before any ASSERT, since a fatal failure would return early and leave later tests in this
    // folder.
    fs::current_path(base);
    const auto r = runTasks(slurmFarm(c), tasks, quickOptions("work"));
    fs::current_path(was);
    ASSERT_TRUE(r.allDone()) << r.error
                             << (r.tasks.empty() ? std::string() : suitetest::readText(r.tasks[0].log));
    EXPECT_TRUE(fs::exists(base + "/out/frame0.txt"));
    EXPECT_TRUE(fs::exists(base + "/out/frame1.txt"));
    // task.sh under `base`/work shows the relative work folder was taken from the caller's folder.
    EXPECT_TRUE(fs::exists(base + "/work/farm/task.sh"));
}

TEST(JobsSlurmTest, AMissingRendererEndsFailedWithItsLog) {
    SlurmCluster& c = SlurmCluster::shared();
    NEED_CLUSTER(c);
    const std::string base = c.sharedDir() + "/missing";
    fs::create_directories(base);
    const std::string fake = writeFakeRenderer(base);
    auto tasks = fakeTasks(fake, base, 3);
    // Only the first task names a program that does not exist.
    tasks[0].args[0] = base + "/no-such-renderer";
    // Two tasks to an array task: the failed first one does not keep the
    // second of its array task from running.
    auto o = quickOptions(base + "/work");
    // Three tasks at two to an array task. The first array task has tasks 0 and 1, so task 1 must
    // still run after task 0 fails.
    o.tasksPerArrayTask = 2;
    const auto r = runTasks(slurmFarm(c), tasks, o);
    EXPECT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.failed(), (std::vector<std::size_t>{0}));
    EXPECT_EQ(r.tasks[0].exitCode, 127);
    EXPECT_NE(suitetest::readText(r.tasks[0].log).find("no-such-renderer"), std::string::npos)
        << suitetest::readText(r.tasks[0].log);
    EXPECT_EQ(r.tasks[1].state, TaskState::Done);
    EXPECT_EQ(r.tasks[2].state, TaskState::Done);
    EXPECT_TRUE(fs::exists(base + "/frame1.txt"));
    EXPECT_TRUE(fs::exists(base + "/frame2.txt"));
}

TEST(JobsSlurmTest, CancelLeavesNoJobInTheQueue) {
    SlurmCluster& c = SlurmCluster::shared();
    NEED_CLUSTER(c);
    const std::string base = c.sharedDir() + "/cancel";
    std::vector<Task> tasks(6);
    for (auto& t : tasks)
        t.args = {"sleep", "120"};
    std::atomic<bool> stop{false};
    auto o = quickOptions(base + "/work");
    o.progress.stop = &stop;
    // The cancel ends a task's program before its shell: the shell may still
    // write the killed program's status. This scancel makes that sure.
    fs::create_directories(base);
    // This scancel waits up to 100 tries of 0.1 seconds, about 10 seconds, for a .started file. It
    // then writes 143 as the status of each started task, in the status file named without
    // ".started", and finally runs the real scancel.
    o.scancel = base + "/scancel";
    const std::string status = base + "/work/farm/status";
    suitetest::writeText(o.scancel, "#!/bin/sh\n"
                                    "i=0\n"
                                    "while [ $i -lt 100 ] && ! ls '" +
                                        status +
                                        "/'*.started >/dev/null 2>&1; do\n"
                                        "  sleep 0.1; i=$((i + 1))\n"
                                        "done\n"
                                        "for s in '" +
                                        status +
                                        "/'*.started; do\n"
                                        "  [ -e \"$s\" ] && echo 143 >\"${s%.started}\"\n"
                                        "done\n"
                                        "exec scancel \"$@\"\n");
    ::chmod(o.scancel.c_str(), 0755);
    bool sawQueued = false;
    o.onChange = [&](std::size_t, const TaskStatus& s) {
        if (s.state == TaskState::Queued) sawQueued = true;
        // Asks to stop at the first task that is seen Running.
        if (s.state == TaskState::Running) stop = true;
    };
    const auto r = runTasks(slurmFarm(c), tasks, o);
    EXPECT_TRUE(sawQueued);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(c.jobsInQueue(), 0);
    for (const auto& t : r.tasks)
        EXPECT_EQ(t.state, TaskState::Waiting);
}

// A cluster may end a task's program a moment before its shell, which
// would then take the next task and start it out of the cancel's reach.
// This scancel ends the running program alone first and gives the shell
// time to go on: no further task may start.
TEST(JobsSlurmTest, ACancelStartsNoFurtherTaskWhenTheProgramEndsBeforeItsShell) {
    SlurmCluster& c = SlurmCluster::shared();
    NEED_CLUSTER(c);
    const std::string base = c.sharedDir() + "/cancel-order";
    fs::create_directories(base);
    std::vector<Task> tasks(4);
    for (std::size_t i = 0; i < tasks.size(); ++i)
        tasks[i].args = {"/bin/sh", "-c", "echo $$ >\"$0\"; exec sleep 120",
                         base + "/pid" + std::to_string(i)};
    std::atomic<bool> stop{false};
    auto o = quickOptions(base + "/work");
    o.progress.stop = &stop;
    o.scancel = base + "/scancel";
    // This scancel kills every recorded program, then waits a second so that a shell which would
    // go on has time to take the next task, and only then runs the real scancel.
    suitetest::writeText(o.scancel, "#!/bin/sh\n"
                                    "for p in '" +
                                        base +
                                        "/'pid*; do [ -e \"$p\" ] && kill \"$(cat \"$p\")\"; done\n"
                                        "sleep 1\n"
                                        "exec scancel \"$@\"\n");
    ::chmod(o.scancel.c_str(), 0755);
    o.onChange = [&](std::size_t, const TaskStatus& s) {
        if (s.state == TaskState::Running) stop = true;
    };
    Farm f = slurmFarm(c);
    // One array task at a time, so the tasks run one after another in it.
    f.atOnce = 1;
    const auto r = runTasks(f, tasks, o);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(c.jobsInQueue(), 0);
    EXPECT_TRUE(fs::exists(base + "/pid0"));
    // The second task must not have started: neither its pid file nor its .started file may exist.
    for (const char* later : {"pid1", "work/farm/status/1.started"})
        EXPECT_FALSE(fs::exists(base + "/" + later)) << later;
    for (const auto& t : r.tasks)
        EXPECT_EQ(t.state, TaskState::Waiting);
}

TEST(JobsSlurmTest, AWorkFolderTheNodesCannotSeeIsReportedBeforeAnythingIsSubmitted) {
    SlurmCluster& c = SlurmCluster::shared();
    NEED_CLUSTER(c);
    // hiddenDir() is empty where no folder could be hidden from the node.
    if (c.hiddenDir().empty()) GTEST_SKIP() << "no folder could be hidden from the node here";
    const std::string work = c.hiddenDir() + "/work";
    fs::create_directories(work);
    const std::string fake = writeFakeRenderer(c.sharedDir());
    bool changed = false;
    auto o = quickOptions(work);
    o.onChange = [&](std::size_t, const TaskStatus&) { changed = true; };
    const auto r = runTasks(slurmFarm(c), fakeTasks(fake, c.sharedDir(), 3), o);
    EXPECT_NE(r.error.find("not reachable from the cluster's nodes"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(work), std::string::npos) << r.error;
    EXPECT_TRUE(r.jobId.empty());
    EXPECT_FALSE(changed);
    // No task's arguments were written: the check comes before the work folder is filled.
    EXPECT_FALSE(fs::exists(work + "/farm/args/0.txt"));
    EXPECT_EQ(c.jobsInQueue(), 0);
}

TEST(JobsSlurmTest, ATaskTheClusterEndsWithoutAnExitStatusIsFailedWithItsState) {
    SlurmCluster& c = SlurmCluster::shared();
    NEED_CLUSTER(c);
    const std::string base = c.sharedDir() + "/ended";
    std::vector<Task> tasks(2);
    tasks[0].args = {"sleep", "120"};
    tasks[1].args = {"true"};
    auto o = quickOptions(base + "/work");
    std::string jobId;
    o.note = [&](const std::string& s) {
        // "Submitted job " is 14 characters, and the id runs to the next space. Without a space,
        // find gives npos and substr takes the rest of the note.
        if (s.rfind("Submitted job ", 0) == 0) jobId = s.substr(14, s.find(' ', 14) - 14);
    };
    bool cancelled = false;
    o.onChange = [&](std::size_t i, const TaskStatus& s) {
        // The cluster (here: an administrator's scancel) ends the array task
        // that runs the first task; the task's start names it.
        if (i == 0 && s.state == TaskState::Running && !cancelled) {
            cancelled = true;
            // The .started file ends in a line break, which would spoil the "jobid_index" name
            // given to scancel.
            std::string owner = suitetest::readText(base + "/work/farm/status/0.started");
            while (!owner.empty() && owner.back() == '\n')
                owner.pop_back();
            // Cancels just the array task that runs task 0, from outside the runner.
            common::runCapture({"scancel", jobId + "_" + owner}, 30);
        }
    };
    // Two array tasks, so that the other one takes the second task.
    Farm f = slurmFarm(c);
    // Two at once, so that the other array task takes task 1 and can finish it.
    f.atOnce = 2;
    const auto r = runTasks(f, tasks, o);
    EXPECT_TRUE(cancelled);
    // Not cancelled, since the caller never asked. The failure is the task's own, reported with
    // the cluster's state.
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.failed(), (std::vector<std::size_t>{0}));
    EXPECT_NE(r.tasks[0].message.find("without an exit status"), std::string::npos) << r.tasks[0].message;
    EXPECT_NE(r.tasks[0].message.find("CANCELLED"), std::string::npos) << r.tasks[0].message;
    EXPECT_EQ(r.tasks[1].state, TaskState::Done);
    EXPECT_EQ(c.jobsInQueue(), 0);
}

TEST(JobsSlurmTest, TheOneNodeHelpersCommandCanBeInterrupted) {
    // The helper itself outlasts Ctrl-C to stop its cluster; the command it
    // runs must still end on it.
    const std::string helper = suitetest::binDir() + "/one-node-slurm";
    if (!fs::exists(helper)) GTEST_SKIP() << "one-node-slurm not built in " << suitetest::binDir();
    // The command sends itself SIGINT and then exits 0. The helper must report 128 + SIGINT, while
    // its exit code 3 means no cluster could start here.
    const auto r = common::runCapture({helper, "sh", "-c", "kill -INT $$; exit 0"}, 120);
    ASSERT_TRUE(r.started) << r.error;
    if (r.exitCode == 3) GTEST_SKIP() << "Slurm tests skipped: " << r.err;
    EXPECT_EQ(r.exitCode, 128 + SIGINT) << r.err;
}

TEST(JobsSlurmTest, TheClustersDaemonsKeepNoFileOfTheTestOpen) {
    suitetest::TempDir dir("jobs");
    const std::string marker = dir.file("held-by-the-test");
    suitetest::writeText(marker, "x");
    // Opened the way many programs open files: without close-on-exec.
    const int fd = ::open(marker.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // A second cluster in the same program leaves the first one reachable.
    SlurmCluster& first = SlurmCluster::shared();
    // A second cluster, separate from the shared one, whose start is the moment of inheritance
    // being tested.
    SlurmCluster c;
    const bool up = c.start();
    std::vector<std::string> holders;
    if (up) {
        const std::string self = std::to_string(::getpid());
        // Scans every numeric /proc entry except this process for descriptor links to the marker.
        // The error_code overloads skip processes that have ended or whose descriptors cannot be
        // read.
        for (const auto& p : fs::directory_iterator("/proc")) {
            const std::string pid = p.path().filename().string();
            if (pid == self || pid.find_first_not_of("0123456789") != std::string::npos) continue;
            std::error_code ec;
            for (const auto& f : fs::directory_iterator(p.path() / "fd", ec))
                if (fs::read_symlink(f.path(), ec) == marker)
                    holders.push_back(suitetest::readText(p.path() / "comm"));
        }
    }
    // The cluster is stopped and the descriptor closed before any skip, so neither outlives the
    // test.
    c.stop();
    ::close(fd);
    if (!up) GTEST_SKIP() << "Slurm tests skipped: " << c.reason();
    EXPECT_TRUE(holders.empty()) << holders.front();
    // The shared cluster must still answer after the second one has been stopped.
    if (first.up()) {
        EXPECT_EQ(first.jobsInQueue(), 0);
    }
}
