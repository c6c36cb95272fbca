/*
 * Tests the command-line entry point end to end. Each case builds an argument list, runs
 * runCommandLine with in-memory output streams, and checks the exit code, the streamed text and
 * the bitmap written into a per-fixture temporary directory. Before each test the fixture writes
 * one settings file with CRLF line ends, which most cases reuse; others write their own small
 * settings files. Exit code 0 is success. The error cases expect 1 for bad settings or an
 * unwritable output and 2 for a wrong command line.
 */
#include "cli.h"

#include "common/bmp.h"
#include "common/fileio.h"
#include "common/testing/files.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

using namespace bandloom;
namespace fs = std::filesystem;

namespace {
// The result of one run: the exit code and everything written to the output and the error stream.
struct CliRun {
    int code;
    std::string out, err;
};
// Runs the command line without touching the process's own streams, so a test can inspect both
// texts after the call.
CliRun run(std::vector<std::string> args) {
    std::ostringstream out, err;
    int code = runCommandLine(args, out, err);
    return {code, out.str(), err.str()};
}

class CliTest : public ::testing::Test {
  protected:
    // These settings give a 12 x 400 strata in bands three rows thick with three distinct colours
    // and a repeat of 2, which the repeatability and grey tests check against.
    void SetUp() override {
        settings = p("s.bl2");
        common::writeFileAtomic(settings,
                                std::string("[settings]\r\nheight=400\r\nwidth=12\r\nrepeat=2\r\n"
                                            "thickness=3\r\nhue=4\r\nsaturation=5\r\nlightness=6\r\n"
                                            "colors=3\r\ncol1=#FF8000\r\ncol2=#203040\r\n"
                                            "col3=#80FF00\r\n"));
    }
    // Full path of a file inside the fixture's temporary directory.
    std::string p(const std::string& name) const { return tmp.file(name); }
    suitetest::TempDir tmp{"bandloom-cli"};
    std::string settings;
};
} // namespace

TEST_F(CliTest, SeededRunsAreRepeatable) {
    // Both the band generator and the gradient generator must give byte-identical files for the
    // same seed.
    for (bool gradient : {false, true}) {
        std::vector<std::string> args = {"--settings", settings, "--strata", p("a.bmp"), "--seed", "42"};
        if (gradient) args.push_back("--gradient");
        CliRun a = run(args);
        ASSERT_EQ(a.code, 0) << a.err;
        // A successful run prints exactly one line to the output stream.
        EXPECT_EQ(std::count(a.out.begin(), a.out.end(), '\n'), 1);
        // Index 3 is the value after "--strata", so the second run writes another file with
        // otherwise equal arguments.
        args[3] = p("b.bmp");
        ASSERT_EQ(run(args).code, 0);
        common::Bytes ba, bb;
        ASSERT_TRUE(common::readFile(p("a.bmp"), ba));
        ASSERT_TRUE(common::readFile(p("b.bmp"), bb));
        EXPECT_EQ(ba, bb);
        common::Image32 img;
        ASSERT_TRUE(common::readBmp(p("a.bmp"), img));
        EXPECT_EQ(img.width, 12);
        EXPECT_EQ(img.height, 400);
        if (!gradient) {
            // Bands three rows thick.
            for (int y = 0; y < 400; ++y) {
                // Every row that is not a multiple of three continues the band of the row above.
                // Band starts are not checked, because with repeat 2 a band may keep the colour of
                // the one before.
                if (y % 3 != 0) {
                    EXPECT_EQ(img.at(0, y), img.at(0, y - 1)) << y;
                }
            }
        }
    }
}

