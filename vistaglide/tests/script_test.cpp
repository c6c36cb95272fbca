/*
 * Tests the script writer. WriteScript streams one block of lines per frame into an ostream, and
 * WriteScriptFile puts the same text into a file, with handling for stop flags, frame limits and
 * paths that cannot be written. The helpers below turn the output into lines, write a project with
 * a default base, and append commands whose defaults take value columns. Each test builds its
 * camera path with the cameraPath fixture, then checks either whole lines or the outcome of the
 * pre-write checks, the frame-limit question and the mapping of typed locations onto this
 * computer.
 */
#include "common/prompter.h"
#include "common/testing/files.h"
#include "fixtures.h"
#include "io/script.h"
#include "model/splines.h"
#include "workers/workers.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

using namespace vistaglide;
using vgtest::cameraPath;

namespace {

// Splits only on CR LF, so a bare LF stays inside a line. Any tail without a CR LF is kept with
// "<no CR LF>" appended, so a missing terminator fails a comparison instead of vanishing. For
// example, "a\r\nb" gives {"a", "b<no CR LF>"}, and an empty text gives no lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto e = text.find("\r\n", pos);
        if (e == std::string::npos) {
            out.push_back(text.substr(pos) + "<no CR LF>");
            break;
        }
        out.push_back(text.substr(pos, e - pos));
        // Steps over both bytes of the separator.
        pos = e + 2;
    }
    return out;
}

// The default base is a Windows-style path, which the first line echoes back inside initanim's
// quotes. Every caller expects the write to succeed.
std::string script(Project& pr, const std::string& base = "c:\\anim\\anim") {
    std::ostringstream out;
    ScriptResult r = WriteScript(pr, base, out, {});
    EXPECT_TRUE(r.ok);
    return out.str();
}

// Appends a command and gives it one parameter named "p" per default, so each default takes one
// value column. With used false, the command still takes its columns but writes no line.
void addCommand(Project& pr, const std::string& scriptName, std::vector<double> defaults, bool used) {
    AddCommand(pr, scriptName);
    // AddCommand appends, so the new command is the last one.
    const int c = pr.CommandCount() - 1;
    pr.Commands[c].ScriptName = scriptName;
    pr.Commands[c].Used = used;
    for (double d : defaults)
        AddParam(pr, c, "p", d);
}

} // namespace

TEST(Script, FramingMatchesTheTimeline) {
    Project pr;
    cameraPath(pr, {{10, 20}, {16, 20}}, 52, 5); // 6 units at 0.2 units a frame
    pr.AutoBank = false;
    const auto text = lines(script(pr));
    ASSERT_GE(text.size(), 5u);
    EXPECT_EQ(text[0], "initanim,\"c:\\anim\\anim\",0");
    EXPECT_EQ(text[1], ";framenum,0");
    EXPECT_EQ(text[2], "campos,10.000000000000,20.000000000000,52.000000000000");
    // With AutoBank off, the target looks just ahead of the camera. At t = 0.001 on this 6-unit
    // segment, x is 10 + 6 × 0.001 = 10.006.
    EXPECT_EQ(text[3], "tarpos,10.006000000000,20.000000000000,52.000000000000");
    EXPECT_EQ(text[4], "frend");
    EXPECT_EQ(text[5], ";framenum,1");
    // Runs the path-length pass so that pr.TotalFrames holds the frame count the script is
    // compared against.
    TCalcPathLength calc(pr);
    calc.run({});
    ASSERT_GT(pr.TotalFrames, 25);
    int blocks = 0;
    std::string lastFramenum;
    for (const auto& l : text)
        if (l.rfind(";framenum,", 0) == 0) {
            ++blocks;
            lastFramenum = l;
        }
    EXPECT_EQ(lastFramenum, ";framenum," + std::to_string(pr.TotalFrames));
    // Frames run from 0 through TotalFrames inclusive, so there is one more block than
    // TotalFrames.
    EXPECT_EQ(blocks, pr.TotalFrames + 1);
    EXPECT_EQ(text.back(), "frend");
}

TEST(Script, ShortPathHasOnlyFrameZero) {
    Project pr;
    // A 0.1-unit path at velocity 5 is too short to reach a second frame.
    cameraPath(pr, {{10, 20}, {10.1, 20}}, 1, 5);
    const auto text = lines(script(pr));
    EXPECT_EQ(std::count(text.begin(), text.end(), std::string("frend")), 1);
    // AutoBank is left as the Project sets it, and a camb line still follows tarpos even though no
    // command is defined.
    EXPECT_EQ(text[4], "camb,0.000000000000");
}

