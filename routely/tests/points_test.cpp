/*
 * Tests camera and LookAt path editing on a Routely engine from fixtures::Engine, which pairs a
 * terrain of given size and elevation function with a scripted prompter. Each test drives the
 * engine's public calls, then checks the points and the prompter's log, which records every
 * message box shown. Typed inputs and yes/no answers must be queued on the prompter before the
 * call that asks for them.
 */
#include "fixtures.h"

#include <gtest/gtest.h>

using namespace routely;
using common::Answer;

TEST(Points, NewPointsTakeTheDefaultsAndTheGroundClampedToWater) {
    // Each raw step of 1024 at scale 64 is 1024 × 64 / 65536 = 1 unit, so column 6 stands 6 high.
    fixtures::Engine e(9, 9, [](int x, int) { return x * 1024; }); // height x at scale 64
    e.r.change_water_level(3);
    ASSERT_TRUE(e.r.addcampoint(1, 2)); // ground 1 is under water 3
    ASSERT_TRUE(e.r.addcampoint(6, 2)); // ground 6 is above it
    // A new point sits 5 above the higher of ground and water, and points count from 1: point 1
    // gets 3 + 5 and point 2 gets 6 + 5.
    EXPECT_DOUBLE_EQ(e.r.cam[1].height, 3 + 5);
    EXPECT_DOUBLE_EQ(e.r.cam[2].height, 6 + 5);
    EXPECT_EQ(e.r.cam[1].speed, 50);
    EXPECT_FLOAT_EQ(e.r.cam[1].zoom, 1.414f);
    EXPECT_EQ(e.r.cam[1].bank, 0);
}

TEST(Points, TheThousandthPointIsTakenAndTheNextRefused) {
    fixtures::Engine e;
    // Points go across rows of 65 columns, so x runs 0 to 64 and y runs 0 to 15.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(e.r.addcampoint(i % 65, i / 65));
    EXPECT_TRUE(e.prompter.log.empty());
    // The 1001st point is refused, the count stays at 1000 and exactly one error box appears.
    EXPECT_FALSE(e.r.addcampoint(1, 1));
    EXPECT_EQ(e.r.camCount, 1000);
    ASSERT_EQ(e.prompter.log.size(), 1u);
    EXPECT_EQ(e.prompter.log[0].title, "Error");
    EXPECT_EQ(e.prompter.log[0].text, "Sorry, maximum of 1000 camera control points!");
    // LookAt points have their own limit of 1000, separate from the full camera path.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(e.r.addtrackpoint(1, 1));
    EXPECT_FALSE(e.r.addtrackpoint(1, 1));
    EXPECT_EQ(e.prompter.log.back().text, "Sorry, maximum of 1000 LookAt points!");
}

TEST(Points, InsertPutsTheNewPointHalfwayAndRefusesBadNumbers) {
    fixtures::Engine e;
    e.addCam(10, 10, 20, 40, 10, 1.0f);
    e.addCam(20, 30, 30, 60, 20, 2.0f);
    e.addCam(31, 21, 41, 71, -5, 3.0f);
    // The answer names the point after which the new one goes.
    e.prompter.inputs = {std::string("1")};
    ASSERT_TRUE(e.r.insertPoint());
    ASSERT_EQ(e.r.camCount, 4);
    const PathPoint& p = e.r.cam[2];
    // Halfway between its neighbours, the old points 1 and 2 (now 1 and 3).
    EXPECT_EQ(p.x, 15);
    EXPECT_EQ(p.y, 20);
    EXPECT_DOUBLE_EQ(p.height, 25);
    EXPECT_EQ(p.speed, 50);
    EXPECT_FLOAT_EQ(p.zoom, 1.5f);
    EXPECT_EQ(p.bank, 15);
    EXPECT_EQ(e.r.cam[3].x, 20);
    EXPECT_EQ(e.r.cam[4].x, 31);
    e.prompter.inputs = {std::string("3")};
    ASSERT_TRUE(e.r.insertPoint());
    EXPECT_EQ(e.r.cam[4].x, 25); // (20 + 31) div 2
    EXPECT_EQ(e.r.cam[4].y, 25); // (30 + 21) div 2
    // The mean is taken with integer division: (60 + 71) / 2 = 65.
    EXPECT_EQ(e.r.cam[4].speed, 65);
    EXPECT_EQ(e.r.cam[4].bank, 7); // (20 + -5) div 2
    EXPECT_EQ(e.r.camCount, 5);

    // After the last point, 0, or text: "Invalid number."; empty: nothing.
    for (const char* answer : {"5", "0", "abc"}) {
        e.prompter.log.clear();
        e.prompter.inputs = {std::string(answer)};
        EXPECT_FALSE(e.r.insertPoint()) << answer;
        // The log holds the question and then the error box.
        ASSERT_EQ(e.prompter.log.size(), 2u) << answer;
        EXPECT_EQ(e.prompter.log[1].text, "Invalid number.");
    }
    e.prompter.log.clear();
    e.prompter.inputs = {std::string("")};
    EXPECT_FALSE(e.r.insertPoint());
    // An empty answer logs only the question and leaves the path alone.
    EXPECT_EQ(e.prompter.log.size(), 1u);
    EXPECT_EQ(e.r.camCount, 5);
}

