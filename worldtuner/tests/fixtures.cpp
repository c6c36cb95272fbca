/*
 * Builds byte images of tag files in memory for the tests. Small encoders turn numbers into
 * little- or big-endian byte strings, and tag() wraps data in a name, a length and padding.
 * surface() and worldBody() nest those tags into layer and world structures, and
 * worldFile/surfaceFile prefix a 16-byte header. terrainFile hands the job to TerrainBuilder, and
 * loadImage parses a finished image into a tTagFile. Strings carry raw bytes, so embedded zero
 * bytes are kept.
 */
#include "fixtures.h"
#include "common/testing/terrainbuilder.h"

#include <algorithm>
#include <cstring>

namespace fx {

// Reuses i32 on the raw IEEE bits, so the float comes out little-endian; 1.0f has bits 0x3F800000
// and gives bytes 00 00 80 3F.
std::string f32(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    return i32(static_cast<int>(b));
}
// Emits the double's bits from the most significant byte down (k from 7 to 0), which is the
// opposite order to f32.
std::string f64be(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, 8);
    std::string s;
    for (int k = 7; k >= 0; --k)
        s += static_cast<char>((b >> (8 * k)) & 0xFF);
    return s;
}
// Keeps only the low 16 bits, so larger or negative values wrap; 300 gives bytes 2C 01.
std::string i16(int v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string i32(int v) {
    // Going through uint32 keeps the two's-complement bits, so -1 gives FF FF FF FF.
    auto u = static_cast<std::uint32_t>(v);
    return {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
            static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
}
std::string u32be(unsigned v) {
    return {static_cast<char>((v >> 24) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
            static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}
std::string floats(std::initializer_list<float> v) {
    std::string s;
    for (float f : v)
        s += f32(f);
    return s;
}
std::string rgb(int r, int g, int b) {
    return i16(r) + i16(g) + i16(b);
}

std::string tag(const std::string& name, const std::string& data) {
    // The length counts only the data. Padding is added to the whole tag, so a four-letter name
    // with 7 data bytes gives 4+4+7 = 15 bytes, padded to 16.
    std::string s = name + i32(static_cast<int>(data.size())) + data;
    while (s.size() % 4)
        s += '\0';
    return s;
}

std::string plug(const std::string& name, const std::string& code, const std::string& data) {
    // Unlike tag(), the length is big-endian and nothing pads the result, so a following value may
    // start at any offset.
    return name + code + u32be(static_cast<unsigned>(data.size())) + data;
}

std::string surface(const Layer& l) {
    std::string body;
    for (const Layer& c : l.children)
        body += surface(c);
    // The trailing zero is part of the stored length; "Grass" becomes 6 data bytes, padded to 8.
    body += tag("NAME", l.name + std::string(1, '\0'));
    body +=
        tag("TERM", tag("DIFC", rgb(l.r, l.g, l.b)) + tag("BMAM", f32(l.bmam)) + tag("MTER", f32(l.mter)));
    body +=
        tag("DENS", tag("COVR", f32(l.covr)) + tag("VARI", f32(l.vari)) + tag("SMSZ", f32(l.smsz)) +
                        tag("ALTE", floats({l.alte0, l.alte1})) + tag("ALTL", floats({l.altl0, l.altl1})) +
                        tag("ALTF", floats({l.altf0, l.altf1})) + tag("SLPE", floats({l.slpe0, l.slpe1})) +
                        tag("SLPL", floats({l.slpl0, l.slpl1})) + tag("SLPF", floats({l.slpf0, l.slpf1})));
    return tag("SRFL", body);
}

std::string worldBody(const World& w) {
    // Only the image size, detail and camera position come from World; target, lighting and camera
    // angle tags are fixed constants.
    std::string wldg = tag("IMWI", i32(w.imwi)) + tag("IMHI", i32(w.imhi)) + tag("LDET", f32(w.ldet)) +
                       tag("CAMX", f32(w.camx)) + tag("CAMY", f32(w.camy)) + tag("CAMZ", f32(w.camz)) +
                       tag("TARX", f32(1)) + tag("TARY", f32(2)) + tag("TARZ", f32(3)) + tag("ATAC", f32(4)) +
                       tag("CLAC", f32(4)) + tag("RLAN", f32(1)) + tag("RSKY", f32(1)) + tag("CAZZ", f32(0)) +
                       tag("TAZZ", f32(0));
    // BLDT and ANIM are optional so tests can build worlds that lack them.
    if (w.withBldt) wldg += tag("BLDT", f32(0));
    std::string s = tag("WLDG", wldg);
    s += tag("WATR", tag("LEVL", f32(w.levl)) + tag("MAXR", f32(0.8f)) + tag("MINR", f32(0.1f)) +
                         tag("TRNS", f32(5)) + tag("DIFC", rgb(10, 20, 30)));
    s += tag("ATLI", tag("CLDL", tag("GFSZ", i32(7)) + tag("OFFS", floats({1.5f, -2.25f}))) +
                         tag("GHAZ", tag("HCOL", rgb(200, 210, 220)) + tag("HHH ", f32(12))));
    if (w.withAnim) s += tag("ANIM", tag("FRMS", f32(1)));
    s += surface(w.layer);
    return s;
}

std::string worldFile(const World& w) {
    // Both headers are 16 bytes, so the world name is padded with two spaces.
    return "TERRAGENWORLD2  " + worldBody(w);
}
std::string surfaceFile(const Layer& l) {
    return "TERRAGENSURFMAP2" + surface(l);
}

std::string terrainFile(int xpts, int ypts, const std::vector<int>& elevations, int heightScale,
                        int baseHeight, bool withScal, bool withCurve) {
    suitetest::TerrainBuilder b;
    // Size is one less than the smaller point count; the casts to uint16 wrap counts above 65535.
    b.size(static_cast<std::uint16_t>(std::min(xpts, ypts) - 1))
        .xpts(static_cast<std::uint16_t>(xpts))
        .ypts(static_cast<std::uint16_t>(ypts));
    if (withScal) b.scal(30, 30, 30);
    if (withCurve) b.crad(6370).crvm(0);
    std::vector<std::int16_t> e;
    // Each elevation is truncated to 16 bits before it is written.
    for (int v : elevations)
        e.push_back(static_cast<std::int16_t>(v));
    b.altw(static_cast<std::int16_t>(heightScale), static_cast<std::int16_t>(baseHeight), e).eof();
    return b.str();
}

common::Bytes bytes(const std::string& s) {
    return common::Bytes(s.begin(), s.end());
}

worldtuner::tTagFile loadImage(const std::string& image, const std::string& name,
                               common::Prompter* prompter) {
    worldtuner::tTagFile f;
    f.FileName = name;
    // Loading goes through the given prompter, which defaults to nullptr in the header.
    f.LoadFromBytes(bytes(image), prompter);
    return f;
}
std::string str(const common::Bytes& b) {
    return std::string(b.begin(), b.end());
}

} // namespace fx
