/*
 * Tests how the command store and project files are written and read back. Projects and command
 * lists are saved into a temporary directory. The saved text is then either split into key lines
 * or parsed again with the INI reader, and compared with the expected section and key order.
 * Damaged, oversized or non-project text is passed straight to ReadCommands and ReadProject to
 * check defaults and refusals. A ScriptedPrompter records the messages a load would show, so tests
 * can assert exactly what the user is told.
 */
#include "common/ini.h"
#include "common/prompter.h"
#include "common/testing/files.h"
#include "fixtures.h"
#include "io/commandstore.h"
#include "io/projectfile.h"
#include <filesystem>
#include <gtest/gtest.h>

using namespace vistaglide;
using vgtest::addPoint;

namespace {

// Two commands that cover one and two parameters and a negative default. Their Used and
// UsedDefault flags are set oppositely, so a load shows which flag it took. ParamNum is set by
// hand to match each ParamList size.
std::vector<TCommands> sampleCommands() {
    std::vector<TCommands> list(2);
    list[0].Name = "Zoom";
    list[0].ScriptName = "zoom";
    list[0].ParamList = {{"Factor", 1.414}};
    list[0].ParamNum = 1;
    list[0].UsedDefault = true;
    list[0].Used = false;
    list[1].Name = "Sun";
    list[1].ScriptName = "sunpos";
    list[1].ParamList = {{"Heading", 0.1}, {"Alt", -2.5}};
    list[1].ParamNum = 2;
    list[1].Used = true;
    return list;
}

// Splits on '\n', drops one trailing '\r' so CRLF and LF files compare alike, and skips empty
// lines. A last line without a newline is still kept because e falls back to text.size(). For
// example, "a\r\n\r\nb" gives {"a", "b"}.
std::vector<std::string> keyLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto e = text.find('\n', pos);
        if (e == std::string::npos) e = text.size();
        std::string l = text.substr(pos, e - pos);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (!l.empty()) out.push_back(l);
        pos = e + 1;
    }
    return out;
}

} // namespace

TEST(CommandStore, RewrittenFromScratchInKeyOrder) {
    suitetest::TempDir dir;
    const std::string store = dir.file("Vistaglide.ini");
    // The old store has a stale count, an unknown key and an extra key, and none of them appear in
    // the expected lines. Saving must therefore replace the file rather than merge into it.
    suitetest::writeText(store,
                         "[Main]\r\nCommandNum=1\r\nOther=keep?\r\n[Command0]\r\nName=Old\r\nExtra=1\r\n");
    Project pr;
    pr.Commands = sampleCommands();
    pr.RecountParams();
    ASSERT_TRUE(SaveCommands(pr, store));
    // The store writes UsedDefault and no Used key. So UsedDefault=1 comes from command 0's
    // UsedDefault, command 1 gets 0, and command 1's Used=true is not saved. Defaults keep their
    // short decimal text, such as 1.414 and -2.5.
    const std::vector<std::string> expected = {
        "[Main]",     "CommandNum=2",      "[Command0]",     "Name=Zoom",      "ScriptName=zoom",
        "ParamNum=1", "Param0=Factor",     "Default0=1.414", "UsedDefault=1",  "[Command1]",
        "Name=Sun",   "ScriptName=sunpos", "ParamNum=2",     "Param0=Heading", "Default0=0.1",
        "Param1=Alt", "Default1=-2.5",     "UsedDefault=0"};
    EXPECT_EQ(keyLines(suitetest::readText(store)), expected);

    // Loading takes Used from UsedDefault.
    auto loaded = LoadCommandsFromStore(store, nullptr);
    // Used is restored from UsedDefault, so the flags come back the reverse of how they were set
    // before saving.
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_TRUE(loaded[0].Used);
    EXPECT_FALSE(loaded[1].Used);
    EXPECT_EQ(loaded[1].ParamList[1].Name, "Alt");
    EXPECT_DOUBLE_EQ(loaded[1].ParamList[1].Default, -2.5);

    common::ScriptedPrompter prompter;
    // A missing store gives an empty list and exactly one message, kStoreMissingMessage. The
    // earlier load passes a null prompter on a file that exists.
    EXPECT_TRUE(LoadCommandsFromStore(dir.file("none.ini"), &prompter).empty());
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{kStoreMissingMessage});
}

