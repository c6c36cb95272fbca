/*
 * Turns the loaded terrain and the first camera and look-at points into a ray-tracer scene: a
 * 24-bit Targa picture of the heights and a text scene that loads that picture as a height field.
 * writePovScene checks the preconditions and writes the picture. It then asks whether to smooth
 * and writes the scene text, reporting each failure through the prompter. targaBytes builds the
 * picture in memory, while writeTarga streams it row by row; both use the same header and
 * per-elevation lookup table. The scene's camera sky vector comes from upVector, so the first
 * camera point's bank tilts the rendered view.
 */
#include "routely/povexport.h"

#include "common/fileio.h"
#include "common/rounding.h"
#include "routely/numtext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace routely {

using common::Icon;

// For a in 0…π this returns -a; otherwise it returns 2π - a. For example, a = 3π/2 gives π/2, and
// a = -π/2 gives 5π/2, which has the same sine and cosine as π/2.
double negateAngle(double a) {
    return (a >= 0 && a <= kPi) ? -a : 2 * kPi - a;
}

// Rotates the straight-up vector (0,0,1) by pitch, then by the negated bank, then by heading,
// giving the camera's sky direction. Heading is the map bearing from camera to target less π/2.
// Pitch is π/2 less the bearing in the vertical plane from (0, camera height) to (horizontal
// distance, target height).
Vec3 upVector(const Vec3& cam, const Vec3& target, double bank) {
    double h = Bearing(cam.x, cam.y, target.x, target.y) - kPi / 2;
    double p = 0;
    // Equal heights skip the vertical bearing and keep the pitch at 0. So a level, unbanked view
    // comes out as exactly (0,0,1): every rotation below then has cosine 1 and sine 0 on that
    // vector.
    if (cam.z != target.z) {
        const double dist = std::hypot(target.x - cam.x, target.y - cam.y);
        p = kPi / 2 - Bearing(0, cam.z, dist, target.z);
    }
    // Both angles are flipped before the rotations below, which turn counter-clockwise for
    // positive angles.
    h = negateAngle(h);
    p = negateAngle(p);
    Vec3 v{0, 0, 1};
    // pitch in the x-z plane
    Vec3 a{v.x * std::cos(p) + v.z * std::sin(p), v.y, v.z * std::cos(p) - v.x * std::sin(p)};
    // -bank in the y-z plane
    const double b = -bank;
    Vec3 c{a.x, a.y * std::cos(b) - a.z * std::sin(b), a.z * std::cos(b) + a.y * std::sin(b)};
    // heading in the x-y plane
    return {c.x * std::cos(h) - c.y * std::sin(h), c.y * std::cos(h) + c.x * std::sin(h), c.z};
}

// Takes each point's x, y and height as its 3D position, and converts the camera point's bank from
// degrees to radians.
Vec3 skyVector(const PathPoint& cam, const PathPoint& look) {
    return upVector({cam.x, cam.y, cam.height}, {look.x, look.y, look.height}, cam.bank * kDegToRad);
}

namespace {

// Size of the fixed picture header; targaBytes reserves it ahead of the first pixel row.
constexpr std::size_t kTargaHeader = 18;

// Fields in order: no image id, no colour map, type 2 (uncompressed true colour), nine zero bytes
// for colour-map spec and origin, width, height, 24 bits per pixel, and descriptor 0x20 for top
// row first. out must hold kTargaHeader bytes.
void targaHeader(const Terrain& t, std::uint8_t* out) {
    common::ByteWriter w(kTargaHeader);
    w.u8(0);
    w.u8(0);
    w.u8(2);
    w.zeros(9);
    w.u16(static_cast<std::uint16_t>(t.width()));
    w.u16(static_cast<std::uint16_t>(t.length()));
    w.u8(24);
    w.u8(0x20);
    std::memcpy(out, w.data().data(), kTargaHeader);
}

// The picture's 16-bit value of every possible elevation (index e + 32768):
// the lowest point 0, the highest 65535. Worked out once per elevation, not
// once per point.
std::vector<std::uint16_t> targaLevels(const Terrain& t) {
    const int lo = t.rawLowest, hi = t.rawHighest;
    const double span = static_cast<double>(hi) - lo;
    const common::HalfEvenRounder round;
    std::vector<std::uint16_t> levels(65536);
    // Worked example with lowest -100 and highest 300 (span 400): e = 100 maps to 200 × 65536 /
    // 400 = 32768, and e = 300 gives 65536, clamped to 65535. Elevations outside the terrain's
    // range clamp to 0 or 65535.
    for (int e = -32768; e <= 32767; ++e) {
        std::int64_t v = 0;
        // A flat terrain has no span: every point is the lowest.
        if (span != 0) v = round((e - lo) * 65536.0 / span);
        levels[static_cast<std::size_t>(e + 32768)] =
            static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 65535));
    }
    return levels;
}

