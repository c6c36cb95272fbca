/*
 * Exports a flight to POV-Ray as an animation folder and renders its frames. writePovAnimation
 * runs the flight through RenderAnimation twice: once to count frames, and once with onScriptFrame
 * set to collect one line per frame of camera, target, sky, angle and sun. It then writes the
 * terrain image, that data file, a scene that picks its line by frame_number, an ini file and,
 * only if absent, a material include. povFrameTasks turns the chosen frame range into one renderer
 * command per frame. renderPovAnimation runs those commands on a job farm, then strips the
 * render-time chunks from each finished PNG and marks a frame failed when stripping fails.
 */
#include "routely/povanim.h"

#include "common/fileio.h"
#include "common/numtext.h"
#include "routely/numtext.h"
#include "routely/povexport.h"

#include <algorithm>
#include <filesystem>

namespace routely {

namespace fs = std::filesystem;

namespace {

// Plain materials for a folder without the user's own routepov.inc.
constexpr const char* kDefaultMaterials =
    R"pov(// Materials for the scenes Routely exports: the scenes include this file
// and use water_material and heightfield_material. Edit it to taste; Routely
// never replaces it.
#declare water_material = material {
  texture {
    pigment { color rgb <0.1, 0.25, 0.55> }
    finish { reflection 0.3 specular 0.6 roughness 0.01 }
  }
}
#declare heightfield_material = material {
  texture {
    pigment {
      gradient z
      color_map {
        [0.00 color rgb <0.35, 0.45, 0.20>]
        [0.60 color rgb <0.45, 0.40, 0.30>]
        [1.00 color rgb <0.95, 0.95, 0.95>]
      }
      scale 45
    }
    finish { ambient 0.25 diffuse 0.8 }
  }
}
)pov";

// Counts decimal digits: 250 gives 3, and anything below 10, including 0 and negatives, gives 1.
int digits(int n) {
    int d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

// Left-pads with zeros and never truncates: padded(7, 3) is "007", and padded(1234, 3) stays
// "1234".
std::string padded(int k, int width) {
    std::string s = common::formatInt(k);
    return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(s.size()))), '0') + s;
}

// Scene lines end in CRLF, and the terrain objects come from povTerrainObjects with the smooth
// setting.
std::string sceneText(const Routely& r, const PovAnimationSettings& s) {
    const std::string br = "\r\n";
    const Terrain& t = r.terrain;
    std::string p;
    p += "// POV-Ray animation of a flight, created by Routely. Each frame reads its" + br;
    p += "// camera and sun from RouteFlight.dat, one line per frame: the frame number," + br;
    p += "// camera x, y, height, look-at x, y, height, sky vector x, y, z, viewing" + br;
    p += "// angle, sun altitude and sun heading. Render it with RouteFlight.ini." + br + br;
    p += povSceneSettings(br);
    p += "#fopen RouteData \"RouteFlight.dat\" read" + br;
    p += "#declare RouteFrame = 0;" + br;
    // Reads RouteFlight.dat one line at a time until the frame number read equals the frame being
    // rendered. Once reading runs past the end, RouteData becomes undefined and the #ifndef stops
    // the render with an error.
    p += "#while (RouteFrame != frame_number)" + br;
    p += " #ifndef (RouteData)" + br;
    p += "  #error \"RouteFlight.dat holds no line for this frame\"" + br;
    p += " #end" + br;
    p += " #read (RouteData, RouteFrame, CamX, CamY, CamZ, LookX, LookY, LookZ, SkyX, SkyY, SkyZ, CamAngle, "
         "SunAltitude, SunHeading)" +
         br;
    p += "#end" + br;
    p += "#ifdef (RouteData)" + br + " #fclose RouteData" + br + "#end" + br + br;
    p += "camera {" + br;
    p += " location <CamX,CamY,CamZ>" + br;
    // The right vector's x is minus the picture's width over its height, so 640 × 480 writes
    // "-1.333333".
    p += " right <" + fineText(-static_cast<double>(s.width) / s.height) + ",0.0,0.0>" + br;
    p += " sky <SkyX,SkyY,SkyZ>" + br;
    p += " look_at <LookX,LookY,LookZ>" + br;
    p += " angle CamAngle" + br;
    p += "}" + br + br;
    // The light starts 10000 units along y, is tilted by the sun's altitude about x, is turned by
    // its heading about z, and is then moved over the terrain's middle.
    p += "light_source {" + br + " <0,10000,0>," + br + " color rgb <1,1,0.9>*1.5" + br;
    p += " rotate SunAltitude*x" + br;
    p += " rotate -SunHeading*z" + br;
    p += " translate <" + format4(t.mapMaxX / 2.0) + "," + format4(t.mapMaxY / 2.0) + ",0>" + br;
    p += "}" + br + br;
    p += povTerrainObjects(r, s.smooth, br);
    return p;
}

