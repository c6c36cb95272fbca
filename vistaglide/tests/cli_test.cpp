/*
 * Runs the built vistaglide program as a child process and checks its exit codes, standard output,
 * standard error and the script files it writes. Each test works in its own temporary folder, and
 * makeProject writes a small terrain and a project with the given number of camera points into it.
 * Where possible, the expected texts are made in-process: the test loads the same project, runs
 * TCalcPathLength and calls AnimationLengthMessage, so the checks hold whatever frame count comes
 * out. Exit status 1 is a refusal of the project or its files and 2 is a usage error.
 */
#include "common/suite_version.h"
#include "common/testing/files.h"
#include "common/testing/process.h"
#include "fixtures.h"
#include "io/projectfile.h"
#include "io/script.h"
#include "model/timing.h"
#include "terrain/layout.h"
#include "workers/workers.h"
#include <filesystem>
#include <gtest/gtest.h>

using namespace vistaglide;
using suitetest::RunResult;

namespace {

// Runs the built program with these arguments.
suitetest::RunResult run(const std::vector<std::string>& args) {
    // The result carries the exit code and the captured standard output and error, which the tests
    // compare as whole strings or search for substrings.
    return suitetest::runProgram(suitetest::programPath("vistaglide"), args);
}

// Gives the argument list as one space-separated line, so a failing case in a table names itself
// in the test output.
std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args)
        s += (s.empty() ? "" : " ") + a;
    return s;
}

// A project over a small hilly terrain file.
std::string makeProject(const suitetest::TempDir& dir, int points) {
    // A 33 x 33 grid, the MapWidth that LengthAndScript then expects after loading.
    terrain::Header48 h;
    h.xpts = h.ypts = 33;
    h.heightScale = 200;
    std::vector<std::int16_t> e(33 * 33);
    // The element index is row x 33 + column, so i % 33 is the column: every row rises the same
    // way along x, from 0 to 9600 in steps of 300.
    for (int i = 0; i < 33 * 33; ++i)
        e[i] = static_cast<std::int16_t>((i % 33) * 300);
    suitetest::writeBytes(dir.file("t.ter"), terrain::buildFile48(h, e));
    Project pr;
    pr.CurrentTerrain = dir.file("t.ter");
    pr.TargetMode = 2;
    // Camera points march 3 grid steps along x from 4 and zigzag between y 5 and 9, so five points
    // reach x = 16 and stay inside the 33-point grid.
    for (int i = 0; i < points; ++i)
        vgtest::addPoint(pr, kCameraPath, {4.0 + 3 * i, 5.0 + (i % 2) * 4, 8, 6});
    const std::string file = dir.file("p.tap");
    SaveProject(pr, file);
    return file;
}

} // namespace

TEST(CommandLine, LengthAndScript) {
    suitetest::TempDir dir;
    const std::string project = makeProject(dir, 5);
    Project pr;
    // The test loads the project and computes the length in-process, so the expected message comes
    // from the same code the program runs.
    ASSERT_TRUE(LoadProject(pr, project, nullptr).ok);
    EXPECT_EQ(pr.MapWidth, 33);
    TCalcPathLength calc(pr);
    calc.run({});

    RunResult r = run({"--length", project});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, AnimationLengthMessage(pr) + "\n");
    const std::string lengthOut = r.out;

    const std::string script = dir.file("anim.tgs");
    r = run({"--script", script, "--output", "/frames/anim", project});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(script), std::string::npos);
    const std::string text = suitetest::readText(script);
    // rfind with position 0 is a starts-with test: the script must open with the initanim line
    // naming the output prefix, and lines end in CRLF.
    EXPECT_EQ(text.rfind("initanim,\"/frames/anim\",0\r\n", 0), 0u);
    // Taken together with the next check, the highest framenum line must be exactly TotalFrames,
    // so the script and the length calculation agree on the frame count.
    EXPECT_NE(text.find(";framenum," + std::to_string(pr.TotalFrames) + "\r\n"), std::string::npos);
    EXPECT_EQ(text.find(";framenum," + std::to_string(pr.TotalFrames + 1) + "\r\n"), std::string::npos);

    // A relative terrain name is found beside the project.
    {
        Project rel;
        ASSERT_TRUE(LoadProject(rel, project, nullptr).ok);
        // Only the terrain name becomes relative. The project is saved in the same folder as
        // t.ter, so the run must find it there and print the same length.
        rel.CurrentTerrain = "t.ter";
        SaveProject(rel, dir.file("rel.tap"));
        RunResult rr = run({"--length", dir.file("rel.tap")});
        EXPECT_EQ(rr.out, lengthOut);
        EXPECT_EQ(rr.err, ""); // no "moved or renamed" message
    }

    // An existing script needs --force.
    r = run({"--script", script, "--output", "/frames/anim", project});
    // The file left by the earlier run blocks a second write. With --force the script is
    // rewritten, and its first line shows the new output prefix.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(kMsgFileExists), std::string::npos);
    r = run({"--force", "--script", script, "--output", "/frames/b", project});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(suitetest::readText(script).rfind("initanim,\"/frames/b\",0\r\n", 0), 0u);
}

