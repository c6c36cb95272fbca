// The flight as a POV-Ray animation, written and rendered by the real
// program on this computer and on a one-node Slurm cluster.
#include "common/fileio.h"
#include "common/process.h"
#include "common/testing/files.h"
#include "common/testing/process.h"
#include "common/testing/slurmcluster.h"
#include "fixtures.h"
#include "routely/numtext.h"
#include "routely/povanim.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The built program runs in dir, with a config folder inside dir so that a user's settings are not
// read.
suitetest::RunResult run(const std::string& dir, const std::vector<std::string>& args) {
    suitetest::RunOptions o;
    o.workingDir = dir;
    o.env["XDG_CONFIG_HOME"] = dir + "/cfg";
    return suitetest::runProgram(suitetest::programPath("routely"), args, o);
}

// A terrain below sea level (-40 ... -13 units) and a flight over it with a
// LookAt path.
void writeFlight(const std::string& dir) {
    // The Slurm test passes a folder that may not exist yet.
    fs::create_directories(dir);
    suitetest::writeBytes(dir + "/t.ter",
                          fixtures::terrainFile(65, 65, 64, -40, [](int x, int y) { return (x + y) * 220; }));
    // There are three camera points and two LookAt points, all at negative heights.
    suitetest::writeText(dir + "/p.cpf",
                         "ROUTELY3FILE\nVersion\n3.23\nIsLookAtPath\n1\nTotalCameraPoints\n3\n"
                         "TotalLookatPoints\n2\n"
                         "CameraPointsFollow\n8,8,-5,50,1.414,0\n30,12,-8,50,1.414,5\n"
                         "52,20,-6,50,1.2,0\n"
                         "LookatPointsFollow\n40,40,-30\n60,60,-25\n");
}

bool havePovray() {
    // An empty result means povray is not on the search path, and the rendering tests then skip.
    return !common::findProgram("povray").empty();
}

// Splits on '\n'. A final newline adds no empty entry, empty lines in the middle are kept, and
// empty text gives no lines.
std::vector<std::string> csvLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        out.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return out;
}

// Walks the chunks after the 8-byte signature. Each chunk is a 4-byte big-endian length, a 4-byte
// type, the body and a 4-byte checksum, hence the step of 12 + len. The walk ends once fewer than
// 12 bytes remain.
bool hasChunk(const common::Bytes& png, const std::string& type) {
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::size_t len = (std::size_t(png[at]) << 24) | (std::size_t(png[at + 1]) << 16) |
                                (std::size_t(png[at + 2]) << 8) | png[at + 3];
        if (std::string(png.begin() + at + 4, png.begin() + at + 8) == type) return true;
        at += 12 + len;
    }
    return false;
}

} // namespace

TEST(PovAnimationTest, EachFrameOfTheDataFileIsTheScriptsFrame) {
    suitetest::TempDir d("routely-anim");
    writeFlight(d.str());
    // The script is written first so that its CamPos and TarPos lines can be compared with the
    // animation's data file.
    const auto s =
        run(d.str(), {"--terrain", "t.ter", "--path", "p.cpf", "--script", "f.tgs", "--base", "f"});
    ASSERT_EQ(s.exitCode, 0) << s.err;
    fs::create_directories(d.file("anim"));
    // A routepov.inc already in the folder must come through the animation run unchanged, as
    // checked below.
    suitetest::writeText(d.file("anim/routepov.inc"), "// the user's own\n");
    // 200x100 sets the picture size and 2-4 becomes the subset range, while Final_Frame still
    // counts every frame of the flight.
    const auto a = run(d.str(), {"--terrain", "t.ter", "--path", "p.cpf", "--pov-animation", "anim", "--size",
                                 "200x100", "--frames", "2-4"});
    ASSERT_EQ(a.exitCode, 0) << a.err;

    // CamPos and TarPos of frame k in the script are the camera and look-at
    // of line k of the data file.
    std::vector<std::string> camPos, tarPos;
    for (const auto& line : fixtures::lines(suitetest::readText(d.file("f.tgs")))) {
        if (line.rfind("CamPos ", 0) == 0) camPos.push_back(line.substr(7));
        if (line.rfind("TarPos ", 0) == 0) tarPos.push_back(line.substr(7));
    }
    const auto data = csvLines(suitetest::readText(d.file("anim/RouteFlight.dat")));
    ASSERT_GT(camPos.size(), 10u);
    ASSERT_EQ(data.size(), camPos.size());
    for (std::size_t k = 0; k < data.size(); ++k) {
        // Line k of the data file must start with its 1-based frame number, then the script's
        // camera and target texts, then a comma.
        EXPECT_EQ(data[k].rfind(std::to_string(k + 1) + "," + camPos[k] + "," + tarPos[k] + ",", 0), 0u)
            << data[k] << " / " << camPos[k];
    }
    const std::string ini = suitetest::readText(d.file("anim/RouteFlight.ini"));
    EXPECT_NE(ini.find("Final_Frame=" + std::to_string(data.size()) + "\n"), std::string::npos);
    EXPECT_NE(ini.find("Subset_Start_Frame=2\nSubset_End_Frame=4\n"), std::string::npos);
    EXPECT_NE(ini.find("Width=200\nHeight=100\n"), std::string::npos);
    // The right vector carries the 2:1 aspect of 200x100.
    EXPECT_NE(suitetest::readText(d.file("anim/RouteFlight.pov")).find(" right <-2.0,0.0,0.0>"),
              std::string::npos);
    EXPECT_EQ(suitetest::readText(d.file("anim/routepov.inc")), "// the user's own\n");
    // The terrain stands where the still scene puts it, at the heights the
    // cameras use.
    const auto still = run(d.str(), {"--terrain", "t.ter", "--path", "p.cpf", "--pov", "."});
    ASSERT_EQ(still.exitCode, 0) << still.err;
    const std::string stillText = suitetest::readText(d.file("RoutePOV.pov"));
    const std::string animText = suitetest::readText(d.file("anim/RouteFlight.pov"));
    const std::string field = "object {    // The heightfield";
    ASSERT_NE(stillText.find(field), std::string::npos);
    ASSERT_NE(animText.find(field), std::string::npos);
    // From the heightfield object to the end, the two scenes must be identical.
    EXPECT_EQ(animText.substr(animText.find(field)), stillText.substr(stillText.find(field)));
    EXPECT_TRUE(fs::exists(d.file("anim/RouteTerrain.tga")));
}

