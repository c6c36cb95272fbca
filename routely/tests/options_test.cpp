/*
 * Tests the options file: defaults when it is missing, the bytes encodeOptions writes, the round
 * trip through saveOptions and SetOptions, and how broken files and out-of-range 3-D detail values
 * fall back. A ScriptedPrompter takes the place of dialogs. Its answers are queued before a call
 * that asks, and its log lets a test check both a message's text and that none was shown. The last
 * tests drive the engine through fixtures::Engine, whose first camera point is cam[1].
 */
#include "common/testing/files.h"
#include "fixtures.h"

#include "common/fileio.h"
#include "routely/numtext.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using namespace routely;
using common::Answer;

// The 7 set beforehand comes back as 50, so the defaults are filled in even when there is no file,
// and no message is shown.
TEST(OptionsFile, MissingFileGivesTheDefaultsSilently) {
    suitetest::TempDir d;
    common::ScriptedPrompter p;
    Options o;
    o.defaultSpeed = 7;
    EXPECT_EQ(SetOptions(d.file("routely.cfg"), o, p), OptionsStatus::Missing);
    EXPECT_TRUE(p.log.empty());
    EXPECT_EQ(o.defaultSpeed, 50);
    EXPECT_EQ(o.defaultHeight, 5);
    EXPECT_EQ(o.framesPerSecond, 24);
    EXPECT_FLOAT_EQ(o.bankExaggeration, 3.2f);
    EXPECT_EQ(o.pathResolution, 10);
    EXPECT_TRUE(o.movingKeepsAboveTerrain);
    EXPECT_TRUE(o.defaultSavePath.empty() && o.defaultOpenPath.empty());
}

TEST(OptionsFile, LayoutAndRoundTrip) {
    suitetest::TempDir d;
    Options o;
    o.defaultSpeed = 80;
    o.defaultHeight = 7.5f;
    o.framesPerSecond = 30;
    o.bankExaggeration = 2;
    o.movingKeepsAboveTerrain = false;
    o.defaultSavePath = "/tmp/out";
    o.defaultOpenPath = "";
    o.pathResolution = 20;
    o.modelStep = 5;
    o.adaptive = false;
    o.maxError = 2.75;
    // Every field is set away from its default, so the reads below and the round trip can tell a
    // written value from a default.
    const common::Bytes b = encodeOptions(o);
    // The detail of the 3-D view follows the fields every reader knows.
    ASSERT_EQ(b.size(), 11 + 4 + 2 + 4 + 2 + 4 + 2 + 2 + 8 + 2 + 1 + 1 + 2 + 4u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 11), "ROUTELY3CFG");
    common::ByteReader r(b);
    r.skip(11);
    // The version written is 3.23. The bad-file test shows that 2.1 here makes the file an old
    // version.
    EXPECT_FLOAT_EQ(*r.f32(), 3.23f);
    EXPECT_EQ(*r.i16(), 80);
    r.skip(4 + 2 + 4);
    EXPECT_EQ(*r.i16(), 0);
    // Strings carry a 16-bit length before their bytes: 8 for "/tmp/out". The 2 bytes skipped
    // after its text hold the empty open path's length.
    EXPECT_EQ(*r.u16(), 8);
    r.skip(8 + 2);
    EXPECT_EQ(*r.u8(), 20);
    EXPECT_EQ(*r.u8(), 5);
    EXPECT_EQ(*r.i16(), 0);
    EXPECT_EQ(*r.f32(), 2.75f);

    common::ScriptedPrompter p;
    const std::string path = d.file("routely.cfg");
    ASSERT_TRUE(saveOptions(path, o, p));
    EXPECT_EQ(p.log.back().text, "Configuration file saved.");
    Options back;
    EXPECT_EQ(SetOptions(path, back, p), OptionsStatus::Loaded);
    EXPECT_EQ(back.defaultSpeed, 80);
    EXPECT_EQ(back.defaultHeight, 7.5f);
    EXPECT_EQ(back.framesPerSecond, 30);
    EXPECT_FALSE(back.movingKeepsAboveTerrain);
    EXPECT_EQ(back.defaultSavePath, "/tmp/out");
    EXPECT_EQ(back.pathResolution, 20);
    EXPECT_EQ(back.modelStep, 5);
    EXPECT_FALSE(back.adaptive);
    EXPECT_EQ(back.maxError, 2.75);

    // The queued Yes lets restoreFactoryPresets delete the file and put back the defaults,
    // including step 3, adaptive and error 1.
    p.answers = {Answer::Yes};
    EXPECT_TRUE(restoreFactoryPresets(path, back, p));
    EXPECT_FALSE(common::fileExists(path));
    EXPECT_EQ(back.defaultSpeed, 50);
    EXPECT_EQ(back.modelStep, 3);
    EXPECT_TRUE(back.adaptive);
    EXPECT_EQ(back.maxError, 1.0);
}