TEST(CommandLine, Refusals) {
    suitetest::TempDir dir;
    const std::string one = makeProject(dir, 1);
    const std::string huge = dir.file("huge.tap");
    suitetest::writeText(huge, "[Globals]\nMapWidth=16386\nMapHeight=16386\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Each case holds its arguments, the expected exit status and a substring of standard error.
    // The huge project is only a Globals section, so its 16386-point side is refused when the file
    // is opened, before any terrain is read.
    const std::vector<Case> cases = {
        {{"--length", one}, 1, "Not enough control points to calculate length"},
        {{"--script", dir.file("a.tgs"), "--output", "x", one}, 1, kMsgNotEnoughForScript},
        {{"--length", dir.file("none.tap")}, 1, "none.tap"},
        {{"--length", huge},
         1,
         "Cannot open project file \"" + huge + "\": its terrain of 16386 x 16386 points"},
        {{"--bogus", "x.tap"}, 2, "unknown option --bogus"},
        {{"--length"}, 2, "no project file"},
    };
    for (const auto& c : cases) {
        RunResult r = run(c.args);
        EXPECT_EQ(r.exitCode, c.status) << joined(c.args);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << joined(c.args) << ": " << r.err;
    }
    // Two points get past the point-count refusal, so the missing script folder is what stops this
    // run.
    const std::string two = makeProject(dir, 2);
    RunResult r = run({"--script", dir.file("no/dir/a.tgs"), "--output", "x", two});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(kMsgNoScriptDir), std::string::npos);
    r = run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("--script"), std::string::npos);
    EXPECT_NE(r.out.find("--max-frames N"), std::string::npos);
    EXPECT_NE(r.out.find("1,000,000"), std::string::npos);
    // A negative number, a non-number and 2147483648 (one more than the largest int32) all count
    // as usage errors, with exit status 2.
    for (const char* bad : {"-1", "x", "2147483648"}) {
        r = run({"--max-frames", bad, "--script", dir.file("a.tgs"), "--output", "x", two});
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_NE(r.err.find("--max-frames takes a whole number"), std::string::npos) << r.err;
    }
}

TEST(CommandLine, LargestProjectWithoutItsTerrainTakesNoGrid) {
    // A few bytes naming a terrain 16385 points a side that is not there:
    // its heights would take 2 GiB, and none are needed before an import.
    suitetest::TempDir dir;
    const std::string project = dir.file("big.tap");
    suitetest::writeText(
        project, "[Globals]\nMapWidth=16385\nMapHeight=16385\nCurrentTerrain=" + dir.file("gone.ter") +
                     "\n[Main]\nCNumber0=2\n"
                     "[CPoint0-0]\nParam0=10\nParam1=10\nParam2=5\nParam3=5\n"
                     "[CPoint0-1]\nParam0=16000\nParam1=9000\nParam2=5\nParam3=5\n");
    Project pr;
    // The project is loaded with an extra false argument. The grid then reports the full 16385
    // rows but stays flat after the length calculation, as no heights are read from the missing
    // terrain.
    ASSERT_TRUE(LoadProject(pr, project, nullptr, {}, false).ok);
    EXPECT_EQ(pr.MapWidth, 16385);
    EXPECT_EQ(pr.Heights.height(), 16385);
    TCalcPathLength calc(pr);
    calc.run({});
    EXPECT_TRUE(pr.Heights.flat());
    const std::string length = AnimationLengthMessage(pr);

    // The program itself, in an address space of 1 GiB.
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit";
#endif
    const std::string prlimit = "/usr/bin/prlimit";
    if (!std::filesystem::exists(prlimit)) GTEST_SKIP() << prlimit << " not installed";
    // 1 << 30 bytes is 1 GiB. prlimit applies this address-space cap to the program it starts
    // after "--", so both runs must finish within it.
    const std::string limit = "--as=" + std::to_string(1ull << 30);
    const std::string script = dir.file("big.tgs");
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"--length", project}, length},
        {{"--script", script, "--output", "/frames/big", project}, ""},
    };
    suitetest::RunOptions options;
    // XDG_CONFIG_HOME points into the temporary folder, so any settings the program writes stay
    // out of the user's own config.
    options.env["XDG_CONFIG_HOME"] = dir.file("cfg");
    for (const auto& c : cases) {
        std::vector<std::string> args = {limit, "--", suitetest::programPath("vistaglide")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = suitetest::runProgram(prlimit, args, options);
        EXPECT_EQ(r.exitCode, 0) << joined(c.args) << ": " << r.err;
        // The script case expects an empty out, which find always matches. Both runs must warn on
        // standard error that the terrain was moved.
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(kMsgTerrainMoved), std::string::npos) << r.err;
    }
    EXPECT_TRUE(std::filesystem::exists(script));
}

