#include "io/projectfile.h"
#include "common/fileio.h"
#include "common/numtext.h"
#include "common/prompter.h"
#include "io/commandstore.h"
#include "io/terrainimport.h"
#include "model/maprender.h"
#include "model/splines.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

namespace vistaglide {

namespace {
constexpr const char* G = "Globals";
// Point counts come from files that may be damaged.
constexpr std::int64_t kMaxPoints = 1000000;
// Largest terrain a project may name: a grid of no more cells (the squares
// between four points) than a terrain 16385 points a side has, so that
// long, narrow terrains up to the 65535 points a side the file allows fit
// too. Its heights take about 2 GiB.
constexpr std::uint64_t kMaxGridCells = 16384ull * 16384ull;
constexpr const char* kMaxGridText = "16385 x 16385";
// Largest number of point values (points of both paths times their
// columns): far beyond any real project, and a few hundred megabytes.
constexpr std::uint64_t kMaxPointValues = 1ull << 24;

std::string pointSection(int p, std::size_t k) {
    return "CPoint" + std::to_string(p) + "-" + std::to_string(k);
}

// The numbers k below `count` of the sections "CPoint<p>-<k>" the document
// holds, ascending. A file written here holds every one of them; a count
// beyond the sections present (a damaged or hand-made file) does not make
// points out of nothing.
std::vector<std::size_t> presentPoints(const std::vector<std::string>& sections, int p, std::int64_t count) {
    const std::string prefix = "cpoint" + std::to_string(p) + "-";
    std::vector<std::size_t> out;
    for (const std::string& name : sections) {
        if (name.size() <= prefix.size() || name.size() > prefix.size() + 10) continue;
        bool match = true;
        for (std::size_t i = 0; i < prefix.size() && match; ++i)
            match = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i]))) == prefix[i];
        if (!match) continue;
        const std::string_view digits = std::string_view(name).substr(prefix.size());
        if (digits.size() > 1 && digits[0] == '0') continue; // not a name the writer makes
        std::int64_t k = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') {
                match = false;
                break;
            }
            k = k * 10 + (c - '0');
        }
        if (match && k < count) out.push_back(static_cast<std::size_t>(k));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::int64_t pointCount(const common::IniFile& ini, int p) {
    return std::clamp<std::int64_t>(ini.readInt("Main", "CNumber" + std::to_string(p), 0), 0, kMaxPoints);
}
} // namespace

common::IniFile ProjectToIni(const Project& pr) {
    common::IniFile ini;
    ini.writeDouble(G, "Zoom", pr.Zoom);
    ini.writeDouble(G, "SkyAlt", pr.SkyAlt);
    ini.writeInt(G, "SkySize", pr.SkySize);
    ini.writeBool(G, "SmoothShading", pr.SmoothShading);
    ini.writeInt(G, "PolySize", pr.PolySize);
    ini.writeString(G, "CurrentTerrain", pr.CurrentTerrain);
    ini.writeDouble(G, "MapZoom", pr.MapZoom);
    ini.writeDouble(G, "MapDiv", pr.MapDiv);
    ini.writeDouble(G, "WaterLevel", pr.WaterLevel);
    ini.writeBool(G, "AutoBank", pr.AutoBank);
    ini.writeDouble(G, "Gravity", pr.Gravity);
    ini.writeDouble(G, "FrameRate", pr.FrameRate);
    ini.writeInt(G, "TargetMode", pr.TargetMode);
    ini.writeString(G, "ScriptLocation", pr.ScriptLocation);
    ini.writeString(G, "BitmapLocation", pr.BitmapLocation);
    ini.writeDouble(G, "DefaultHeight", pr.DefaultHeight);
    ini.writeDouble(G, "DefaultVelocity", pr.DefaultVelocity);
    ini.writeInt(G, "MapWidth", pr.MapWidth);
    ini.writeInt(G, "MapHeight", pr.MapHeight);
    // The preview's detail, after the settings older files know.
    ini.writeInt(G, "Detail", pr.Detail);
    ini.writeDouble(G, "DetailError", pr.DetailError);
    SaveCommands(pr, ini);
    const int values = pr.ParamTotal + 4;
    for (int p = 0; p < 2; ++p) {
        const auto& pts = pr.Paths[p].Points;
        ini.writeInt("Main", "CNumber" + std::to_string(p), static_cast<std::int64_t>(pts.size()));
        ini.writeBool("Main", "CJoined" + std::to_string(p), pr.Paths[p].Joined);
        for (std::size_t k = 0; k < pts.size(); ++k) {
            const std::string sec = pointSection(p, k);
            ini.writeBool(sec, "Selected", pts[k].Selected);
            for (int j = 0; j < values; ++j) {
                // Target points use X, Y and Z only; what they carry beyond is kept.
                const double v = static_cast<std::size_t>(j) < pts[k].Values.size() ? pts[k].Values[j] : 0.0;
                ini.writeDouble(sec, "Param" + std::to_string(j), v);
            }
        }
    }
    return ini;
}

