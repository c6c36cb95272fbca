/*
 * Checks the Project editing functions one behaviour at a time: reset to defaults, values for new
 * and inserted points, deleting behind a prompt, selection by mouse and keys, moving and nudging,
 * typed edits, and keeping camera point columns in step with the command list. Each test builds a
 * fresh Project and fills paths with the fixture's addPoint, whose optional last argument sets the
 * point's Selected flag. The selection helper turns a path's flags into a vector so a whole
 * selection can be compared at once.
 */
#include "common/prompter.h"
#include "fixtures.h"
#include "model/project.h"
#include "model/splines.h"
#include <gtest/gtest.h>

using namespace vistaglide;
using vgtest::addPoint;

namespace {

// Collects each point's Selected flag in path order, so a table case's expected vector is compared
// point by point.
std::vector<bool> selection(const Project& pr, int path) {
    std::vector<bool> s;
    for (const auto& p : pr.Paths[path].Points)
        s.push_back(p.Selected);
    return s;
}

} // namespace

TEST(ProjectModel, DefaultsAndReset) {
    Project pr;
    EXPECT_EQ(pr.MapWidth, 257);
    EXPECT_EQ(pr.Heights.width(), 257);
    EXPECT_EQ(pr.MapBitmap.width, 257);
    EXPECT_DOUBLE_EQ(pr.Zoom, 1.414);
    EXPECT_DOUBLE_EQ(pr.FrameRate, 0.04);
    EXPECT_TRUE(pr.AutoBank);
    EXPECT_TRUE(pr.TimelineStale);
    pr.Zoom = 3;
    pr.WaterLevel = 5;
    pr.TargetMode = 2;
    pr.TotalFrames = 40;
    pr.CurrentTerrain = "x.ter";
    // Every field changed here differs from its default, so each check after ResetProject shows
    // that the reset restored it.
    pr.Paths[1].Joined = true;
    addPoint(pr, kCameraPath, {1, 2, 3, 4});
    // Cleared first, so the later true can only come from ResetProject marking the timeline stale.
    pr.TimelineStale = false;
    ResetProject(pr);
    EXPECT_DOUBLE_EQ(pr.Zoom, 1.414);
    EXPECT_DOUBLE_EQ(pr.WaterLevel, -1000.0);
    EXPECT_EQ(pr.TargetMode, 0);
    EXPECT_EQ(pr.TotalFrames, 0);
    EXPECT_TRUE(pr.CurrentTerrain.empty());
    EXPECT_FALSE(pr.Paths[1].Joined);
    EXPECT_TRUE(pr.Paths[0].Points.empty());
    EXPECT_TRUE(pr.TimelineStale);
}

TEST(ProjectModel, NewPointTakesGroundOrWaterAndCommandDefaults) {
    Project pr;
    AddCommand(pr, "zoom");
    AddParam(pr, 0, "z", 1.5);
    AddParam(pr, 0, "w", -2);
    pr.Heights.ref(10, 20) = 30.0;
    pr.Heights.ref(11, 20) = -50.0;
    pr.WaterLevel = -10;
    // The new point sits 2 units over the higher of ground and water: at (10, 20) the ground 30
    // beats water -10, giving 32. It then takes velocity 5 and each command parameter's default in
    // order.
    EXPECT_EQ(NewPointValues(pr, kCameraPath, 10, 20), (std::vector<double>{10, 20, 32, 5, 1.5, -2}));
    // Here the ground -50 is under the water -10, so z is -10 + 2 = -8.
    EXPECT_EQ(NewPointValues(pr, kCameraPath, 11, 20), (std::vector<double>{11, 20, -8, 5, 1.5, -2}));
    // The target path holds only x, y and z, so no velocity or command columns are added.
    EXPECT_EQ(NewPointValues(pr, kTargetPath, 10, 20), (std::vector<double>{10, 20, 32}));
    // Add counts the map row from the top.
    AddPoint(pr, kCameraPath, 10, 257 - 20 - 1);
    ASSERT_EQ(pr.PointCount(kCameraPath), 1);
    // The row 257 - 20 - 1 = 236 counted from the top maps back to Y 20, and Z uses the ground of
    // 30 found there.
    EXPECT_DOUBLE_EQ(pr.Paths[0].Points[0].Values[kColY], 20);
    EXPECT_DOUBLE_EQ(pr.Paths[0].Points[0].Values[kColZ], 32);
}