TEST(CommandLine, FrameLimitRemovesThePartialScript) {
    suitetest::TempDir dir;
    const std::string project = makeProject(dir, 5);
    const std::string script = dir.file("anim.tgs");
    // A limit of 3 frames stops the run. The message reports that frame 2 was the last one
    // written, and neither the script nor its .part file may remain.
    RunResult r = run({"--script", script, "--output", "/frames/anim", "--max-frames", "3", project});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(
        r.err.find("needs more than 3 frames (the camera is very slow somewhere on its path); stopped after "
                   "frame 2 and removed the partial script " +
                   script),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Use --max-frames N to allow more frames"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(script));
    EXPECT_FALSE(std::filesystem::exists(script + ".part"));
    // 0 lifts the limit.
    r = run({"--script", script, "--output", "/frames/anim", "--max-frames", "0", project});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(script));
}

TEST(CommandLine, ScriptPlacesStoredInTheProject) {
    suitetest::TempDir dir;
    const std::string home = dir.file("home");
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(dir.file("work"));
    suitetest::RunOptions opt;
    opt.env["HOME"] = home;
    opt.workingDir = dir.file("work");
    const std::string project = makeProject(dir, 3);
    // Rewrites the project's stored script and bitmap places. The runs below give no --script or
    // --output, so those stored places decide where the script goes.
    auto withPlaces = [&](const std::string& script, const std::string& bitmaps) {
        Project pr;
        EXPECT_TRUE(LoadProject(pr, project, nullptr).ok);
        pr.ScriptLocation = script;
        pr.BitmapLocation = bitmaps;
        EXPECT_TRUE(SaveProject(pr, project));
    };
    // Reads the script's first line, cut at the carriage return of its CRLF ending.
    auto firstLine = [](const std::string& file) {
        const std::string t = suitetest::readText(file);
        return t.substr(0, t.find('\r'));
    };
    // The defaults: the folder anim of the home folder, made on demand.
    withPlaces(defaults::ScriptLocation, defaults::BitmapLocation);
    RunResult r = suitetest::runProgram(suitetest::programPath("vistaglide"),
                                        {"--max-frames", "0", "--force", project}, opt);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(firstLine(home + "/anim/anim.tgs"), "initanim,\"" + home + "/anim/anim\",0");
    // Relative places are taken from the project's folder, not the working one.
    withPlaces("rel.tgs", "frames");
    r = suitetest::runProgram(suitetest::programPath("vistaglide"), {"--max-frames", "0", "--force", project},
                              opt);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(firstLine(dir.file("rel.tgs")), "initanim,\"" + dir.file("frames") + "\",0");
    // An old Windows project: its default folder maps to ours, another
    // drive is refused by name and no file is made of it.
    withPlaces("c:\\anim\\old.tgs", "C:\\ANIM\\old");
    // A drive-letter path in the old default anim folder, in any case, maps to the anim folder
    // under HOME.
    r = suitetest::runProgram(suitetest::programPath("vistaglide"), {"--max-frames", "0", "--force", project},
                              opt);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(firstLine(home + "/anim/old.tgs"), "initanim,\"" + home + "/anim/old\",0");
    withPlaces("d:\\renders\\x.tgs", "d:\\renders\\x");
    r = suitetest::runProgram(suitetest::programPath("vistaglide"), {"--max-frames", "0", "--force", project},
                              opt);
    // A path on another drive is refused with exit status 1. The empty working folder shows that
    // no run, including the relative one, wrote a file there.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("\"d:\\renders\\x.tgs\" is a Windows path"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("work")));
}

TEST(CommandLine, VersionIsTheOneTheAboutBoxShows) {
    RunResult r = run({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    // --version prints the program name, then the same text VersionText builds, then the suite's
    // licence notice on its own line.
    EXPECT_EQ(r.out, std::string("vistaglide v2.1.4 Beta (landscape-toolkit ") + common::kSuiteVersion +
                         ")\n" + common::kSuiteLicenceNotice + "\n");
}
