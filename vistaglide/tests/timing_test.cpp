/*
 * Checks the camera-path timing: how frames are counted along the spline, how the timeline's marks
 * are set, shifted and parsed, how velocities are recalculated to meet wanted marks, and where the
 * timeline scale puts its marks and labels. The walker and the recalculation are compared with
 * plain reference versions in the anonymous namespace, which call CurveValue, BuildCurves and
 * CountFrames directly and recount from the start every time. Each test builds its own Project
 * through the fixture helpers. calc must run before anything reads Frames, TotalFrames or
 * TimelineCalculated, because the path-length worker is what fills them.
 */
#include "fixtures.h"
#include "model/timing.h"
#include "workers/workers.h"
#include <cmath>
#include <gtest/gtest.h>

using namespace vistaglide;
using vgtest::addPoint;
using vgtest::cameraPath;

namespace {

// The walk written plainly on CurveValue, to check the cached walker.
struct RefWalk {
    // Frames counted over the whole walk from t0 to t1; the last mark of a calculated path is
    // compared with it.
    std::int32_t frames = 0;
    // For a walk from 0 to 3 over four points, marks[0] and marks[1] hold the counts where t
    // reaches 1 and 2, which the first test compares with Frames[1] and Frames[2].
    std::vector<std::int32_t> marks; // frame counter when t first reaches k
};
// Steps the curve parameter by 0.000001, adds the straight distance between successive samples of
// channels 0 to 2, and keeps a running mean of channel 3, the velocity, since the last frame. A
// frame falls when that distance reaches FrameRate times the mean: at FrameRate 0.25 and a steady
// velocity of 2, that is every 0.5 units of path.
RefWalk referenceWalk(const Project& pr, double t0, double t1) {
    RefWalk r;
    auto val = [&](int c, double t) { return CurveValue(pr, kCameraPath, c, t); };
    // m starts as the velocity at t0 and counts as one sample (c = 1); a is the distance walked
    // since the last frame.
    double px = val(0, t0), py = val(1, t0), pz = val(2, t0), m = val(3, t0), c = 1, a = 0;
    std::int32_t f = 0;
    // The whole part of t0, so a mark is recorded each time the walk enters the next segment.
    int i = static_cast<int>(t0);
    for (double t = t0 + 0.000001; t <= t1; t += 0.000001) {
        const double x = val(0, t), y = val(1, t), z = val(2, t), v = val(3, t);
        // Running mean: with m = 5 over c = 1 sample and v = 7, m becomes 6 and c becomes 2.
        m = (c * m + v) / (c + 1);
        c = c + 1;
        a += std::sqrt((x - px) * (x - px) + (y - py) * (y - py) + (z - pz) * (z - pz));
        px = x, py = y, pz = z;
        // The distance due per frame is FrameRate times the mean velocity, so a slower stretch
        // gives more frames over the same length.
        if (a >= pr.FrameRate * m) {
            ++f;
            // Distance past the threshold is dropped rather than carried into the next frame,
            // which is why a straight segment can come one frame short of L / (v × FrameRate).
            m = v, c = 1, a = 0;
        }
        // t is compared by its truncated value, so each whole number passed records the frame
        // count once, in order.
        if (static_cast<int>(t) > i) {
            ++i;
            r.marks.push_back(f);
        }
    }
    r.frames = f;
    return r;
}

// Recalculation as plainly described, with every count from the start.
void referenceRecalculate(Project& pr, const RecalcSettings& s) {
    // For every pass and every point after the first, nudges that point's velocity until the
    // counted frames lie within tolerance of the wanted ones or maxIterPerPoint tries have been
    // made. The curves are rebuilt after every change, so each CountFrames sees the current
    // velocities.
    const int n = pr.PointCount(kCameraPath);
    BuildCurves(pr);
    for (int pass = 1; pass <= s.iterations; ++pass)
        for (int i = 1; i <= n - 1; ++i) {
            // With fullSearch the goal is point i's mark counted from the path's start; otherwise
            // only the frames of segment i, e.g. marks 16 and 26 give 10.
            const int target = s.fullSearch ? pr.Frames[i] : pr.Frames[i] - pr.Frames[i - 1];
            int current = CountFrames(pr, i, s.fullSearch);
            double step = 0.01;
            int j = 0;
            // A reference into path 0's point, so each change lands in the project the curves are
            // built from.
            double& vel = pr.Paths[0].Points[i].Values[kColVelocity];
            while (std::abs(target - current) > s.tolerance && j < s.maxIterPerPoint) {
                const double d = target - current;
                // d > 0 asks for more frames, so the velocity falls, which lowers the distance per
                // frame; d < 0 raises it.
                const double sg = d < 0 ? -1 : 1;
                vel -= sg * step;
                BuildCurves(pr);
                // A negative velocity is taken back only while VelocityDropsToZero allows it, with
                // the step undone and halved; otherwise the search for this point ends.
                if (vel < 0) {
                    if (!VelocityDropsToZero(pr, i)) break;
                    vel += sg * step;
                    BuildCurves(pr);
                    step /= 2;
                    // This path skips ++j, so halvings forced by a negative velocity do not count
                    // toward maxIterPerPoint.
                    continue;
                }
                const int g = CountFrames(pr, i, s.fullSearch);
                // The new count crossed the target, so the step is undone and halved. E.g. target
                // 20, current 16, new count 22: d = 4 and target − g = −2, and their product is
                // negative.
                if (d * (target - g) < 0) {
                    vel += sg * step;
                    BuildCurves(pr);
                    step /= 2;
                } else {
                    // h is the share of the remaining gap this step closed. With d = 4 and a gain
                    // of 1, h = 0.25 and the step stays; a gain of 0.5 (h = 0.125) doubles it, and
                    // a gain above 3 halves it.
                    const double h = (g - current) / d;
                    current = g;
                    if (h < 0.25) step *= 2;
                    if (h > 0.75) step /= 2;
                }
                ++j;
            }
        }
}

// The velocity column of every point on path 0, in point order, for an exact comparison of two
// projects.
std::vector<double> velocities(const Project& pr) {
    std::vector<double> v;
    for (const auto& p : pr.Paths[0].Points)
        v.push_back(p.Values[kColVelocity]);
    return v;
}

// Runs the path-length worker with a default Progress, which fills Frames, TotalFrames and
// TimelineCalculated.
void calc(Project& pr) {
    TCalcPathLength w(pr);
    w.run({});
}

} // namespace