// One picture row (top first): blue 0, the value's low byte as green and its
// high byte as red.
void targaRow(const Terrain& t, const std::vector<std::uint16_t>& levels, int row, std::uint8_t* out) {
    const std::size_t w = static_cast<std::size_t>(t.width());
    // Raw row 0 becomes the picture's top line, because the header marks the picture as stored top
    // first.
    const std::int16_t* raw = &t.raw[static_cast<std::size_t>(row) * w];
    for (std::size_t x = 0; x < w; ++x, out += 3) {
        // Adding 32768 turns the signed raw value into its table index, so -32768 reads slot 0.
        const std::uint16_t v = levels[static_cast<std::size_t>(raw[x] + 32768)];
        out[0] = 0;
        out[1] = static_cast<std::uint8_t>(v & 255);
        out[2] = static_cast<std::uint8_t>(v >> 8);
    }
}

} // namespace

// Row r lands at byte 18 + r × rowBytes. For example, width 257 gives 771-byte rows, so row 2
// starts at byte 1560.
common::Bytes targaBytes(const Terrain& t) {
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(t.width());
    common::Bytes out(kTargaHeader + rowBytes * static_cast<std::size_t>(t.length()));
    targaHeader(t, out.data());
    const auto levels = targaLevels(t);
    for (int row = 0; row <= t.mapMaxY; ++row)
        targaRow(t, levels, row, out.data() + kTargaHeader + rowBytes * static_cast<std::size_t>(row));
    return out;
}

// Produces the same bytes as targaBytes but reuses one row buffer instead of holding the whole
// picture. A failed open or write returns false at once with error filled and never reaches
// commit. Commit's own result is returned.
bool writeTarga(const Terrain& t, const std::string& path, std::string* error) {
    common::AtomicFileWriter file;
    if (!file.open(path, error)) return false;
    std::uint8_t header[kTargaHeader];
    targaHeader(t, header);
    if (!file.write(std::span<const std::uint8_t>(header, kTargaHeader), error)) return false;
    const auto levels = targaLevels(t);
    common::Bytes row(3 * static_cast<std::size_t>(t.width()));
    for (int r = 0; r <= t.mapMaxY; ++r) {
        targaRow(t, levels, r, row.data());
        if (!file.write(row, error)) return false;
    }
    return file.commit(error);
}

// The preamble holds the texture include, global ambient light and trace depth, and the background
// colour; every line ends with br.
std::string povSceneSettings(const std::string& br) {
    std::string s;
    s += "// Include file describes textures to be used." + br;
    s += "#include \"routepov.inc\"" + br + br;
    s += "global_settings {" + br + " ambient_light rgb <0.9,0.9,0.9>" + br + " max_trace_level 10" + br +
         "}" + br + br;
    s += "background { color <0.2,0.8,1> }" + br + br;
    return s;
}

std::string povTerrainObjects(const Routely& r, bool smooth, const std::string& br) {
    const Terrain& t = r.terrain;
    const double lo = t.lowest(), hi = t.highest();
    std::string s;
    if (r.waterLevel != kNoWater) {
        s += "object {     // Water" + br + " plane { z,0" + br + "  translate " + format4(r.waterLevel) +
             "*z" + br + " }" + br + " material { water_material }" + br + "}" + br + br;
    }
    s += "object {    // The heightfield" + br + " height_field {" + br + "  tga \"RouteTerrain.tga\"" + br;
    double w = 0;
    // water_level is the fraction of the height range below the water. For example, lowest 0,
    // highest 200 and water 50 give 0.25; no water or a flat terrain gives 0.
    if (r.waterLevel != kNoWater && hi != lo) w = (r.waterLevel - lo) / (hi - lo);
    s += "  water_level " + format4(w) + br;
    if (smooth) s += "  smooth" + br;
    s += " }" + br + " rotate <-90,0,0>" + br + " translate <-0.5,-0.5,0>" + br +
         " material { heightfield_material }" + br;
    // The field spans the unit square with its height turned to -z: stretch
    // it so that grid point (x, y) lies at (x, y) and the picture's 0 ... 1
    // at the lowest ... highest height, the same absolute heights as the
    // camera, the target and the water. A side of one point or a flat
    // terrain keeps a unit scale (POV-Ray refuses a zero one).
    const int sx = std::max(t.mapMaxX, 1), sy = std::max(t.mapMaxY, 1);
    const double span = hi > lo ? static_cast<double>(hi) - lo : 1.0;
    s += " scale <" + plainText(sx) + "," + plainText(sy) + "," + fineText(-span) + ">" + br;
    // With mapMaxX 256, the unit field first spans -0.5…0.5, is scaled to -128…128, then moved by
    // 128 to 0…256. Heights 0…1 become 0…-1 after the rotation, 0…span after the negative scale,
    // and lowest…highest after adding lo.
    s += " translate <" + format4(sx / 2.0) + "," + format4(sy / 2.0) + "," + fineText(lo) + ">" + br;
    s += "}" + br;
    return s;
}