bool SaveProject(const Project& pr, const std::string& file, std::string* error) {
    return ProjectToIni(pr).save(file, error);
}

std::string CannotOpenProjectText(const std::string& file, const std::string& why) {
    return "Cannot open project file \"" + file + "\": " + why;
}

std::string ProjectSizeError(const common::IniFile& ini) {
    const std::int64_t width = ini.readInt(G, "MapWidth", defaults::MapWidth);
    const std::int64_t height = ini.readInt(G, "MapHeight", defaults::MapHeight);
    // The sizes are kept as 16-bit numbers, as the reader below does.
    const std::uint64_t w = static_cast<std::uint16_t>(width), h = static_cast<std::uint16_t>(height);
    if (w > 1 && h > 1 && (w - 1) * (h - 1) > kMaxGridCells)
        return "its terrain of " + common::formatInt(width) + " x " + common::formatInt(height) +
               " points is larger than " + kMaxGridText + " points";
    std::uint64_t values = 4;
    for (const TCommands& c : ReadCommands(ini, true))
        values += c.ParamList.size();
    const std::vector<std::string> sections = ini.sections();
    std::uint64_t points = 0;
    for (int p = 0; p < 2; ++p)
        points += presentPoints(sections, p, pointCount(ini, p)).size();
    if (points * values > kMaxPointValues)
        return "its " + common::formatInt(static_cast<std::int64_t>(points)) + " control points of " +
               common::formatInt(static_cast<std::int64_t>(values)) + " values each are more than " +
               common::formatInt(static_cast<std::int64_t>(kMaxPointValues)) + " values";
    return {};
}

std::optional<int> ReadProject(Project& pr, const common::IniFile& ini, std::string* error) {
    if (std::string e = ProjectSizeError(ini); !e.empty()) {
        if (error) *error = std::move(e);
        return std::nullopt;
    }
    ResetProject(pr);
    pr.Zoom = ini.readDouble(G, "Zoom", defaults::Zoom);
    pr.SkyAlt = ini.readDouble(G, "SkyAlt", defaults::SkyAlt);
    pr.SkySize = static_cast<std::int32_t>(ini.readInt(G, "SkySize", defaults::SkySize));
    pr.SmoothShading = ini.readBool(G, "SmoothShading", defaults::SmoothShading);
    pr.PolySize = static_cast<std::int32_t>(ini.readInt(G, "PolySize", defaults::PolySize));
    pr.CurrentTerrain = ini.readString(G, "CurrentTerrain", "");
    pr.MapZoom = ini.readDouble(G, "MapZoom", defaults::MapZoom);
    pr.MapDiv = ini.readDouble(G, "MapDiv", defaults::MapDiv);
    // A zoom that cannot give a map picture would stop every later step.
    if (!std::isfinite(pr.MapZoom) || pr.MapZoom < 1.0 / 256 || pr.MapZoom > 65536) {
        pr.MapZoom = defaults::MapZoom;
        pr.MapDiv = defaults::MapDiv;
    }
    pr.WaterLevel = ini.readDouble(G, "WaterLevel", defaults::WaterLevel);
    pr.AutoBank = ini.readBool(G, "AutoBank", defaults::AutoBank);
    pr.Gravity = ini.readDouble(G, "Gravity", defaults::Gravity);
    pr.FrameRate = ini.readDouble(G, "FrameRate", defaults::FrameRate);
    pr.TargetMode = static_cast<std::uint8_t>(ini.readInt(G, "TargetMode", defaults::TargetMode));
    pr.ScriptLocation = ini.readString(G, "ScriptLocation", "");
    pr.BitmapLocation = ini.readString(G, "BitmapLocation", "");
    pr.DefaultHeight = ini.readDouble(G, "DefaultHeight", defaults::DefaultHeight);
    pr.DefaultVelocity = ini.readDouble(G, "DefaultVelocity", defaults::DefaultVelocity);
    // A detail the preview does not offer reads as the default.
    const std::int64_t detail = ini.readInt(G, "Detail", defaults::Detail);
    pr.Detail = detail == 0 || detail == 1 ? static_cast<std::int32_t>(detail) : defaults::Detail;
    pr.DetailError = ini.readDouble(G, "DetailError", defaults::DetailError);
    if (!(pr.DetailError >= defaults::MinDetailError && pr.DetailError <= defaults::MaxDetailError))
        pr.DetailError = defaults::DetailError;
    pr.MapWidth = static_cast<std::uint16_t>(ini.readInt(G, "MapWidth", defaults::MapWidth));
    pr.MapHeight = static_cast<std::uint16_t>(ini.readInt(G, "MapHeight", defaults::MapHeight));
    // A flat grid stands in until the terrain is imported, which sets the
    // real size; it holds no memory.
    pr.Heights.resize(pr.MapWidth, pr.MapHeight);
    const std::optional<int> scale = ScaleIndexForZoom(pr.MapZoom);

    LoadCommands(pr, ini);
    const int values = pr.ParamTotal + 4;
    const std::vector<std::string> sections = ini.sections();
    for (int p = 0; p < 2; ++p) {
        const std::int64_t count = pointCount(ini, p);
        pr.Paths[p].Joined = ini.readBool("Main", "CJoined" + std::to_string(p), false);
        const std::vector<std::size_t> present = presentPoints(sections, p, count);
        auto& pts = pr.Paths[p].Points;
        pts.resize(present.size());
        for (std::size_t k = 0; k < pts.size(); ++k) {
            const std::string sec = pointSection(p, present[k]);
            pts[k].Selected = ini.readBool(sec, "Selected", false);
            pts[k].Hot = 0;
            pts[k].Values.resize(static_cast<std::size_t>(values));
            for (int j = 0; j < values; ++j)
                pts[k].Values[j] = ini.readDouble(sec, "Param" + std::to_string(j), 0.0);
        }
    }
    pr.TimelineStale = true;
    return scale;
}