TEST(Points, DeleteAsksFirstAndNeedsASelection) {
    fixtures::Engine e;
    e.addCam(1, 1, 10);
    e.addCam(2, 2, 10);
    e.addCam(3, 3, 10);
    // Deleting with no selection is refused with a message.
    EXPECT_FALSE(e.r.deletePoint());
    EXPECT_EQ(e.prompter.log.back().text, "No point selected.");
    e.r.selectPoint(2);
    e.prompter.answers = {Answer::No};
    // Answering No to the confirmation keeps all three points.
    EXPECT_FALSE(e.r.deletePoint());
    EXPECT_EQ(e.r.camCount, 3);
    e.prompter.answers = {Answer::Yes};
    EXPECT_TRUE(e.r.deletePoint());
    EXPECT_EQ(e.prompter.log.back().title, "Delete Point");
    EXPECT_EQ(e.r.camCount, 2);
    EXPECT_EQ(e.r.cam[2].x, 3);
    // Later points shift down, so old point 3 becomes point 2, and the selection is cleared.
    EXPECT_EQ(e.r.selected, 0);
}

TEST(Points, ListLinesNameStartEndAndMiddlePoints) {
    fixtures::Engine e;
    e.addCam(1, 1, 10);
    // A lone point is listed only as the start; middle points are numbered by their position.
    EXPECT_EQ(e.r.pointListLines(), std::vector<std::string>{"Starting Point"});
    e.addCam(2, 2, 10);
    e.addCam(3, 3, 10);
    EXPECT_EQ(e.r.pointListLines(),
              (std::vector<std::string>{"Starting Point", "Camera Point #2", "Ending Point"}));
}

TEST(Points, FieldRulesKeepOldValuesOutsideTheirRanges) {
    fixtures::Engine e(33, 17, [](int x, int y) { return (x + y) * 1024; }); // height x + y
    e.addCam(4, 5, 20);
    e.r.selectPoint(1);
    // Ground at (4, 5) is 9, so an absolute height of 20 is 11 above it.
    EXPECT_EQ(e.r.fields.absHeight, "20.0");
    EXPECT_EQ(e.r.fields.relHeight, "11.0");
    e.r.editX("40"); // beyond MapMaxX = 32
    EXPECT_EQ(e.r.fields.x, "4");
    e.r.editX("20");
    EXPECT_EQ(e.r.cam[1].x, 20);
    // Moving the point keeps its absolute height of 20; the ground at (20, 5) is 25, so the
    // relative height becomes -5.
    EXPECT_EQ(e.r.fields.relHeight, "-5.0");
    e.r.editY("17"); // beyond MapMaxY = 16
    EXPECT_EQ(e.r.cam[1].y, 5);
    // A speed of 0 is refused and the old 50 kept.
    e.r.editSpeed("0");
    EXPECT_EQ(e.r.cam[1].speed, 50);
    e.r.editSpeed("75");
    EXPECT_EQ(e.r.cam[1].speed, 75);
    // A rejected zoom restores the field text to the old value.
    e.r.editZoom("60");
    EXPECT_EQ(e.r.fields.zoom, "1.414");
    // A comma is accepted as the decimal separator.
    e.r.editZoom("2,5");
    EXPECT_FLOAT_EQ(e.r.cam[1].zoom, 2.5f);
    e.r.editBank("-30");
    EXPECT_EQ(e.r.cam[1].bank, -30);
    // A relative height is added to the ground of 25, giving 27.25 absolute.
    e.r.editRelHeight("2.25");
    EXPECT_DOUBLE_EQ(e.r.cam[1].height, 25 + 2.25);
    EXPECT_EQ(e.r.fields.absHeight, "27.25");
}