// A rate of 0.25, a raised middle point and a slower third point make the walk uneven. The
// worker's cached walker must give exactly the counts of the plain walk, not merely close ones.
TEST(Timing, WalkerMatchesThePlainWalkExactly) {
    Project pr;
    cameraPath(pr, {{10, 10}, {14, 13}, {15, 19}, {11, 21}}, 3, 2);
    pr.Paths[0].Points[1].Values[kColZ] = 6;
    pr.Paths[0].Points[2].Values[kColVelocity] = 0.7;
    pr.FrameRate = 0.25;
    calc(pr);
    // Walking t from 0 to 3 covers the three segments of four points.
    const RefWalk ref = referenceWalk(pr, 0, 3);
    EXPECT_EQ(pr.TotalFrames, ref.frames);
    // One mark per point, starting at frame 0.
    ASSERT_EQ(pr.Frames.size(), 4u);
    EXPECT_EQ(pr.Frames[0], 0);
    EXPECT_EQ(pr.Frames[1], ref.marks.at(0));
    EXPECT_EQ(pr.Frames[2], ref.marks.at(1));
    EXPECT_EQ(pr.Frames[3], ref.frames);
    // CountFrames with false counts only segment 2, the walk from t = 1 to 2; with true it counts
    // from the start.
    EXPECT_EQ(CountFrames(pr, 2, false), referenceWalk(pr, 1, 2).frames);
    EXPECT_EQ(CountFrames(pr, 2, true), referenceWalk(pr, 0, 2).frames);
    EXPECT_TRUE(pr.TimelineCalculated);
}

// The bounds of each case fit a frame every 0.04 × v units: 10 / (5 × 0.04) = 50 and 20 / (2 ×
// 0.04) = 250. Doubling the velocity to 10 halves 50 to 25.
TEST(Timing, StraightSegmentFramesAndDoubledVelocity) {
    struct Case {
        double length, velocity;
        int low, high;
    };
    // L / (v x FrameRate) frames, a boundary or so lost to the dropped overshoots.
    for (const Case& c : {Case{10, 5, 49, 50}, Case{10, 10, 24, 25}, Case{20, 2, 249, 250}}) {
        Project pr;
        cameraPath(pr, {{0, 0}, {c.length, 0}}, 0, c.velocity);
        calc(pr);
        EXPECT_GE(pr.TotalFrames, c.low) << c.length << " " << c.velocity;
        EXPECT_LE(pr.TotalFrames, c.high) << c.length << " " << c.velocity;
    }
}

