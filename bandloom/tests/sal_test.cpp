/*
 * Tests the reading and writing of the program's text files: strata settings files with a
 * [settings] section, the program state file, and language files found in a language folder. Each
 * test writes its input into a fresh temporary directory, runs the loader and checks the fields it
 * filled in. This includes the defaults for missing keys and the error text on bad input. Language
 * files consist of a [fileinfo] and a [text] section, whose S1..Sn keys become the texts in order.
 */
#include "sal.h"

#include "common/fileio.h"
#include "common/ini.h"
#include "common/testing/files.h"
#include <filesystem>
#include <gtest/gtest.h>

using namespace bandloom;
namespace fs = std::filesystem;

namespace {
class SalTest : public ::testing::Test {
  protected:
    // Writes a text file into the temporary directory and returns its path. A failed write is
    // reported, but the test carries on.
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string p = tmp.file(name);
        EXPECT_TRUE(suitetest::writeText(p, bytes));
        return p;
    }
    suitetest::TempDir tmp{"bandloom-sal"};
    const fs::path dir = tmp.dir();
};

// Builds a language file whose keys S1..S<length> hold the prefix followed by the key's number, so
// each text can be told apart by its value.
std::string languageFile(const std::string& name, int length, const std::string& prefix) {
    std::string s = "[fileinfo]\r\nname=" + name + "\r\nauthor=Tester\r\nlength=" + std::to_string(length) +
                    "\r\n[text]\r\n";
    for (int i = 1; i <= length; ++i)
        s += "S" + std::to_string(i) + "=" + prefix + std::to_string(i) + "\r\n";
    return s;
}
} // namespace

TEST_F(SalTest, SettingsWithOnlyAColourCount) {
    // A file with only a colour count fills every other field with its default and the palette
    // with that many white entries.
    LoadResult r = LoadSettings(write("three.bl2", "[settings]\ncolors=3\n"));
    ASSERT_TRUE(r.ok()) << r.error;
    const StrataSettings& s = r.settings;
    EXPECT_EQ(s.height, 3000);
    EXPECT_EQ(s.width, 20);
    EXPECT_EQ(s.repeat, 20);
    EXPECT_EQ(s.thickness, 1);
    EXPECT_EQ(s.hue + s.saturation + s.lightness, 0);
    EXPECT_EQ(s.colors, 3);
    EXPECT_EQ(s.palette, (std::vector<Color>(3, rgb(255, 255, 255))));
}

TEST_F(SalTest, SettingsRoundTripAndKeyOrder) {
    StrataSettings s;
    s.height = 500;
    s.width = 7;
    s.repeat = 3;
    s.thickness = 4;
    s.hue = 5;
    s.saturation = 6;
    s.lightness = 25;
    s.palette = {rgb(128, 255, 0), rgb(1, 2, 3), rgb(255, 255, 255), rgb(0, 0, 0), rgb(10, 20, 30)};
    s.colors = 5;
    const std::string path = (dir / "five.bl2").string();
    // The file already exists with other content, so saving must replace it entirely.
    write("five.bl2", "old content that is replaced\n");
    ASSERT_TRUE(SaveSettings(path, s));
    std::string text;
    ASSERT_TRUE(common::readTextFile(path, text));
    // Keys come out in a fixed order with CRLF line ends, and colours as upper-case hex.
    EXPECT_EQ(text,
              "[settings]\r\nheight=500\r\nwidth=7\r\nrepeat=3\r\nthickness=4\r\nhue=5\r\nsaturation=6\r\n"
              "lightness=25\r\ncolors=5\r\ncol1=#80FF00\r\ncol2=#010203\r\ncol3=#FFFFFF\r\ncol4=#000000\r\n"
              "col5=#0A141E\r\n");
    LoadResult r = LoadSettings(path);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.settings.palette, s.palette);
    EXPECT_EQ(r.settings.lightness, 25);
}

TEST_F(SalTest, SettingsRangesAndBadColoursStopTheReading) {
    // The section is spelled "[Settings]" here, so it must be found regardless of case.
    LoadResult r =
        LoadSettings(write("odd.bl2", "[Settings]\r\nheight=50\r\nwidth=500\r\nhue=40\r\ncolors=12\r\n"
                                      "col1=#102030\r\ncol2=#1020ZZ\r\ncol3=#FFFFFF\r\n"));
    // Reading stops at the first bad colour, col2. The result is not ok, yet the fields read so
    // far are kept and the palette holds only col1.
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("col2"), std::string::npos);
    EXPECT_NE(r.error.find("odd.bl2"), std::string::npos);
    EXPECT_EQ(r.settings.height, 50);
    EXPECT_EQ(r.settings.width, 500);
    // colors=12 is read as 10, so the colour count is limited while loading. Height and width stay
    // out of range until clampToRanges.
    EXPECT_EQ(r.settings.colors, 10);
    StrataSettings kept = r.settings;
    // clampToRanges raises height 50 to 100 and lowers width 500 to 100 and hue 40 to 25. It runs
    // on a copy, so the loaded values stay checkable.
    kept.clampToRanges();
    EXPECT_EQ(kept.height, 100);
    EXPECT_EQ(kept.width, 100);
    EXPECT_EQ(kept.hue, 25);
    EXPECT_EQ(r.settings.palette, (std::vector<Color>{rgb(16, 32, 48)}));
    EXPECT_FALSE(LoadSettings((dir / "missing.bl2").string()).ok());
}

