/*
 * Builds the inputs the tests share. terrainFile packs a height grid into the 48-byte terrain
 * layout, and lines splits CRLF text. Engine writes a flat terrain to its temporary directory,
 * loads it into a Routely, and then lets tests add camera and look-at points with chosen values.
 */
#include "fixtures.h"

#include "terrain/layout.h"

#include <gtest/gtest.h>

namespace fixtures {

common::Bytes terrainFile(int w, int h, std::int16_t scale, std::int16_t base,
                          const std::function<int(int, int)>& elevation) {
    terrain::Header48 hd;
    hd.xpts = w;
    hd.ypts = h;
    hd.heightScale = scale;
    hd.baseHeight = base;
    std::vector<std::int16_t> e;
    // Rows are the outer loop, so heights are stored row by row starting at y = 0. A null
    // elevation gives all zeros. Each height is cast to int16.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            e.push_back(static_cast<std::int16_t>(elevation ? elevation(x, y) : 0));
    return terrain::buildFile48(hd, e);
}

// Splits only on CRLF, so a bare "\n" stays inside a line. Empty text gives no lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t e = text.find("\r\n", pos);
        if (e == std::string::npos) {
            out.push_back(text.substr(pos));
            break;
        }
        out.push_back(text.substr(pos, e - pos));
        pos = e + 2;
    }
    return out;
}

Engine::Engine(int w, int h, const std::function<int(int, int)>& elevation) {
    suitetest::writeBytes(dir.file("t.ter"), terrainFile(w, h, 64, 0, elevation));
    EXPECT_TRUE(r.loadTerrain(dir.file("t.ter")));
}

void Engine::addCam(int x, int y, double height, short speed, float bank, float zoom) {
    // After a successful add, the new point sits at index camCount. On failure ASSERT returns
    // before any field is set.
    ASSERT_TRUE(r.addcampoint(x, y));
    auto& p = r.cam[r.camCount];
    p.height = height;
    p.speed = speed;
    p.bank = bank;
    p.zoom = zoom;
    // Curves are rebuilt after the fields change so that they use the new height, speed, bank and
    // zoom.
    r.UpdateCurves();
}

void Engine::addLook(int x, int y, double height) {
    ASSERT_TRUE(r.addtrackpoint(x, y));
    r.look[r.lookCount].height = height;
    r.UpdateCurves();
}

} // namespace fixtures