// Only cam[1] and look[1], the first point of each 1-based path, place the camera. Without a
// moving sun, the sun stays at heading 0 and altitude 90, straight overhead.
std::string povText(const Routely& r, bool smooth) {
    const std::string br = "\r\n";
    const Terrain& t = r.terrain;
    const PathPoint& c = r.cam[1];
    const PathPoint& l = r.look[1];
    const Vec3 sky = skyVector(c, l);
    double sunHeading = 0, sunAltitude = 90;
    if (r.sun.moves) {
        sunHeading = boxNumber(r.sun.startHeading);
        sunAltitude = boxNumber(r.sun.startAltitude);
    }
    std::string s;
    s += "// POV file created by the Routely, v3.23" + br + br;
    s += povSceneSettings(br);
    s += "camera {" + br;
    s += " location <" + fineText(c.x) + "," + fineText(c.y) + "," + fineText(c.height) + ">" + br;
    // A right vector of length 4/3 gives a 4:3 picture; its negative x flips the camera's
    // handedness.
    s += " right <-1.333333,0.0,0.0>" + br;
    s += " sky <" + fineText(sky.x) + "," + fineText(sky.y) + "," + fineText(sky.z) + ">" + br;
    s += " look_at <" + fineText(l.x) + "," + fineText(l.y) + "," + fineText(l.height) + ">" + br;
    // The view angle follows from zoom, for example zoom 1 gives 90 degrees.
    s += " angle " + format4(fovFromZoom(c.zoom)) + br;
    s += "}" + br + br;
    // The light starts 10000 units along +y, is tilted by the altitude about x, turned by the
    // negated heading about z, then moved over the map's centre.
    s += "light_source {" + br + " <0,10000,0>," + br + " color rgb <1,1,0.9>*1.5" + br;
    s += " rotate " + fineText(sunAltitude) + "*x" + br;
    s += " rotate " + fineText(-sunHeading) + "*z" + br;
    s += " translate <" + format4(t.mapMaxX / 2.0) + "," + format4(t.mapMaxY / 2.0) + ",0>" + br;
    s += "}" + br + br;
    s += povTerrainObjects(r, smooth, br);
    return s;
}

// Both paths need a point even when no look-at path is in use, because povText always reads
// look[1].
bool povSceneAllowed(Routely& r) {
    if (!r.terrainLoaded) {
        r.prompter().message("Error", "No terrain loaded.", Icon::Error);
        return false;
    }
    if (r.camCount < 1 || r.lookCount < 1) {
        r.prompter().message("Error", "Need at least one camera point and one lookat point to do this.",
                             Icon::Error);
        return false;
    }
    return true;
}

bool writePovScene(Routely& r, const std::string& dir) {
    if (!povSceneAllowed(r)) return false;
    std::string folder = dir;
    // Trailing separators are stripped, but the size check keeps a lone "/" so a root folder
    // survives.
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    const std::string tga = common::joinPath(folder, "RouteTerrain.tga");
    const std::string pov = common::joinPath(folder, "RoutePOV.pov");
    std::string error;
    if (!writeTarga(r.terrain, tga, &error)) {
        r.prompter().message("Error", error, Icon::Error);
        return false;
    }
    // Smoothing is asked only after the picture was written, so a failed picture ends the export
    // without the question.
    const bool smooth = r.prompter().ask("Smooth", "Smooth the heightfield?", common::Buttons::YesNo,
                                         Icon::Question) == common::Answer::Yes;
    if (!common::writeFileAtomic(pov, povText(r, smooth), &error)) {
        r.prompter().message("Error", error, Icon::Error);
        return false;
    }
    r.prompter().message("Finished", "POV Output Complete", Icon::Information);
    return true;
}

} // namespace routely
