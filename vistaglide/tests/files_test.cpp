#include "common/ini.h"
#include "common/prompter.h"
#include "common/testing/files.h"
#include "fixtures.h"
#include "io/commandstore.h"
#include "io/projectfile.h"
#include <gtest/gtest.h>

using namespace vistaglide;
using vgtest::addPoint;

namespace {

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
    suitetest::writeText(store,
                         "[Main]\r\nCommandNum=1\r\nOther=keep?\r\n[Command0]\r\nName=Old\r\nExtra=1\r\n");
    Project pr;
    pr.Commands = sampleCommands();
    pr.RecountParams();
    ASSERT_TRUE(SaveCommands(pr, store));
    const std::vector<std::string> expected = {
        "[Main]",     "CommandNum=2",      "[Command0]",     "Name=Zoom",      "ScriptName=zoom",
        "ParamNum=1", "Param0=Factor",     "Default0=1.414", "UsedDefault=1",  "[Command1]",
        "Name=Sun",   "ScriptName=sunpos", "ParamNum=2",     "Param0=Heading", "Default0=0.1",
        "Param1=Alt", "Default1=-2.5",     "UsedDefault=0"};
    EXPECT_EQ(keyLines(suitetest::readText(store)), expected);

    // Loading takes Used from UsedDefault.
    auto loaded = LoadCommandsFromStore(store, nullptr);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_TRUE(loaded[0].Used);
    EXPECT_FALSE(loaded[1].Used);
    EXPECT_EQ(loaded[1].ParamList[1].Name, "Alt");
    EXPECT_DOUBLE_EQ(loaded[1].ParamList[1].Default, -2.5);

    common::ScriptedPrompter prompter;
    EXPECT_TRUE(LoadCommandsFromStore(dir.file("none.ini"), &prompter).empty());
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{kStoreMissingMessage});
}

TEST(CommandStore, MissingKeysAndDamagedCounts) {
    auto ini =
        common::IniFile::fromBytes("[Main]\nCommandNum=2\n[Command0]\nParamNum=-4\n[Command1]\nName=X\n"
                                   "ParamNum=1\nDefault0=abc\n");
    auto list = ReadCommands(ini, false);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].ParamList.empty());
    EXPECT_EQ(list[0].Name, "");
    ASSERT_EQ(list[1].ParamList.size(), 1u);
    EXPECT_EQ(list[1].ParamList[0].Default, 0.0);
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
    pr.CurrentTerrain = dir.file("missing.ter");
    pr.ScriptLocation = "/x/a.tgs";
    pr.BitmapLocation = "/x/a";
    addPoint(pr, kCameraPath, {1, 2, 3, 4, 5, 6, 7}, true);
    addPoint(pr, kCameraPath, {10, 20, 30, 40, 50, 60, 70});
    addPoint(pr, kTargetPath, {100, 110, 120});
    pr.Paths[0].Joined = true;
    const std::string file = dir.file("p.tap");
    ASSERT_TRUE(SaveProject(pr, file));

    const auto text = keyLines(suitetest::readText(file));
    std::vector<std::string> sections;
    for (const auto& l : text)
        if (l[0] == '[') sections.push_back(l);
    EXPECT_EQ(sections, (std::vector<std::string>{"[Globals]", "[Main]", "[Command0]", "[Command1]",
                                                  "[CPoint0-0]", "[CPoint0-1]", "[CPoint1-0]"}));
    auto ini = common::IniFile::fromBytes(suitetest::readText(file));
    EXPECT_EQ(ini.keys("Globals").front(), "Zoom");
    EXPECT_EQ(ini.keys("Globals").back(), "MapHeight");
    EXPECT_EQ(ini.keys("Main"),
              (std::vector<std::string>{"CommandNum", "CNumber0", "CJoined0", "CNumber1", "CJoined1"}));
    EXPECT_EQ(ini.keys("Command1")[3], "Used");
    // Target points carry ParamTotal + 4 keys too.
    EXPECT_EQ(ini.keys("CPoint1-0").size(), 1u + 7u);
    EXPECT_EQ(ini.readString("CPoint1-0", "Param6"), "0");

    Project back;
    common::ScriptedPrompter prompter;
    LoadResult r = LoadProject(back, file, &prompter);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{kMsgTerrainMoved});
    EXPECT_EQ(r.scaleIndex, 4); // "0.125x"
    EXPECT_DOUBLE_EQ(back.MapZoom, 8);
    EXPECT_DOUBLE_EQ(back.MapDiv, 0.125);
    EXPECT_DOUBLE_EQ(back.Zoom, 2.5);
    EXPECT_EQ(back.SkySize, 1000);
    EXPECT_DOUBLE_EQ(back.WaterLevel, 3.75);
    EXPECT_FALSE(back.AutoBank);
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
    EXPECT_EQ(back.Paths[1].Points[0].Values, (std::vector<double>{100, 110, 120, 0, 0, 0, 0}));
    EXPECT_TRUE(back.TimelineStale);
}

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
    EXPECT_EQ(pr.Paths[0].Points[0].Values, (std::vector<double>{7, 0, 0, 0}));
    // Not a project at all: an empty project with default settings.
    Project empty;
    ReadProject(empty, common::IniFile::fromBytes("just text\n"));
    EXPECT_EQ(empty.PointCount(0), 0);
    EXPECT_EQ(empty.MapWidth, 257);
}

TEST(ProjectFile, MapSizeNoTerrainCanHaveTakesTheDefault) {
    struct Case {
        const char* width;
        const char* height;
        int expectW, expectH;
    };
    const Case cases[] = {
        {"300", "200", 300, 200},     // kept, grid of zeros that size
        {"65535", "65535", 257, 257}, // would need 34 GB: treated as unusable
        {"70000", "65000", 257, 257}, // 16-bit wrap of the width, still far too large
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        auto ini = common::IniFile::fromBytes(std::string("[Globals]\nMapWidth=") + c.width +
                                              "\nMapHeight=" + c.height + "\n");
        Project pr;
        ReadProject(pr, ini);
        EXPECT_EQ(pr.MapWidth, c.expectW);
        EXPECT_EQ(pr.MapHeight, c.expectH);
        EXPECT_EQ(pr.Heights.width(), c.expectW);
        EXPECT_EQ(pr.Heights.height(), c.expectH);
    }
}

TEST(ProjectFile, PointCountsBeyondTheSectionsPresent) {
    // A count in a few bytes must not make points (and work) out of nothing.
    struct Case {
        const char* text;
        int points;
    };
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