TEST_F(SalTest, StateFileKeepsColoursOnlyWithTheLastPaletteOption) {
    ProgramState s;
    s.language = "english.bll";
    s.left = 300;
    s.top = 40;
    s.hue = 3;
    s.colors = 6;
    s.palette = std::vector<Color>(6, rgb(1, 2, 3));
    const std::string path = (dir / "settings.dat").string();
    ASSERT_TRUE(WriteProgramState(path, s));
    common::IniFile ini;
    ASSERT_TRUE(ini.load(path));
    // With the default colour option no colN keys are written, only these eight keys in this
    // order. Reading back therefore gives an empty palette although colors is 6.
    EXPECT_EQ(ini.keys("settings"), (std::vector<std::string>{"language", "left", "top", "hue", "saturation",
                                                              "lightness", "coloption", "colors"}));
    ProgramState back = ReadProgramState(path);
    EXPECT_EQ(back.language, "english.bll");
    EXPECT_EQ(back.left, 300);
    EXPECT_EQ(back.colors, 6);
    EXPECT_TRUE(back.palette.empty());

    // With coloption 1 the palette is stored and read back as it was.
    s.coloption = 1;
    ASSERT_TRUE(WriteProgramState(path, s));
    back = ReadProgramState(path);
    EXPECT_EQ(back.palette, s.palette);

    // A missing state file gives the built-in defaults rather than an error.
    ProgramState none = ReadProgramState((dir / "absent.dat").string());
    EXPECT_EQ(none.language, "deutsch.bll");
    EXPECT_EQ(none.left, 20);
    EXPECT_EQ(none.top, 100);
    EXPECT_EQ(none.colors, 2);
}

TEST_F(SalTest, LanguageFilesInBothEncodings) {
    fs::create_directories(dir / "language");
    // Windows-1252: "Höhe:" with the single byte 0xF6.
    std::string german = languageFile("Deutsch", 78, "d");
    german.replace(german.find("S1=d1"), 5, "S1=H\xF6he:");
    common::writeFileAtomic((dir / "language" / "deutsch.bll").string(), german);
    std::string english = languageFile("English \xE2\x9C\x93", 78, "e"); // UTF-8 check mark
    common::writeFileAtomic((dir / "language" / "english.bll").string(), english);
    common::writeFileAtomic((dir / "language" / "readme.txt").string(), std::string("not a language"));

    // LanguageFolder returns the "language" subfolder of the given directory.
    EXPECT_EQ(LanguageFolder(dir.string()), (dir / "language").string());
    std::vector<LanguageEntry> found = FindLanguages((dir / "language").string());
    // Only the two .bll files count, readme.txt is skipped, and deutsch.bll is expected before
    // english.bll.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].fileName, "deutsch.bll");
    // The single-byte text is converted to UTF-8 on reading, while the file already in UTF-8 keeps
    // its bytes.
    EXPECT_EQ(found[0].texts[0], "H\xC3\xB6he:");
    EXPECT_EQ(found[0].author, "Tester");
    EXPECT_EQ(found[1].name, "English \xE2\x9C\x93");
    EXPECT_EQ(found[1].texts.size(), 78u);
    EXPECT_EQ(found[1].texts[77], "e78");
}

TEST_F(SalTest, ShortLanguageFileRunsOutOfTexts) {
    write("short.bll", "[fileinfo]\nname=Kurz\nlength=3\n[text]\nS1=a\nS3=c\n");
    LanguageEntry e;
    ASSERT_TRUE(ReadLanguageFile(dir.string(), "short.bll", e));
    // With no author key the author defaults to "unknown".
    EXPECT_EQ(e.author, "unknown");
    // TextCursor hands out the texts one by one. A missing key gives an empty string, and asking
    // past length texts gives nullopt.
    TextCursor cursor(e);
    EXPECT_EQ(cursor.NextText(), "a");
    EXPECT_EQ(cursor.NextText(), ""); // S2 missing
    EXPECT_EQ(cursor.NextText(), "c");
    EXPECT_EQ(cursor.NextText(), std::nullopt);
}

TEST_F(SalTest, NoLanguageFolder) {
    // A folder that doesn't exist and an empty path both give no languages rather than failing.
    EXPECT_TRUE(FindLanguages((dir / "language").string()).empty());
    EXPECT_TRUE(FindLanguages("").empty());
}
