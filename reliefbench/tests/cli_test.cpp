/*
 * Checks runCommandLine in-process through run(), which captures the exit code, standard output
 * and standard error, and checks the built reliefbench program as a separate process when it
 * exists. The cases cover steps running in the order given, --seed making noise repeatable, file
 * kinds chosen by extension in any letter case, and exit code 1 for file failures against 2 for
 * bad arguments. They also check that a failing step keeps later steps from running, how the
 * window is chosen over the command line, and that the command line runs with no display.
 */
#include "cli.h"
#include "common/bmp.h"
#include "common/testing/files.h"
#include "common/testing/process.h"
#include "files.h"
#include "testutil.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace reliefbench;
using suitetest::TempDir;

namespace {

struct Outcome {
    int code;
    std::string out, err;
};

// New streams for each call keep the output of one run out of the next.
Outcome run(std::vector<std::string> args) {
    std::ostringstream out, err;
    int code = runCommandLine(args, out, err);
    return {code, out.str(), err.str()};
}

// Counts newline characters. The tests expect one line for each step except --seed, which writes
// none, so the six options below give five lines.
int lines(const std::string& s) {
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

} // namespace

TEST(CommandLine, StepsRunInOrderAndSeedMakesNoiseRepeatable) {
    TempDir dir;
    const std::string a = dir.file("a.TER"), b = dir.file("b.terrain"), raw = dir.file("c.Raw");
    Outcome r = run(
        {"--seed", "7", "--blank", "32768", "--noise", "20", "--posterize", "6", "--save", a, "--save", raw});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines(r.out), 5) << r.out;
    EXPECT_TRUE(r.err.empty());
    // The same steps with --seed moved to the end must still write the same bytes, so the seed is
    // expected to take effect before --noise wherever it stands.
    Outcome again =
        run({"--blank", "32768", "--noise", "20", "--posterize", "6", "--save", b, "--seed", "7"});
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(suitetest::readBytes(a), suitetest::readBytes(b));

    Heightfield hf;
    ASSERT_TRUE(loadTerrainFile(hf, a, {}, nullptr));
    for (std::uint16_t v : hf.heights())
        ASSERT_EQ(v & 0x3FF, 0); // 6 bits kept
    EXPECT_LT(hf.lowest(), hf.highest());
    // The file named c.Raw was written as a raw file, so extensions match in any letter case.
    EXPECT_EQ(suitetest::readBytes(raw).size(), kRawFileBytes);
}