TEST(Script, CommandLinesAndTheirColumns) {
    struct Case {
        const char* name;
        bool autoBank;
        std::vector<std::string> expected; // lines after tarpos
    };
    const std::vector<Case> cases = {
        {"camb is replaced by the automatic bank; columns still count",
         true,
         {"camb,0.000000000000", "zoom,2.500000000000", "fog", "frend"}},
        {"without AutoBank the command writes its own values",
         false,
         {"CAMB,-7.000000000000", "zoom,2.500000000000", "fog", "frend"}},
    };
    for (const auto& c : cases) {
        Project pr;
        addCommand(pr, "CAMB", {-7}, true);
        addCommand(pr, "skip", {100, 200}, false); // unused: no line, columns kept
        addCommand(pr, "zoom", {2.5}, true);
        addCommand(pr, "fog", {}, true);
        cameraPath(pr, {{0, 0}, {0.1, 0}}, 1, 5);
        for (auto& p : pr.Paths[0].Points)
            p.Values = {p.Values[0], 0, 1, 5, -7, 100, 200, 2.5};
        pr.AutoBank = c.autoBank;
        const auto text = lines(script(pr));
        // Drops the four fixed lines (initanim, framenum, campos and tarpos).
        const std::vector<std::string> got(text.begin() + 4, text.end());
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(Script, NegativesAndTwelveDecimals) {
    Project pr;
    cameraPath(pr, {{0, 0}, {0.1, 0}}, -3.25, 5);
    pr.AutoBank = false;
    // Target mode 2 aims at the map point 128.5, 128.5 at the height stored at (128, 128), here
    // -1/3.
    pr.TargetMode = 2;
    pr.Heights.ref(128, 128) = -1.0 / 3;
    // FrameBlock reads the built curves, so they are rebuilt after every change to the points or
    // the heights.
    BuildCurves(pr);
    EXPECT_EQ(FrameBlock(pr, 0), "campos,0.000000000000,0.000000000000,-3.250000000000\r\n"
                                 "tarpos,128.500000000000,128.500000000000,-0.333333333333\r\n");
    // A negative that rounds to zero keeps its sign, as "%.12f" writes it.
    pr.Paths[0].Points[0].Values[kColY] = -1e-15;
    pr.Paths[0].Points[1].Values[kColY] = -1e-15;
    BuildCurves(pr);
    // The 37 characters are "campos," (7), x (14), a comma (1) and the 15-character y.
    EXPECT_EQ(FrameBlock(pr, 0).substr(0, 37), "campos,0.000000000000,-0.000000000000");
}

// Each case queues the prompter's answers, then checks both the result and every message the
// prompter was shown. An existing file asks one question and takes its answer; every other refusal
// only informs.
TEST(Script, ContinueChecks) {
    suitetest::TempDir dir;
    const std::string existing = dir.file("old.tgs");
    suitetest::writeText(existing, "x");
    struct Case {
        const char* name;
        int points;
        std::string script, output;
        std::vector<common::Answer> answers;
        bool ok;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {"too few points", 1, dir.file("a.tgs"), "out", {}, false, {kMsgNotEnoughForScript}},
        {"empty script box", 2, "", "out", {}, false, {kMsgSelectLocations}},
        {"empty output box", 2, dir.file("a.tgs"), "", {}, false, {kMsgSelectLocations}},
        {"existing file, No", 2, existing, "out", {common::Answer::No}, false, {kMsgFileExists}},
        {"existing file, Yes", 2, existing, "out", {common::Answer::Yes}, true, {kMsgFileExists}},
        {"missing directory", 2, dir.file("none/a.tgs"), "out", {}, false, {kMsgNoScriptDir}},
        {"all well", 2, dir.file("a.tgs"), "out", {}, true, {}},
    };
    for (const auto& c : cases) {
        Project pr;
        // Builds c.points copies of the point (1, 1), so only the count matters.
        cameraPath(pr, std::vector<std::pair<double, double>>(c.points, {1, 1}), 0, 1);
        common::ScriptedPrompter prompter;
        prompter.answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(ScriptContinueChecks(pr, c.script, c.output, prompter), c.ok) << c.name;
        EXPECT_EQ(prompter.texts(), c.texts) << c.name;
    }
    // These cases show that a lowercase ".bmp" is removed, both of them in "a.bmp.bmp", while an
    // uppercase ending gives an empty base.
    EXPECT_EQ(OutputBaseFromBitmapName("/tmp/anim.bmp"), "/tmp/anim");
    EXPECT_EQ(OutputBaseFromBitmapName("/tmp/anim.BMP"), "");
    EXPECT_EQ(OutputBaseFromBitmapName("/tmp/a.bmp.bmp"), "/tmp/a");
}

TEST(Script, FileWriterAndStop) {
    suitetest::TempDir dir;
    Project pr;
    cameraPath(pr, {{10, 20}, {20, 20}}, 5, 5);
    const std::string path = dir.file("anim.tgs");
    // Old contents must be replaced entirely, not appended to.
    suitetest::writeText(path, "old");
    ScriptResult r = WriteScriptFile(pr, path, "/out/anim", {});
    ASSERT_TRUE(r.ok) << r.error;
    std::ostringstream same;
    WriteScript(pr, "/out/anim", same, {});
    // The file must hold exactly what the stream writer gives for the same base.
    EXPECT_EQ(suitetest::readText(path), same.str());
    // A stopped run keeps what was written, closed.
    std::atomic<bool> stop{true};
    common::Progress p;
    p.stop = &stop;
    r = WriteScriptFile(pr, path, "/out/anim", p);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.lastFrame, 1);
    const auto text = lines(suitetest::readText(path));
    EXPECT_EQ(text.back(), "frend");
    EXPECT_EQ(std::count(text.begin(), text.end(), std::string("frend")), 2);
    // A folder that cannot be written leaves no file.
    r = WriteScriptFile(pr, dir.file("missing/anim.tgs"), "x", {});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("missing/anim.tgs"), std::string::npos);
    // A script name that is a folder: the written text cannot take its place,
    // the folder stays, no part file is left and the error gives the cause.
    const std::string folder = dir.file("taken");
    std::filesystem::create_directory(folder);
    r = WriteScriptFile(pr, folder, "x", {});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // ".part" is the name written before the file takes its place, and it must not outlive a
    // failure.
    EXPECT_FALSE(std::filesystem::exists(folder + ".part"));
    // An error reading "Success" would report no cause.
    EXPECT_EQ(r.error.find("Success"), std::string::npos) << r.error;
    // A script that replaces one reached through a link writes the file the
    // link names and keeps the link and that file's permissions.
    namespace fs = std::filesystem;
    const std::string target = dir.file("real.tgs"), link = dir.file("link.tgs");
    suitetest::writeText(target, "old");
    // Uncommon permissions are set so the test can tell they survived the rewrite.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(target, link);
    r = WriteScriptFile(pr, link, "x", {});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(fs::is_symlink(link));
    // The new text went to the link's target, carrying the base "x".
    EXPECT_NE(suitetest::readText(target).find("initanim,\"x\""), std::string::npos);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(Script, FrameLimit) {
    suitetest::TempDir dir;
    Project pr;
    cameraPath(pr, {{10, 20}, {20, 20}}, 5, 5);
    const std::string path = dir.file("anim.tgs");
    ScriptResult full = WriteScriptFile(pr, path, "/out/anim", {});
    ASSERT_TRUE(full.ok) << full.error;
    ASSERT_GT(full.lastFrame, 10);
    const std::string fullText = suitetest::readText(path);

    // Past the limit without a callback (the command line), or with one that
    // says no: nothing is kept, an earlier file stays as it was.
    int asked = 0;
    // nullptr stands for no callback. The lambda counts its calls, checks that it is asked with
    // the limit 10, and refuses.
    const std::function<bool(std::int32_t)> answers[] = {nullptr, [&](std::int32_t n) {
                                                             ++asked;
                                                             EXPECT_EQ(n, 10);
                                                             return false;
                                                         }};
    for (const auto& answer : answers) {
        suitetest::writeText(path, "old");
        ScriptResult r = WriteScriptFile(pr, path, "/out/anim", {}, FrameLimit{10, answer});
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.limitReached);
        EXPECT_FALSE(r.stopped);
        // Frames 0 to 9 are the ten allowed before writing gives up.
        EXPECT_EQ(r.lastFrame, 9);
        EXPECT_NE(r.error.find("more than 10 frames"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
        // A refusal leaves the earlier file untouched and no part file behind.
        EXPECT_EQ(suitetest::readText(path), "old");
        EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    }
    // Only the lambda is asked; with no callback, the limit refuses without a question.
    EXPECT_EQ(asked, 1);
    // The question names the cause that applies: a slow camera at a film's
    // frame rate, the frame rate itself when it is beyond any film's.
    EXPECT_EQ(FrameLimitQuestion(10, 0.04), "The script needs more than 10 frames: the camera is very slow "
                                            "somewhere on its path. Do you wish to continue writing it?");
    // With the second argument as seconds per frame, 0.04 is 25 frames a second and gives the
    // slow-camera cause. 1e-6 is 1000000 frames a second, and the cause becomes the frame rate
    // itself.
    EXPECT_EQ(
        FrameLimitQuestion(1000000, 1e-6),
        "The script needs more than 1000000 frames: the frame rate is 1000000 frames per second. Do you "
        "wish to continue writing it?");
    EXPECT_EQ(FrameLimitCause(1.0 / 30), "the camera is very slow somewhere on its path");

    // Going on is asked once and then writes the whole script.
    ScriptResult r = WriteScriptFile(pr, path, "/out/anim", {}, FrameLimit{10, [&](std::int32_t) {
                                                                               ++asked;
                                                                               return true;
                                                                           }});
    EXPECT_TRUE(r.ok) << r.error;
    // Going on asks once more for the whole run, not once per frame past the limit.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(suitetest::readText(path), fullText);
    // A limit the path stays within, or none, changes nothing.
    for (std::int32_t limit : {full.lastFrame + 1, 0}) {
        // lastFrame + 1 is never exceeded, and 0 means no limit; both must give the full text.
        r = WriteScriptFile(pr, path, "/out/anim", {}, FrameLimit{limit, nullptr});
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(suitetest::readText(path), fullText);
    }
}

TEST(Script, StopWorksBetweenFrames) {
    // A velocity so high that the path is one frame: the walk between
    // frames still answers the stop flag.
    Project pr;
    // A velocity of 1e9 crosses all three points within one frame.
    cameraPath(pr, {{10, 20}, {20, 20}, {30, 25}}, 5, 1e9);
    std::atomic<bool> stop{true};
    common::Progress p;
    p.stop = &stop;
    std::ostringstream out;
    ScriptResult r = WriteScript(pr, "x", out, p);
    EXPECT_TRUE(r.stopped);
    // Only frame 0 is written before the stop is seen.
    EXPECT_EQ(r.lastFrame, 0);
}

TEST(Script, LocationsBecomePlacesOfThisComputer) {
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    // Several expected paths are built from HOME, so the test stops if HOME is unset.
    ASSERT_FALSE(home.empty());
    struct Case {
        std::string text, project, expected; // expected empty: refused
    };
    const std::vector<Case> cases = {
        {"~/anim/anim.tgs", "", home + "/anim/anim.tgs"},
        {"~/anim/anim.tgs", "/p/q/x.tap", home + "/anim/anim.tgs"},
        {"out.tgs", "/p/q/x.tap", "/p/q/out.tgs"},
        {"sub/out", "/x.tap", "/sub/out"},
        {"out.tgs", "", "out.tgs"},
        {"/abs/out.tgs", "/p/q/x.tap", "/abs/out.tgs"},
        {"c:\\anim\\anim.tgs", "/p/x.tap", home + "/anim/anim.tgs"},
        {"C:/Anim/take2", "", home + "/anim/take2"},
        {"c:\\anim\\deeper\\x.tgs", "", ""},
        {"d:\\renders\\x.tgs", "/p/x.tap", ""},
        {"\\\\server\\share\\x.tgs", "", ""},
        {"", "/p/x.tap", ""},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto got = LocalLocation(c.text, c.project, "script", &error);
        // An empty expected value means refusal only for a non-empty text; an empty text must come
        // back as an empty location. The cases show "~" and a "c:\anim" folder, in any case, map
        // under HOME, and relative names are resolved against the project file's folder. Deeper
        // folders, other drives and server shares are refused.
        if (c.expected.empty() && !c.text.empty()) {
            EXPECT_FALSE(got) << c.text;
            EXPECT_NE(error.find("\"" + c.text + "\" is a Windows path"), std::string::npos) << error;
        } else {
            ASSERT_TRUE(got) << c.text;
            EXPECT_EQ(*got, c.expected) << c.text;
        }
    }
}
