/*
 * Routely holds the terrain, two 1-based point paths (cam and look, counted by camCount and
 * lookCount), the text of the point boxes (fields) and an edit buffer (editX_ and the rest).
 * editLookAt picks which path every edit, selection and deletion works on. selectPoint fills the
 * boxes and the buffer from a point. Each box edit parses its text into the buffer, and savedata
 * copies the buffer into the selected point through storeEdit. UpdateCurves then rebuilds the
 * curve tables and segment lengths and calls onCurvesUpdated, which runs after almost every
 * change. The free functions parse box text and convert between zoom, focal length and view angle.
 */
#include "routely/routely.h"

#include "common/numtext.h"
#include "common/rounding.h"
#include "routely/mapview.h"
#include "routely/numtext.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace routely {

using common::Answer;
using common::Buttons;
using common::Icon;

// Commas become dots so "1,5" reads as 1.5; parseLenient decides the rest.
double boxNumber(const std::string& text) {
    std::string t = text;
    std::replace(t.begin(), t.end(), ',', '.');
    return common::parseLenient(t);
}

int wholeNumber(const std::string& text) {
    const double v = boxNumber(text);
    // Rounds half to even, then clamps to int: "2,5" gives 2, "3.5" gives 4.
    return static_cast<int>(std::clamp<std::int64_t>(common::roundHalfEven(v), INT_MIN, INT_MAX));
}

namespace {

short toShort(double v) {
    // Same rounding, clamped to the short range: 40000 gives 32767, and 2.5 gives 2.
    return static_cast<short>(std::clamp<std::int64_t>(common::roundHalfEven(v), -32768, 32767));
}

} // namespace

// Points sit at indices 1…count; index 0 is never written by the point code.
Routely::Routely(common::Prompter& prompter)
    : cam(kMaxPoints + 2), look(kMaxPoints + 2), editX_(0), editY_(0), editBank_(0), editSpeed_(50),
      prompter_(&prompter) {}

// ---------------------------------------------------------------- terrain

bool Routely::loadTerrain(const std::string& path, const common::Progress& progress) {
    // While the file loads, animating is set, which makes mapRelease and nudgeSelected ignore
    // input.
    animating = true;
    Terrain t;
    const bool ok = ReadFile(path, t, *prompter_, progress);
    animating = false;
    // A file that cannot be read leaves the terrain and the paths as they were.
    if (!ok) return false;
    // The callback runs before the old terrain is replaced, so listeners can still see it.
    if (onTerrainReplacing) onTerrainReplacing();
    terrain = std::move(t);
    terrainLoaded = true;
    change_water_level(kNoWater);
    camCount = lookCount = 0;
    selected = 0;
    ClearPointFields();
    isLooping = useLookAt = autoBank = false;
    addMode = true;
    editLookAt = false;
    UpdateCurves();
    return true;
}

void Routely::change_water_level(double value) {
    // The value -1001 means "ask the user"; any other value is stored as it is.
    if (value == -1001) {
        if (!terrainLoaded) {
            prompter_->message("Error", "Load a terrain map before changing the water level.", Icon::Error);
            return;
        }
        auto answer = prompter_->input("Water Level",
                                       "Please enter a new value for the water level below. A value of -1000 "
                                       "turns off the water.\r\n\r\nNote: This does not affect Terragen; the "
                                       "water level is for visualisation purposes only.",
                                       plainTextSingle(waterLevel));
        // Cancelling, an empty answer or a non-number keeps the old level.
        if (!answer || answer->empty()) return;
        if (refusedAsNoNumber(*answer, true)) return;
        waterLevel = static_cast<float>(boxNumber(*answer));
        UpdateCurves();
        return;
    }
    waterLevel = static_cast<float>(value);
}

std::string Routely::waterButtonCaption() const {
    return "&Water level: " + plainTextSingle(waterLevel);
}

