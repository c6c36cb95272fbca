// The frame queue on a render farm: worlds rendered by the stand-in Terragen
// through this computer's processors and through a one-node Slurm cluster
// that the test starts once for all its cases, from the command line and
// from the queue of the window's core.
#include "common/process.h"
#include "common/testing/files.h"
#include "common/testing/process.h"
#include "common/testing/slurmcluster.h"
#include "fixtures.h"
#include "render/farmqueue.h"
#include "render/terragen.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/wait.h>
#include <thread>

using namespace fx;
using namespace worldtuner;
using common::jobs::TaskState;
using suitetest::SlurmCluster;

namespace {

namespace fs = std::filesystem;

// Five worlds, each with its own water level, so each picture is its own.
std::vector<std::string> writeWorlds(const std::string& dir, int n = 5) {
    fs::create_directories(dir);
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) {
        World w;
        w.levl = static_cast<float>(i * 10);
        // The abort tests match "frame2" or "frame3" against these names, so this naming must stay
        // in step with the FAKE_TERRAGEN_ABORT values used below.
        const std::string path = dir + "/frame" + std::to_string(i) + ".tgw";
        suitetest::writeText(path, worldFile(w));
        out.push_back(path);
    }
    return out;
}

struct Cli {
    std::string dir;
    std::map<std::string, std::string> env;
    suitetest::RunResult run(const std::vector<std::string>& worlds, const std::string& farm) {
        std::vector<std::string> args = {"--render-frames", "--farm", farm, "--terragen", FAKE_TERRAGEN};
        args.insert(args.end(), worlds.begin(), worlds.end());
        suitetest::RunOptions o;
        o.workingDir = dir;
        o.env = env;
        // The options folder points inside the test folder, so any options file the user has is
        // never read, and the run keeps none of this run's settings.
        o.env["XDG_CONFIG_HOME"] = dir + "/cfg";
        if (!o.env.count("FAKE_TERRAGEN_DELAY_MS")) o.env["FAKE_TERRAGEN_DELAY_MS"] = "50";
        return suitetest::runProgram(suitetest::programPath("worldtuner"), args, o);
    }
};

// Drops the last four characters and adds ".bmp", so "/t/w/frame1.tgw" gives "/t/w/frame1.bmp"; it
// assumes a four-character extension.
std::string picture(const std::string& world) {
    return world.substr(0, world.size() - 4) + ".bmp";
}

