/*
 * Runs the long jobs declared in the header and gives each kind its dialog caption. The
 * path-length job walks the camera path once and stores the frame count reached at each point in
 * Frames. The recalculation job then nudges each point's velocity until its count meets the edited
 * Frames. In full search its count reuses a walk checkpoint and a cache of sample distances kept
 * in member fields. The bitmap and model jobs hand the project to builders, and the model job
 * keeps a result only when the build was not stopped.
 */
#include "workers/workers.h"
#include "common/numtext.h"
#include "model/maprender.h"
#include "model/splines.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vistaglide {

// Kinds without a caption, None among them, give an empty text.
const char* WorkerCaption(WorkerKind kind) {
    switch (kind) {
    case WorkerKind::CreateModel:
        return "Creating Terrain Model...";
    case WorkerKind::TerrainImport:
        return "Importing Terragen Terrain...";
    case WorkerKind::ScaleBitmap:
        return "Scaling Map...";
    case WorkerKind::CreateScript:
        return "Creating Script File...";
    case WorkerKind::CalcPathLength:
        return "Calculating Path Length...";
    case WorkerKind::RecalculatePath:
        return "Recalculating Path...";
    default:
        return "";
    }
}

void TCalcPathLength::run(const common::Progress& progress) {
    Project& pr = pr_;
    BuildCurves(pr);
    const int n = pr.End(kCameraPath);
    // A path with fewer than two points has no timeline: Frames keeps a single zero and the total
    // is zero, yet the timeline counts as calculated.
    if (pr.PointCount(kCameraPath) < 2 || n < 1) {
        pr.Frames.assign(1, 0);
        pr.TotalFrames = 0;
        pr.TimelineCalculated = true;
        return;
    }
    // There is one entry per point from 0 to n; entry 0 stays zero because the walk starts there.
    pr.Frames.assign(static_cast<std::size_t>(n) + 1, 0);
    int i = 0;
    FrameWalker walker(pr, pr.FrameRate);
    WalkState s = walker.start(0.0);
    double next = 1.0; // trunc(t) > i  <=>  t >= i + 1 for t >= 0
    // When a sample's parameter reaches the next whole number, the frame count there becomes that
    // point's entry; with n = 4, point 1 reports 1*100/4 = 25. Returning false ends the walk.
    walker.walk(s, n, HUGE_VAL, [&](double t, bool, std::int32_t f, double, double) {
        if (t >= next) {
            ++i;
            next = i + 1.0;
            pr.Frames[static_cast<std::size_t>(i)] = f;
            progress(static_cast<int>(static_cast<long long>(i) * 100 / n));
            if (progress.stopRequested()) {
                stopped_ = true;
                return false;
            }
        }
        return true;
    });
    // A stopped walk sets the total and the last entry to zero rather than a partial count, while
    // entries filled before the stop remain.
    const std::int32_t f = stopped_ ? 0 : s.f;
    pr.TotalFrames = f;
    pr.Frames[static_cast<std::size_t>(n)] = f;
    pr.TimelineCalculated = true;
}

// Segment s depends on control indices s-1 .. s+2. Index -1 wraps to n+2, and indices from n on
// are the extra end points: for a joined path they stand for points 0, 1 and n-1, otherwise for
// n-2/n-1 or 0/1. Example with n = 5, not joined, i = 3: segment 0 uses 7, 0, 1 and 2, none of
// them 3; segment 1 uses 3, so the answer is 1. A point no segment uses gives n.
int FirstSegmentUsingPoint(int n, bool joined, int i) {
    auto uses = [&](int idx) {
        if (idx < n) return idx == i;
        const int e = idx - n;
        if (joined) return (e == 0 && i == 0) || (e == 1 && i == 1) || (e == 2 && i == n - 1);
        if (e == 0 || e == 1) return i == n - 1 || i == n - 2;
        return i == 0 || i == 1;
    };
    for (int s = 0; s < n; ++s) {
        const int im = s == 0 ? n + 2 : s - 1;
        if (uses(im) || uses(s) || uses(s + 1) || uses(s + 2)) return s;
    }
    return n;
}