// The detail read back: a file written before it was kept, or values no
// dialog stores, give the defaults (step 3, adaptive, 1 pixel) silently;
// the other fields load all the same.
TEST(OptionsFile, TheDetailFallsBackToItsDefaults) {
    suitetest::TempDir d;
    const std::string path = d.file("routely.cfg");
    Options o;
    o.framesPerSecond = 30;
    const common::Bytes full = encodeOptions(o);
    // 7 bytes: 1 for the step, 2 for the mode, 4 for the error.
    const std::size_t tail = full.size() - 7; // step, mode, error
    // Keeps everything before the detail and appends the given step, mode and error in their
    // written widths, so a case changes only those 7 bytes.
    auto with = [&](int step, int mode, float error) {
        common::Bytes b(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(tail));
        common::ByteWriter w;
        w.u8(static_cast<std::uint8_t>(step));
        w.i16(static_cast<std::int16_t>(mode));
        w.f32(error);
        const common::Bytes t = w.take();
        b.insert(b.end(), t.begin(), t.end());
        return b;
    };
    struct Case {
        const char* what;
        common::Bytes data;
        int step;
        bool adaptive;
        double error;
    };
    // Each field falls back on its own. The step must be 1 to 7, the mode 0 (not adaptive) or -1
    // (adaptive), and the error finite and within 0.25 to 16. So step 0 still keeps mode 0. The
    // error is rounded to two decimals, since 1.1f widened to double is not 1.1. A detail cut
    // short, even after its step, gives all three defaults.
    const Case cases[] = {
        {"written before the detail",
         common::Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(tail)), 3, true, 1.0},
        {"half a detail", common::Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(tail + 2)),
         3, true, 1.0},
        {"all in range", with(7, 0, 16), 7, false, 16.0},
        {"smallest", with(1, -1, 0.25f), 1, true, 0.25},
        {"two decimals", with(2, -1, 1.1f), 2, true, 1.1},
        {"step 0", with(0, 0, 2), 3, false, 2.0},
        {"step 8", with(8, -1, 2), 3, true, 2.0},
        {"mode 1", with(4, 1, 2), 4, true, 2.0},
        {"error too small", with(4, 0, 0.2f), 4, false, 1.0},
        {"error too large", with(4, 0, 16.5f), 4, false, 1.0},
        {"error not a number", with(4, 0, std::numeric_limits<float>::quiet_NaN()), 4, false, 1.0},
        {"error infinite", with(4, 0, std::numeric_limits<float>::infinity()), 4, false, 1.0},
    };
    for (const Case& c : cases) {
        suitetest::writeBytes(path, c.data);
        common::ScriptedPrompter p;
        Options got;
        // These differ from every expected result, so each check proves the loader set the field.
        got.modelStep = 6;
        got.adaptive = !c.adaptive;
        got.maxError = 9;
        EXPECT_EQ(SetOptions(path, got, p), OptionsStatus::Loaded) << c.what;
        EXPECT_TRUE(p.log.empty()) << c.what;
        EXPECT_EQ(got.framesPerSecond, 30) << c.what;
        EXPECT_EQ(got.modelStep, c.step) << c.what;
        EXPECT_EQ(got.adaptive, c.adaptive) << c.what;
        EXPECT_EQ(got.maxError, c.error) << c.what;
    }
}

TEST(OptionsFile, BadFilesFallBackToTheDefaults) {
    suitetest::TempDir d;
    const std::string path = d.file("routely.cfg");
    Options o;
    o.defaultSpeed = 90;
    common::Bytes old = encodeOptions(o);
    // Writing 2.1 over the version float at byte 11 gives a file of an earlier version.
    const float v2 = 2.1f;
    std::memcpy(old.data() + 11, &v2, 4);
    common::Bytes tag = encodeOptions(o);
    tag[0] = 'X';
    common::Bytes cut = encodeOptions(o);
    cut.resize(20);
    struct Case {
        common::Bytes data;
        OptionsStatus status;
        const char* text;
        bool deleted;
    };
    // Only the old-version file is deleted. Every case loads the defaults, with 90 coming back as
    // 50, and shows exactly one message.
    const Case cases[] = {
        {old, OptionsStatus::OldVersion,
         "Configuration file is from previous version of Routely. Resetting all values and erasing old "
         "configuration file.",
         true},
        {tag, OptionsStatus::BadTag, "Bad configuration file or from an old version of Routely.", false},
        {cut, OptionsStatus::ReadError,
         "There was an error while reading the configuration file.  You may want to delete the file "
         "\"routely.cfg\" in ROUTELY.EXE's main directory if you see this message more than once.",
         false},
    };
    for (const Case& c : cases) {
        suitetest::writeBytes(path, c.data);
        common::ScriptedPrompter p;
        Options got;
        EXPECT_EQ(SetOptions(path, got, p), c.status);
        EXPECT_EQ(got.defaultSpeed, 50);
        ASSERT_EQ(p.log.size(), 1u);
        EXPECT_EQ(p.log[0].text, c.text);
        EXPECT_EQ(common::fileExists(path), !c.deleted);
    }
}