std::string TerrainMovedText(const std::string& terrain) {
    return "\"" + terrain + "\": " + kMsgTerrainMoved;
}

std::string ProjectTerrainPath(const std::string& terrain, const std::string& projectFile) {
    if (terrain.empty()) return {};
    // A relative name is the project's: it is looked up beside the project
    // file first, and only then from the working folder.
    if (terrain[0] != common::kPathSeparator) {
        const auto slash = projectFile.find_last_of(common::kPathSeparator);
        if (slash != std::string::npos) {
            const std::string beside =
                common::joinPath(projectFile.substr(0, slash == 0 ? 1 : slash), terrain);
            if (common::fileExists(beside)) return beside;
        }
    }
    if (common::fileExists(terrain)) return terrain;
    return {};
}

LoadResult LoadProject(Project& pr, const std::string& file, common::Prompter* prompter,
                       const common::Progress& progress, bool drawMap) {
    LoadResult r;
    if (!common::fileExists(file)) {
        r.error = CannotOpenProjectText(file, "no such file");
        return r;
    }
    common::IniFile ini;
    if (!ini.load(file, &r.error)) return r;
    std::string sizeError;
    r.scaleIndex = ReadProject(pr, ini, &sizeError);
    if (!sizeError.empty()) {
        r.error = CannotOpenProjectText(file, sizeError);
        return r;
    }
    r.ok = true;
    const std::string terrain = ProjectTerrainPath(pr.CurrentTerrain, file);
    if (!terrain.empty()) {
        r.terrainFound = true;
        ImportResult imp = ImportTerrainFile(pr, terrain, progress);
        r.terrainImported = imp.ok;
        if (!imp.ok) {
            r.terrainMessage = imp.message;
            if (prompter) prompter->message("Vistaglide", imp.message, common::Icon::Error);
        }
    } else if (!pr.CurrentTerrain.empty()) {
        // A project that never had a terrain has nothing to look for.
        r.terrainMessage = TerrainMovedText(pr.CurrentTerrain);
        if (prompter) prompter->message("Vistaglide", r.terrainMessage, common::Icon::Warning);
    }
    if (drawMap)
        ScaleBitmap(pr, {});
    else
        FindHeightRange(pr);
    BuildCurves(pr);
    return r;
}

} // namespace vistaglide
