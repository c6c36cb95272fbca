// The command line: which arguments choose it, and the real program run with them.
#include "routely/cli.h"

#include "common/fileio.h"
#include "common/testing/files.h"
#include "common/testing/process.h"
#include "fixtures.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Runs the built program in the test folder; a private config folder keeps
// the user's routely.cfg out of the test.
suitetest::RunResult run(const suitetest::TempDir& d, const std::vector<std::string>& args) {
    suitetest::RunOptions o;
    o.workingDir = d.str();
    o.env["XDG_CONFIG_HOME"] = d.str() + "/cfg";
    return suitetest::runProgram(suitetest::programPath("routely"), args, o);
}

class Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        // The terrain is 65 by 33, with heights that rise with x + y. The path has three camera
        // points 20 units apart along one row, so the camera travels 40 units.
        suitetest::writeBytes(d.file("t.ter"), fixtures::terrainFile(65, 33, 64, 0, [](int x, int y) {
                                  return (x + y) * 100;
                              }));
        suitetest::writeText(d.file("p.cpf"), "ROUTELY3FILE\nVersion\n3.23\nTotalCameraPoints\n3\n"
                                              "CameraPointsFollow\n10,10,20,50,1.414,0\n30,10,20,50,1.414,0\n"
                                              "50,10,20,50,1.414,0\n");
    }
    suitetest::TempDir d;
};

} // namespace

TEST_F(Cli, CountScriptAndStats) {
    // --count prints the frame total and its length at 24 fps, where 39 / 24 = 1.625 is shown as
    // 1.63. It then prints the distance and the hint line.
    suitetest::RunResult c = run(d, {"--terrain", "t.ter", "--path", "p.cpf", "--count"});
    EXPECT_EQ(c.exitCode, 0) << c.err;
    EXPECT_EQ(c.out, "Total frames: 39\nLength of animation at 24 fps: 1.63 seconds\n"
                     "Distance travelled by camera: 40.0 units\n\n"
                     "Use the Global Change Menu (Ctrl-M) to change the length of the animation.\n");

    suitetest::RunResult s =
        run(d, {"--terrain", "t.ter", "--path", "p.cpf", "--script", "out.tgs", "--base", "/tmp/anim/frame"});
    EXPECT_EQ(s.exitCode, 0) << s.err;
    EXPECT_EQ(s.out, "Total frames: 39\nLength of animation at 24 fps: 1.63 seconds\n");
    const auto lines = fixtures::lines(suitetest::readText(d.file("out.tgs")));
    ASSERT_GT(lines.size(), 14u);
    EXPECT_EQ(lines[4], "initanim \"/tmp/anim/frame\", 1");
    EXPECT_EQ(lines[10], "; Individual frames follow. Total: 39");

    // --stats needs only the terrain; the total area is 65 * 33 = 2145.
    suitetest::RunResult t = run(d, {"--terrain", "t.ter", "--stats"});
    EXPECT_EQ(t.exitCode, 0);
    EXPECT_EQ(t.out.substr(0, 43), "Width: 65\nLength: 33\nTotal area: 2145 units");
}

TEST_F(Cli, QuestionsAreAnsweredByOptions) {
    suitetest::writeText(d.file("v.cpf"),
                         "ROUTELY3FILE\nVersion\n2.0\nIsLookAtPath\n1\nTotalCameraPoints\n1\n"
                         "TotalLookatPoints\n2\nCameraPointsFollow\n10,10,20,50,1.414,0\n"
                         "LookatPointsFollow\n40,10,20\n40,30,20\n");
    // The version 2.0 file with a LookAt path raises the Version Difference question. Without
    // --yes the run refuses with a nonzero exit.
    suitetest::RunResult no = run(d, {"--terrain", "t.ter", "--path", "v.cpf", "--count"});
    EXPECT_NE(no.exitCode, 0);
    EXPECT_NE(no.err.find("Version Difference"), std::string::npos);
    // --yes answers that question, but the frame count still has no answer, so the animation is
    // aborted. Adding --frames 40 supplies it, and the count then reports exactly 40.
    suitetest::RunResult noFrames = run(d, {"--terrain", "t.ter", "--path", "v.cpf", "--count", "--yes"});
    EXPECT_NE(noFrames.exitCode, 0);
    EXPECT_NE(noFrames.err.find("Too few frames or Cancel clicked. Aborting animation."), std::string::npos);
    suitetest::RunResult ok =
        run(d, {"--terrain", "t.ter", "--path", "v.cpf", "--count", "--yes", "--frames", "40"});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(ok.out.substr(0, 17), "Total frames: 40\n");
}

TEST_F(Cli, PovSceneAndRefusals) {
    suitetest::writeText(d.file("l.cpf"),
                         "ROUTELY3FILE\nIsLookAtPath\n1\nTotalCameraPoints\n1\nTotalLookatPoints\n1\n"
                         "CameraPointsFollow\n10,10,20,50,1.414,0\nLookatPointsFollow\n40,10,20\n");
    // --pov writes RoutePOV.pov and RouteTerrain.tga into the named folder, and --smooth adds a
    // smooth line with CRLF endings. The picture is an 18-byte header plus three bytes for each of
    // the 65 * 33 terrain points.
    suitetest::RunResult p = run(d, {"--terrain", "t.ter", "--path", "l.cpf", "--pov", ".", "--smooth"});
    EXPECT_EQ(p.exitCode, 0) << p.err;
    EXPECT_NE(suitetest::readText(d.file("RoutePOV.pov")).find("\r\n  smooth\r\n"), std::string::npos);
    common::Bytes tga;
    ASSERT_TRUE(common::readFile(d.file("RouteTerrain.tga"), tga));
    EXPECT_EQ(tga.size(), 18 + 3 * 65 * 33u);

    // A one-point path without LookAt points is refused with the message.
    suitetest::writeText(d.file("one.cpf"),
                         "ROUTELY3FILE\nTotalCameraPoints\n1\nCameraPointsFollow\n1,1,1,50,1,0\n");
    suitetest::RunResult r =
        run(d, {"--terrain", "t.ter", "--path", "one.cpf", "--script", "x.tgs", "--base", "b"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("Need at least two camera path points"), std::string::npos);
    // A terrain file that cannot be read fails with the file-error text.
    suitetest::RunResult bad = run(d, {"--terrain", "missing.ter", "--stats"});
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.err.find("Possible error while opening or reading file."), std::string::npos);
    // A terrain with no action is a usage error with exit code 2. --help exits 0 and lists the
    // options.
    suitetest::RunResult usage = run(d, {"--terrain", "t.ter"});
    EXPECT_EQ(usage.exitCode, 2);
    suitetest::RunResult help = run(d, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--script"), std::string::npos);
}

// One file name opens it in the window; any option, or more than one name,
// runs the command line.
TEST(CommandLine, OptionsOrSeveralNamesMeanTheCommandLine) {
    using Args = std::vector<std::string>;
    // No arguments, one name, or one empty string all open the window.
    for (const Args& window : {Args{}, Args{"route.cpf"}, Args{""}})
        EXPECT_FALSE(routely::isCommandLineMode(window)) << (window.empty() ? "(none)" : window.front());
    for (const Args& commandLine :
         {Args{"--help"}, Args{"-x"}, Args{"a.cpf", "b.cpf"}, Args{"--terrain", "t.ter", "--stats"}})
        EXPECT_TRUE(routely::isCommandLineMode(commandLine)) << commandLine.front();
}