TEST(Points, CanRenderRefusals) {
    struct Case {
        int cams, looks;
        bool useLookAt;
        const char* message;
    };
    const Case cases[] = {
        {0, 0, false, "No camera points designated for animation."},
        {2, 0, true,
         "No LookAt points are designated even though the option for LookAt points is checked. Either "
         "uncheck \"Use "
         "a LookAt Path\" or create points for the path."},
        {1, 0, false,
         "Need at least two camera path points to render an animation that doesn't use a Lookat path."},
        {2, 0, false, nullptr},
        {1, 1, true, nullptr},
    };
    for (const Case& c : cases) {
        fixtures::Engine e;
        for (int i = 0; i < c.cams; ++i)
            e.addCam(5 + 10 * i, 5, 10);
        e.r.setUseLookAt(c.useLookAt);
        for (int i = 0; i < c.looks; ++i)
            e.addLook(30, 30, 10);
        // canrender returns true exactly when no refusal message is expected.
        EXPECT_EQ(e.r.canrender(), c.message == nullptr);
        if (c.message) {
            ASSERT_EQ(e.prompter.log.size(), 1u);
            EXPECT_EQ(e.prompter.log[0].text, c.message);
        }
    }
}

TEST(Points, AutoBankingWithALookAtPathAsksAndNoUnticksIt) {
    fixtures::Engine e;
    e.addCam(5, 5, 10);
    e.addCam(25, 5, 10);
    e.r.setUseLookAt(true);
    e.addLook(30, 30, 10);
    e.r.setAutoBank(true);
    // The first Yes keeps auto-banking and rendering goes ahead; the second answer, No, unticks it
    // and refuses.
    e.prompter.answers = {Answer::Yes, Answer::No};
    EXPECT_TRUE(e.r.canrender());
    EXPECT_TRUE(e.r.autoBank);
    EXPECT_FALSE(e.r.canrender());
    EXPECT_FALSE(e.r.autoBank);
    EXPECT_EQ(e.prompter.log[0].title, "Warning");
}

TEST(Points, LookAtAndLoopingBoxes) {
    fixtures::Engine e;
    e.addCam(5, 5, 10);
    e.r.setLooping(true);
    // Looping is refused with one camera point and the flag stays off.
    EXPECT_FALSE(e.r.isLooping);
    EXPECT_EQ(e.prompter.log.back().text, "Can't create a looping animation with only one camera point!");
    e.r.setUseLookAt(true);
    e.addLook(30, 30, 10);
    e.r.selectPath(true);
    EXPECT_TRUE(e.r.editLookAt);
    // The first No keeps the LookAt path; the following Yes deletes it and leaves LookAt editing.
    e.prompter.answers = {Answer::No, Answer::Yes};
    e.r.setUseLookAt(false);
    EXPECT_TRUE(e.r.useLookAt);
    EXPECT_EQ(e.r.lookCount, 1);
    e.r.setUseLookAt(false);
    EXPECT_FALSE(e.r.useLookAt);
    EXPECT_EQ(e.r.lookCount, 0);
    EXPECT_FALSE(e.r.editLookAt);
    EXPECT_EQ(e.prompter.log.back().text, "This will delete your current Lookat path. Continue?");
}

TEST(Points, WaterLevelQuestion) {
    common::ScriptedPrompter p;
    Routely r(p);
    // With no terrain loaded, the call only shows a message.
    r.change_water_level(-1001);
    EXPECT_EQ(p.log.back().text, "Load a terrain map before changing the water level.");
    fixtures::Engine e;
    // The first input sets 12.5, again with a comma; the empty second input keeps it.
    e.prompter.inputs = {std::string("12,5"), std::string("")};
    e.r.change_water_level(-1001);
    EXPECT_FLOAT_EQ(e.r.waterLevel, 12.5f);
    EXPECT_EQ(e.r.waterButtonCaption(), "&Water level: 12.5");
    e.r.change_water_level(-1001);
    EXPECT_FLOAT_EQ(e.r.waterLevel, 12.5f);
    EXPECT_EQ(e.prompter.log.back().title, "Water Level");
    e.prompter.answers = {Answer::Yes};
    // Starting a new path after confirming with Yes puts the caption back to -1000.
    e.r.newPath();
    EXPECT_EQ(e.r.waterButtonCaption(), "&Water level: -1000");
}
