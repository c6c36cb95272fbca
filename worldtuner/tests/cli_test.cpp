#include "fixtures.h"
#include "tagfile/tagfile.h"
#include <gtest/gtest.h>
#include <sys/wait.h>

using namespace fx;

namespace {

struct Result {
    int code;
    std::string out, err;
};

Result run(const TempDir& dir, const std::string& args) {
    std::string cmd = std::string("'") + WORLDTUNER_BIN + "' " + args + " > '" + dir.path("stdout") +
                      "' 2> '" + dir.path("stderr") + "'";
    int status = std::system(cmd.c_str());
    return {WEXITSTATUS(status), readFile(dir.path("stdout")), readFile(dir.path("stderr"))};
}

std::string q(const std::string& s) {
    return "'" + s + "'";
}

} // namespace

TEST(CommandLine, AppliesTheScriptAndWritesTheOutput) {
    TempDir dir;
    writeFile(dir.path("in.tgw"), worldFile(World{}));
    writeFile(dir.path("s.txt"), "; set the water\nWATR.LEVL 12.5\nWLDG.IMWI 800\n");
    Result r = run(dir, q(dir.path("in.tgw")) + " " + q(dir.path("s.txt")) + " " + q(dir.path("out.tgw")));
    EXPECT_EQ(r.code, 0) << r.err;
    World w;
    w.levl = 12.5f;
    w.imwi = 800;
    EXPECT_EQ(readFile(dir.path("out.tgw")), worldFile(w));

    // A terrain goes through unchanged with an empty script name.
    std::string ter = terrainFile(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 64, 0, true, true);
    writeFile(dir.path("in.ter"), ter);
    r = run(dir, q(dir.path("in.ter")) + " '' " + q(dir.path("out.ter")));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readFile(dir.path("out.ter")), ter);
}

TEST(CommandLine, ErrorsGoToStandardErrorAndWriteNothing) {
    TempDir dir;
    writeFile(dir.path("in.tgw"), worldFile(World{}));
    writeFile(dir.path("short.tgw"), "TERRAGENWORLD2  ");
    writeFile(dir.path("bad.txt"), "WATR.LEVL 1\nWATR.NOPE 2\n");
    struct Case {
        std::string args;
        const char* text;
    } cases[] = {
        {q(dir.path("missing.tgw")) + " '' " + q(dir.path("out.tgw")), "missing.tgw"},
        {q(dir.path("short.tgw")) + " '' " + q(dir.path("out.tgw")), "Defective file: too short for header."},
        {q(dir.path("in.tgw")) + " " + q(dir.path("bad.txt")) + " " + q(dir.path("out.tgw")),
         "bad.txt, line 2: Tag NOPE not found."},
        {q(dir.path("in.tgw")) + " " + q(dir.path("nofile.txt")) + " " + q(dir.path("out.tgw")),
         "nofile.txt"},
        {q(dir.path("in.tgw")) + " '' " + q(dir.path("no/such/dir/out.tgw")), "out.tgw"},
    };
    for (const auto& c : cases) {
        Result r = run(dir, c.args);
        EXPECT_NE(r.code, 0) << c.args;
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path("out.tgw"))) << c.args;
    }
}

TEST(CommandLine, HelpDumpCompareAndNoWindow) {
    TempDir dir;
    Result r = run(dir, "--help");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("worldtuner [file [script [output]]]"), std::string::npos);

    writeFile(dir.path("a.srf"), surfaceFile(Layer{}));
    r = run(dir, "--dump " + q(dir.path("a.srf")));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.rfind(dir.path("a.srf") + "\nGrass\n  s Name: 'Grass'\n", 0), 0u) << r.out;

    r = run(dir, "--compare " + q(dir.path("a.srf")) + " " + q(dir.path("a.srf")));
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("(No values in second file differ from those in first file.)"), std::string::npos);

    r = run(dir, q(dir.path("a.srf")));
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find("window"), std::string::npos);
}