// Uses LF line ends, and Output_File_Type=N asks POV-Ray for PNG. Initial and Final cover the
// whole flight, so frame numbers and padded names follow all frames, while the Subset lines limit
// rendering to first..last.
std::string iniText(const PovAnimation& a) {
    const std::string br = "\n";
    std::string s;
    s += "; POV-Ray settings of a flight animation written by Routely. In this folder," + br;
    s += "; \"povray RouteFlight.ini\" renders the frames below into frames/." + br;
    s += "Input_File_Name=RouteFlight.pov" + br;
    s += "Output_File_Name=frames/RouteFlight" + br;
    s += "Output_File_Type=N" + br;
    s += "Width=" + common::formatInt(a.width) + br;
    s += "Height=" + common::formatInt(a.height) + br;
    s += "Initial_Frame=1" + br;
    s += "Final_Frame=" + common::formatInt(a.totalFrames) + br;
    s += "Subset_Start_Frame=" + common::formatInt(a.first) + br;
    s += "Subset_End_Frame=" + common::formatInt(a.last) + br;
    s += "Display=Off" + br;
    s += "Pause_When_Done=Off" + br;
    return s;
}

// Accepts strict whole numbers from 1 to 1000000. Anything else fails without touching out.
bool positiveInt(const std::string& t, int& out) {
    const auto v = common::parseStrictInt(t);
    if (!v || *v < 1 || *v > 1000000) return false;
    out = static_cast<int>(*v);
    return true;
}

} // namespace

// Pads the frame number to the digit count of totalFrames: with 250 frames, frame 7 is
// "RouteFlight007.png", and a one-frame flight has no number at all. povFrameTasks lists these
// paths as each task's output.
std::string PovAnimation::frameFile(int k) const {
    const std::string base = common::joinPath(common::joinPath(dir, kAnimFramesDir), "RouteFlight");
    if (totalFrames <= 1) return base + ".png";
    return base + padded(k, digits(totalFrames)) + ".png";
}

// Splits at the first x or X, so "640x480" gives 640 and 480. Each side must be 1 to 16384, and w
// and h change only on success.
bool parseSize(const std::string& text, int& w, int& h) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    int a = 0, b = 0;
    if (!positiveInt(text.substr(0, x), a) || !positiveInt(text.substr(x + 1), b)) return false;
    if (a > 16384 || b > 16384) return false;
    w = a;
    h = b;
    return true;
}

// "5" means frame 5 alone and "3-10" means frames 3 through 10. A reversed range such as "10-3",
// or a leading dash, fails and leaves first and last unchanged.
bool parseFrameRange(const std::string& text, int& first, int& last) {
    const std::size_t dash = text.find('-');
    int a = 0, b = 0;
    if (dash == std::string::npos) {
        if (!positiveInt(text, a)) return false;
        b = a;
    } else if (!positiveInt(text.substr(0, dash), a) || !positiveInt(text.substr(dash + 1), b)) {
        return false;
    }
    if (b < a) return false;
    first = a;
    last = b;
    return true;
}