TEST(PovAnimationTest, BadRangesSizesAndFarmsAreRefusedByName) {
    suitetest::TempDir d("routely-anim");
    writeFlight(d.str());
    struct Case {
        std::vector<std::string> extra;
        int exit;
        const char* text;
    };
    // Malformed ranges, sizes, farm names and option mixes are usage errors with exit 2. A
    // well-formed range past the flight's last frame fails with exit 1.
    const Case cases[] = {{{"--frames", "4-2"}, 2, "\"4-2\" is not a frame range"},
                          {{"--frames", "0-3"}, 2, "\"0-3\" is not a frame range"},
                          {{"--frames", "5-9999"}, 1, "lie outside the flight's frames 1-"},
                          {{"--size", "100"}, 2, "\"100\" is not a picture size"},
                          {{"--render", "--farm", "cluster"}, 2, "\"cluster\" names no farm"},
                          {{"--farm", "local:2"}, 2, "--farm and --chunk go with --render"},
                          {{"--render", "--chunk", "0"}, 2, "\"0\" is not a number of frames"}};
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--terrain", "t.ter", "--path", "p.cpf", "--pov-animation", "anim"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto r = run(d.str(), args);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(r.exitCode, c.exit);
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    }
}

TEST(PovAnimationTest, TheRenderDateLeavesAPngAndNothingElseDoes) {
    suitetest::TempDir d("routely-png");
    // Builds one chunk: a big-endian 32-bit length, the type, the body, and four filler bytes in
    // place of the checksum.
    auto chunk = [](const std::string& type, const std::string& body) {
        common::Bytes c;
        const std::uint32_t n = static_cast<std::uint32_t>(body.size());
        for (int s : {24, 16, 8, 0})
            c.push_back(static_cast<std::uint8_t>(n >> s));
        c.insert(c.end(), type.begin(), type.end());
        c.insert(c.end(), body.begin(), body.end());
        c.insert(c.end(), 4, 0x11); // (a checksum; not checked)
        return c;
    };
    common::Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    common::Bytes kept = png;
    // A chunk is also copied into kept when it must survive. The tIME chunk and the tEXt comment
    // carrying the render date must go, while the software tEXt and every other chunk stay, in
    // order.
    for (const auto& [type, body, keep] : std::vector<std::tuple<std::string, std::string, bool>>{
             {"IHDR", std::string(13, 'h'), true},
             {"tIME", std::string(7, 't'), false},
             {"tEXt", std::string("Software\0POV-Ray", 16), true},
             {"tEXt", std::string("Comment\0Render Date: 2026-01-01 10:00:00Z\nPlatform: x", 53), false},
             {"IDAT", "pixels", true},
             {"IEND", "", true}}) {
        const auto c = chunk(type, body);
        png.insert(png.end(), c.begin(), c.end());
        if (keep) kept.insert(kept.end(), c.begin(), c.end());
    }
    suitetest::writeBytes(d.file("f.png"), png);
    std::string err;
    ASSERT_TRUE(routely::stripRenderDate(d.file("f.png"), &err)) << err;
    EXPECT_EQ(suitetest::readBytes(d.file("f.png")), kept);

    // A chunk that runs past the end: named, and the file left as it was.
    common::Bytes cut(png.begin(), png.end() - 20);
    cut[8 + 3] = 0xff;
    suitetest::writeBytes(d.file("cut.png"), cut);
    // The failure message names the file, and the file is not rewritten.
    EXPECT_FALSE(routely::stripRenderDate(d.file("cut.png"), &err));
    EXPECT_NE(err.find("cut.png"), std::string::npos) << err;
    EXPECT_EQ(suitetest::readBytes(d.file("cut.png")), cut);
}

