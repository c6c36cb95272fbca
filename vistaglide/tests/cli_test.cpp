#include "fixtures.h"
#include "io/projectfile.h"
#include "io/script.h"
#include "model/timing.h"
#include "terrain/layout.h"
#include "workers/workers.h"
#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>

using namespace vistaglide;

namespace {

struct RunResult {
    int status = -1;
    std::string out, err;
};

RunResult run(const std::string& args, const vgtest::TempDir& dir) {
    const std::string errFile = dir.path("stderr.txt");
    const std::string cmd = "'" + vgtest::programPath() + "' " + args + " 2>'" + errFile + "'";
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = vgtest::readText(errFile);
    return r;
}

// A project over a small hilly terrain file.
std::string makeProject(const vgtest::TempDir& dir, int points) {
    terrain::Header48 h;
    h.xpts = h.ypts = 33;
    h.heightScale = 200;
    std::vector<std::int16_t> e(33 * 33);
    for (int i = 0; i < 33 * 33; ++i)
        e[i] = static_cast<std::int16_t>((i % 33) * 300);
    vgtest::writeBytes(dir.path("t.ter"), terrain::buildFile48(h, e));
    Project pr;
    pr.CurrentTerrain = dir.path("t.ter");
    pr.TargetMode = 2;
    for (int i = 0; i < points; ++i)
        vgtest::addPoint(pr, kCameraPath, {4.0 + 3 * i, 5.0 + (i % 2) * 4, 8, 6});
    const std::string file = dir.path("p.tap");
    SaveProject(pr, file);
    return file;
}

} // namespace

TEST(CommandLine, LengthAndScript) {
    vgtest::TempDir dir;
    const std::string project = makeProject(dir, 5);
    Project pr;
    ASSERT_TRUE(LoadProject(pr, project, nullptr).ok);
    EXPECT_EQ(pr.MapWidth, 33);
    TCalcPathLength calc(pr);
    calc.run({});

    RunResult r = run("--length '" + project + "'", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, AnimationLengthMessage(pr) + "\n");
    const std::string lengthOut = r.out;

    const std::string script = dir.path("anim.tgs");
    r = run("--script '" + script + "' --output /frames/anim '" + project + "'", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(script), std::string::npos);
    const std::string text = vgtest::readText(script);
    EXPECT_EQ(text.rfind("initanim,\"/frames/anim\",0\r\n", 0), 0u);
    EXPECT_NE(text.find(";framenum," + std::to_string(pr.TotalFrames) + "\r\n"), std::string::npos);
    EXPECT_EQ(text.find(";framenum," + std::to_string(pr.TotalFrames + 1) + "\r\n"), std::string::npos);

    // A relative terrain name is found beside the project.
    {
        Project rel;
        ASSERT_TRUE(LoadProject(rel, project, nullptr).ok);
        rel.CurrentTerrain = "t.ter";
        SaveProject(rel, dir.path("rel.tap"));
        RunResult rr = run("--length '" + dir.path("rel.tap") + "'", dir);
        EXPECT_EQ(rr.out, lengthOut);
        EXPECT_EQ(rr.err, ""); // no "moved or renamed" message
    }

    // An existing script needs --force.
    r = run("--script '" + script + "' --output /frames/anim '" + project + "'", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(kMsgFileExists), std::string::npos);
    r = run("--force --script '" + script + "' --output /frames/b '" + project + "'", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(vgtest::readText(script).rfind("initanim,\"/frames/b\",0\r\n", 0), 0u);
}

TEST(CommandLine, Refusals) {
    vgtest::TempDir dir;
    const std::string one = makeProject(dir, 1);
    struct Case {
        std::string args;
        int status;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"--length '" + one + "'", 1, "Not enough control points to calculate length"},
        {"--script '" + dir.path("a.tgs") + "' --output x '" + one + "'", 1, kMsgNotEnoughForScript},
        {"--length '" + dir.path("none.tap") + "'", 1, "none.tap"},
        {"--bogus x.tap", 2, "unknown option --bogus"},
        {"--length", 2, "no project file"},
    };
    for (const auto& c : cases) {
        RunResult r = run(c.args, dir);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
    }
    const std::string two = makeProject(dir, 2);
    RunResult r = run("--script '" + dir.path("no/dir/a.tgs") + "' --output x '" + two + "'", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(kMsgNoScriptDir), std::string::npos);
    r = run("--help", dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("--script"), std::string::npos);
}