// Returns the grid height nearest to (x, y). With clampToWater, ground below the water counts as
// the water surface, so new points start above the water. An empty terrain gives 0.
float Routely::groundAt(double x, double y, bool clampToWater) const {
    if (terrain.empty()) return 0;
    float g = terrain.heightAtRounded(x, y);
    if (clampToWater && g < waterLevel) g = waterLevel;
    return g;
}

// ---------------------------------------------------------------- points

bool Routely::addcampoint(int x, int y) {
    // At the limit, the message is shown as a Yes/No question whose answer is not used; no point
    // is added.
    if (camCount >= kMaxPoints) {
        prompter_->ask("Error", "Sorry, maximum of 1000 camera control points!", Buttons::YesNo,
                       Icon::Question);
        return false;
    }
    PathPoint p;
    p.x = x;
    p.y = y;
    p.bank = 0;
    p.speed = options.defaultSpeed;
    p.zoom = options.defaultZoom;
    p.height = static_cast<float>(groundAt(x, y, true) + options.defaultHeight);
    // Pre-increment puts the first point in slot 1, matching the 1-based paths.
    cam[++camCount] = p;
    return true;
}

bool Routely::addtrackpoint(int x, int y) {
    if (lookCount >= kMaxPoints) {
        prompter_->ask("Error", "Sorry, maximum of 1000 LookAt points!", Buttons::YesNo, Icon::Question);
        return false;
    }
    PathPoint p;
    p.x = x;
    p.y = y;
    p.speed = options.defaultSpeed;
    p.zoom = options.defaultZoom;
    p.height = static_cast<float>(groundAt(x, y, true) + options.defaultHeight);
    look[++lookCount] = p;
    return true;
}

// Shifts later points down over i. For example, with n 4 and i 2, slots 3 and 4 move to 2 and 3,
// and n becomes 3. An index outside 1…n changes nothing; callers reset the selection.
void Routely::killpoint(int i) {
    auto& pts = editedPath();
    int& n = editedCount();
    if (i < 1 || i > n) return;
    for (int k = i; k < n; ++k)
        pts[k] = pts[k + 1];
    --n;
}

bool Routely::insertPoint() {
    if (isLooping) return false; // disabled while the paths loop
    auto answer = prompter_->input("Insert Point", "Insert a new point after which point #?", "");
    if (!answer || answer->empty()) return false;
    auto& pts = editedPath();
    int& n = editedCount();
    const int b = wholeNumber(*answer);
    // b must have a point after it, so it runs from 1 to n-1. For example, n 3 allows 1 or 2, and
    // a path of fewer than two points always refuses.
    if (b < 1 || b > n - 1) {
        prompter_->message("Error", "Invalid number.", Icon::Error);
        return false;
    }
    if (n >= kMaxPoints) {
        prompter_->message("Error",
                           editLookAt ? "Sorry, maximum of 1000 LookAt points!"
                                      : "Sorry, maximum of 1000 camera control points!",
                           Icon::Error);
        return false;
    }
    // After the shift, old point b+1 sits at b+2, so slot b+1 is free for the new point between b
    // and b+2.
    for (int k = n; k >= b + 1; --k)
        pts[k + 1] = pts[k];
    ++n;
    const PathPoint a = pts[b], c = pts[b + 2];
    PathPoint p = a;
    // The midpoint of the rounded coordinates is truncated: x 10 and 13 give 11.5, stored as 11.
    p.x = std::trunc((std::round(a.x) + std::round(c.x)) / 2);
    p.y = std::trunc((std::round(a.y) + std::round(c.y)) / 2);
    p.height = (a.height + c.height) / 2;
    if (!editLookAt) {
        p.zoom = (a.zoom + c.zoom) / 2;
        p.speed = static_cast<short>((a.speed + c.speed) / 2);
        // Bank is averaged as integers: 3 and 4 give 3.
        p.bank = static_cast<float>((toShort(a.bank) + toShort(c.bank)) / 2);
    }
    pts[b + 1] = p;
    selected = 0;
    ClearPointFields();
    UpdateCurves();
    return true;
}