bool writePovAnimation(Routely& r, const std::string& dir, const PovAnimationSettings& s, PovAnimation& out,
                       std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!r.terrainLoaded) return fail("No terrain loaded.");
    if (r.camCount < 1 || r.lookCount < 1)
        return fail("Need at least one camera point and one lookat point to do this.");
    if (s.width < 1 || s.height < 1) return fail("The picture size must be at least 1 x 1.");

    // The frames exactly as the Terragen script samples them.
    const int count = r.RenderAnimation(RenderMode::Count, 0);
    if (count < 1) {
        r.UpdateCurves();
        return fail("The flight has no frames to render.");
    }
    std::string data;
    int written = 0;
    // Each frame appends "k,v1,...,v12," with the twelve values in the order the scene's #read
    // expects. written keeps the last frame number, which becomes the flight's total.
    r.onScriptFrame = [&](const FrameInfo& f, int k) {
        const Vec3 sky = upVector(f.camera, f.target, f.bank);
        double sunAltitude = 90, sunHeading = 0;
        // A still sun is written as altitude 90 and heading 0 on every line.
        if (r.sun.moves) {
            sunAltitude = f.sunAltitude;
            sunHeading = f.sunHeading;
        }
        const double values[] = {f.camera.x, f.camera.y,          f.camera.z,  f.target.x,
                                 f.target.y, f.target.z,          sky.x,       sky.y,
                                 sky.z,      fovFromZoom(f.zoom), sunAltitude, sunHeading};
        data += common::formatInt(k);
        for (double v : values)
            data += "," + fineText(v);
        data += ",\n";
        written = k;
    };
    const int frames = r.RenderAnimation(RenderMode::Script, count);
    // The callback captures data and written by reference, so it is cleared before they go out of
    // scope. UpdateCurves then runs, as it does on the no-frames path.
    r.onScriptFrame = nullptr;
    r.UpdateCurves();
    if (frames < 1 || written < 1) return fail("The flight's frames could not be computed.");

    PovAnimation a;
    a.dir = dir;
    a.totalFrames = written;
    a.width = s.width;
    a.height = s.height;
    a.first = s.first;
    // A last of 0 or below means the end of the flight: first 1 and last 0 with 120 frames render
    // 1 through 120.
    a.last = s.last > 0 ? s.last : written;
    if (a.first < 1 || a.first > a.last || a.last > written)
        return fail("Frames " + common::formatInt(a.first) + "-" + common::formatInt(a.last) +
                    " lie outside the flight's frames 1-" + common::formatInt(written) + ".");

    std::error_code ec;
    // create_directories reports no error when the folder already exists, so the existence check
    // alone decides success.
    fs::create_directories(common::joinPath(dir, kAnimFramesDir), ec);
    if (!common::directoryExists(common::joinPath(dir, kAnimFramesDir)))
        return fail("Cannot make the folder \"" + common::joinPath(dir, kAnimFramesDir) +
                    "\": " + ec.message());
    std::string err;
    // The writes stop at the first failure, and files already written stay in place.
    if (!writeTarga(r.terrain, common::joinPath(dir, "RouteTerrain.tga"), &err) ||
        !common::writeFileAtomic(common::joinPath(dir, kAnimData), std::string_view(data), &err) ||
        !common::writeFileAtomic(common::joinPath(dir, kAnimScene), std::string_view(sceneText(r, s)),
                                 &err) ||
        !common::writeFileAtomic(common::joinPath(dir, kAnimIni), std::string_view(iniText(a)), &err))
        return fail(err);
    const std::string inc = common::joinPath(dir, "routepov.inc");
    // An existing routepov.inc is never overwritten, so edited materials survive a new export.
    if (!common::fileExists(inc) && !common::writeFileAtomic(inc, std::string_view(kDefaultMaterials), &err))
        return fail(err);
    out = a;
    return true;
}

