/*
 * Runs the built program as a separate process and checks its exit code, its standard output and
 * error, and the files it leaves. Each test writes its inputs into a fresh temporary folder with
 * the fixture builders. It then passes input, script and output paths, or an option, on the
 * command line. The tests cover a script applied to a world, a terrain passed through unchanged,
 * each error case exiting with 1 and writing no output, and the help, dump, compare and version
 * options.
 */
#include "common/testing/files.h"
#include "common/testing/process.h"
#include "fixtures.h"
#include "tagfile/tagfile.h"
#include <gtest/gtest.h>

using namespace fx;

namespace {

// Runs the built program with these arguments.
suitetest::RunResult run(const std::vector<std::string>& args) {
    return suitetest::runProgram(suitetest::programPath("worldtuner"), args);
}

std::string joined(const std::vector<std::string>& args) {
    std::string s;
    // An empty argument adds no text, but the next argument still gets its space. So "a", "", "b"
    // joins to "a  b" with two spaces.
    for (const auto& a : args)
        s += (s.empty() ? "" : " ") + a;
    return s;
}

} // namespace

TEST(CommandLine, AppliesTheScriptAndWritesTheOutput) {
    suitetest::TempDir dir;
    suitetest::writeText(dir.file("in.tgw"), worldFile(World{}));
    // The first line, starting with a semicolon, is a comment. The other two set values, and the
    // expected output is the fixture world built with those same two values.
    suitetest::writeText(dir.file("s.txt"), "; set the water\nWATR.LEVL 12.5\nWLDG.IMWI 800\n");
    suitetest::RunResult r = run({dir.file("in.tgw"), dir.file("s.txt"), dir.file("out.tgw")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    World w;
    w.levl = 12.5f;
    w.imwi = 800;
    EXPECT_EQ(suitetest::readText(dir.file("out.tgw")), worldFile(w));

    // A terrain goes through unchanged with an empty script name.
    std::string ter = terrainFile(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 64, 0, true, true);
    suitetest::writeText(dir.file("in.ter"), ter);
    // An empty script argument applies nothing, so the output must equal the input byte for byte.
    r = run({dir.file("in.ter"), "", dir.file("out.ter")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(suitetest::readText(dir.file("out.ter")), ter);
}

TEST(CommandLine, ErrorsGoToStandardErrorAndWriteNothing) {
    suitetest::TempDir dir;
    suitetest::writeText(dir.file("in.tgw"), worldFile(World{}));
    suitetest::writeText(dir.file("short.tgw"), "TERRAGENWORLD2  ");
    suitetest::writeText(dir.file("bad.txt"), "WATR.LEVL 1\nWATR.NOPE 2\n");
    suitetest::writeText(dir.file("huge.txt"), "WATR.LEVL 1e40\n");
    suitetest::writeText(dir.file("tiny.txt"), "WATR.LEVL 1e-50\n");
    suitetest::writeText(dir.file("long.txt"), "WATR.LEVL 1\nWATR.DIFC 99999999999999999999\n");
    // Each case pairs the arguments with a fragment that standard error must contain. The cases
    // are a missing input, an input too short for its header, an unknown tag, a missing script,
    // float values too large or too close to zero, a whole number beyond the 16-bit range, and an
    // output folder that does not exist.
    struct Case {
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {{dir.file("missing.tgw"), "", dir.file("out.tgw")}, "missing.tgw"},
        {{dir.file("short.tgw"), "", dir.file("out.tgw")}, "short.tgw Defective file: too short for header."},
        {{dir.file("in.tgw"), dir.file("bad.txt"), dir.file("out.tgw")},
         "bad.txt, line 2: Tag NOPE not found."},
        {{dir.file("in.tgw"), dir.file("nofile.txt"), dir.file("out.tgw")}, "nofile.txt"},
        {{dir.file("in.tgw"), dir.file("huge.txt"), dir.file("out.tgw")},
         "huge.txt, line 1: '1e40' is out of range for Water Level (WATR.LEVL)"},
        {{dir.file("in.tgw"), dir.file("tiny.txt"), dir.file("out.tgw")},
         "tiny.txt, line 1: '1e-50' is out of range for Water Level (WATR.LEVL): it is too close to 0"},
        {{dir.file("in.tgw"), dir.file("long.txt"), dir.file("out.tgw")},
         "long.txt, line 2: '99999999999999999999' is out of range for Diffuse Colour (WATR.DIFC): "
         "it takes a whole number from -32768 to 32767."},
        {{dir.file("in.tgw"), "", dir.file("no/such/dir/out.tgw")}, "out.tgw"},
    };
    for (const auto& c : cases) {
        suitetest::RunResult r = run(c.args);
        EXPECT_EQ(r.exitCode, 1) << joined(c.args);
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
        // out.tgw must still be absent after every case, including the cases that name it as their
        // output.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.tgw"))) << joined(c.args);
    }
}

TEST(CommandLine, HelpDumpAndCompare) {
    suitetest::TempDir dir;
    suitetest::RunResult r = run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("worldtuner [file [script [output]]]"), std::string::npos);

    suitetest::writeText(dir.file("a.srf"), surfaceFile(Layer{}));
    r = run({"--dump", dir.file("a.srf")});
    EXPECT_EQ(r.exitCode, 0);
    // rfind from position 0 matches only at the start. So this checks that the dump begins with
    // the path, then the layer caption, then its first indented property line.
    EXPECT_EQ(r.out.rfind(dir.file("a.srf") + "\nGrass\n  s Name: 'Grass'\n", 0), 0u) << r.out;

    r = run({"--compare", dir.file("a.srf"), dir.file("a.srf")});
    EXPECT_EQ(r.exitCode, 0);
    // Comparing a file with itself must report that no values differ.
    EXPECT_NE(r.out.find("(No values in second file differ from those in first file.)"), std::string::npos);

    // The same version pair as the window's caption.
    r = run({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.rfind("worldtuner 0.41 (version ", 0), 0u) << r.out;
    // Its one line, then the licence notice every program shows.
    const std::string notice = r.out.substr(r.out.find('\n') + 1);
    EXPECT_NE(notice.find("MIT licence"), std::string::npos) << r.out;
    // Everything after the first line must be exactly one line, so its only newline is its last
    // character.
    EXPECT_EQ(notice.find('\n'), notice.size() - 1) << r.out;
    EXPECT_NE(r.out.find(")\n"), std::string::npos) << r.out;
}