// Joining three points adds a segment back to point 0: four marks, the last equal to TotalFrames,
// each after the one before.
TEST(Timing, JoinedPathHasAReturnMark) {
    Project pr;
    cameraPath(pr, {{0, 0}, {4, 0}, {4, 4}}, 0, 10);
    pr.Paths[0].Joined = true;
    calc(pr);
    ASSERT_EQ(pr.Frames.size(), 4u);
    EXPECT_EQ(pr.Frames[3], pr.TotalFrames);
    EXPECT_GT(pr.Frames[2], pr.Frames[1]);
    EXPECT_GT(pr.TotalFrames, pr.Frames[2]);
}

// The stop flag is set before run, so the worker reports stopped and leaves TotalFrames at 0. With
// no frames, AnimationLengthMessage gives an empty text.
TEST(Timing, StopLeavesNoFrames) {
    Project pr;
    cameraPath(pr, {{0, 0}, {4, 0}, {4, 4}}, 0, 1);
    std::atomic<bool> stop{true};
    common::Progress p;
    p.stop = &stop;
    TCalcPathLength w(pr);
    w.run(p);
    EXPECT_TRUE(w.stopped());
    EXPECT_EQ(pr.TotalFrames, 0);
    EXPECT_TRUE(AnimationLengthMessage(pr).empty());
}

// A rate of 1/30 s per frame shows as 30 fps, and 250 frames × 1/30 s = 8.333 s.
TEST(Timing, LengthMessage) {
    Project pr;
    pr.TotalFrames = 250;
    pr.FrameRate = 1.0 / 30;
    EXPECT_EQ(AnimationLengthMessage(pr),
              "Animation length is 250 frames. At 30.000 fps this is 8.333 seconds");
}

// ShiftFrames moves the selected marks by a fraction of the total and returns true only when the
// total changes. Moves that land on or past a neighbour's current mark, or on point 0's, are
// refused as a whole; point 0 never moves.
TEST(Timing, ShiftFrames) {
    struct Case {
        const char* name;
        std::vector<bool> selected;
        double fraction;
        bool joined;
        bool result;
        std::vector<std::int32_t> frames;
        std::int32_t total;
    };
    // Marks 0, 10, 20, 30, 40 of 40 frames (delta = trunc(40 x fraction)).
    const std::vector<Case> cases = {
        {"interior forward", {0, 1, 0, 0, 0}, 0.2, false, false, {0, 18, 20, 30, 40}, 40},
        {"interior onto its neighbour", {0, 1, 0, 0, 0}, 0.25, false, false, {0, 10, 20, 30, 40}, 40},
        {"interior back onto point 0", {0, 1, 0, 0, 0}, -0.25, false, false, {0, 10, 20, 30, 40}, 40},
        {"block checks the current marks", {0, 1, 1, 0, 0}, 0.25, false, false, {0, 10, 20, 30, 40}, 40},
        {"last point on an open path", {0, 0, 0, 0, 1}, 0.5, false, true, {0, 10, 20, 30, 60}, 60},
        {"last point on a joined path", {0, 0, 0, 0, 1}, 0.5, true, true, {0, 10, 20, 30, 65, 50}, 75},
        {"last point back past its neighbour", {0, 0, 0, 0, 1}, -0.25, false, false, {0, 10, 20, 30, 40}, 40},
        {"last two together", {0, 0, 0, 1, 1}, 0.1, false, true, {0, 10, 20, 34, 44}, 44},
        {"point 0 stays", {1, 0, 0, 0, 0}, 0.1, false, false, {0, 10, 20, 30, 40}, 40},
    };
    // 0.2 gives 8, so 10 becomes 18. 0.25 gives 10, which lands point 1 on 20 and is refused, as
    // is −0.25 landing on 0. The block of points 1 and 2 is checked against the marks before the
    // move, so 20 counts as taken. The last point at 0.5 goes 40 + 20 = 60 with total 60. Joined,
    // the total is 50: 0.5 gives 25, so 40 becomes 65 and the total 75.
    for (const auto& c : cases) {
        Project pr;
        for (std::size_t i = 0; i < c.selected.size(); ++i)
            addPoint(pr, kCameraPath, {double(i), 0, 0, 1}, c.selected[i]);
        pr.Paths[0].Joined = c.joined;
        pr.Frames = {0, 10, 20, 30, 40};
        if (c.joined) pr.Frames.push_back(50);
        pr.TotalFrames = c.joined ? 50 : 40;
        // A refused shift on the joined path leaves its total at 50.
        const std::int32_t total = c.joined ? (c.result ? c.total : 50) : c.total;
        EXPECT_EQ(ShiftFrames(pr, c.fraction), c.result) << c.name;
        std::vector<std::int32_t> expected = c.frames;
        // Joined projects carry a sixth return mark of 50, which cases listing five marks leave
        // out.
        if (c.joined && expected.size() == 5) expected.push_back(50);
        EXPECT_EQ(pr.Frames, expected) << c.name;
        EXPECT_EQ(pr.TotalFrames, total) << c.name;
    }
}