// Each task renders exactly one frame from the shared ini: +SF and +EF set the subset to frame k,
// and -D turns off the display.
std::vector<common::jobs::Task> povFrameTasks(const PovAnimation& a, const std::string& povray) {
    std::vector<common::jobs::Task> tasks;
    for (int k = a.first; k <= a.last; ++k) {
        common::jobs::Task t;
        const std::string frame = common::formatInt(k);
        // One thread per task: the farm runs one task per processor.
        t.args = {povray, kAnimIni, "+SF" + frame, "+EF" + frame, "+WT1", "-D"};
        t.dir = a.dir;
        t.outputs = {a.frameFile(k)};
        t.name = "frame " + frame;
        tasks.push_back(std::move(t));
    }
    return tasks;
}

// Walks the PNG chunk by chunk. Each chunk is a 4-byte big-endian length, a 4-byte type, the body
// and a 4-byte CRC, 12 + len bytes in all. tIME chunks and tEXt chunks starting "Comment\0Render
// Date" are dropped whole, so the CRCs of the kept chunks stay valid.
bool stripRenderDate(const std::string& pngPath, std::string* error) {
    common::Bytes png;
    if (!common::readFile(pngPath, png, error)) return false;
    static const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (png.size() < 8 || !std::equal(sig, sig + 8, png.begin())) {
        if (error) *error = "\"" + pngPath + "\" is not a PNG file.";
        return false;
    }
    common::Bytes out(png.begin(), png.begin() + 8);
    std::size_t at = 8;
    bool changed = false;
    while (at < png.size()) {
        if (png.size() - at < 12) {
            if (error) *error = "\"" + pngPath + "\" ends inside a chunk.";
            return false;
        }
        const std::uint32_t len = (std::uint32_t(png[at]) << 24) | (std::uint32_t(png[at + 1]) << 16) |
                                  (std::uint32_t(png[at + 2]) << 8) | std::uint32_t(png[at + 3]);
        // The subtraction form avoids overflow in at + 12 + len for a huge length, and the check
        // above keeps it non-negative.
        if (len > png.size() - at - 12) {
            if (error) *error = "\"" + pngPath + "\" has a chunk longer than the file.";
            return false;
        }
        const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        const std::string_view body(reinterpret_cast<const char*>(png.data() + at + 8), len);
        const bool dated =
            type == "tIME" ||
            (type == "tEXt" && body.substr(0, 19) == std::string_view("Comment\0Render Date", 19));
        const std::size_t end = at + 12 + len;
        if (dated)
            changed = true;
        else
            out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(at),
                       png.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
        // Copying stops after IEND, so any bytes after it are dropped when the file is rewritten.
        if (type == "IEND") break;
    }
    // A file without dated chunks is left as it is, not rewritten.
    if (!changed) return true;
    return common::writeFileAtomic(pngPath, out, error);
}

common::jobs::RunResult renderPovAnimation(const PovAnimation& a, const common::jobs::Farm& farm,
                                           const common::jobs::RunOptions& options,
                                           const std::string& povray) {
    const auto tasks = povFrameTasks(a, povray);
    common::jobs::RunResult r = common::jobs::runTasks(farm, tasks, options);
    // Result i is paired with task i, so tasks[i].outputs[0] is that frame's file. Only frames
    // that rendered are stripped, and a strip failure turns Done into Failed with the error as the
    // message.
    for (std::size_t i = 0; i < r.tasks.size(); ++i) {
        if (r.tasks[i].state != common::jobs::TaskState::Done) continue;
        std::string err;
        if (!stripRenderDate(tasks[i].outputs[0], &err)) {
            r.tasks[i].state = common::jobs::TaskState::Failed;
            r.tasks[i].message = err;
        }
    }
    return r;
}

} // namespace routely