TEST(OptionsDialog, TypedEntries) {
    common::ScriptedPrompter p;
    Options o;
    // A speed or frame rate that is not positive is answered with its default, 50 or 24.
    EXPECT_EQ(editDefaultSpeed(o, "0"), "50");
    EXPECT_EQ(editDefaultSpeed(o, "75"), "75");
    EXPECT_EQ(editFramesPerSecond(o, "-3"), "24");
    // 0 and -6 are both kept, each with its own warning. 2.345 is rounded to two decimals without
    // a warning, as the unchanged log count shows.
    EXPECT_EQ(editBankExaggeration(o, "0", p), "0.0");
    EXPECT_EQ(p.log.back().text,
              "Warning: Having the banking exaggeration set to 0 will disable all auto-banking!");
    EXPECT_EQ(editBankExaggeration(o, "-6", p), "-6.0");
    EXPECT_EQ(
        p.log.back().text,
        "Warning: Having an excessively large banking exaggeration factor may lead to unexpected results.");
    EXPECT_EQ(p.log.size(), 2u);
    EXPECT_EQ(editBankExaggeration(o, "2.345", p), "2.35");
    EXPECT_EQ(p.log.size(), 2u);
}

TEST(GlobalChange, SpeedChanges) {
    fixtures::Engine e;
    e.addCam(10, 10, 20, 50);
    e.addCam(30, 10, 20, 7);
    // With true the number is a percentage of each speed, so 50 percent of 50 gives 25, and -100
    // would go below 1, so both speeds are held at 1. With false it is added: 1 + 49 = 50.
    e.r.universalSpeedChange("-100", true);
    EXPECT_EQ(e.r.cam[1].speed, 1);
    EXPECT_EQ(e.r.cam[2].speed, 1);
    EXPECT_EQ(e.prompter.log.back().text, "Finished processing.");
    e.r.universalSpeedChange("49", false);
    EXPECT_EQ(e.r.cam[1].speed, 50);
    e.r.universalSpeedChange("50", true);
    EXPECT_EQ(e.r.cam[1].speed, 25);
    for (const char* bad : {"0", "abc", ""}) {
        e.r.universalSpeedChange(bad, true);
        EXPECT_EQ(e.prompter.log.back().text, "Please enter a valid number first.");
    }
    fixtures::Engine empty;
    empty.r.universalSpeedChange("10", true);
    EXPECT_EQ(empty.prompter.log.back().text, "You have not created any camera path points yet.");
}

TEST(GlobalChange, RunTimeScalesTheSpeedsToTheWantedLength) {
    fixtures::Engine e;
    e.addCam(2, 10, 20, 25);
    e.addCam(62, 10, 20, 25);
    const int before = e.r.RenderAnimation(RenderMode::Count, 0);
    // 0.5 units per frame over 60 units: about 120 frames.
    ASSERT_NEAR(before, 120, 2);
    // Asking for half the running time doubles every speed.
    e.r.setRunTime(routely::plainText(before / 48.0));
    EXPECT_EQ(e.r.cam[1].speed, 50);
    EXPECT_EQ(e.r.cam[2].speed, 50);
    EXPECT_NEAR(e.r.RenderAnimation(RenderMode::Count, 0), before / 2, 1);
}

TEST(GlobalChange, ZoomHeightCopyAndReverse) {
    fixtures::Engine e(33, 33, [](int x, int) { return x * 1024; });
    e.addCam(1, 1, 20);
    e.addCam(5, 1, 30);
    e.r.universalZoomChange("0.01");
    EXPECT_FLOAT_EQ(e.r.cam[2].zoom, 0.1f);
    // The same 4 gives 9 with true and 4 with false: true measures from a base that is 5 here,
    // while false sets the height itself.
    e.r.universalHeightChange(false, "4", true);
    EXPECT_DOUBLE_EQ(e.r.cam[2].height, 9);
    e.r.universalHeightChange(false, "4", false);
    EXPECT_DOUBLE_EQ(e.r.cam[2].height, 4);

    // Copying is refused while the lookat path is off. Once it is on, the queued Yes gives the
    // lookat path both camera points.
    e.r.copyCameraToLookat();
    EXPECT_EQ(e.prompter.log.back().text,
              "Please activate \"Use Lookat Path\" on the main screen before using this function.");
    e.r.setUseLookAt(true);
    e.prompter.answers = {Answer::Yes};
    e.r.copyCameraToLookat();
    EXPECT_EQ(e.r.lookCount, 2);
    EXPECT_EQ(e.r.look[2].x, 5);

    e.prompter.answers = {Answer::Yes};
    // Yes reverses the camera path while the copied lookat path keeps 1 first. Cancel then leaves
    // the reversed path as it is.
    e.r.reversePath();
    EXPECT_EQ(e.r.cam[1].x, 5);
    EXPECT_EQ(e.r.look[1].x, 1);
    e.prompter.answers = {Answer::Cancel};
    e.r.reversePath();
    EXPECT_EQ(e.r.cam[1].x, 5);
    // A one-point path stays as it is.
    fixtures::Engine one;
    one.addCam(3, 4, 5);
    one.prompter.answers = {Answer::Yes};
    one.r.reversePath();
    EXPECT_EQ(one.r.cam[1].x, 3);
    EXPECT_EQ(one.r.camCount, 1);
}
