/*
 * Holds the terrain heights and applies the editing operations the windows run on a project.
 * HeightGrid keeps a file's 16-bit elevations, doubles, or nothing (flat), turns elevations into
 * heights when read, and from the first write through held() on holds doubles. The path functions
 * change Paths in place, and ProcessEdit marks the timeline stale through MarkTimelineStale. The
 * command functions keep each camera point's Values in step with the command list: CommandColumn
 * finds a command's first column, each change inserts or erases the matching values, and
 * RecountParams then keeps ParamTotal, and so ColumnCount, current.
 */
#include "model/project.h"
#include "common/numtext.h"
#include "common/prompter.h"
#include "model/splines.h"
#include "terrain/layout.h"
#include <cmath>
#include <map>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vistaglide {

// The SSE2 loop runs only for a whole held row of an elevation grid; partial rows, double grids
// and rows past held_ go to readRowAs at the end.
void HeightGrid::readRow(int y, int x, int count, float* out) const {
#if defined(__SSE2__)
    // A whole row of elevations (the detail levels read them so), four at
    // a time: the same double expression as height(), then to float.
    if (x == 0 && count == w_ && y >= 0 && y < held_ && !e_.empty()) {
        const std::int16_t* e = e_.data() + index(0, y);
        const __m128d per = _mm_set1_pd(perUnit_), base = _mm_set1_pd(baseValue_);
        int k = 0;
        for (; k + 4 <= count; k += 4) {
            // Four 16-bit elevations per step; each pair becomes doubles, is scaled and offset as
            // in height(), and only then narrowed to float, so the result matches height() cast to
            // float.
            const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(e + k));
            const __m128i w = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16); // sign-extended to 32 bits
            const __m128d lo = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(w), per), base);
            const __m128d hi = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(w, w)), per), base);
            _mm_storeu_ps(out + k, _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)));
        }
        // The points left over when the width is not a multiple of four, e.g. one for a width of
        // 257.
        for (; k < count; ++k)
            out[k] = static_cast<float>(height(e[k]));
        return;
    }
#endif
    readRowAs(y, x, count, out);
}

// Rebuilds only when d_ does not already hold every point, that is after resize() or
// allocateElevations(): held rows take their elevation heights, the rest zeros. Afterwards e_ is
// empty and held_ equals h_.
double* HeightGrid::held() {
    if (d_.size() != points()) {
        common::BigArray<double> d;
        d.resetZero(points());
        if (!e_.empty()) {
            const std::size_t n = static_cast<std::size_t>(held_) * static_cast<std::size_t>(w_);
            for (std::size_t i = 0; i < n; ++i)
                d[i] = height(e_[i]);
        }
        d_ = std::move(d);
        e_.clear();
        held_ = h_;
    }
    return d_.data();
}

std::pair<double, double> HeightGrid::range() const {
    // A flat grid reads 0 everywhere, so its range is 0 and 0.
    if (points() == 0 || flat()) return {0.0, 0.0};
    if (e_.empty()) {
        auto [lo, hi] = std::minmax_element(d_.begin(), d_.end());
        return {*lo, *hi};
    }
    // Heights grow with the elevation for a positive scale and shrink for
    // a negative one, and every one is exact, so the extremes are those of
    // the extreme elevations.
    const std::size_t n = static_cast<std::size_t>(held_) * static_cast<std::size_t>(w_);
    const terrain::ElevationRange e = terrain::elevationRange(e_.data(), n);
    double a = 0.0, b = 0.0;
    // With no row held n is 0 and a and b stay 0, and the step for unheld rows below keeps them
    // there.
    if (n > 0) {
        a = height(e.lowest);
        b = height(e.highest);
        // A negative scale makes the lowest elevation the highest height, hence the swap.
        if (a > b) std::swap(a, b);
    }
    // Rows not held read 0.
    if (held_ < h_) {
        // Example: held heights 5 to 20 with some rows not held give 0 to 20.
        a = std::min(a, 0.0);
        b = std::max(b, 0.0);
    }
    return {a, b};
}