TEST(CommandStore, MissingKeysAndDamagedCounts) {
    auto ini =
        common::IniFile::fromBytes("[Main]\nCommandNum=2\n[Command0]\nParamNum=-4\n[Command1]\nName=X\n"
                                   "ParamNum=1\nDefault0=abc\n");
    // Command0 has a negative ParamNum and no Name, and still gives an entry with no parameters
    // and an empty name. In Command1 the unparsable Default0 reads as 0.0.
    auto list = ReadCommands(ini, false);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].ParamList.empty());
    EXPECT_EQ(list[0].Name, "");
    ASSERT_EQ(list[1].ParamList.size(), 1u);
    EXPECT_EQ(list[1].ParamList[0].Default, 0.0);
    // Counts beyond what the file can hold (a section per command, a key per
    // parameter) make no entries out of nothing.
    list = ReadCommands(common::IniFile::fromBytes("[Main]\nCommandNum=100000\n[Command0]\nParamNum=100000\n"
                                                   "Param0=a\n[Command1]\nParamNum=1\nParam0=b\n"),
                        true);
    // With the flag true, the list holds three commands although the file has two Command
    // sections, and the first command has two parameters although only Param0 is present.
    ASSERT_EQ(list.size(), 3u);
    ASSERT_EQ(list[0].ParamList.size(), 2u);
    EXPECT_EQ(list[0].ParamList[0].Name, "a");
    // ParamNum is reset to the number of parameters actually made, not the 100000 in the file.
    EXPECT_EQ(list[0].ParamNum, 2);
    ASSERT_EQ(list[1].ParamList.size(), 1u);
    EXPECT_EQ(list[1].ParamList[0].Name, "b");
    EXPECT_TRUE(list[2].ParamList.empty());
}