TEST(CommandLine, LoadsEachKindByExtension) {
    TempDir dir;
    // Every pixel has red 200, green 100 and blue 50. Its grey is (30 x 200 + 59 x 100 + 11 x 50)
    // / 100 = 12450 / 100 = 124.
    common::Image32 img(40, 30, common::makeRgb(200, 100, 50));
    ASSERT_TRUE(common::writeBmp24(dir.file("p.BMP"), img));
    Outcome r =
        run({"--load", dir.file("p.BMP"), "--save", dir.file("p.raw"), "--load", dir.file("p.raw"),
             "--stretch", "--save", dir.file("p.ter"), "--load", dir.file("p.ter"), "--pixelize", "4", "5"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Seven steps and no --seed, so one line for each.
    EXPECT_EQ(lines(r.out), 7) << r.out;
    EXPECT_NE(r.out.find("flat"), std::string::npos) << r.out; // one grey everywhere: nothing to stretch
    // The raw save wrote grey 124 at every point, stretched from the one-colour 40 x 30 bitmap.
    EXPECT_EQ(suitetest::readBytes(dir.file("p.raw")), common::Bytes(kRawFileBytes, 124));
}

TEST(CommandLine, SixteenBitKindsKeepEveryBit) {
    TempDir dir;
    Outcome r = run({"--seed", "3", "--blank", "30000", "--noise", "40", "--save", dir.file("a.ter"),
                     "--save", dir.file("a.PNG"), "--save", dir.file("a.tiff"), "--save", dir.file("a.r16")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Saved GeoTIFF file \"" + dir.file("a.tiff") + "\"\n"), std::string::npos) << r.out;
    for (const char* name : {"a.PNG", "a.tiff", "a.r16"}) {
        // Each 16-bit kind is loaded and saved again as a terrain file, and must give the same
        // bytes as the terrain saved straight after the noise.
        Outcome back = run({"--load", dir.file(name), "--save", dir.file("back.ter")});
        ASSERT_EQ(back.code, 0) << back.err;
        EXPECT_EQ(suitetest::readBytes(dir.file("back.ter")), suitetest::readBytes(dir.file("a.ter")))
            << name;
    }
    Outcome bad = run({"--load", dir.file("missing.png"), "--save", dir.file("x.ter")});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find(dir.file("missing.png")), std::string::npos) << bad.err;
    // An extension of no known kind is an argument error, exit 2, while a missing file is exit 1.
    EXPECT_EQ(run({"--load", dir.file("a.jpg")}).code, 2);
}

TEST(CommandLine, BadStepStopsBeforeLaterSteps) {
    TempDir dir;
    // One byte short of the 257 x 257 bytes a raw heightfield takes.
    suitetest::writeBytes(dir.file("short.raw"), common::Bytes(66048, 1));
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {{"--load", dir.file("short.raw"), "--save", dir.file("out.ter")},
         1,
         "Raw File is of wrong dimensions"},
        {{"--load", dir.file("none.ter"), "--save", dir.file("out.ter")}, 1, "none.ter"},
        {{"--load", dir.file("short.raw"), "--save", dir.file("out.ter")}, 1, "short.raw"},
        {{"--save", dir.file("no-such-dir/out.ter")}, 1, "out.ter"},
        {{"--noise", "101", "--save", dir.file("out.ter")}, 2, "--noise"},
        {{"--pixelize", "4", "--save", dir.file("out.ter")}, 2, "--pixelize"},
        {{"--posterize", "0"}, 2, "--posterize"},
        {{"--blank", "65536"}, 2, "--blank"},
        {{"--seed", "-1", "--stretch"}, 2, "--seed"},
        {{"--save", dir.file("out.gif")}, 2, "out.gif"},
        {{"--frobnicate"}, 2, "--frobnicate"},
        {{}, 2, "nothing to do"},
    };
    // The first and third cases load the same short file. One checks the fixed wrong-dimensions
    // message and the other checks that the file name is reported too.
    for (const Case& c : cases) {
        Outcome r = run(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Every case names the same out.ter. A step that still wrote it after a failure would
        // break this check here and in every later case.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.ter")));
    }
}

TEST(CommandLine, HelpAndTheProgramItself) {
    Outcome r = run({"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("--pixelize V H"), std::string::npos);

    const std::string prog = suitetest::programPath("reliefbench");
    // Skipped when the program has not been built, since this half runs it as its own process.
    if (!std::filesystem::exists(prog)) GTEST_SKIP() << "reliefbench not built in " << suitetest::binDir();
    TempDir dir;
    // Ten bytes cannot be a raw heightfield, so the real program must exit non-zero with the
    // message on standard error.
    suitetest::writeBytes(dir.file("x.raw"), common::Bytes(10, 0));
    const suitetest::RunResult p = suitetest::runProgram(prog, {"--load", dir.file("x.raw")});
    EXPECT_NE(p.exitCode, 0);
    EXPECT_NE(p.err.find("Raw File is of wrong dimensions"), std::string::npos);
}

TEST(CommandLine, OptionsOrSeveralNamesMeanTheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        bool commandLine;
    } cases[] = {
        {{}, false},
        {{"hills.ter"}, false}, // the file to open in the window
        {{""}, false},
        {{"--help"}, true},
        {{"-x"}, true},
        {{"a.ter", "b.ter"}, true},
        {{"--load", "a.ter"}, true},
    };
    // No arguments, one name or one empty string mean the window. An option starting with a dash,
    // or two names, mean the command line.
    for (const Case& c : cases)
        EXPECT_EQ(isCommandLineMode(c.args), c.commandLine) << (c.args.empty() ? "(none)" : c.args.front());
}

// The command line works where no window could open: no Qt application is
// made, so a display that cannot be reached is never asked for.
TEST(CommandLine, RunsWithoutADisplay) {
    const std::string prog = suitetest::programPath("reliefbench");
    if (!std::filesystem::exists(prog)) GTEST_SKIP() << "reliefbench not built in " << suitetest::binDir();
    TempDir dir;
    suitetest::RunOptions noDisplay;
    // Qt's xcb platform is pointed at a display number with no server and Wayland is blanked, so
    // making a Qt application would fail. The steps must still succeed.
    noDisplay.env = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":32767"}, {"WAYLAND_DISPLAY", ""}};
    const suitetest::RunResult p = suitetest::runProgram(
        prog, {"--seed", "1", "--blank", "100", "--noise", "5", "--save", dir.file("a.ter")}, noDisplay);
    EXPECT_EQ(p.exitCode, 0) << p.err;
    // Blank, noise and save report a line each, and --seed reports none.
    EXPECT_EQ(lines(p.out), 3) << p.out;
    EXPECT_TRUE(std::filesystem::exists(dir.file("a.ter")));
    const suitetest::RunResult help = suitetest::runProgram(prog, {"--help"}, noDisplay);
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_NE(help.out.find("--pixelize V H"), std::string::npos);
}