bool operator==(const HeightGrid& a, const HeightGrid& b) {
    if (a.w_ != b.w_ || a.h_ != b.h_) return false;
    // Raw elevations are compared only when both grids hold elevations with the same scale, base
    // and held rows; otherwise each row is read as doubles, so an elevation grid equals the double
    // grid it converts to.
    if (!a.e_.empty() && !b.e_.empty() && a.scale_ == b.scale_ && a.base_ == b.base_ && a.held_ == b.held_) {
        const std::size_t n = static_cast<std::size_t>(a.held_) * static_cast<std::size_t>(a.w_);
        return std::equal(a.e_.data(), a.e_.data() + n, b.e_.data());
    }
    std::vector<double> ra(static_cast<std::size_t>(a.w_)), rb(ra.size());
    for (int y = 0; y < a.h_; ++y) {
        a.readRow(y, 0, a.w_, ra.data());
        b.readRow(y, 0, b.w_, rb.data());
        if (ra != rb) return false;
    }
    return true;
}

// Starts with a flat 257 x 257 grid and a 257 x 257 map picture, the same sizes ResetProject
// restores.
Project::Project() {
    Heights.resize(MapWidth, MapHeight);
    MapBitmap = common::Image32(257, 257);
}

void Project::RecountParams() {
    std::int32_t total = 0;
    for (auto& c : Commands) {
        c.ParamNum = static_cast<std::int32_t>(c.ParamList.size());
        total += c.ParamNum;
    }
    ParamTotal = total;
}

// ScriptLocation and BitmapLocation are left unchanged, and so are the commands when none are
// given.
void ResetProject(Project& pr, std::optional<std::vector<TCommands>> commands) {
    pr.MapWidth = defaults::MapWidth;
    pr.MapHeight = defaults::MapHeight;
    pr.TerrainScale = 0.0f;
    pr.MinHeight = pr.MaxHeight = 0.0;
    pr.CurrentTerrain.clear();
    pr.Zoom = defaults::Zoom;
    pr.SkyAlt = defaults::SkyAlt;
    pr.SkySize = defaults::SkySize;
    pr.SmoothShading = defaults::SmoothShading;
    pr.PolySize = defaults::PolySize;
    pr.MapZoom = defaults::MapZoom;
    pr.MapDiv = defaults::MapDiv;
    pr.WaterLevel = defaults::WaterLevel;
    pr.AutoBank = defaults::AutoBank;
    pr.Gravity = defaults::Gravity;
    pr.FrameRate = defaults::FrameRate;
    pr.TargetMode = defaults::TargetMode;
    pr.DefaultHeight = defaults::DefaultHeight;
    pr.DefaultVelocity = defaults::DefaultVelocity;
    pr.Detail = defaults::Detail;
    pr.DetailError = defaults::DetailError;
    pr.TotalFrames = 0;
    pr.Frames.clear();
    pr.TimelineStale = true;
    // The marks of the project before belong to that project.
    pr.TimelineCalculated = false;
    // Both paths lose their points, join flag and coefficients, so the curves must be built again
    // before use.
    for (int p = 0; p < 2; ++p) {
        pr.Paths[p].Points.clear();
        pr.Paths[p].Joined = false;
        pr.Coefs[p].clear();
    }
    if (commands) {
        pr.Commands = std::move(*commands);
        pr.RecountParams();
    }
    pr.MapBitmap = common::Image32(257, 257);
    // The grid becomes flat at the default size, dropping any heights it held.
    pr.Heights.resize(pr.MapWidth, pr.MapHeight);
}

std::vector<double> NewPointValues(const Project& pr, int path, double x, double y) {
    std::vector<double> v;
    v.reserve(static_cast<std::size_t>(pr.ColumnCount(path)));
    v.push_back(x);
    v.push_back(y);
    // x and y are truncated to grid indices for the ground lookup.
    const double ground = pr.HeightAt(static_cast<long long>(x), static_cast<long long>(y));
    // The point sits DefaultHeight above the ground or the water, whichever is higher: ground 10,
    // water -1000 and height 2 give 12.
    v.push_back(std::max(ground, pr.WaterLevel) + pr.DefaultHeight);
    // Only camera points carry a velocity and one default per parameter in command order, so a
    // target point has 3 values.
    if (path == kCameraPath) {
        v.push_back(pr.DefaultVelocity);
        for (const auto& c : pr.Commands)
            for (const auto& prm : c.ParamList)
                v.push_back(prm.Default);
    }
    return v;
}

void AddPoint(Project& pr, int path, int mx, int my) {
    // Mouse rows count from the top and model Y from the bottom: my 0 on a 257-row map gives y
    // 256.
    const int y = pr.MapHeight - my - 1;
    TControlPoint cp;
    cp.Values = NewPointValues(pr, path, mx, y);
    pr.Paths[path].Points.push_back(std::move(cp));
}