// SetPointFrame returns a message when an entry is refused and nothing when it is applied or
// ignored; value_or("") turns both of the latter into an empty text.
TEST(Timing, SetPointFrame) {
    auto make = [](int selected) {
        auto pr = std::make_unique<Project>();
        for (int i = 0; i < 4; ++i)
            addPoint(*pr, kCameraPath, {double(i), 0, 0, 1}, i == selected);
        pr->Frames = {0, 10, 20, 30};
        pr->TotalFrames = 30;
        return pr;
    };
    auto pr = make(1);
    // Point 1 set to 20, point 2's own mark, is refused: a mark may not equal its neighbour's.
    EXPECT_EQ(SetPointFrame(*pr, 20, false).value_or(""),
              "Invalid Entry - Cannot move point 1 beyond point 2");
    EXPECT_EQ(SetPointFrame(*pr, 0, false).value_or(""), ""); // entries <= 0 are ignored
    EXPECT_EQ(pr->Frames[1], 10);
    EXPECT_FALSE(SetPointFrame(*pr, 15, false));
    EXPECT_EQ(pr->Frames[1], 15);
    // A relative entry of 5 moves point 1 from 15 to 20 and every later mark with it: 20 becomes
    // 25, 30 becomes 35, and the total 35.
    EXPECT_FALSE(SetPointFrame(*pr, 5, true));
    EXPECT_EQ(pr->Frames, (std::vector<std::int32_t>{0, 20, 25, 35}));
    EXPECT_EQ(pr->TotalFrames, 35);

    pr = make(2);
    EXPECT_EQ(SetPointFrame(*pr, 10, false).value_or(""),
              "Invalid Entry - Cannot move point 2 before point 1");
    pr = make(3);
    EXPECT_EQ(SetPointFrame(*pr, 20, false).value_or(""),
              "Invalid Entry - Cannot move point 3 before point 2");
    // The last point may move past the old total, and the total follows it to 45.
    EXPECT_FALSE(SetPointFrame(*pr, 45, false));
    EXPECT_EQ(pr->TotalFrames, 45);
    pr = make(0);
    // Point 0 stays at frame 0 whatever is entered.
    EXPECT_FALSE(SetPointFrame(*pr, 5, false));
    EXPECT_EQ(pr->Frames[0], 0);

    // take snapshots the marks; restore returns true and puts back the marks taken before the
    // relative move.
    TimelineUndo undo;
    pr = make(1);
    undo.take(*pr);
    SetPointFrame(*pr, 3, true);
    EXPECT_TRUE(undo.restore(*pr));
    EXPECT_EQ(pr->Frames, (std::vector<std::int32_t>{0, 10, 20, 30}));
}

// FirstSegmentUsingPoint(count, joined, point): point 5 first enters segment 3 and point 9 segment
// 7, while point 1 clamps to 0.
TEST(Timing, FirstSegmentUsingPoint) {
    // Open paths: a point enters segments i-2 .. i+1; points 0 and 1 also the
    // mirrored point before the start.
    EXPECT_EQ(FirstSegmentUsingPoint(10, false, 1), 0);
    EXPECT_EQ(FirstSegmentUsingPoint(10, false, 5), 3);
    EXPECT_EQ(FirstSegmentUsingPoint(10, false, 9), 7);
    // Joined: the last point is the one before point 0.
    EXPECT_EQ(FirstSegmentUsingPoint(10, true, 9), 0);
    EXPECT_EQ(FirstSegmentUsingPoint(10, true, 5), 3);
}