TEST(ProjectModel, InsertPointOnTheCurveOnly) {
    Project pr;
    // The ground is raised on the curve at (50, 100) but not at the click (50, 102), so the Z
    // check below tells which of the two places is read.
    pr.Heights.ref(50, 100) = 7;
    // Row 256 - 100 = 156 from the top is Y 100, so both end points lie on the line Y = 100.
    AddPoint(pr, kCameraPath, 10, 256 - 100);
    EXPECT_FALSE(InsertPoint(pr, kCameraPath, 50, 256 - 100)); // one point: no curve
    AddPoint(pr, kCameraPath, 90, 256 - 100);
    EXPECT_FALSE(InsertPoint(pr, kCameraPath, 50, 256 - 110)); // 10 units off the line
    ASSERT_TRUE(InsertPoint(pr, kCameraPath, 50, 256 - 102));  // 2 units off
    ASSERT_EQ(pr.PointCount(kCameraPath), 3);
    const auto& p = pr.Paths[0].Points[1];
    EXPECT_NEAR(p.Values[kColX], 50, 1.7);   // samples lie 3.2 units apart
    EXPECT_NEAR(p.Values[kColY], 100, 1e-9); // on the curve, not at the click
    EXPECT_DOUBLE_EQ(p.Values[kColZ], 2.0);  // ground read at the click (50, 102): 0
}

TEST(ProjectModel, DeleteAsksFirst) {
    Project pr;
    for (int i = 0; i < 3; ++i)
        addPoint(pr, kCameraPath, {double(i), 0, 0, 1}, i != 1);
    common::ScriptedPrompter prompter;
    EXPECT_FALSE(DeleteHotPoint(pr, kCameraPath, prompter)); // nothing hot: no question
    EXPECT_TRUE(prompter.log.empty());
    pr.Paths[0].Points[1].Hot = 1;
    // Answers are used in order: the first No leaves all three points, the following Yes lets the
    // hot point go.
    prompter.answers = {common::Answer::No, common::Answer::Yes};
    EXPECT_FALSE(DeleteHotPoint(pr, kCameraPath, prompter));
    EXPECT_EQ(pr.PointCount(0), 3);
    EXPECT_TRUE(DeleteHotPoint(pr, kCameraPath, prompter));
    EXPECT_EQ(prompter.log.back().text, "Delete control point. Are you sure?");
    ASSERT_EQ(pr.PointCount(0), 2);
    // Points 0 and 2 remain and both are selected; DeleteSelected removes them without a prompter,
    // so no question is asked.
    EXPECT_TRUE(DeleteSelected(pr, kCameraPath));
    EXPECT_EQ(pr.PointCount(0), 0);
}