bool InsertPoint(Project& pr, int path, int mx, int my) {
    if (pr.PointCount(path) < 2) return false;
    const int y = pr.MapHeight - my - 1;
    BuildPathCurve(pr, path);
    auto t = NearestSample(pr, path, mx, y);
    if (!t) return false;
    TControlPoint cp;
    cp.Values = NewPointValues(pr, path, mx, y);
    // The new point lies on the curve at t, not under the mouse; its Z and other columns still
    // come from the mouse position.
    cp.Values[kColX] = CurveValue(pr, path, kColX, *t);
    cp.Values[kColY] = CurveValue(pr, path, kColY, *t);
    // It goes after point trunc(t): t 2.4 inserts at index 3, between points 2 and 3; the index is
    // capped at the point count.
    const auto at = static_cast<std::size_t>(static_cast<long long>(*t) + 1);
    auto& pts = pr.Paths[path].Points;
    pts.insert(pts.begin() + static_cast<std::ptrdiff_t>(std::min(at, pts.size())), std::move(cp));
    return true;
}

std::string SelectionValueText(const Project& pr, int path, int column) {
    std::optional<double> value;
    for (const auto& p : pr.Paths[path].Points) {
        if (!p.Selected) continue;
        // A selected point without the column, or any two differing selected values below, make
        // the text empty.
        if (column < 0 || static_cast<std::size_t>(column) >= p.Values.size()) return {};
        const double v = p.Values[static_cast<std::size_t>(column)];
        if (value && *value != v) return {};
        value = v;
    }
    return value ? common::formatFixed(*value, 3) : std::string();
}

int HotIndex(const Project& pr, int path) {
    const auto& pts = pr.Paths[path].Points;
    for (std::size_t i = 0; i < pts.size(); ++i)
        if (pts[i].Hot == 1) return static_cast<int>(i);
    return -1;
}

int SelectedCount(const Project& pr, int path) {
    int n = 0;
    for (const auto& p : pr.Paths[path].Points)
        n += p.Selected ? 1 : 0;
    return n;
}

bool DeleteHotPoint(Project& pr, int path, common::Prompter& prompter) {
    const int hot = HotIndex(pr, path);
    if (hot < 0) return false;
    if (prompter.ask("Confirm", "Delete control point. Are you sure?", common::Buttons::YesNo,
                     common::Icon::Question) != common::Answer::Yes)
        return false;
    auto& pts = pr.Paths[path].Points;
    pts.erase(pts.begin() + hot);
    return true;
}

bool DeleteSelected(Project& pr, int path) {
    auto& pts = pr.Paths[path].Points;
    const auto before = pts.size();
    std::erase_if(pts, [](const TControlPoint& p) { return p.Selected; });
    return pts.size() != before;
}

void SelectAll(Project& pr, int path) {
    for (auto& p : pr.Paths[path].Points)
        p.Selected = true;
}

void DeselectAll(Project& pr, int path) {
    for (auto& p : pr.Paths[path].Points)
        p.Selected = false;
}

void PickPoints(Project& pr, ShiftState shift, int path, bool pressOnPoint) {
    auto& pts = pr.Paths[path].Points;
    const int hot = HotIndex(pr, path);
    // A press meant for a point does nothing when no point is hot.
    if (pressOnPoint && hot < 0) return;
    // A plain click selects exactly the hot points and clears the rest, so with no hot point it
    // deselects all.
    if (!shift.shift && !shift.ctrl) {
        for (auto& p : pts)
            p.Selected = (p.Hot == 1);
    } else if (shift.ctrl && !shift.shift) {
        // Ctrl toggles the hot point only when the press is not pressOnPoint.
        if (!pressOnPoint && hot >= 0) pts[static_cast<std::size_t>(hot)].Selected = !pts[hot].Selected;
    } else if (shift.shift && !shift.ctrl) {
        // Shift extends from the single selected point to the hot one: flag flips at each of the
        // two, and every point between them is selected, e.g. selected 1 and hot 4 select 1 to 4.
        // Shift with Ctrl changes nothing.
        if (SelectedCount(pr, path) != 1) return;
        bool flag = false;
        for (auto& p : pts) {
            if (p.Selected || p.Hot == 1) {
                p.Selected = true;
                flag = !flag;
            } else if (flag) {
                p.Selected = true;
            }
        }
    }
}