TEST(PovAnimationTest, FramesRenderLocallyAndAMissingRendererNamesTheFailedFrames) {
    if (!havePovray()) GTEST_SKIP() << "POV-Ray is not installed";
    suitetest::TempDir d("routely-render");
    writeFlight(d.str());
    // local:2 renders on this machine; three frames are rendered at 64x48.
    const std::vector<std::string> base = {"--terrain", "t.ter",  "--path", "p.cpf",    "--pov-animation",
                                           "anim",      "--size", "64x48",  "--frames", "1-3",
                                           "--render",  "--farm", "local:2"};
    const auto first = run(d.str(), base);
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("All 3 frames are in anim/frames"), std::string::npos) << first.out;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(d.file("anim/frames")))
        names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 3u);
    std::vector<common::Bytes> frames;
    for (const auto& n : names) {
        frames.push_back(suitetest::readBytes(n));
        ASSERT_GT(frames.back().size(), 100u) << n;
        // No tIME chunk may remain, yet the image data must be present.
        EXPECT_FALSE(hasChunk(frames.back(), "tIME"));
        EXPECT_TRUE(hasChunk(frames.back(), "IDAT"));
    }
    // Rendered again later: the same bytes.
    const auto again = run(d.str(), base);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(suitetest::readBytes(names[i]), frames[i]) << names[i];

    auto missing = base;
    // --povray names a program that does not exist, and missing[5], the --pov-animation folder, is
    // switched to anim2 so this run writes to a fresh folder. The run must exit 1 and list every
    // failed frame and the missing program's path.
    missing.insert(missing.end(), {"--povray", d.file("no-povray-here")});
    missing[5] = "anim2";
    const auto r = run(d.str(), missing);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("3 of 3 frames failed: 1 2 3"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no-povray-here"), std::string::npos) << r.err;
}

TEST(PovAnimationSlurmTest, FramesRenderedThroughSlurmAreByteIdenticalToLocalOnes) {
    if (!havePovray()) GTEST_SKIP() << "POV-Ray is not installed";
    // One cluster is shared across tests; when it is not up, the test skips with the cluster's
    // reason.
    suitetest::SlurmCluster& c = suitetest::SlurmCluster::shared();
    if (!c.up()) GTEST_SKIP() << "Slurm tests skipped: " << c.reason();
    // The flight is written in the cluster's shared folder, and the Slurm output folder is given
    // as an absolute path inside it.
    const std::string dir = c.sharedDir() + "/routely";
    writeFlight(dir);
    const std::vector<std::string> base = {"--terrain", "t.ter",    "--path", "p.cpf",   "--size",
                                           "80x60",     "--frames", "3-7",    "--render"};
    auto local = base;
    local.insert(local.end(), {"--pov-animation", "local", "--farm", "local:2"});
    auto slurm = base;
    slurm.insert(slurm.end(), {"--pov-animation", dir + "/slurm", "--farm", "slurm:" + c.partition()});
    // Both runs share the size and frames 3-7; only the output folder and the farm differ.
    const auto l = run(dir, local);
    ASSERT_EQ(l.exitCode, 0) << l.err;
    const auto s = run(dir, slurm);
    ASSERT_EQ(s.exitCode, 0) << s.out << s.err;
    EXPECT_NE(s.out.find("Submitted job"), std::string::npos) << s.out;
    // Every local frame must have a byte-identical twin of the same name, and the Slurm folder
    // must hold exactly the five frames 3 to 7.
    for (const auto& e : fs::directory_iterator(dir + "/local/frames")) {
        const std::string name = e.path().filename().string();
        const auto a = suitetest::readBytes(e.path().string());
        const auto b = suitetest::readBytes(dir + "/slurm/frames/" + name);
        ASSERT_GT(a.size(), 100u) << name;
        EXPECT_EQ(a, b) << name;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/slurm/frames"), fs::directory_iterator{}), 5);
    // No job may be left queued once the run has returned.
    EXPECT_EQ(c.jobsInQueue(), 0);
}