// A faster first half and a slower second half are asked for. The worker's velocities must then
// equal, to the last bit, those of referenceRecalculate on a copy taken before it ran.
TEST(Timing, RecalculationMatchesThePlainAlgorithm) {
    struct Case {
        bool fullSearch, joined;
    };
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, false}}) {
        Project pr;
        cameraPath(pr, {{0, 0}, {1.2, 0}, {1.2, 1}, {2.2, 1.5}, {3, 1}}, 0, 1);
        pr.Paths[0].Joined = c.joined;
        pr.FrameRate = 0.1;
        calc(pr);
        // Ask for a slower second half and a faster first.
        for (std::size_t i = 1; i < pr.Frames.size(); ++i)
            pr.Frames[i] = pr.Frames[i] * (i < 3 ? 8 : 13) / 10;
        // The marks were scaled in integers just above: before index 3 by 8/10 (20 becomes 16),
        // from index 3 on by 13/10 (20 becomes 26).
        RecalcSettings s;
        // The joined path gets two passes, so its second pass starts from the first pass's
        // velocities.
        s.iterations = c.joined ? 2 : 1;
        s.maxIterPerPoint = 8;
        s.fullSearch = c.fullSearch;
        // Copied after the marks are scaled, so worker and reference start from the same targets
        // and velocities.
        Project ref = pr;
        TRecalculatePath w(pr, s);
        std::vector<std::string> labels;
        w.label = [&](const std::string& t) { labels.push_back(t); };
        w.run({});
        referenceRecalculate(ref, s);
        EXPECT_EQ(velocities(pr), velocities(ref)) << c.fullSearch << c.joined;
        // Guards against both sides doing nothing: at least one of the five velocities of 1 has
        // changed.
        EXPECT_NE(velocities(pr), std::vector<double>(5, 1.0));
        ASSERT_FALSE(labels.empty());
        EXPECT_EQ(labels.front(), "Iteration 1...");
    }
}

TEST(Timing, TimelineEntries) {
    struct Case {
        const char* text;
        bool timeBox;
        bool valid;
        std::int32_t frames;
        bool relative;
    };
    for (const Case& c : {Case{"25", false, true, 25, false}, Case{"+=5", false, true, 5, true},
                          Case{"2.5", false, false, 0, false}, Case{"x", false, false, 0, false},
                          Case{"1.02", true, true, 26, false}, Case{"+=0.5", true, true, 12, true},
                          Case{"-3", false, true, -3, false}}) {
        auto e = ParseTimelineEntry(c.text, c.timeBox, 0.04);
        ASSERT_EQ(e.has_value(), c.valid) << c.text;
        if (!e) continue;
        EXPECT_EQ(e->frames, c.frames) << c.text;
        EXPECT_EQ(e->relative, c.relative) << c.text;
    }
    Project pr;
    pr.Frames = {0, 12};
    pr.TotalFrames = 12;
    TimelineUndo undo;
    // Marking the calculation done clears TimelineStale and makes the undo snapshot valid.
    TimelineCalculationDone(pr, undo);
    EXPECT_FALSE(pr.TimelineStale);
    EXPECT_TRUE(undo.valid);
}

// Frame marks of small paths, counted by a separate implementation of the
// walk written from the description of the timing (not from this code).
TEST(Timing, MarksOfKnownPathsCountedIndependently) {
    struct Case {
        const char* name;
        std::vector<std::vector<double>> points; // X, Y, Z, velocity
        bool joined;
        double frameRate;
        std::vector<std::int32_t> frames;
    };
    const Case cases[] = {
        {"straight", {{0, 0, 10, 5}, {10, 0, 10, 5}}, false, 0.04, {0, 49}},
        {"straight, double velocity", {{0, 0, 10, 10}, {10, 0, 10, 10}}, false, 0.04, {0, 24}},
        {"climb", {{5, 5, 0, 4}, {8, 9, 12, 6}, {20, 9, 3, 3}}, false, 0.04, {0, 56, 130}},
        {"joined loop", {{10, 10, 5, 5}, {14, 10, 5, 5}, {12, 14, 5, 5}}, true, 0.04, {0, 11, 24, 36}},
        {"varying velocity",
         {{0, 0, 0, 1}, {3, 4, 0, 9}, {6, 0, 1, 2}, {7, 7, 2, 5}},
         false,
         0.1,
         {0, 12, 18, 32}},
    };
    for (const auto& c : cases) {
        Project pr;
        for (const auto& v : c.points)
            addPoint(pr, kCameraPath, v);
        pr.Paths[0].Joined = c.joined;
        pr.FrameRate = c.frameRate;
        calc(pr);
        EXPECT_EQ(pr.Frames, c.frames) << c.name;
        // The last mark must equal TotalFrames.
        EXPECT_EQ(pr.TotalFrames, c.frames.back()) << c.name;
    }
}