TEST(ProjectFile, RoundTrip) {
    suitetest::TempDir dir;
    Project pr;
    pr.Commands = sampleCommands();
    pr.RecountParams();
    pr.Zoom = 2.5;
    pr.SkySize = 1000;
    pr.WaterLevel = 3.75;
    pr.AutoBank = false;
    pr.FrameRate = 1.0 / 30;
    pr.TargetMode = 2;
    pr.MapZoom = 8;
    pr.MapDiv = 0.125;
    // This terrain file does not exist, so loading prompts exactly once with the quoted path and
    // kMsgTerrainMoved.
    pr.CurrentTerrain = dir.file("missing.ter");
    pr.ScriptLocation = "/x/a.tgs";
    pr.BitmapLocation = "/x/a";
    // The camera points take seven values because ParamTotal is 3. The first point is selected,
    // which lets the test check that Selected survives the round trip.
    addPoint(pr, kCameraPath, {1, 2, 3, 4, 5, 6, 7}, true);
    addPoint(pr, kCameraPath, {10, 20, 30, 40, 50, 60, 70});
    addPoint(pr, kTargetPath, {100, 110, 120});
    pr.Paths[0].Joined = true;
    const std::string file = dir.file("p.tap");
    ASSERT_TRUE(SaveProject(pr, file));

    const auto text = keyLines(suitetest::readText(file));
    std::vector<std::string> sections;
    // keyLines drops empty lines, so l[0] always exists.
    for (const auto& l : text)
        if (l[0] == '[') sections.push_back(l);
    // The order is Globals, Main, one section per command, then one section per point, named
    // CPoint<path>-<index>.
    EXPECT_EQ(sections, (std::vector<std::string>{"[Globals]", "[Main]", "[Command0]", "[Command1]",
                                                  "[CPoint0-0]", "[CPoint0-1]", "[CPoint1-0]"}));
    auto ini = common::IniFile::fromBytes(suitetest::readText(file));
    EXPECT_EQ(ini.keys("Globals").front(), "Zoom");
    // The settings older files know, then the preview's detail.
    const std::vector<std::string> globals = ini.keys("Globals");
    ASSERT_GE(globals.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(globals.end() - 3, globals.end()),
              (std::vector<std::string>{"MapHeight", "Detail", "DetailError"}));
    // After the command count, Main holds a point count and a joined flag for each path in turn:
    // camera, then target.
    EXPECT_EQ(ini.keys("Main"),
              (std::vector<std::string>{"CommandNum", "CNumber0", "CJoined0", "CNumber1", "CJoined1"}));
    // Unlike the store, the project file writes Used, and on load Used is taken from it (see
    // Commands[0] below).
    EXPECT_EQ(ini.keys("Command1")[3], "Used");
    // Target points carry ParamTotal + 4 keys too.
    EXPECT_EQ(ini.keys("CPoint1-0").size(), 1u + 7u);
    EXPECT_EQ(ini.readString("CPoint1-0", "Param6"), "0");

    Project back;
    common::ScriptedPrompter prompter;
    LoadResult r = LoadProject(back, file, &prompter);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{"\"" + back.CurrentTerrain + "\": " + kMsgTerrainMoved});
    EXPECT_EQ(r.scaleIndex, 4); // "0.125x"
    EXPECT_DOUBLE_EQ(back.MapZoom, 8);
    EXPECT_DOUBLE_EQ(back.MapDiv, 0.125);
    EXPECT_DOUBLE_EQ(back.Zoom, 2.5);
    EXPECT_EQ(back.SkySize, 1000);
    EXPECT_DOUBLE_EQ(back.WaterLevel, 3.75);
    EXPECT_FALSE(back.AutoBank);
    // 1/30 written with 15 significant digits reads back as 0.0333333333333333, which is not
    // exactly 1.0 / 30, so the comparison is exact against the shortened value.
    EXPECT_EQ(back.FrameRate, 0.0333333333333333); // 15 significant digits in the file
    EXPECT_EQ(back.TargetMode, 2);
    EXPECT_EQ(back.ScriptLocation, "/x/a.tgs");
    ASSERT_EQ(back.CommandCount(), 2);
    EXPECT_FALSE(back.Commands[0].Used); // Used, not UsedDefault
    EXPECT_TRUE(back.Commands[0].UsedDefault);
    EXPECT_TRUE(back.Commands[1].Used);
    EXPECT_EQ(back.ParamTotal, 3);
    EXPECT_TRUE(back.Paths[0].Joined);
    EXPECT_FALSE(back.Paths[1].Joined);
    ASSERT_EQ(back.PointCount(0), 2);
    EXPECT_EQ(back.Paths[0].Points[0].Values, (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(back.Paths[0].Points[0].Selected);
    // The target point was saved with three real values and comes back padded with zeros to seven.
    EXPECT_EQ(back.Paths[1].Points[0].Values, (std::vector<double>{100, 110, 120, 0, 0, 0, 0}));
    EXPECT_TRUE(back.TimelineStale);
}

// Zoom is preset to 9 so the test shows a bad key is replaced by the default (1.414), not left as
// it was. An empty FrameRate reads 0.04, and a missing DefaultVelocity reads 5.0.
TEST(ProjectFile, DefaultsForMissingOrUnparsableKeys) {
    auto ini = common::IniFile::fromBytes("[Globals]\nZoom=abc\nFrameRate=\nMapZoom=3\nAutoBank=0\n"
                                          "[Main]\nCNumber0=2\n[CPoint0-1]\nParam0=7\nParam1=x\n");
    Project pr;
    pr.Zoom = 9;
    auto scale = ReadProject(pr, ini);
    EXPECT_FALSE(scale); // trunc(3) checks nothing
    EXPECT_DOUBLE_EQ(pr.Zoom, 1.414);
    EXPECT_DOUBLE_EQ(pr.FrameRate, 0.04);
    EXPECT_FALSE(pr.AutoBank);
    EXPECT_DOUBLE_EQ(pr.DefaultVelocity, 5.0);
    EXPECT_EQ(pr.ScriptLocation, "");
    // Two points announced, one section present: the point present is read.
    ASSERT_EQ(pr.PointCount(0), 1);
    // Param0=7 is read, the unparsable Param1 becomes 0, and the point is padded to the camera
    // path's four columns.
    EXPECT_EQ(pr.Paths[0].Points[0].Values, (std::vector<double>{7, 0, 0, 0}));
    // Not a project at all: an empty project with default settings.
    Project empty;
    // Plain text with no sections still resets the project, for example to the 257-wide default
    // grid.
    ReadProject(empty, common::IniFile::fromBytes("just text\n"));
    EXPECT_EQ(empty.PointCount(0), 0);
    EXPECT_EQ(empty.MapWidth, 257);
}

// The preview's detail is kept with the project; values the preview does not
// offer (and projects written before it was kept) read as the defaults.
TEST(ProjectFile, DetailIsKeptAndValuesOutOfRangeReadAsTheDefaults) {
    // Detail 0 and DetailError 2.75 survive a save and load, and ResetProject brings back 1 and
    // 1.0.
    suitetest::TempDir dir;
    Project pr;
    pr.Detail = 0;
    pr.DetailError = 2.75;
    const std::string file = dir.file("d.tap");
    ASSERT_TRUE(SaveProject(pr, file));
    Project back;
    common::ScriptedPrompter prompter;
    ASSERT_TRUE(LoadProject(back, file, &prompter).ok);
    EXPECT_EQ(back.Detail, 0);
    EXPECT_EQ(back.DetailError, 2.75);
    // "New" brings the defaults back.
    ResetProject(back);
    EXPECT_EQ(back.Detail, 1);
    EXPECT_EQ(back.DetailError, 1.0);

    // The table shows Detail read only as 0 or 1, and DetailError kept from 0.25 to 16 inclusive.
    // Each key falls back on its own, so Detail=0 stays 0 even when DetailError is nan or abc.
    const struct {
        const char* keys;
        int detail;
        double error;
    } cases[] = {
        {"", 1, 1.0}, // a project from before
        {"Detail=0\nDetailError=0.25\n", 0, 0.25},
        {"Detail=1\nDetailError=16\n", 1, 16.0},
        {"Detail=2\nDetailError=0.2\n", 1, 1.0},
        {"Detail=-1\nDetailError=16.5\n", 1, 1.0},
        {"Detail=4294967296\nDetailError=-3\n", 1, 1.0}, // would be 0 as 32 bits
        {"Detail=x\nDetailError=1e400\n", 1, 1.0},
        {"Detail=0\nDetailError=nan\n", 0, 1.0},
        {"Detail=0\nDetailError=abc\n", 0, 1.0},
    };
    for (const auto& c : cases) {
        Project p;
        // Non-default presets make a default read show up as a replaced value.
        p.Detail = 0;
        p.DetailError = 5;
        ReadProject(p, common::IniFile::fromBytes(std::string("[Globals]\n") + c.keys));
        EXPECT_EQ(p.Detail, c.detail) << c.keys;
        EXPECT_EQ(p.DetailError, c.error) << c.keys;
    }
}

TEST(ProjectFile, SizesBeyondAnyRealProjectAreRefusedBeforeReading) {
    // A few bytes asking for a huge grid or a huge number of point values
    // are refused with a reason, the project left as it was.
    std::string manyValues = "[Main]\nCommandNum=1\nCNumber0=5000\n[Command0]\nParamNum=4000\n";
    // 4000 Param keys make ParamTotal 4000, so each point has 4000 + 4 = 4004 values.
    for (int j = 0; j < 4000; ++j)
        manyValues += "Param" + std::to_string(j) + "=p\n";
    // Real sections are needed because counts beyond the sections present are cut. 5000 points ×
    // 4004 values = 20020000, which is over 16777216.
    for (int k = 0; k < 5000; ++k)
        manyValues += "[CPoint0-" + std::to_string(k) + "]\n";
    struct Case {
        std::string text;
        std::string error; // empty: read
        int width, height;
    };
    // The accepted 65535 × 4097 holds more points than the refused 16386 × 16385, so the limit is
    // not on the point count alone.
    const Case cases[] = {
        {"[Globals]\nMapWidth=300\nMapHeight=200\n", "", 300, 200}, // a grid of zeros that size
        // The largest terrains in use, square or long and narrow, are read
        // with a flat grid of their size.
        {"[Globals]\nMapWidth=16385\nMapHeight=16385\n", "", 16385, 16385},
        {"[Globals]\nMapWidth=65535\nMapHeight=4097\n", "", 65535, 4097},
        {"[Globals]\nMapWidth=1\nMapHeight=65535\n", "", 1, 65535},
        {"[Globals]\nMapWidth=0\nMapHeight=3\n", "", 0, 3}, // no points at all
        {"[Globals]\nMapWidth=16386\nMapHeight=16386\n",
         "its terrain of 16386 x 16386 points is larger than 16385 x 16385 points", 0, 0},
        {"[Globals]\nMapWidth=16386\nMapHeight=16385\n", "16386 x 16385 points is larger", 0, 0},
        {"[Globals]\nMapWidth=65535\nMapHeight=4098\n", "65535 x 4098 points is larger", 0, 0},
        {"[Globals]\nMapWidth=65535\nMapHeight=65535\n", "65535 x 65535", 0, 0},
        {"[Globals]\nMapWidth=70000\nMapHeight=65000\n", "70000 x 65000", 0, 0}, // wraps, still too large
        {manyValues, "its 5000 control points of 4004 values each are more than 16777216 values", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        Project pr;
        // A zoom of 3 and one camera point mark the project. Refused reads must leave both
        // untouched, while accepted reads replace them (PointCount 0).
        pr.Zoom = 3;
        addPoint(pr, kCameraPath, {1, 2, 3, 4});
        const auto ini = common::IniFile::fromBytes(c.text);
        std::string error;
        ReadProject(pr, ini, &error);
        // ProjectSizeError gives the same text ReadProject reports, so the size can be checked
        // without reading.
        EXPECT_EQ(ProjectSizeError(ini), error);
        if (c.error.empty()) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(pr.MapWidth, c.width);
            EXPECT_EQ(pr.Heights.width(), c.width);
            EXPECT_EQ(pr.Heights.height(), c.height);
            EXPECT_TRUE(pr.Heights.flat());
            EXPECT_EQ(pr.PointCount(kCameraPath), 0);
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_EQ(pr.Zoom, 3);
            EXPECT_EQ(pr.PointCount(kCameraPath), 1);
            // 257 is the default grid width, which shows that a refused read leaves the grid
            // unchanged.
            EXPECT_EQ(pr.Heights.width(), 257);
        }
    }
}

TEST(ProjectFile, PointCountsBeyondTheSectionsPresent) {
    // A count in a few bytes must not make points (and work) out of nothing.
    struct Case {
        const char* text;
        int points;
    };
    // The section name cpoint0-0 matches although it is lower case, and the over-large count does
    // not stop the read. CPoint0-01 and CPoint0-+1 are not counted, CPoint0-3 lies past indices
    // 0..2, and CPoint1-0 belongs to the other path, so only CPoint0-2 counts. A duplicate section
    // counts once.
    const Case cases[] = {
        {"[Main]\nCNumber0=1000000\n", 0},
        {"[Main]\nCNumber0=2147483647\n[CPoint0-0]\nParam0=1\n[CPoint0-1]\nParam0=2\n", 2},
        {"[Main]\nCNumber0=99999999999\n[cpoint0-0]\nParam0=1\n", 1},
        // Names the writer never makes, numbers past the count, the other path.
        {"[Main]\nCNumber0=3\n[CPoint0-01]\n[CPoint0-+1]\n[CPoint0-3]\n[CPoint1-0]\n[CPoint0-2]\n", 1},
        {"[Main]\nCNumber0=2\n[CPoint0-0]\n[CPoint0-0]\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Project pr;
        ReadProject(pr, common::IniFile::fromBytes(c.text));
        EXPECT_EQ(pr.PointCount(0), c.points);
    }
}

// Every project that comes with the program opens whole from the source
// tree: its terrain is found beside it and nothing is said.
TEST(BundledSamples, EveryProjectOpensWithItsTerrain) {
    int projects = 0;
    // Only .tap files in VG_SAMPLES_DIR are loaded; other files are skipped.
    for (const auto& entry : std::filesystem::directory_iterator(VG_SAMPLES_DIR)) {
        if (entry.path().extension() != ".tap") continue;
        ++projects;
        const std::string file = entry.path().string();
        common::ScriptedPrompter prompter;
        Project pr;
        const LoadResult r = LoadProject(pr, file, &prompter);
        EXPECT_TRUE(r.ok) << file << ": " << r.error;
        EXPECT_TRUE(r.terrainImported) << file << ": " << r.terrainMessage;
        // An empty log means nothing was shown to the user during the load.
        EXPECT_TRUE(prompter.log.empty()) << file;
        EXPECT_GE(pr.PointCount(kCameraPath), 2) << file;
        // Distinct minimum and maximum heights show that a terrain with real relief was imported.
        EXPECT_GT(pr.MaxHeight, pr.MinHeight) << file;
    }
    // Without this check, an empty or wrong samples directory would pass with no projects tested.
    EXPECT_GT(projects, 0);
}