std::int32_t TRecalculatePath::count(int i) {
    ++counts_;
    // Without full search the count is left to CountFrames. Full search walks from a checkpoint,
    // so only the segments the point can change are walked again.
    if (!s_.fullSearch) return CountFrames(pr_, i, false);
    const Project& pr = pr_;
    FrameWalker walker(pr, pr.FrameRate);
    const int s0 = FirstSegmentUsingPoint(pr.PointCount(kCameraPath), pr.Paths[kCameraPath].Joined, i);
    // The checkpoint stays exact as long as it lies at or before the first
    // segment that the changes since it was taken touched.
    if (!cp_.valid || cp_.segment > s0) {
        cp_.state = walker.start(0.0);
        cp_.segment = 0;
        cp_.valid = true;
        ++cpGeneration_;
    }
    // Moving the checkpoint changes where replays start, so the generation bump makes the distance
    // cache stale.
    if (cp_.segment < s0) {
        walker.advance(cp_.state, HUGE_VAL, s0);
        cp_.segment = s0;
        ++cpGeneration_;
    }
    WalkState s = cp_.state;
    // For the same point with an unchanged checkpoint, the sample distances still hold. The walk
    // is replayed from them in two parts, pausing at segment s0 + 1 to restore the cached previous
    // position and set mid_.
    if (cache_.point == i && cache_.generation == cpGeneration_) {
        std::size_t k = 0;
        bool ok = walker.replay(s, i, s0 + 1, cache_.dist, k);
        if (ok) {
            s.px = cache_.midX, s.py = cache_.midY, s.pz = cache_.midZ;
            mid_ = {s, s0 + 1, true};
            ok = walker.replay(s, i, HUGE_VAL, cache_.dist, k);
        }
        if (ok) return s.f;
        s = cp_.state; // cannot happen with a matching cache; walk afresh
    }
    cache_.dist.clear();
    cache_.dist.reserve(static_cast<std::size_t>(std::max(0.0, (i - s.t) / kWalkStep)) + 16);
    // The cache is marked unusable until both recordings below have refilled it.
    cache_.point = -1;
    // Recording to segment s0 + 1 first yields mid_ and its previous position; the second
    // recording goes on to point i.
    walker.record(s, i, s0 + 1, cache_.dist);
    mid_ = {s, s0 + 1, true};
    cache_.midX = s.px, cache_.midY = s.py, cache_.midZ = s.pz;
    walker.record(s, i, HUGE_VAL, cache_.dist);
    cache_.point = i;
    cache_.generation = cpGeneration_;
    return s.f;
}