bool Routely::deletePoint() {
    if (isLooping) return false;
    if (selected == 0) {
        prompter_->message("Error", "No point selected.", Icon::Error);
        return false;
    }
    if (prompter_->ask("Delete Point", "Are you sure?", Buttons::YesNo, Icon::Question) != Answer::Yes)
        return false;
    killpoint(selected);
    selected = 0;
    ClearPointFields();
    UpdateCurves();
    return true;
}

std::vector<std::string> Routely::pointListLines() const {
    const int n = editLookAt ? lookCount : camCount;
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i) {
        if (i == 1)
            lines.push_back("Starting Point");
        else if (i == n)
            lines.push_back("Ending Point");
        else
            lines.push_back((editLookAt ? "LookAt Point #" : "Camera Point #") + std::to_string(i));
    }
    return lines;
}

void Routely::ClearPointFields() {
    fields = PointFields{};
}

// Fills the boxes from camera point i. The relative height is measured from the ground itself, not
// from the water.
void Routely::ShowCamValues(int i) {
    const PathPoint& p = cam[i];
    fields.x = plainText(p.x);
    fields.y = plainText(p.y);
    fields.bank = plainTextSingle(p.bank);
    fields.speed = std::to_string(p.speed);
    fields.zoom = plainTextSingle(p.zoom);
    fields.absHeight = format4(p.height);
    fields.relHeight = format4(p.height - groundAt(p.x, p.y, false));
}

// Look-at points have no bank, speed or zoom, so those boxes are emptied.
void Routely::ShowTrackValues(int i) {
    const PathPoint& p = look[i];
    fields.x = plainText(p.x);
    fields.y = plainText(p.y);
    fields.bank.clear();
    fields.speed.clear();
    fields.zoom.clear();
    fields.absHeight = format4(p.height);
    fields.relHeight = format4(p.height - groundAt(p.x, p.y, false));
}

void Routely::selectPoint(int index) {
    if (index < 1 || index > editedCount()) return;
    selected = index;
    if (editLookAt)
        ShowTrackValues(index);
    else
        ShowCamValues(index);
    // The edit buffer takes the texts as shown.
    editX_ = wholeNumber(fields.x);
    // Reading back the formatted text keeps the buffer equal to what the boxes show.
    editY_ = wholeNumber(fields.y);
    editHeight_ = static_cast<float>(boxNumber(fields.absHeight));
    if (!editLookAt) {
        editBank_ = wholeNumber(fields.bank);
        editSpeed_ = wholeNumber(fields.speed);
        editZoom_ = static_cast<float>(boxNumber(fields.zoom));
    }
    // Selecting a point leaves add mode, so the next map click moves or selects instead of adding.
    addMode = false;
    UpdateCurves();
}

void Routely::storeHeightFields(double height, int x, int y) {
    fields.absHeight = format4(height);
    fields.relHeight = format4(height - groundAt(x, y, false));
}

// Returns false when the comma-to-dot text parses strictly as a number. Otherwise it returns true,
// and shows a message only when tell is set and the text is not blank.
bool Routely::refusedAsNoNumber(const std::string& text, bool tell) {
    std::string t = text;
    std::replace(t.begin(), t.end(), ',', '.');
    if (common::parseStrict(t)) return false;
    // An emptied box gets its value back without a word.
    if (tell && t.find_first_not_of(" \t") != std::string::npos)
        prompter_->message("Error", "\"" + text + "\" is not a number. The previous value is kept.",
                           Icon::Error);
    return true;
}

// Refused text is reported only while a point is selected.
bool Routely::keepsOldValue(const std::string& text) {
    return refusedAsNoNumber(text, selected >= 1 && selected <= editedCount());
}