bool MoveSelected(Project& pr, int path, double dScreenY, double dX) {
    auto& pts = pr.Paths[path].Points;
    bool any = false;
    const double w = pr.MapWidth, h = pr.MapHeight;
    // The first pass shrinks the offsets until every selected point stays inside 0..width-1 and
    // 0..height-1, so the group moves as one: x 250 on width 257 with dX 10 moves by 6.
    for (const auto& p : pts) {
        if (!p.Selected) continue;
        any = true;
        const double x = p.Values[kColX], y = p.Values[kColY];
        if (x + dX >= w) dX = w - x - 1;
        if (x + dX < 0) dX = -x;
        // Screen Y grows downward and model Y upward, so the screen offset is subtracted.
        if (y - dScreenY >= h) dScreenY = -(h - y - 1);
        if (y - dScreenY < 0) dScreenY = y;
    }
    for (auto& p : pts) {
        if (!p.Selected) continue;
        p.Values[kColX] += dX;
        p.Values[kColY] -= dScreenY;
    }
    return any;
}

bool NudgeColumn(Project& pr, int path, int column, double graphHeight, double graphMax, double graphMin,
                 double dPixels) {
    bool any = false;
    for (auto& p : pr.Paths[path].Points) {
        if (!p.Selected || column < 0 || static_cast<std::size_t>(column) >= p.Values.size()) continue;
        // Pixels become value units by the graph's range: a range of 100 over 200 pixels with
        // dPixels 4 lowers the value by 2.
        p.Values[static_cast<std::size_t>(column)] -= (graphMax - graphMin) * dPixels / graphHeight;
        any = true;
    }
    return any;
}

bool ProcessEdit(Project& pr, int path, int column, const std::string& text) {
    // An empty entry is accepted and changes nothing.
    if (text.empty()) return true;
    if (column < 0 || column >= pr.ColumnCount(path)) return false;
    char op = 0;
    std::string numberText = text;
    // An entry such as "*=2" or "-=0.5" applies that operator to each value; any other text sets
    // the value.
    if (text.size() >= 2 && text[1] == '=' &&
        (text[0] == '*' || text[0] == '+' || text[0] == '-' || text[0] == '/')) {
        op = text[0];
        numberText = text.substr(2);
    }
    auto parsed = common::parseStrict(numberText);
    if (!parsed) return false;
    const double number = *parsed;
    if (op == '/' && number == 0.0) return false;
    // The range checks test the typed number: X and Y within the map, velocity not negative; a NaN
    // fails each of them.
    if (column == kColX && !(number >= 0 && number < pr.MapWidth)) return false;
    if (column == kColY && !(number >= 0 && number < pr.MapHeight)) return false;
    if (column == kColVelocity && !(number >= 0)) return false;
    bool changed = false;
    const auto col = static_cast<std::size_t>(column);
    for (auto& p : pr.Paths[path].Points) {
        if (!p.Selected) continue;
        // A point whose Values is too short is padded with zeros up to the column.
        if (p.Values.size() <= col) p.Values.resize(col + 1, 0.0);
        double& v = p.Values[col];
        switch (op) {
        case '*':
            v = v * number;
            changed = true;
            break;
        case '+':
            v = v + number;
            changed = true;
            break;
        case '-':
            v = v - number;
            changed = true;
            break;
        case '/':
            v = v / number;
            changed = true;
            break;
        default:
            if (v != number) changed = true;
            v = number;
        }
    }
    // Only X, Y, Z and velocity edits mark the timeline stale; a plain set that keeps the value
    // counts as no change.
    if (column < 4 && changed) MarkTimelineStale(pr);
    return true;
}

void MarkTimelineStale(Project& pr) {
    // The callback fires only on the change from fresh to stale, not on repeated calls.
    if (!pr.TimelineStale) {
        pr.TimelineStale = true;
        if (pr.onTimelineStale) pr.onTimelineStale();
    }
}

int CommandColumn(const Project& pr, int command) {
    int col = kFirstParamColumn;
    // Sums the parameter counts before the command: with commands of 2 and 3 parameters, command 2
    // starts at 4 + 5 = 9; an index past the list gives the column after all parameters.
    for (int c = 0; c < command && c < pr.CommandCount(); ++c)
        col += static_cast<int>(pr.Commands[c].ParamList.size());
    return col;
}

