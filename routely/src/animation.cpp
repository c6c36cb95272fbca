// The frame loop shared by counting, script writing, preview and movie runs,
// and the per-frame motion of the camera.
#include "common/rounding.h"
#include "routely/model3d.h"
#include "routely/numtext.h"
#include "routely/routely.h"

#include <cmath>

namespace routely {

using common::Icon;

// Per-run state of RenderAnimation, filled from the settings before the first pass and carried
// through every pass and frame.
struct Routely::RunState {
    RenderMode mode = RenderMode::Count;
    bool movie = false;
    int total = 0;
    double aspect = 1.3333;
    bool single = false;
    // The camera curve parameter: point k sits at u = k. It is kept in float, so a step too small
    // to change it shows up as a stuck camera.
    float u = 1;
    // A pass ends once u reaches this parameter.
    double uEnd = 1;
    // The camera position of the previous frame, used for the auto-bank turn.
    Vec3 prev;
    int frameCounter = 0;
    // Set by computeFrame when u cannot advance; it ends the whole run with an error naming point
    // stuckAt.
    bool stuck = false;
    int stuckAt = 0;
    // vehicle cam
    bool veca = false, hover = false;
    int wheelBase = 2, length = 3;
    double vecaHeight = 0.5, bankSmoothing = 5.8, pitchSmoothing = 0.8;
    // sun
    bool sunOn = false;
    double sunStartHeading = 0, sunStartAltitude = 0, sunEndHeading = 0, sunEndAltitude = 0;
};

namespace {

// Shown by startPass when the very first step would already pass camera point 2.
const char* kKnownBugs =
    "There was an error while creating the animation due to speed and camera point location problems. Please "
    "refer to the \"Known Bugs\" segment of the documentation for more information. This animation will be "
    "aborted.";

// Eases w in [0, 1] with flat ends: 0 gives 0, 1 gives 1, 0.5 gives 0.5 and 0.25 gives 0.15625.
double smoothstep(double w) {
    return 3 * w * w - 2 * w * w * w;
}

// fmod keeps the sign, so negatives are lifted: -30 gives 330, and 370 gives 10.
double wrap360(double deg) {
    deg = std::fmod(deg, 360.0);
    if (deg < 0) deg += 360;
    return deg;
}

} // namespace

// Sets up a pass. A single camera point stays where it is. Otherwise prev is the path start, and u
// is moved one step past point 1. The step is the speed over 50 units, divided by the first
// segment's length: speed 50 over a length of 10 gives uStart 1.1.
bool Routely::startPass(RunState& rs) {
    const int n = camCount;
    rs.single = n == 1;
    if (rs.single) {
        rs.prev = {cam[1].x, cam[1].y, cam[1].height};
        return true;
    }
    rs.prev = EvalCurve(camTable, n, 1.0f, isLooping);
    const double uStart = 1 + (cam[1].speed / 50.0) / camSeg[1];
    if (uStart >= 2) {
        prompter_->message("Error", kKnownBugs, Icon::Error);
        return false;
    }
    // Looping runs end back at point 1 (u = n + 1). Open paths end one last-point step short of
    // point n.
    rs.uEnd = isLooping ? n + 1 : n - (cam[n].speed / 50.0) / camSeg[n - 1];
    rs.u = static_cast<float>(uStart);
    return true;
}

// Fills one frame for the current u and advances rs.u to the next frame's parameter. The target,
// fraction and blended values use that next parameter.
void Routely::computeFrame(RunState& rs, FrameInfo& f) {
    const int n = camCount;
    const int m = lookCount;
    const bool lookAtInUse = useLookAt;
    f.frameCounter = rs.frameCounter;

    // frac is the run's progress from 0 to 1. One LookAt point is fixed and two are joined by a
    // straight line. More points follow the curve at p = (m - 1) x frac + 1, shifted by one when
    // looping; m = 5 and frac 0.5 give p = 3.
    auto lookAtTarget = [&](double frac) -> Vec3 {
        if (m == 1) return {look[1].x, look[1].y, look[1].height};
        if (m == 2)
            return {look[1].x + (look[2].x - look[1].x) * frac, look[1].y + (look[2].y - look[1].y) * frac,
                    look[1].height + (look[2].height - look[1].height) * frac};
        double p = (m - 1) * frac + 1;
        if (isLooping) p += 1;
        return EvalCurve(lookTable, m, static_cast<float>(p), isLooping);
    };
    // Value between two points' values by the smoothstep rule.
    auto pointBlend = [&](double uNext, auto value) -> double {
        double j = std::floor(uNext);
        const double w = uNext - j;
        int ji = static_cast<int>(j);
        if (w == 0) {
            if (ji > n) ji = ji % n;
            if (ji < 1) ji = 1;
            return value(cam[ji]);
        }
        ji = std::clamp(ji, 1, n);
        int jn = ji + 1;
        if (jn > n) jn = isLooping ? 1 : n;
        const double a = value(cam[ji]), b = value(cam[jn]);
        return a + (b - a) * smoothstep(w);
    };

    if (rs.single) {
        f.camera = {cam[1].x, cam[1].y, cam[1].height};
        // With one point, progress is counted in frames against the total asked for in the count
        // run.
        f.fraction = rs.total > 0 ? static_cast<double>(rs.frameCounter) / rs.total : 0;
        f.target = lookAtInUse && m > 0 ? lookAtTarget(f.fraction) : f.camera;
        f.heading = Bearing(f.camera.x, f.camera.y, f.target.x, f.target.y) - kPi / 2;
        f.bank = cam[1].bank * kDegToRad;
        f.zoom = cam[1].zoom;
        f.speed = cam[1].speed;
    } else {
        const float u = rs.u;
        const int k = static_cast<int>(std::floor(u));
        const int next = k + 1 > n ? 1 : k + 1;
        f.camera = EvalCurve(camTable, n, u, isLooping);
        // Speed is blended linearly between point k and the next one (point 1 after n), not by
        // smoothstep.
        const double s = cam[k].speed + (cam[next].speed - cam[k].speed) * (static_cast<double>(u) - k);
        f.speed = s;
        // Parameter step: a speed of 25 over a segment 5 long gives 0.5 / 5 = 0.1.
        double un = u + (s / 50) / camSeg[k];
        if (std::isnan(un)) un = u; // no speed over no length: stuck, below
        const double limit = isLooping ? n + 1 : n;
        // Clamping lets the last frame land exactly on the end, so the pass finishes.
        if (un > limit) un = limit;
        const float uNext = static_cast<float>(un);
        if (!(uNext > u)) {
            // A speed too small for the segment's length: the parameter would
            // never move on in single precision.
            rs.stuck = true;
            rs.stuckAt = k;
        }
        // Progress along the path: with n = 5 and uNext = 3 this is 0.5.
        f.fraction = (static_cast<double>(uNext) - 1) / (n - 1);
        // Without LookAt the camera looks at its own next position, along the direction of travel.
        f.target = lookAtInUse && m > 0 ? lookAtTarget(f.fraction) : EvalCurve(camTable, n, uNext, isLooping);
        f.heading = Bearing(f.camera.x, f.camera.y, f.target.x, f.target.y) - kPi / 2;
        // The turn is the bearing ahead minus the bearing from the previous frame. It is folded
        // into (-pi/2, pi/2) by steps of pi, so 3 pi/4 becomes -pi/4. Then it is scaled by the
        // bank exaggeration option.
        if (autoBank && !lookAtInUse) {
            double turn = Bearing(f.camera.x, f.camera.y, f.target.x, f.target.y) -
                          Bearing(rs.prev.x, rs.prev.y, f.camera.x, f.camera.y);
            while (turn > kPi / 2 || turn < -kPi / 2) {
                if (turn <= -kPi / 2) turn += kPi;
                if (turn >= kPi / 2) turn -= kPi;
            }
            f.bank = turn * options.bankExaggeration;
        } else if (autoBank) {
            f.bank = 0;
        } else {
            // Point banks are blended in degrees and turned into radians afterwards.
            f.bank =
                pointBlend(uNext, [](const PathPoint& p) { return static_cast<double>(p.bank); }) * kDegToRad;
        }
        f.zoom = pointBlend(uNext, [](const PathPoint& p) { return static_cast<double>(p.zoom); });
        rs.u = uNext;
    }
    // The vehicle cam replaces the target, the heights and the bank after the path step; prev then
    // holds its camera.
    if (rs.veca) vehicleFrame(rs, f);
    rs.prev = f.camera;
    // Equal heights give a level pitch directly.
    if (f.camera.z != f.target.z) {
        const double dist = std::hypot(f.target.x - f.camera.x, f.target.y - f.camera.y);
        f.pitch = kPi / 2 - Bearing(0, f.camera.z, dist, f.target.z);
    } else {
        f.pitch = 0;
    }
}

// Puts the target `length` units ahead along the heading and sets heights from the ground, lifted
// to the water level. The target's height follows pitchSmoothing of the rise: ground 10 under the
// camera and 14 ahead, with 0.8 and height 0.5, gives target z 13.7 and camera z 10.5.
void Routely::vehicleFrame(RunState& rs, FrameInfo& f) {
    const double a = f.heading;
    const double L = rs.length;
    f.target.x = f.camera.x + L * std::cos(-a);
    f.target.y = f.camera.y + L * std::sin(-a);
    f.heading = Bearing(f.camera.x, f.camera.y, f.target.x, f.target.y) - kPi / 2;
    const double gc = groundAt(f.camera.x, f.camera.y, true);
    const double gt = groundAt(f.target.x, f.target.y, true);
    f.target.z = gc + (gt - gc) * rs.pitchSmoothing + rs.vecaHeight;
    f.camera.z = gc + rs.vecaHeight;
    if (rs.hover) {
        f.bank = 0;
        return;
    }
    const double b = Bearing(f.camera.x, f.camera.y, f.target.x, f.target.y);
    const double wx = f.camera.x + rs.wheelBase * std::cos(b);
    // The wheel point is found in picture rows (MapMaxY - y), since atRow reads rows and not
    // terrain y.
    const double wrow = (terrain.mapMaxY - f.camera.y) + rs.wheelBase * std::sin(b);
    double gw = terrain.atRow(common::roundToInt(wx), common::roundToInt(wrow));
    if (gw < waterLevel) gw = waterLevel;
    // Bank is the ground drop to the wheel point over the smoothing: 10 and 8 with 5.8 give about
    // 0.345 rad. RenderAnimation refuses a zero smoothing when not hovering.
    f.bank = (gc - gw) / rs.bankSmoothing;
}

// One frame of the Terragen script with CR LF line ends, the bank back in degrees. SunDir appears
// only when the sun moves.
std::string Routely::frameBlock(const FrameInfo& f, int k) const {
    const std::string br = "\r\n";
    std::string s = "; Frame #" + std::to_string(k) + br;
    s += "CamPos " + fineText(f.camera.x) + "," + fineText(f.camera.y) + "," + fineText(f.camera.z) + br;
    s += "TarPos " + fineText(f.target.x) + "," + fineText(f.target.y) + "," + fineText(f.target.z) + br;
    s += "CamB " + fineText(f.bank * kRadToDeg) + br;
    s += "Zoom " + fineText(f.zoom) + br;
    if (sun.moves) s += "SunDir " + fineText(f.sunHeading) + "," + fineText(f.sunAltitude) + br;
    s += "FRend" + br;
    return s;
}

// Runs the frame loop for counting, script, preview, movie or seeking. Every refusal returns -1
// before any pass.
int Routely::RenderAnimation(RenderMode mode, int totalFrames, int width, int height,
                             const std::string& base) {
    if (timerRunning || !canrender()) return -1;
    RunState rs;
    // A movie runs as a preview that also saves frames; requested keeps Preview for it.
    rs.movie = mode == RenderMode::Movie;
    if (rs.movie) mode = RenderMode::Preview;
    const RenderMode requested = mode;
    if (mode == RenderMode::Preview && !view) return -1;
    rs.aspect = rs.movie && height > 0 ? static_cast<double>(width) / height : boxNumber(vis.aspect);
    rs.total = totalFrames;

    // One camera point gives no path length, so the count is asked for and must be at least 5.
    if (mode == RenderMode::Count && camCount == 1) {
        auto answer =
            prompter_->input("Frame Count",
                             "Only one camera point has been created so the length of the animation "
                             "cannot be determined automatically. Please enter number of frames:",
                             "40");
        const int frames = answer ? wholeNumber(*answer) : 0;
        if (frames < 5) {
            prompter_->message("Error", "Too few frames or Cancel clicked. Aborting animation.", Icon::Error);
            return -1;
        }
        return frames;
    }

    if (veca.enabled) {
        rs.veca = true;
        rs.hover = veca.hover;
        rs.wheelBase = wholeNumber(veca.wheelBase);
        rs.vecaHeight = boxNumber(veca.heightAboveTerrain);
        rs.length = wholeNumber(veca.length);
        rs.bankSmoothing = boxNumber(veca.bankSmoothing);
        rs.pitchSmoothing = boxNumber(veca.pitchSmoothing);
        // The vehicle cam sets its own target, so LookAt is turned off.
        if (useLookAt) setUseLookAt(false);
        if (!rs.hover && rs.bankSmoothing == 0) {
            prompter_->message(
                "Error",
                "The bank smoothing factor of the vehicle cam is 0, so no banking can be computed. "
                "Enter a value other than 0 in the Vehicle Cam window. This animation will be "
                "aborted.",
                Icon::Error);
            return -1;
        }
    }
    if (sun.moves) {
        rs.sunOn = true;
        rs.sunStartHeading = boxNumber(sun.startHeading);
        rs.sunStartAltitude = boxNumber(sun.startAltitude);
        rs.sunEndHeading = boxNumber(sun.endHeading);
        rs.sunEndAltitude = boxNumber(sun.endAltitude);
        // Moving the start heading by 360 makes the sun go round the other way. Start 10 and end
        // 90 become 370 to 90, passing through 0.
        if (sun.opposite) {
            if (rs.sunStartHeading > rs.sunEndHeading)
                rs.sunStartHeading -= 360;
            else if (rs.sunStartHeading < rs.sunEndHeading)
                rs.sunStartHeading += 360;
        }
    }
    BuildCurveTable(cam, camCount, isLooping, camTable);
    if (camCount > 1) {
        const int segments = isLooping ? camCount : camCount - 1;
        // A preview keeps lengths already measured, such as the fine ones from previewAnimation.
        // Other runs measure at the option's resolution. Every segment must be positive and
        // finite, since the step divides by it.
        if (mode != RenderMode::Preview || static_cast<int>(camSeg.size()) < segments + 1)
            camSeg = SegmentLengths(camTable, camCount, isLooping, options.pathResolution);
        for (int k = 1; k <= segments; ++k) {
            if (!(camSeg[k] > 0) || !std::isfinite(camSeg[k])) {
                const int to = k + 1 > camCount ? 1 : k + 1;
                prompter_->message("Error",
                                   "Camera points " + std::to_string(k) + " and " + std::to_string(to) +
                                       " are at the same place, so the camera cannot move from one to the "
                                       "other. Move or delete one of them. This animation will be aborted.",
                                   Icon::Error);
                return -1;
            }
        }
    }
    // Play protocol: -1 waits, tick's -3 lets one frame through, -2 halts, and a positive value
    // seeks that frame.
    PlayState = -1;
    bool refused = false, halted = false;
    int seekTarget = 0;
    for (;;) {
        // A seek replays from frame 0 without drawing until seekTarget, then turns back into a
        // preview.
        rs.frameCounter = mode == RenderMode::Seek ? 0 : rs.frameCounter;
        if (!startPass(rs)) {
            refused = true;
            PlayState = -2;
            break;
        }
        if (requested == RenderMode::Preview) view->beginPass(isLooping || rs.movie, rs.movie);
        // Only more than two LookAt points need a curve; lookAtTarget handles one and two
        // directly.
        if (useLookAt && lookCount > 2) BuildCurveTable(look, lookCount, isLooping, lookTable);
        bool seek = false;
        for (;;) {
            if (mode == RenderMode::Preview) {
                while (PlayState == -1)
                    view->waitStep();
                if (PlayState == -2) {
                    halted = true;
                    break;
                }
                if (PlayState > 0) {
                    seek = true;
                    break;
                }
                PlayState = -1;
            } else if (mode == RenderMode::Seek && rs.frameCounter == seekTarget) {
                PlayState = -1;
                mode = RenderMode::Preview;
            }
            FrameInfo f;
            computeFrame(rs, f);
            if (rs.stuck) break;
            if (mode != RenderMode::Count) {
                // The sun moves by (frame + 1) / total, so with 100 frames the first one is 1 % of
                // the way. Counting frames get no sun values.
                if (rs.sunOn && rs.total > 0) {
                    const double i = rs.frameCounter + 1;
                    f.sunAltitude =
                        rs.sunStartAltitude + (i / rs.total) * (rs.sunEndAltitude - rs.sunStartAltitude);
                    f.sunHeading = wrap360(rs.sunStartHeading +
                                           (i / rs.total) * (rs.sunEndHeading - rs.sunStartHeading));
                } else {
                    f.sunAltitude = -180;
                    f.sunHeading = 0;
                }
            }
            if (mode == RenderMode::Preview) {
                f.aspect = rs.aspect;
                f.movie = rs.movie;
                // Adding pi/2 undoes the heading offset, so the label shows the bearing in whole
                // degrees followed by a UTF-8 degree sign.
                f.headingLabel =
                    std::to_string(common::roundHalfEven(wrap360((f.heading + kPi / 2) * kRadToDeg))) +
                    "\xC2\xB0";
                f.elevationLabel = format2(f.camera.z);
                f.speedLabel = std::to_string(common::roundHalfEven(f.speed));
                f.frameLabel = std::to_string(rs.frameCounter + 1);
                view->showFrame(f);
                // Movie frames are numbered from 1; a failed save halts the run.
                if (rs.movie && !view->saveFrame(frameFileName(base, rs.frameCounter + 1))) {
                    halted = true;
                    break;
                }
            }
            // Counting first numbers the script blocks from 1.
            ++rs.frameCounter;
            if (mode == RenderMode::Script && scriptOut_) *scriptOut_ += frameBlock(f, rs.frameCounter);
            if (mode == RenderMode::Script && onScriptFrame) onScriptFrame(f, rs.frameCounter);
            // A single point ends after the total frames, a path when u reaches uEnd.
            const bool last = rs.single ? rs.frameCounter >= rs.total : rs.u >= rs.uEnd;
            if (last) break;
        }
        if (rs.stuck) break;
        if (seek) {
            seekTarget = PlayState;
            // A target equal to the total is lowered by one frame.
            if (seekTarget == rs.total) seekTarget -= 1;
            mode = RenderMode::Seek;
            continue;
        }
        if (mode == RenderMode::Seek) {
            // The pass ended before the frame sought: the preview measures
            // the path more finely than the count behind the frame slider,
            // so it can be a frame or two shorter. Show its last frame.
            seekTarget = rs.frameCounter - 1;
            continue;
        }
        // Anything but a preview stops after one pass. A preview that is not a movie plays again
        // from frame 0 until it is halted.
        if (halted || requested != RenderMode::Preview || rs.movie) break;
        // The preview plays again from the start.
        mode = RenderMode::Preview;
        rs.frameCounter = 0;
    }
    if (rs.stuck) {
        prompter_->message("Error",
                           "The camera cannot move on after point " + std::to_string(rs.stuckAt) +
                               ": its speed is too small for the length of the segment. Raise the speed or "
                               "shorten the segment. This animation will be aborted.",
                           Icon::Error);
    }
    if (requested == RenderMode::Preview) {
        view->endRun(rs.movie);
        timerRunning = false;
    }
    // A successful run that is not a count shows the frame summary and returns the frames made.
    if (refused || rs.stuck) return -1;
    if (requested != RenderMode::Count)
        prompter_->message("Movie Preview", movieSummaryText(rs.frameCounter), Icon::Information);
    return rs.frameCounter;
}

// Sums segments 1 to n - 1, leaving out a loop's closing segment, and never reads past camSeg. An
// empty camSeg gives 0.
float Routely::cameraDistance() const {
    float d = 0;
    for (int k = 1; k <= camCount - 1 && k < static_cast<int>(camSeg.size()); ++k)
        d += static_cast<float>(camSeg[k]);
    return d;
}

std::string Routely::frameCountText(int frames) const {
    const std::string br = "\r\n";
    const int fps = options.framesPerSecond;
    return "Total frames: " + std::to_string(frames) + br + "Length of animation at " + std::to_string(fps) +
           " fps: " + format2(static_cast<double>(frames) / fps) + " seconds" + br +
           "Distance travelled by camera: " + format2(cameraDistance()) + " units" + br + br +
           "Use the Global Change Menu (Ctrl-M) to change the length of the animation.";
}

std::string Routely::movieSummaryText(int frames) const {
    const int fps = options.framesPerSecond;
    return "Total frames: " + std::to_string(frames) + "\r\n" + "Length of animation at " +
           std::to_string(fps) + " fps: " + format2(static_cast<double>(frames) / fps) + " seconds";
}

int Routely::goToFrame() {
    auto answer = prompter_->input("Go To Frame",
                                   "Go to which frame number? (There are " + std::to_string(frameSliderMax) +
                                       " frames in the current animation.)",
                                   "");
    if (!answer || answer->empty()) return -1;
    const int n = wholeNumber(*answer);
    if (n < 1 || n > frameSliderMax) {
        prompter_->message("Error", "Out of range of current animation.", Icon::Error);
        return -1;
    }
    // Frame 1 maps to slider value 1; any other frame n maps to n - 1, so frame 5 gives 4.
    return n == 1 ? 1 : n - 1;
}

// Counts at the normal resolution, then rebuilds the curves at resolution 255. RenderAnimation
// keeps those finer lengths for the preview. The option is restored at once, and the curves are
// rebuilt afterwards at the normal resolution.
int Routely::previewAnimation(const std::function<void()>& counted) {
    const int n = RenderAnimation(RenderMode::Count, 0);
    if (n == -1) return -1;
    if (counted) counted();
    animating = true;
    frameSliderMax = n;
    if (editLookAt) selectPath(false);
    const int keep = options.pathResolution;
    options.pathResolution = 255;
    UpdateCurves();
    options.pathResolution = keep;
    const int shown = RenderAnimation(RenderMode::Preview, n);
    animating = false;
    UpdateCurves();
    return shown;
}

// The callback can cancel after counting; the curves are rebuilt on both paths.
int Routely::makeMovie(int width, int height, const std::string& base, const std::function<bool()>& counted) {
    const int n = RenderAnimation(RenderMode::Count, 0);
    if (n == -1) return -1;
    if (counted && !counted()) {
        UpdateCurves();
        return -1;
    }
    animating = true;
    frameSliderMax = n;
    const int made = RenderAnimation(RenderMode::Movie, n, width, height, base);
    animating = false;
    UpdateCurves();
    return made;
}

// A counting run only; the result is reported in the Frame Count box.
int Routely::computeFrameCount() {
    const int n = RenderAnimation(RenderMode::Count, 0);
    if (n == -1) return -1;
    prompter_->message("Frame Count", frameCountText(n), Icon::Information);
    UpdateCurves();
    return n;
}

} // namespace routely