TEST_F(CliTest, SmallStrataFromAHandWrittenFile) {
    // Twelve rows in bands of five: rows 0-4, 5-9 and 10-11, alternating.
    common::writeFileAtomic(p("small.bl2"), std::string("[settings]\nheight=12\nwidth=2\nthickness=5\n"
                                                        "repeat=1\ncolors=2\ncol1=#FF0000\ncol2=#0000FF\n"));
    // With repeat 1 and two colours each band must differ from the one before, so the colour
    // changes at rows 5 and 10.
    CliRun r = run({"--settings", p("small.bl2"), "--strata", p("small.bmp"), "--seed", "3"});
    ASSERT_EQ(r.code, 0) << r.err;
    common::Image32 img;
    ASSERT_TRUE(common::readBmp(p("small.bmp"), img));
    ASSERT_EQ(img.height, 12);
    // Each row is compared across columns: pixel 1 of this row against pixel 0 of the row above.
    // This checks both that the row is filled across its width and that the band continues.
    for (int y : {1, 2, 3, 4, 6, 7, 8, 9, 11})
        EXPECT_EQ(img.at(1, y), img.at(0, y - 1)) << y;
    EXPECT_NE(img.at(0, 5), img.at(0, 4));
    EXPECT_NE(img.at(0, 10), img.at(0, 9));
}

TEST_F(CliTest, EightBitIsGrey) {
    CliRun r = run({"--settings", settings, "--strata", p("g.bmp"), "--8bit", "--seed", "1"});
    ASSERT_EQ(r.code, 0) << r.err;
    common::Bytes b;
    ASSERT_TRUE(common::readFile(p("g.bmp"), b));
    // Byte 28 of a bitmap file is the bits-per-pixel field of its info header, so 8 means the
    // paletted grey format was written.
    EXPECT_EQ(b[28], 8);
    common::Image32 img;
    ASSERT_TRUE(common::readBmp(p("g.bmp"), img));
    // Column 5 is checked on every row; equal red, green and blue mean a grey pixel.
    for (int y = 0; y < img.height; ++y) {
        const auto px = img.at(5, y);
        ASSERT_EQ(common::redOf(px), common::greenOf(px));
        ASSERT_EQ(common::redOf(px), common::blueOf(px));
    }
}

TEST_F(CliTest, ErrorsAreReported) {
    common::writeFileAtomic(p("equal.bl2"),
                            std::string("[settings]\ncolors=2\ncol1=#123456\ncol2=#123456\n"));
    common::writeFileAtomic(p("bad.bl2"), std::string("[settings]\ncolors=2\ncol1=#12345Z\n"));
    common::writeFileAtomic(p("junk.bl2"), std::string("hello\n"));
    common::writeFileAtomic(p("wide.bl2"), std::string("[settings]\nwidth=101\n"));
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string inError;
    };
    // Each case names a text the error stream must contain, usually the offending file name, key
    // or option.
    const Case cases[] = {
        {{"--settings", p("equal.bl2"), "--strata", p("o.bmp")}, 1, "equal"},
        {{"--settings", p("bad.bl2"), "--strata", p("o.bmp")}, 1, "col1"},
        {{"--settings", p("junk.bl2"), "--strata", p("o.bmp")}, 1, "junk.bl2"},
        {{"--settings", p("none.bl2"), "--strata", p("o.bmp")}, 1, "none.bl2"},
        {{"--settings", settings, "--strata", p("no-dir/o.bmp")}, 1, "o.bmp"},
        {{"--settings", settings}, 2, "--strata"},
        {{"--settings", p("wide.bl2"), "--strata", p("o.bmp")}, 1, "width=101"},
        {{"--settings", settings, "--strata", p("o.bmp"), "--seed", "x"}, 2, "--seed"},
        {{"--frobnicate"}, 2, "--frobnicate"},
    };
    for (const auto& k : cases) {
        CliRun r = run(k.args);
        EXPECT_EQ(r.code, k.code) << k.inError;
        EXPECT_NE(r.err.find(k.inError), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    // None of the failing runs may create o.bmp in the temporary directory.
    EXPECT_FALSE(fs::exists(p("o.bmp")));
    // Help is not an error: it exits with 0, writes to the output stream and must mention
    // --no-random-distance.
    CliRun help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--no-random-distance"), std::string::npos);
}
