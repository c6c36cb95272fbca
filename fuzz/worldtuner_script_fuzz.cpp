// worldtuner's batch script on the bytes, applied to a small world.
#include "batch/tunescript.h"
#include "fuzz_support.h"
#include "tagfile/tagfile.h"
#include <cstring>

namespace {
// Builds a chunk: the four-character name, the data length as four bytes with the lowest first,
// the data, then zero bytes until the chunk's size is a multiple of four.
std::string tag(const std::string& name, const std::string& data) {
    std::string t = name;
    const auto n = static_cast<std::uint32_t>(data.size());
    for (int i = 0; i < 4; ++i)
        t += static_cast<char>((n >> (8 * i)) & 0xFF);
    t += data;
    while (t.size() % 4)
        t += '\0';
    return t;
}
std::string f32(float v) {
    std::string s(4, '\0');
    // The float's bytes are copied in the host's own order.
    std::memcpy(s.data(), &v, 4);
    return s;
}
std::string world() {
    const std::string layer = tag(
        "SRFL", tag("NAME", std::string("Grass\0", 6)) + tag("TERM", tag("DIFC", std::string(6, '\x40'))) +
                    tag("DENS", tag("COVR", f32(1)) + tag("ALTE", f32(0) + f32(1))));
    return "TERRAGENWORLD2  " +
           tag("WLDG",
               tag("IMWI", std::string("\x80\2\0\0", 4)) + tag("CAMX", f32(100)) + tag("CAMY", f32(200))) +
           tag("ANIM", tag("_FRM", std::string("\1\0\0\0", 4)) + tag("_TER", std::string("a.ter\0", 6))) +
           tag("WATR", tag("LEVL", f32(0))) + layer;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The world is built once; every input loads it into a fresh tTagFile, so edits made by one
    // script never reach the next.
    static const std::string image = world();
    worldtuner::tTagFile f;
    f.FileName = "world.tgw";
    f.LoadFromBytes(common::Bytes(image.begin(), image.end()));
    // A script that is rejected by throwing ends this input quietly. Image() only runs after the
    // script applied, writing the edited tree back to bytes.
    try {
        worldtuner::ApplyScript(f.Root.get(), fuzzsupport::text(data, size), "script.txt");
        f.Image();
    } catch (const std::exception&) {
    }
    return 0;
}
