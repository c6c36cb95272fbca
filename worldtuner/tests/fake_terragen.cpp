// A stand-in for Terragen used by the render driver tests. It takes the
// switches Worldtuner passes ("/w world /t terrain /s script frame", with "-"
// in place of "/" as well), appends them to fake_terragen.log in its working
// folder, reads the script's initanim line and, after a short delay, writes
// the bitmap base + frame (4 digits) + ".bmp", coloured after the bytes of
// the world it loaded, so that each world's picture is its own.
// FAKE_TERRAGEN_ABORT: when the world's path holds this text, the stand-in
// says so on its error output and aborts, as a crashing renderer would.
#include "common/bmp.h"
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    std::string world, terrain, script, frame;
    std::ofstream log("fake_terragen.log", std::ios::app);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        log << (i > 1 ? "|" : "") << a;
        if (a.size() < 2 || (a[0] != '/' && a[0] != '-')) continue;
        std::string sw = a.substr(1);
        if (sw == "w" && i + 1 < argc)
            world = argv[++i], log << "|" << world;
        else if (sw == "t" && i + 1 < argc)
            terrain = argv[++i], log << "|" << terrain;
        else if (sw == "s" && i + 1 < argc) {
            script = argv[++i];
            log << "|" << script;
            if (i + 1 < argc) frame = argv[++i], log << "|" << frame;
        }
    }
    log << "\n";
    log.close();
    if (const char* crash = std::getenv("FAKE_TERRAGEN_ABORT");
        crash && *crash && world.find(crash) != std::string::npos) {
        std::fprintf(stderr, "fake terragen: cannot render %s\n", world.c_str());
        std::fflush(stderr);
        std::abort();
    }
    if (script.empty()) return 0;
    std::ifstream in(script);
    std::string line, base;
    while (std::getline(in, line)) {
        if (line.rfind("initanim ", 0) != 0) continue;
        std::string rest = line.substr(9);
        base = rest.substr(0, rest.find(','));
        while (!base.empty() && (base.front() == '"' || base.front() == ' '))
            base.erase(0, 1);
        while (!base.empty() && (base.back() == '"' || base.back() == ' '))
            base.pop_back();
        break;
    }
    if (base.empty()) return 1;
    int n = frame.empty() ? 1 : std::atoi(frame.c_str());
    std::ostringstream name;
    name << base;
    name.width(4);
    name.fill('0');
    name << n;
    name << ".bmp";
    const char* delay = std::getenv("FAKE_TERRAGEN_DELAY_MS");
    std::this_thread::sleep_for(std::chrono::milliseconds(delay ? std::atoi(delay) : 300));
    std::uint32_t hash = 2166136261u;
    std::ifstream w(world, std::ios::binary);
    for (char c; w.get(c);)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    common::Image32 img(2, 2,
                        common::makeRgb(static_cast<int>(hash & 0xff), static_cast<int>((hash >> 8) & 0xff),
                                        static_cast<int>((hash >> 16) & 0xff)));
    return common::writeBmp24(name.str(), img) ? 0 : 2;
}