TEST(ProjectModel, PickPoints) {
    struct Case {
        const char* name;
        std::vector<bool> selected;
        // An index into the five points, or -1 for no hot point.
        int hot;
        // The cases put shift first and ctrl second, as in {true, false} for shift alone.
        ShiftState keys;
        // True for a mouse press, false for a release.
        bool press;
        std::vector<bool> expected;
    };
    // A shift range runs from the single selected point to the hot point in either direction, ends
    // included. With no hot point it runs to the last point.
    const std::vector<Case> cases = {
        {"plain click selects the hot point only", {1, 0, 1, 0, 0}, 3, {}, true, {0, 0, 0, 1, 0}},
        {"plain press off any point changes nothing", {1, 0, 1, 0, 0}, -1, {}, true, {1, 0, 1, 0, 0}},
        {"plain release off any point clears", {1, 0, 1, 0, 0}, -1, {}, false, {0, 0, 0, 0, 0}},
        {"ctrl release toggles the hot point", {1, 0, 0, 0, 0}, 2, {false, true}, false, {1, 0, 1, 0, 0}},
        {"ctrl release untoggles", {1, 0, 1, 0, 0}, 2, {false, true}, false, {1, 0, 0, 0, 0}},
        {"ctrl press keeps the selection", {1, 0, 0, 0, 0}, 2, {false, true}, true, {1, 0, 0, 0, 0}},
        {"shift selects forward range", {0, 1, 0, 0, 0}, 3, {true, false}, false, {0, 1, 1, 1, 0}},
        {"shift selects backward range", {0, 0, 0, 1, 0}, 0, {true, false}, false, {1, 1, 1, 1, 0}},
        {"shift without hot runs to the end", {0, 1, 0, 0, 0}, -1, {true, false}, false, {0, 1, 1, 1, 1}},
        {"shift needs exactly one selected", {1, 1, 0, 0, 0}, 4, {true, false}, false, {1, 1, 0, 0, 0}},
        {"shift and ctrl change nothing", {1, 0, 0, 0, 0}, 3, {true, true}, false, {1, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Project pr;
        for (std::size_t i = 0; i < c.selected.size(); ++i)
            addPoint(pr, kCameraPath, {double(i), 0}, c.selected[i]);
        if (c.hot >= 0) pr.Paths[0].Points[c.hot].Hot = 1;
        PickPoints(pr, c.keys, kCameraPath, c.press);
        EXPECT_EQ(selection(pr, kCameraPath), c.expected) << c.name;
    }
}

TEST(ProjectModel, MoveSelectedStopsTheBlockAtTheEdge) {
    Project pr;
    addPoint(pr, kCameraPath, {250, 100}, true);
    addPoint(pr, kCameraPath, {240, 5}, true);
    addPoint(pr, kCameraPath, {255, 200}, false);
    // The block keeps its shape while staying inside 0..256: point 0 can move only 6 right (250 to
    // 256), so point 1 also moves 6 (240 to 246). Point 1 can move only 5 down (5 to 0), so point
    // 0 goes from 100 to 95.
    EXPECT_TRUE(MoveSelected(pr, kCameraPath, 10, 20)); // 20 right, 10 down
    const auto& p = pr.Paths[0].Points;
    EXPECT_DOUBLE_EQ(p[0].Values[kColX], 256);
    EXPECT_DOUBLE_EQ(p[1].Values[kColX], 246);
    EXPECT_DOUBLE_EQ(p[0].Values[kColY], 95);
    EXPECT_DOUBLE_EQ(p[1].Values[kColY], 0);
    EXPECT_DOUBLE_EQ(p[2].Values[kColX], 255);
    DeselectAll(pr, kCameraPath);
    // With nothing selected there is nothing to move, and the call returns false.
    EXPECT_FALSE(MoveSelected(pr, kCameraPath, 1, 1));
}

TEST(ProjectModel, ProcessEdit) {
    struct Case {
        const char* text;
        int column;
        bool valid;
        double first, second; // the two selected points' values afterwards
        bool stale;
    };
    const std::vector<Case> cases = {
        {"", 0, true, 10, 20, false},
        {"100", 0, true, 100, 100, true},
        {"10", 0, true, 10, 10, true}, // the second point changed
        {"+=5", 0, true, 15, 25, true},
        {"+=250", 0, true, 260, 270, true}, // only the typed number is checked
        {"-=2.5", 0, true, 7.5, 17.5, true},
        {"*=2", 0, true, 20, 40, true},
        {"/=4", 0, true, 2.5, 5, true},
        {"/=0", 0, false, 10, 20, false},
        {"+=x", 0, false, 10, 20, false},
        {"abc", 0, false, 10, 20, false},
        {"257", 0, false, 10, 20, false},
        {"-1", 1, false, 10, 20, false},
        {"*=-1", 3, false, 10, 20, false},
        {"-7", 2, true, -7, -7, true},
        {"*=1", 2, true, 10, 20, true}, // an operation always counts as a change
        {"3", 4, true, 3, 3, false},    // custom column: no stale timeline
    };
    for (const auto& c : cases) {
        Project pr;
        AddCommand(pr, "zoom");
        AddParam(pr, 0, "z", 0);
        addPoint(pr, kCameraPath, {10, 10, 10, 10, 10}, true);
        addPoint(pr, kCameraPath, {20, 20, 20, 20, 20}, true);
        addPoint(pr, kCameraPath, {30, 30, 30, 30, 30}, false);
        // Cleared so each case's stale flag reflects only what ProcessEdit did.
        pr.TimelineStale = false;
        int hookCalls = 0;
        // Counts hook calls, showing that a stale change fires the hook exactly once.
        pr.onTimelineStale = [&] { ++hookCalls; };
        EXPECT_EQ(ProcessEdit(pr, kCameraPath, c.column, c.text), c.valid) << c.text;
        EXPECT_DOUBLE_EQ(pr.Paths[0].Points[0].Values[c.column], c.first) << c.text;
        EXPECT_DOUBLE_EQ(pr.Paths[0].Points[1].Values[c.column], c.second) << c.text;
        EXPECT_DOUBLE_EQ(pr.Paths[0].Points[2].Values[c.column], 30) << c.text;
        EXPECT_EQ(pr.TimelineStale, c.stale) << c.text;
        EXPECT_EQ(hookCalls, c.stale ? 1 : 0) << c.text;
    }
    // Without commands there are only the four fixed columns.
    Project same;
    addPoint(same, kCameraPath, {10, 10, 10, 10}, true);
    same.TimelineStale = false;
    EXPECT_TRUE(ProcessEdit(same, kCameraPath, 0, "10"));
    EXPECT_FALSE(same.TimelineStale); // a plain value equal to the old one changes nothing
}

TEST(ProjectModel, NudgeColumnMovesSelectedByPixels) {
    Project pr;
    addPoint(pr, kCameraPath, {0, 0, 10, 5}, true);
    addPoint(pr, kCameraPath, {0, 0, 10, 5}, false);
    // Two pixels of 0.5 lift the selected point's Z from 10 to 11, and the unselected point stays
    // at 10.
    EXPECT_TRUE(NudgeColumn(pr, kCameraPath, kColZ, 100, 50, 0, -2)); // up two pixels of 0.5
    EXPECT_DOUBLE_EQ(pr.Paths[0].Points[0].Values[kColZ], 11);
    EXPECT_DOUBLE_EQ(pr.Paths[0].Points[1].Values[kColZ], 10);
    DeselectAll(pr, kCameraPath);
    // With no selection nothing is nudged, and the call returns false.
    EXPECT_FALSE(NudgeColumn(pr, kCameraPath, kColZ, 100, 50, 0, 1));
}

TEST(ProjectModel, CameraPointsFollowTheCommandList) {
    Project pr;
    AddCommand(pr, "A");
    AddParam(pr, 0, "a1", 1);
    AddCommand(pr, "B");
    AddParam(pr, 1, "b1", 2);
    // Camera values are x, y, z and velocity, then the command parameters in command order: a1 =
    // 11 and b1 = 21.
    addPoint(pr, kCameraPath, {0, 0, 0, 5, 11, 21});
    addPoint(pr, kTargetPath, {1, 1, 1});
    AddParam(pr, 0, "a2", 7); // inserted at its column, before B's
    EXPECT_EQ(pr.ParamTotal, 3);
    EXPECT_EQ(pr.Paths[0].Points[0].Values, (std::vector<double>{0, 0, 0, 5, 11, 7, 21}));
    // Target points never hold command columns.
    EXPECT_EQ(pr.Paths[1].Points[0].Values.size(), 3u);
    DeleteParam(pr, 0, 0);
    // Removing A's first parameter drops column 4, the value 11.
    EXPECT_EQ(pr.Paths[0].Points[0].Values, (std::vector<double>{0, 0, 0, 5, 7, 21}));
    DeleteCommand(pr, 0);
    EXPECT_EQ(pr.ParamTotal, 1);
    EXPECT_EQ(pr.Paths[0].Points[0].Values, (std::vector<double>{0, 0, 0, 5, 21}));
    // A restore re-maps by command and parameter name; new ones get defaults.
    std::vector<TCommands> store(2);
    store[0].Name = "C";
    store[0].ParamList = {{"c1", 9}};
    store[1].Name = "B";
    store[1].ParamList = {{"b0", 4}, {"b1", 2}};
    ReplaceCommands(pr, store);
    EXPECT_EQ(pr.ParamTotal, 3);
    EXPECT_EQ(pr.Commands[1].ParamNum, 2);
    // C is new, so c1 takes its default 9. B is matched by name, so b1 keeps 21 while the new b0
    // takes its default 4.
    EXPECT_EQ(pr.Paths[0].Points[0].Values, (std::vector<double>{0, 0, 0, 5, 9, 4, 21}));
    // B's first column is 4 fixed columns plus C's one parameter, which gives 5.
    EXPECT_EQ(CommandColumn(pr, 1), 5);
}

TEST(ProjectModel, EditBoxTextShowsSharedValuesOnly) {
    Project pr;
    addPoint(pr, kCameraPath, {1, 2, 3.25, 5}, true);
    addPoint(pr, kCameraPath, {1, 7, 3.25, 5}, true);
    addPoint(pr, kCameraPath, {9, 7, 0, 5}, false);
    // A value is shown with three decimals only when every selected point shares it. The
    // unselected point's X of 9 does not count.
    EXPECT_EQ(SelectionValueText(pr, kCameraPath, kColX), "1.000");
    EXPECT_EQ(SelectionValueText(pr, kCameraPath, kColY), "");
    EXPECT_EQ(SelectionValueText(pr, kCameraPath, kColZ), "3.250");
    DeselectAll(pr, kCameraPath);
    // With nothing selected the text is empty.
    EXPECT_EQ(SelectionValueText(pr, kCameraPath, kColX), "");
}