void AddCommand(Project& pr, const std::string& name) {
    TCommands c;
    c.Name = name;
    pr.Commands.push_back(std::move(c));
    pr.RecountParams();
}

void DeleteCommand(Project& pr, int command) {
    if (command < 0 || command >= pr.CommandCount()) return;
    const int col = CommandColumn(pr, command);
    const int count = static_cast<int>(pr.Commands[command].ParamList.size());
    for (auto& p : pr.Paths[kCameraPath].Points) {
        // The command's columns are clamped to each point's length, so a short point loses only
        // what it has.
        const int from = std::min<int>(col, static_cast<int>(p.Values.size()));
        const int to = std::min<int>(col + count, static_cast<int>(p.Values.size()));
        p.Values.erase(p.Values.begin() + from, p.Values.begin() + to);
    }
    pr.Commands.erase(pr.Commands.begin() + command);
    pr.RecountParams();
}

void AddParam(Project& pr, int command, const std::string& name, double def) {
    if (command < 0 || command >= pr.CommandCount()) return;
    // The new parameter's column follows the command's last one; shorter points are padded with
    // zeros to reach it before the default is inserted.
    const int col = CommandColumn(pr, command) + static_cast<int>(pr.Commands[command].ParamList.size());
    for (auto& p : pr.Paths[kCameraPath].Points) {
        if (static_cast<int>(p.Values.size()) < col) p.Values.resize(static_cast<std::size_t>(col), 0.0);
        p.Values.insert(p.Values.begin() + col, def);
    }
    pr.Commands[command].ParamList.push_back({name, def});
    pr.RecountParams();
}

void DeleteParam(Project& pr, int command, int param) {
    if (command < 0 || command >= pr.CommandCount()) return;
    auto& list = pr.Commands[command].ParamList;
    if (param < 0 || param >= static_cast<int>(list.size())) return;
    const int col = CommandColumn(pr, command) + param;
    for (auto& p : pr.Paths[kCameraPath].Points)
        if (col < static_cast<int>(p.Values.size())) p.Values.erase(p.Values.begin() + col);
    list.erase(list.begin() + param);
    pr.RecountParams();
}

void ReplaceCommands(Project& pr, std::vector<TCommands> commands) {
    // Where each (command name, occurrence, parameter name, occurrence) sat.
    using Key = std::tuple<std::string, int, std::string, int>;
    std::map<Key, int> oldColumns;
    {
        std::map<std::string, int> cmdSeen;
        int col = kFirstParamColumn;
        for (const auto& c : pr.Commands) {
            // Occurrence counts tell apart commands and parameters with the same name: the second
            // command named A maps to the old second A.
            const int co = cmdSeen[c.Name]++;
            std::map<std::string, int> prmSeen;
            for (const auto& prm : c.ParamList)
                oldColumns[{c.Name, co, prm.Name, prmSeen[prm.Name]++}] = col++;
        }
    }
    std::vector<int> source; // old column or -1 for each new custom column
    std::vector<double> defs;
    {
        std::map<std::string, int> cmdSeen;
        for (const auto& c : commands) {
            const int co = cmdSeen[c.Name]++;
            std::map<std::string, int> prmSeen;
            for (const auto& prm : c.ParamList) {
                auto it = oldColumns.find({c.Name, co, prm.Name, prmSeen[prm.Name]++});
                source.push_back(it == oldColumns.end() ? -1 : it->second);
                defs.push_back(prm.Default);
            }
        }
    }
    for (auto& p : pr.Paths[kCameraPath].Points) {
        // X, Y, Z and velocity are kept, padded with zeros; each new column then takes the old
        // value it maps to if the point has it, else the new parameter's default. Old columns with
        // no match are dropped.
        std::vector<double> v(p.Values.begin(), p.Values.begin() + std::min<std::size_t>(4, p.Values.size()));
        v.resize(4, 0.0);
        for (std::size_t k = 0; k < source.size(); ++k) {
            const int s = source[k];
            v.push_back(s >= 0 && static_cast<std::size_t>(s) < p.Values.size()
                            ? p.Values[static_cast<std::size_t>(s)]
                            : defs[k]);
        }
        p.Values = std::move(v);
    }
    pr.Commands = std::move(commands);
    pr.RecountParams();
}

} // namespace vistaglide