void Routely::editX(const std::string& text) {
    if (!terrainLoaded || keepsOldValue(text)) return;
    const int v = wholeNumber(text);
    // An x outside the grid keeps the previous value, and the box shows that value again. For
    // example, 9999 on a 257-wide map leaves x unchanged.
    if (v >= 0 && v <= terrain.mapMaxX) editX_ = v;
    fields.x = std::to_string(editX_);
    // Going through editAbsHeight recomputes the relative height for the new ground and saves the
    // point.
    editAbsHeight(fields.absHeight);
}

void Routely::editY(const std::string& text) {
    if (!terrainLoaded || keepsOldValue(text)) return;
    const int v = wholeNumber(text);
    if (v >= 0 && v <= terrain.mapMaxY) editY_ = v;
    fields.y = std::to_string(editY_);
    editAbsHeight(fields.absHeight);
}

void Routely::editBank(const std::string& text) {
    if (!terrainLoaded || keepsOldValue(text)) return;
    editBank_ = std::clamp(wholeNumber(text), -32768, 32767);
    fields.bank = std::to_string(editBank_);
    savedata();
}

void Routely::editSpeed(const std::string& text) {
    if (!terrainLoaded || keepsOldValue(text)) return;
    const int v = wholeNumber(text);
    // A speed of zero or less is ignored, and higher speeds are capped at 32767. The next line
    // still forces at least 1.
    if (v > 0) editSpeed_ = std::min(v, 32767);
    if (editSpeed_ <= 0) editSpeed_ = 1;
    fields.speed = std::to_string(editSpeed_);
    savedata();
}

void Routely::editAbsHeight(const std::string& text) {
    if (!terrainLoaded || keepsOldValue(text)) return;
    editHeight_ = static_cast<float>(boxNumber(text));
    fields.absHeight = text; // the box keeps what was typed
    fields.relHeight = format4(editHeight_ - groundAt(editX_, editY_, false));
    savedata();
}

void Routely::editRelHeight(const std::string& text) {
    if (!terrainLoaded || keepsOldValue(text)) return;
    // The new absolute height is the typed relative height plus the ground at the buffered x and
    // y.
    editHeight_ = static_cast<float>(boxNumber(text) + groundAt(editX_, editY_, false));
    fields.relHeight = text;
    fields.absHeight = format4(editHeight_);
    savedata();
}

void Routely::editZoom(const std::string& text) {
    if (!terrainLoaded || keepsOldValue(text)) return;
    const double v = boxNumber(text);
    // Zoom is taken only within 0.1…50; otherwise the box shows the kept value.
    if (v >= 0.1 && v <= 50) editZoom_ = static_cast<float>(v);
    fields.zoom = format4(editZoom_);
    savedata();
}

void Routely::savedata() {
    if (storeEdit()) UpdateCurves();
}

// Copies the buffer into the selected point; look-at points keep their bank, speed and zoom. It
// returns false with no selection, so savedata skips the curve update.
bool Routely::storeEdit() {
    if (selected < 1 || selected > editedCount()) return false;
    PathPoint& p = editedPath()[selected];
    p.x = editX_;
    p.y = editY_;
    p.height = editHeight_;
    if (!editLookAt) {
        p.bank = static_cast<float>(editBank_);
        p.speed = static_cast<short>(editSpeed_);
        p.zoom = editZoom_;
    }
    return true;
}

// Turning the look-at path off while it has points asks first. Answering No leaves it on and
// changes nothing else.
void Routely::setUseLookAt(bool on) {
    if (on) {
        useLookAt = true;
    } else {
        if (lookCount > 0 &&
            prompter_->ask("Turn Off Lookat Path", "This will delete your current Lookat path. Continue?",
                           Buttons::YesNo, Icon::Question) != Answer::Yes) {
            useLookAt = true;
            return;
        }
        useLookAt = false;
        // If the look-at path was being edited, editing falls back to the camera path with no
        // point selected.
        if (editLookAt) {
            editLookAt = false;
            selected = 0;
            ClearPointFields();
        }
        lookCount = 0;
    }
    UpdateCurves();
}

