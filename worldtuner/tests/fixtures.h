// Builders of files laid out byte by byte, for the tests.
#pragma once
#include "common/bytes.h"
#include "common/prompter.h"
#include "tagfile/tagfile.h"
#include <string>
#include <vector>

namespace fx {

std::string f32(float v);
std::string f64be(double v);
std::string i16(int v);
std::string i32(int v);
std::string u32be(unsigned v);
std::string floats(std::initializer_list<float> v);
std::string rgb(int r, int g, int b);
// A tag: name, little-endian length, data and zero padding to 4.
std::string tag(const std::string& name, const std::string& data);
// A plug-in value: name, type code, big-endian length, data (no padding).
std::string plug(const std::string& name, const std::string& code, const std::string& data);

struct Layer {
    std::string name = "Grass";
    int r = 100, g = 150, b = 50;
    float covr = 1, vari = 0.5f, bmam = 0.2f, mter = 0.3f, smsz = 1;
    float alte0 = 0, alte1 = 0, altl0 = 0, altl1 = 0, altf0 = 0, altf1 = 0;
    float slpe0 = 0, slpe1 = 0, slpl0 = 0, slpl1 = 0, slpf0 = 0, slpf1 = 0;
    std::vector<Layer> children;
};
// An SRFL tag: child layers first, then NAME, TERM and DENS.
std::string surface(const Layer& l);

struct World {
    float levl = 0;
    int imwi = 640, imhi = 480;
    float ldet = 8, camx = 100, camy = 200, camz = 30;
    bool withAnim = true;
    bool withBldt = true;
    Layer layer;
};
std::string worldBody(const World& w);
std::string worldFile(const World& w);
std::string surfaceFile(const Layer& l);

// A terrain file of the standard layout with the given extra chunks.
std::string terrainFile(int xpts, int ypts, const std::vector<int>& elevations, int heightScale,
                        int baseHeight, bool withScal = false, bool withCurve = false);

common::Bytes bytes(const std::string& s);
// A tag file read from bytes in memory under the given file name.
worldtuner::tTagFile loadImage(const std::string& image, const std::string& name,
                               common::Prompter* prompter = nullptr);
std::string str(const common::Bytes& b);

} // namespace fx
