// Small terrains and a ready engine for the tests.
#pragma once
#include "common/bytes.h"
#include "common/prompter.h"
#include "common/testing/files.h"
#include "routely/routely.h"

#include <functional>
#include <string>
#include <vector>

namespace fixtures {

// A terrain file of the 48-byte layout; elevation(x, y) with y = 0 the first row.
common::Bytes terrainFile(int w, int h, std::int16_t scale, std::int16_t base,
                          const std::function<int(int, int)>& elevation);
std::vector<std::string> lines(const std::string& crlfText);

// An engine with a flat terrain (all heights 0 at scale 64, base 0) of w x h.
struct Engine {
    explicit Engine(int w = 65, int h = 65, const std::function<int(int, int)>& elevation = nullptr);
    common::ScriptedPrompter prompter;
    routely::Routely r{prompter};
    suitetest::TempDir dir;
    void addCam(int x, int y, double height, short speed = 50, float bank = 0, float zoom = 1.414f);
    void addLook(int x, int y, double height);
};

} // namespace fixtures