// The files a render generates beside the worlds ("_wt..."), the farm's
// own folder aside.
std::vector<std::string> generated(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        // "_wt_farm" is the farm's working folder, left out here; the sort lets callers compare
        // with an expected vector regardless of directory order.
        if (n.rfind("_wt", 0) == 0 && n != "_wt_farm") out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Skips the test, giving the cluster's reason, when the shared Slurm cluster could not be brought
// up; use it first in each Slurm test.
#define NEED_CLUSTER(c)                                                                                      \
    if (!(c).up()) GTEST_SKIP() << "Slurm tests skipped: " << (c).reason()

// Each entry holds a plain pointer to a tree that the tTagFile in files still owns, so files must
// outlive every use of the returned entries.
std::vector<QueueFile> queueOf(std::vector<tTagFile>& files) {
    std::vector<QueueFile> v;
    for (auto& f : files)
        v.push_back({f.FileName, f.Root.get()});
    return v;
}

std::vector<tTagFile> loadWaiting(const std::vector<std::string>& paths) {
    std::vector<tTagFile> files;
    for (const auto& p : paths) {
        // Constructing a tTagFile from a path loads that file.
        files.emplace_back(p);
        // The cast assumes every root is a world; marking it "Waiting" is what makes the queue
        // take it as a frame to render.
        static_cast<tWorldTree*>(files.back().Root.get())->SetRenderPath("Waiting");
    }
    return files;
}

std::string renderState(tTagFile& f) {
    // The render path doubles as the frame's state text: "Waiting", "Rendering" or "Done" in these
    // tests.
    return static_cast<tWorldTree*>(f.Root.get())->RenderPath();
}

// Ticks the queue until it has ended, at most `seconds`.
bool tickUntilIdle(FrameQueue& q, double seconds) {
    const auto t0 = std::chrono::steady_clock::now();
    // The queue moves on only through Tick calls made by its user, so this loop both drives it and
    // waits for it.
    while (q.Busy()) {
        // Returns false once the deadline passes, leaving the queue busy, so callers can fail the
        // test instead of hanging.
        if (std::chrono::steady_clock::now() - t0 > std::chrono::duration<double>(seconds)) return false;
        q.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- this computer

TEST(FarmCommandLine, WrongUseIsToldBeforeAnythingIsWritten) {
    suitetest::TempDir d("wt-farm");
    const auto worlds = writeWorlds(d.file("w"), 1);
    // A surface file, not a world, for the case that expects the "is not a Terragen world"
    // message.
    suitetest::writeText(d.file("w/layer.srf"), surfaceFile(Layer{}));
    Cli cli{d.str(), {}};
    struct Case {
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {{"--render-frames"}, "needs the world files"},
        {{"--render-frames", "--farm"}, "--farm needs a value"},
        {{"--render-frames", "--farm", "cluster", worlds[0]}, "\"cluster\" names no farm"},
        {{"--render-frames", "--farm", "local:0", worlds[0]}, "1 to 1024"},
        {{"--render-frames", "--frames", worlds[0]}, "Unknown option --frames"},
        {{"--render-frames", "--terragen", d.file("no-terragen"), worlds[0]},
         "no-terragen\" cannot be started"},
        {{"--render-frames", "--terragen", FAKE_TERRAGEN, d.file("w/layer.srf")},
         "layer.srf\" is not a Terragen world"},
        {{"--render-frames", "--terragen", FAKE_TERRAGEN, d.file("w/none.tgw")}, "none.tgw"},
    };
    // Each case runs with its own options folder and no delay setting; a wrong use has to fail
    // before any renderer starts.
    for (const auto& c : cases) {
        suitetest::RunOptions o;
        o.workingDir = d.str();
        o.env["XDG_CONFIG_HOME"] = d.file("cfg");
        const auto r = suitetest::runProgram(suitetest::programPath("worldtuner"), c.args, o);
        EXPECT_NE(r.exitCode, 0) << c.text;
        EXPECT_NE(r.err.find(c.text), std::string::npos) << c.text << "\n" << r.err;
    }
    // Nothing any case did may leave generated files, a picture or the farm's folder behind.
    EXPECT_EQ(generated(d.file("w")), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(picture(worlds[0])));
    EXPECT_FALSE(fs::exists(d.file("w/_wt_farm")));
}

TEST(FarmCommandLine, TheRendererOfTheOptionsIsUsedAndACrashedFrameIsNamedWithItsLog) {
    suitetest::TempDir d("wt-farm");
    const auto worlds = writeWorlds(d.file("w"), 3);
    // No --terragen: the program of the options.
    fs::create_directories(d.file("cfg/terragen-suite"));
    // With no --terragen the program comes from this options file; DeleteWorlds=1 is why the done
    // frames' generated copies are expected gone at the end.
    suitetest::writeText(d.file("cfg/terragen-suite/wt.ini"),
                         std::string("[Options]\nTerragenPath=") + FAKE_TERRAGEN + "\nDeleteWorlds=1\n");
    suitetest::RunOptions o;
    o.workingDir = d.str();
    o.env["XDG_CONFIG_HOME"] = d.file("cfg");
    o.env["FAKE_TERRAGEN_DELAY_MS"] = "50";
    o.env["FAKE_TERRAGEN_ABORT"] = "frame2";
    const auto r =
        suitetest::runProgram(suitetest::programPath("worldtuner"),
                              {"--render-frames", "--farm", "local:2", worlds[0], worlds[1], worlds[2]}, o);
    // Exit code 1 stands for a run in which some frame failed while the others still finished, as
    // the [3/3] line shows.
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("Rendering 3 frames with " + std::string(FAKE_TERRAGEN) + " on local:2"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("[3/3]"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("1 of 3 frames failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(worlds[1] + ": killed by signal 6"), std::string::npos) << r.err;
    // The log is named, and its last lines say why.
    const std::size_t at = r.err.find("; log ");
    ASSERT_NE(at, std::string::npos) << r.err;
    // The log path runs from just after "; log " (6 characters) to the end of that line: "...; log
    // /t/2.log\n" gives "/t/2.log".
    const std::string log = r.err.substr(at + 6, r.err.find('\n', at) - at - 6);
    EXPECT_NE(suitetest::readText(log).find("cannot render " + d.file("w/_wt_frame2.tgw")), std::string::npos)
        << log;
    // The renderer's last log lines are also echoed into the error output, indented four spaces.
    EXPECT_NE(r.err.find("    fake terragen: cannot render"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(picture(worlds[0])));
    EXPECT_FALSE(fs::exists(picture(worlds[1])));
    EXPECT_TRUE(fs::exists(picture(worlds[2])));
    // Done frames' generated files go as the options say; the failed one's
    // go too, its log stays.
    EXPECT_EQ(generated(d.file("w")), std::vector<std::string>{});
}

TEST(FarmCommandLine, CtrlCCancelsTheFramesNotDoneAndLeavesNothingOfThem) {
    suitetest::TempDir d("wt-farm");
    const auto worlds = writeWorlds(d.file("w"), 4);
    ::setenv("XDG_CONFIG_HOME", d.file("cfg").c_str(), 1);
    ::setenv("FAKE_TERRAGEN_DELAY_MS", "30000", 1);
    std::vector<std::string> args = {suitetest::programPath("worldtuner"),
                                     "--render-frames",
                                     "--farm",
                                     "local:2",
                                     "--terragen",
                                     FAKE_TERRAGEN};
    args.insert(args.end(), worlds.begin(), worlds.end());
    std::string err;
    const pid_t pid = common::spawnLogged(args, d.str(), d.file("run.log"), &err);
    ::unsetenv("FAKE_TERRAGEN_DELAY_MS");
    ASSERT_GT(pid, 0) << err;
    // Both renderers are running once their generated worlds are loaded.
    const auto t0 = std::chrono::steady_clock::now();
    auto started = [&] {
        const std::string log = suitetest::readText(d.file("w/fake_terragen.log"));
        return std::count(log.begin(), log.end(), '\n');
    };
    while (started() < 2 && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Generated files must exist before the cancel, so that the empty list checked afterwards
    // shows they were cleaned up.
    ASSERT_FALSE(generated(d.file("w")).empty());
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string out = suitetest::readText(d.file("run.log"));
    EXPECT_NE(out.find("rendering cancelled; no frame of it is left running or queued"), std::string::npos)
        << out;
    EXPECT_EQ(generated(d.file("w")), std::vector<std::string>{});
    for (const auto& w : worlds)
        EXPECT_FALSE(fs::exists(picture(w))) << w;
    // No renderer was started after the cancel.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(started(), 2);
}

// Worlds whose names differ only in case render from copies of their own.
TEST(FarmCommandLine, WorldsOfOneNameRenderFromTheirOwnCopies) {
    suitetest::TempDir d("wt-farm");
    World a, b;
    b.levl = 77;
    suitetest::writeText(d.file("same.tgw"), worldFile(a));
    // On a case-sensitive file system these are two files; b's level of 77 gives it bytes of its
    // own.
    suitetest::writeText(d.file("same.TGW"), worldFile(b));
    Cli cli{d.str(), {}};
    const auto r = cli.run({d.file("same.tgw"), d.file("same.TGW")}, "local:2");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const auto first = suitetest::readBytes(d.file("same.bmp"));
    // The second world's picture keeps ".TGW" in its name, so the two pictures do not overwrite
    // each other.
    const auto second = suitetest::readBytes(d.file("same.TGW.bmp"));
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(second.empty());
    // Equal pictures would mean both frames rendered one world's bytes, through a shared copy.
    EXPECT_NE(first, second);
}

// A frame on a farm starts Terragen exactly as the local queue does: the
// same switches in the same order, through Wine for a Windows program, with
// only its own file names in place of the shared "_wt" ones.
TEST(FarmQueueTest, AFramesTaskIsTheLocalRendersCallWithFilesOfItsOwn) {
    suitetest::TempDir d("wt-farm");
    const auto paths = writeWorlds(d.str(), 1);
    struct Env : RenderEnvironment {
        std::string wine;
        // An empty wine path stands for a computer where Wine is not found.
        std::string FindProgram(const std::string& name) override {
            return name == "wine" ? wine : RenderEnvironment::FindProgram(name);
        }
        // Reports success without starting anything, so neither queue runs a real process here.
        bool StartProgram(const std::string&, const std::vector<std::string>&) override { return true; }
    };
    for (const std::string wine : {"", "/opt/wine/bin/wine"}) {
        SCOPED_TRACE("wine: " + wine);
        Env env;
        env.wine = wine;
        WtOptions options;
        // A ".exe" path marks a Windows program, which goes through Wine when Wine is found.
        options.TerragenPath = d.file("tg/terragen.exe");
        auto local = loadWaiting(paths);
        FrameQueue q(env, options);
        q.Files = [&] { return queueOf(local); };
        q.Start();
        // The local queue records the call it would have made; it is aborted at once, since only
        // that call is compared.
        const ProgramCall here = q.FrameRenderer1.LastCall;
        q.Abort();

        auto farmed = loadWaiting(paths);
        FarmQueue f(env, options);
        // Dereferenced without a check, on the assumption that "local:1" always parses.
        f.Farm = *common::jobs::parseFarm("local:1");
        f.WorkDir = d.file("work");
        f.Start(queueOf(farmed));
        ASSERT_EQ(f.Frames().size(), 1u);
        const ProgramCall there = f.Frames()[0].Call;
        const std::string script = suitetest::readText(f.Frames()[0].ScriptFile);
        f.Abort();
        // Wait after Abort lets the farm finish stopping before the next loop turn reuses the
        // folder.
        f.Wait();

        EXPECT_EQ(there.ThroughWine, !wine.empty());
        EXPECT_EQ(there.Program, wine.empty() ? options.TerragenPath : wine);
        std::vector<std::string> expected = here.Args;
        // Only the file names change: "/t/d/_wt.tgs" becomes "/t/d/_wt_frame1.tgs", and a
        // backslash path the same way, so a Windows path given to Wine matches too.
        for (std::string& a : expected)
            for (const char* sep : {"/", "\\"})
                for (const char* ext : {".tgw", ".tgs"}) {
                    const std::string from = std::string(sep) + "_wt" + ext;
                    if (const auto at = a.find(from); at != std::string::npos)
                        a.replace(at, from.size(), std::string(sep) + "_wt_frame1" + ext);
                }
        EXPECT_EQ(there.Args, expected);
        ASSERT_FALSE(there.Args.empty());
        if (!wine.empty()) {
            // Under Wine, Wine is the program and Terragen its first argument.
            EXPECT_EQ(there.Args[0], options.TerragenPath);
            // Terragen under Wine writes where the script's Windows path says.
            EXPECT_NE(script.find("initanim \"" + WinePath(d.file("_wt_frame1")) + "\", 1"),
                      std::string::npos)
                << script;
        }
    }
}

// ---------------------------------------------------------------- Slurm

TEST(FarmSlurmTest, FiveWorldsEndDoneOnTheClusterWithTheImagesOfALocalRun) {
    SlurmCluster& c = SlurmCluster::shared();
    NEED_CLUSTER(c);
    // The worlds must lie in the folder the node shares, or its renderers could not read them.
    const std::string base = c.sharedDir() + "/wt-five";
    const auto onSlurm = writeWorlds(base + "/slurm");
    const auto onLocal = writeWorlds(base + "/local");
    Cli cli{base, {}};

    // One frame whose renderer crashes: it is named, with its log; the
    // others are done.
    cli.env["FAKE_TERRAGEN_ABORT"] = "frame3";
    auto r = cli.run(onSlurm, "slurm:" + c.partition());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("Submitted job "), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("1 of 5 frames failed"), std::string::npos) << r.err;
    // Through Slurm the abort arrives as exit status 134 (128 + signal 6), not as a signal; the
    // log's index 2 is the third frame, counted from 0.
    EXPECT_NE(r.err.find(onSlurm[2] + ": exit status 134; log " + base + "/slurm/_wt_farm/farm/logs/2.log"),
              std::string::npos)
        << r.err;
    EXPECT_NE(suitetest::readText(base + "/slurm/_wt_farm/farm/logs/2.log").find("cannot render"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(picture(onSlurm[2])));
    for (int i : {0, 1, 3, 4})
        EXPECT_TRUE(fs::exists(picture(onSlurm[static_cast<std::size_t>(i)]))) << i;
    // No job of the run may stay queued on the cluster once the command has returned.
    EXPECT_EQ(c.jobsInQueue(), 0);

    // Rendered again, every frame ends done, with the pictures that this
    // computer's processors give.
    cli.env.erase("FAKE_TERRAGEN_ABORT");
    r = cli.run(onSlurm, "slurm:" + c.partition());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("All 5 frames rendered"), std::string::npos) << r.out;
    // The same worlds in a separate folder, rendered on this computer, give the pictures to
    // compare with.
    r = cli.run(onLocal, "local:2");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    for (std::size_t i = 0; i < onSlurm.size(); ++i) {
        const auto a = suitetest::readBytes(picture(onSlurm[i]));
        EXPECT_FALSE(a.empty()) << i;
        EXPECT_EQ(a, suitetest::readBytes(picture(onLocal[i]))) << i;
        if (i > 0) {
            // Neighbouring frames must differ too, or equal pictures above would prove nothing.
            EXPECT_NE(a, suitetest::readBytes(picture(onSlurm[i - 1]))) << "frames " << i << " and " << i + 1;
        }
    }
    // The whole _wt_farm folder is removed after a fully successful run.
    EXPECT_FALSE(fs::exists(base + "/slurm/_wt_farm")) << "a finished run leaves none of its own files";
    EXPECT_EQ(c.jobsInQueue(), 0);
}

TEST(FarmSlurmTest, TheWindowsQueueEndsDoneForEveryFrameAndAbortCancelsTheArray) {
    SlurmCluster& c = SlurmCluster::shared();
    NEED_CLUSTER(c);
    const std::string base = c.sharedDir() + "/wt-queue";
    auto files = loadWaiting(writeWorlds(base));
    RenderEnvironment env;
    WtOptions options;
    options.TerragenPath = FAKE_TERRAGEN;
    // The prompter records each message shown, so the final message can be checked.
    common::ScriptedPrompter prompter;
    FrameQueue q(env, options, &prompter);
    q.Files = [&] { return queueOf(files); };
    common::jobs::Farm farm;
    farm.kind = common::jobs::Farm::Kind::Slurm;
    farm.partition = c.partition();
    farm.atOnce = 2;
    q.Farm = farm;
    std::vector<std::vector<TaskState>> seen(files.size());
    // Collects every state reported for each frame, by frame index, so the first and last can be
    // checked.
    q.Farmed->OnFrame = [&](std::size_t i, const FarmFrame& f) { seen[i].push_back(f.Status.state); };
    ::setenv("FAKE_TERRAGEN_DELAY_MS", "50", 1);
    q.Start();
    // Start marks every frame "Rendering" at once, before any Tick.
    EXPECT_TRUE(q.Busy());
    for (auto& f : files)
        EXPECT_EQ(renderState(f), "Rendering");
    ASSERT_TRUE(tickUntilIdle(q, 120));
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(renderState(files[i]), "Done") << i;
        EXPECT_EQ(q.Farmed->Frames()[i].Status.state, TaskState::Done) << i;
        EXPECT_TRUE(fs::exists(picture(files[i].FileName))) << i;
        ASSERT_FALSE(seen[i].empty());
        // Each frame must be seen queued first and done last, whatever came in between.
        EXPECT_EQ(seen[i].front(), TaskState::Queued) << i;
        EXPECT_EQ(seen[i].back(), TaskState::Done) << i;
    }
    ASSERT_FALSE(prompter.log.empty());
    EXPECT_EQ(prompter.log.back().text, "No more frames to render.");

    // Abort while the frames render: the array leaves the queue, each
    // frame waits again, and nothing of it is left or turns up later.
    for (auto& f : files) {
        // Frames are put back to "Waiting" and their pictures removed, so the second run starts
        // again and a late picture would show.
        static_cast<tWorldTree*>(f.Root.get())->SetRenderPath("Waiting");
        fs::remove(picture(f.FileName));
    }
    ::setenv("FAKE_TERRAGEN_DELAY_MS", "3000", 1);
    bool running = false;
    q.Farmed->OnFrame = [&](std::size_t, const FarmFrame& f) {
        running |= f.Status.state == TaskState::Running;
    };
    q.Start();
    const auto t0 = std::chrono::steady_clock::now();
    // Ticks until any frame reports running, so Abort hits work already started on the node.
    while (!running && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(60)) {
        q.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(running);
    q.Abort();
    // Abort only starts the cancellation; ticking lets the queue finish it and put the frames
    // back.
    ASSERT_TRUE(tickUntilIdle(q, 120));
    ::unsetenv("FAKE_TERRAGEN_DELAY_MS");
    EXPECT_EQ(c.jobsInQueue(), 0);
    EXPECT_TRUE(q.Farmed->Cancelled());
    for (auto& f : files)
        EXPECT_EQ(renderState(f), "Waiting") << f.FileName;
    EXPECT_NE(std::find_if(q.Log.begin(), q.Log.end(),
                           [](const std::string& l) {
                               return l.rfind("* Render of ", 0) == 0 &&
                                      l.find("aborted.") != std::string::npos;
                           }),
              q.Log.end());
    // 3.5 s is longer than the 3 s render delay, so a renderer that outlived the cancel would have
    // written its picture by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_EQ(generated(base), std::vector<std::string>{});
    for (auto& f : files)
        EXPECT_FALSE(fs::exists(picture(f.FileName))) << f.FileName;
}

TEST(FarmSlurmTest, AWorkFolderTheNodesCannotSeeIsToldBeforeAnyFrameIsSubmitted) {
    SlurmCluster& c = SlurmCluster::shared();
    NEED_CLUSTER(c);
    // Some set-ups offer no folder hidden from the node, and then this case cannot be built.
    if (c.hiddenDir().empty()) GTEST_SKIP() << "no folder could be hidden from the node here";
    const std::string dir = c.hiddenDir() + "/wt-hidden";
    const auto worlds = writeWorlds(dir, 2);
    // The command runs from the shared folder while the worlds sit in the hidden one, so the farm
    // folder next to them is the part the node cannot reach.
    Cli cli{c.sharedDir(), {}};
    const auto r = cli.run(worlds, "slurm:" + c.partition());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    // The message names the farm folder next to the worlds, and the check comes before submission,
    // so nothing reaches the queue.
    EXPECT_NE(r.err.find("\"" + dir + "/_wt_farm\" is not reachable from the cluster's nodes"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Nothing was submitted."), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Submitted job"), std::string::npos) << r.out;
    EXPECT_EQ(c.jobsInQueue(), 0);
    EXPECT_EQ(generated(dir), std::vector<std::string>{});
    for (const auto& w : worlds)
        EXPECT_FALSE(fs::exists(picture(w)));
}