// TimelineScaleMarks puts a mark at each multiple of range, at x = 10 + frame / total × (width −
// 20), keeping only the first frame to reach each pixel. It labels a mark only where its label
// clears the previous one. At 600 pixels that leaves at most 581 marks, x 10 to 590.
TEST(TimelineScale, LabelsNeverRunIntoEachOtherAndMarksStayOneAPixel) {
    struct Case {
        std::int32_t total;
        int range;
        std::size_t marks;    // 0: not checked
        std::size_t labelled; // 0: not checked
    };
    const Case cases[] = {
        {100, 10, 11, 11},       // a short animation: every mark and label, as always
        {1000000, 10, 581, 0},   // a long one at the smallest interval
        {2147483647, 1, 581, 0}, // a mark on every pixel, found without visiting every frame
        {12345, 7, 0, 0},        {999983, 3, 0, 0},
        {5, 10, 1, 1}, // an interval longer than the animation: frame 0 only
        {0, 10, 0, 0},
    };
    const int width = 600;
    // Labels as wide as their frame number's digits at 7 pixels each, like
    // "12345" or "0.50s".
    auto labelWidth = [](std::int64_t frame) {
        // Frame 12345 has 5 digits, so its label is 7 × 8 = 56 pixels wide.
        return 7 * static_cast<int>(std::to_string(frame).size() + 3);
    };
    // For 100 frames every 10, marks 0, 10 … 100 give 11. For 5 frames every 10, only frame 0 is
    // left. For 0 frames there are none.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " frames every " + std::to_string(c.range));
        const auto marks = TimelineScaleMarks(c.total, c.range, width, labelWidth);
        if (c.marks) {
            EXPECT_EQ(marks.size(), c.marks);
        }
        if (c.labelled) {
            EXPECT_EQ(static_cast<std::size_t>(std::count_if(marks.begin(), marks.end(),
                                                             [](const ScaleMark& m) { return m.labelled; })),
                      c.labelled);
        }
        if (c.total == 0) {
            EXPECT_TRUE(marks.empty());
            continue;
        }
        ASSERT_FALSE(marks.empty());
        EXPECT_EQ(marks.front().frame, 0);
        EXPECT_TRUE(marks.front().labelled);
        // Pixels 10 to width − 10 hold width − 19 distinct x values, 581 here, with at most one
        // mark each.
        EXPECT_LE(marks.size(), static_cast<std::size_t>(width - 19));
        // The step-by-step check is kept to totals up to ten million so its loop stays short;
        // larger totals meet only the pixel and label rules below.
        if (c.total <= 10000000) {
            // The same marks as visiting every interval: the first frame of each pixel.
            std::vector<std::pair<std::int64_t, int>> every;
            // The last multiple of range not past total: for 12345 every 7 that is 1763 × 7 =
            // 12341.
            for (std::int64_t f = 0; f <= c.total / c.range * std::int64_t{c.range}; f += c.range) {
                // Truncated to an int: frame 50 of 100 at width 600 gives 10 + 0.5 × 580 = 300.
                const int x = 10 + static_cast<int>(static_cast<double>(f) / c.total * (width - 20));
                if (every.empty() || every.back().second != x) every.push_back({f, x});
            }
            ASSERT_EQ(marks.size(), every.size());
            for (std::size_t i = 0; i < marks.size(); ++i) {
                EXPECT_EQ(marks[i].frame, every[i].first);
                EXPECT_EQ(marks[i].x, every[i].second);
            }
        }
        // labelEnd starts far left so frame 0's label fits. Each later label's left edge, two
        // pixels left of its mark, must lie right of where the last label ended.
        long long labelEnd = -1000;
        for (std::size_t i = 0; i < marks.size(); ++i) {
            const ScaleMark& m = marks[i];
            EXPECT_GE(m.x, 10);
            EXPECT_LE(m.x, width - 10);
            if (i > 0) {
                EXPECT_GT(m.x, marks[i - 1].x);
            }
            if (m.labelled) {
                EXPECT_GT(m.x - 2, labelEnd) << "frame " << m.frame;
                labelEnd = m.x - 2 + labelWidth(m.frame);
            }
        }
    }
}