void TRecalculatePath::run(const common::Progress& progress) {
    Project& pr = pr_;
    const int n = pr.PointCount(kCameraPath);
    // There is nothing to adjust without two points, or without a frame entry for every point.
    if (n < 2 || static_cast<int>(pr.Frames.size()) < n) return;
    BuildCurves(pr);
    auto& pts = pr.Paths[kCameraPath].Points;
    // Curves may have changed since an earlier run, so the checkpoint and cache start empty.
    cp_.valid = false;
    cache_.point = -1;
    for (int pass = 1; pass <= s_.iterations; ++pass) {
        progress(0);
        setLabel("Iteration " + std::to_string(pass) + "...");
        for (int i = 1; i <= n - 1; ++i) {
            // Full search counts from the path's start, so it aims at the absolute entry.
            // Otherwise it aims at the frames between points i-1 and i.
            const std::int32_t target = s_.fullSearch ? pr.Frames[i] : pr.Frames[i] - pr.Frames[i - 1];
            std::int32_t current = count(i);
            double& vel = pts[static_cast<std::size_t>(i)].Values[kColVelocity];
            // The walk state a segment on, and the velocity it was taken with.
            Checkpoint accepted = mid_;
            double acceptedVel = vel;
            double step = 0.01;
            int j = 0;
            // The loop ends within the tolerance or after maxIterPerPoint taken or undone changes;
            // an undone negative velocity does not count toward that limit.
            while (std::abs(target - current) > s_.tolerance && j < s_.maxIterPerPoint) {
                const double d = static_cast<double>(target) - current;
                const double sgn = d < 0 ? -1.0 : 1.0;
                // More frames are sought (d > 0) by lowering the velocity, fewer by raising it.
                vel -= sgn * step;
                BuildCurves(pr);
                // When VelocityDropsToZero holds, a negative velocity is undone and the step
                // halved. When it does not, this point's search ends and its state cannot become
                // the checkpoint.
                if (vel < 0) {
                    if (!VelocityDropsToZero(pr, i)) {
                        accepted.valid = false; // the curve changed without a count
                        break;
                    }
                    vel += sgn * step;
                    BuildCurves(pr);
                    step /= 2;
                    continue;
                }
                const std::int32_t g = count(i);
                // A change that carries the count past the target is undone and the step halved. A
                // change that stays on this side is taken, and h is the share of the gap it
                // closed. Example: target 100, current 80, new count 83 gives h = 0.15 and a
                // doubled step; 98 gives 0.9 and a halved one.
                if (d * (static_cast<double>(target) - g) < 0) {
                    vel += sgn * step;
                    BuildCurves(pr);
                    step /= 2;
                } else {
                    const double h = (static_cast<double>(g) - current) / d;
                    current = g;
                    accepted = mid_;
                    acceptedVel = vel;
                    if (h < 0.25) step *= 2;
                    if (h > 0.75) step /= 2;
                }
                ++j;
                setLabel("Iteration " + std::to_string(pass) + "." + std::to_string(j) + "." +
                         std::to_string(current) + " : " + common::formatGeneral(step, 15));
                if (progress.stopRequested()) {
                    stopped_ = true;
                    return;
                }
            }
            // Point i changed only segments from FirstSegmentUsingPoint(i) on,
            // so cp_ stays exact; the state a segment later is exact only when
            // it was taken with the velocity that stays (an undo by adding the
            // step back need not give the same bits).
            if (s_.fullSearch && accepted.valid && vel == acceptedVel) {
                cp_ = accepted;
                ++cpGeneration_;
            }
            // Progress covers points 1..n-1 of one pass and starts again at zero with the next
            // pass.
            progress(static_cast<int>(static_cast<long long>(i) * 100 / (n - 1)));
            if (progress.stopRequested()) {
                stopped_ = true;
                return;
            }
        }
    }
}

void TScaleBitmap::run(const common::Progress& progress) {
    ScaleBitmap(pr_, progress);
}

void TCreateModel::run(const common::Progress& progress) {
    // The model is cleared first, so a stopped or failing build leaves none to take.
    model_.reset();
    auto model = std::make_unique<PreviewModel>();
    setLabel("Creating Water and Sky...");
    progress(0);
    ComputeWaterAndSky(pr_, *model);
    if (progress.stopRequested()) {
        stopped_ = true;
        return;
    }
    // Adaptive detail keeps the levels of the whole grid and skips the uniform blocks.
    if (detail_ == DetailMode::Adaptive) {
        setLabel("Calculating Detail Levels...");
        auto lod = std::make_shared<terrain::LodTerrain>();
        if (!ComputeTerrainLod(pr_, *lod, progress)) {
            stopped_ = true;
            return;
        }
        model->lod = std::move(lod);
        model_ = std::move(model);
        return;
    }
    setLabel("Calculating Normals...");
    // A false return means the build was stopped.
    if (!ComputeTerrainBlocks(pr_, pr_.PolySize, model->terrain, progress, maxVertices_)) {
        stopped_ = true;
        return;
    }
    // The blocks are ready for drawing: the window only hands them to OpenGL.
    setLabel("Constructing Model...");
    model_ = std::move(model);
}

} // namespace vistaglide