void Routely::setLooping(bool on) {
    // A loop needs at least two camera points; with only one, looping stays off.
    if (on && camCount == 1) {
        prompter_->message("Error", "Can't create a looping animation with only one camera point!",
                           Icon::Error);
        isLooping = false;
        return;
    }
    isLooping = on;
    // Looping turns add mode off, and selectPath then keeps it off.
    if (on) addMode = false;
    UpdateCurves();
}

void Routely::selectPath(bool lookAt) {
    if (!terrainLoaded) return;
    if (lookAt && !useLookAt) return;
    editLookAt = lookAt;
    selected = 0;
    ClearPointFields();
    UpdateCurves();
    addMode = !isLooping;
}

// Resets paths, selection, modes, clouds, sun, water and veca, but keeps the terrain and options.
void Routely::empty_memory() {
    camCount = lookCount = 0;
    selected = 0;
    ClearPointFields();
    isLooping = useLookAt = autoBank = false;
    addMode = true;
    editLookAt = false;
    cloud.moves = false;
    setSun(false);
    change_water_level(kNoWater);
    veca.enabled = false;
    UpdateCurves();
}

bool Routely::newPath() {
    if (prompter_->ask("New Path", "Erase current path data?", Buttons::YesNo, Icon::Question) != Answer::Yes)
        return false;
    empty_memory();
    return true;
}

// Checks, in order: a camera point exists, a look-at path in use has points, and a single camera
// point has a look-at path.
bool Routely::canrender() {
    if (camCount == 0) {
        prompter_->message("Error", "No camera points designated for animation.", Icon::Error);
        return false;
    }
    if (useLookAt && lookCount == 0) {
        prompter_->message(
            "Error",
            "No LookAt points are designated even though the option for LookAt points is checked. "
            "Either uncheck \"Use a LookAt Path\" or create points for the path.",
            Icon::Error);
        return false;
    }
    if (camCount == 1 && lookCount == 0) {
        prompter_->message("Error",
                           "Need at least two camera path points to render an animation that doesn't use a "
                           "Lookat path.",
                           Icon::Error);
        return false;
    }
    if (useLookAt && autoBank) {
        if (prompter_->ask(
                "Warning",
                "Auto-Banking and Lookat Path are both enabled, but Auto-Banking can't be used with a "
                "Lookat Path. Auto-banking will be disabled if you continue. Proceed?",
                Buttons::YesNo, Icon::Question) != Answer::Yes) {
            autoBank = false;
            return false;
        }
    }
    return true;
}

// Both tables and segment lengths are rebuilt on every call, whichever path changed.
void Routely::UpdateCurves() {
    BuildCurveTable(cam, camCount, isLooping, camTable);
    BuildCurveTable(look, lookCount, isLooping, lookTable);
    camSeg = SegmentLengths(camTable, camCount, isLooping, options.pathResolution);
    lookSeg = SegmentLengths(lookTable, lookCount, isLooping, options.pathResolution);
    if (onCurvesUpdated) onCurvesUpdated();
}

void Routely::setClouds(bool on) {
    cloud.moves = on;
    if (on) {
        cloud.speed = 50;
        cloud.direction = 0;
    }
}

void Routely::setSun(bool on) {
    sun.moves = on;
    if (!on) sun.startHeading = sun.startAltitude = sun.endHeading = sun.endAltitude = "0";
}

// ---------------------------------------------------------------- map and height graph

int Routely::nearestPoint(int x, int y) const {
    // Distances are rounded half to even before comparison, and only a strictly smaller one wins.
    // So 2.4 and 2.5, both rounding to 2, keep the lower index. An empty path gives 0.
    const auto& pts = editLookAt ? look : cam;
    const int n = editLookAt ? lookCount : camCount;
    int best = 0;
    std::int64_t bestDistance = 0;
    for (int i = 1; i <= n; ++i) {
        const std::int64_t d = common::roundHalfEven(std::hypot(pts[i].x - x, pts[i].y - y));
        if (best == 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Clamps the target to the grid. With movingKeepsAboveTerrain, the relative height from its box is
// kept, so the point follows the ground. Otherwise the absolute height is kept and the relative
// box is rewritten.
void Routely::moveSelectedTo(int x, int y) {
    if (selected < 1 || selected > editedCount()) return;
    x = std::clamp(x, 0, terrain.mapMaxX);
    y = std::clamp(y, 0, terrain.mapMaxY);
    editX_ = x;
    editY_ = y;
    const float ground = groundAt(x, y, false);
    if (options.movingKeepsAboveTerrain)
        editHeight_ = static_cast<float>(boxNumber(fields.relHeight) + ground);
    else
        fields.relHeight = plainTextSingle(editHeight_ - ground);
    storeEdit();
    // Reselecting refills the boxes and buffer from the stored point.
    selectPoint(selected); // shows the point again and updates the curves
}

void Routely::mapRelease(int x, int y, bool rightButton) {
    if (!terrainLoaded || animating) return;
    x = std::clamp(x, 0, terrain.mapMaxX);
    y = std::clamp(y, 0, terrain.mapMaxY);
    // A right click in add mode leaves add mode and then selects the nearest point.
    if (addMode && rightButton) addMode = false;
    if (addMode) {
        if (editLookAt)
            addtrackpoint(x, y);
        else
            addcampoint(x, y);
        // The point list is rebuilt, which blanks the point boxes.
        ClearPointFields();
    } else if (editedCount() > 0) {
        // Both end with the curves updated.
        if (rightButton || selected == 0)
            selectPoint(nearestPoint(x, y));
        else
            moveSelectedTo(x, y);
        return;
    }
    // Reached after adding a point, or when the edited path has no points.
    UpdateCurves();
}

bool Routely::nudgeSelected(int dx, int dy) {
    if (!terrainLoaded || animating || selected < 1 || selected > editedCount()) return false;
    const PathPoint& p = editedPath()[selected];
    // Starts from the stored position, not the buffer, rounded and then clamped to the grid after
    // the step.
    const int x = std::clamp(static_cast<int>(common::roundHalfEven(p.x)) + dx, 0, terrain.mapMaxX);
    const int y = std::clamp(static_cast<int>(common::roundHalfEven(p.y)) + dy, 0, terrain.mapMaxY);
    editX_ = x;
    editY_ = y;
    storeEdit();
    selectPoint(selected);
    return true;
}

bool Routely::heightGraphKey(bool up, bool big) {
    if (!terrainLoaded || animating || selected < 1 || selected > editedCount()) return false;
    const GraphExtent ext = heightGraphExtent(*this);
    if (!ext.valid()) return false;
    // The step is a hundredth of the graph's visible height, or a 25th for big steps. For example,
    // an extent of 0…500 gives 5 or 20.
    const double step = (ext.top - ext.bottom) / (big ? 25 : 100);
    editHeight_ = static_cast<float>(editHeight_ + (up ? step : -step));
    storeHeightFields(editHeight_, editX_, editY_);
    savedata();
    return true;
}

// ---------------------------------------------------------------- calculator

double focalFromZoom(double zoom) {
    // Zoom 1 means focal length 18 and a 90-degree view. For example, 60 degrees gives zoom 1/tan
    // 30° ≈ 1.732 and focal length ≈ 31.18.
    return 18 * zoom;
}
double fovFromZoom(double zoom) {
    return 2 * std::atan(1 / zoom) * kRadToDeg;
}
double zoomFromFocal(double focal) {
    return focal / 18;
}
double zoomFromFov(double fov) {
    return 1 / std::tan(fov * kDegToRad / 2);
}
double focalFromFov(double fov) {
    return 18 / std::tan(fov * kDegToRad / 2);
}

} // namespace routely
