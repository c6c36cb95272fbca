/*
 * Tests for reading and writing camera path files and for writing render scripts. The path-file
 * tests build an engine with fixtures::Engine, set points and options, and compare cpfText() or
 * saveCpf() output line by line. Loading is tested with hand-written text to cover tolerant
 * parsing, the version question, the point cap and skipped lines. The script test checks the
 * header and per-frame blocks that saveScript writes. A last test covers addDefaultExtension.
 */
#include "common/testing/files.h"
#include "fixtures.h"

#include <gtest/gtest.h>

using namespace routely;
using common::Answer;

// Numbers are written with a trailing space, and non-negative ones also get a leading space (" 30
// ", but "-5 " and "-1000 "). A camera line puts zoom before bank: addCam(10, 20, 105.5, 50, -15,
// 1.414) gives "10,20,105.5,50,1.414,-15".
TEST(PathFile, WritesEveryLineInOrder) {
    fixtures::Engine e;
    e.addCam(10, 20, 105.5, 50, -15, 1.414f);
    e.addCam(30, 40, 12.25, 60, 0, 2.0f);
    e.r.setUseLookAt(true);
    e.addLook(5, 6, 7.5);
    e.r.setClouds(true);
    e.r.cloud.speed = 30;
    // The sun values are strings; "20,5" comes out as " 20.5 ".
    e.r.sun = {true, "350", "20,5", "10", "-5", true};
    e.r.waterLevel = -1000;
    const std::vector<std::string> expected = {"# Routely File (CPF)",
                                               "# Modify at your own risk!",
                                               "ROUTELY3FILE",
                                               "Version",
                                               "3.23",
                                               "IsAutoBank",
                                               " 0 ",
                                               "IsLookAtPath",
                                               " 1 ",
                                               "IsClouds",
                                               " 1 ",
                                               "CloudSpeed",
                                               " 30 ",
                                               "CloudDir",
                                               " 0 ",
                                               "IsSun",
                                               " 1 ",
                                               "SunStartHead",
                                               " 350 ",
                                               "SunStartAlt",
                                               " 20.5 ",
                                               "SunEndHead",
                                               " 10 ",
                                               "SunEndAlt",
                                               "-5 ",
                                               "IsSunOppositeMovement",
                                               " 1 ",
                                               "WaterLevel",
                                               "-1000 ",
                                               "IsATVEnabled",
                                               " 0 ",
                                               "TotalCameraPoints",
                                               " 2 ",
                                               "TotalLookatPoints",
                                               " 1 ",
                                               "CameraPointsFollow",
                                               "10,20,105.5,50,1.414,-15",
                                               "30,40,12.25,60,2,0",
                                               "LookatPointsFollow",
                                               "5,6,7.5",
                                               "IsLoopingAnimation",
                                               " 0 ",
                                               "# End of Camera Path File"};
    const std::string text = e.r.cpfText();
    EXPECT_EQ(fixtures::lines(text), expected);
    // fixtures::lines drops a final CRLF without adding an empty entry, so the terminator has to
    // be checked separately.
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(PathFile, RoundTripsThroughTheReader) {
    fixtures::Engine a;
    a.addCam(10, 20, 105.5, 50, -15, 1.414f);
    a.addCam(30, 40, 12.25, 60, 3, 2.0f);
    a.addCam(50, 10, 8, 70, 0, 0.5f);
    a.r.veca = {true, true, "3", "1.5", "4", "6.5", "0.25"};
    a.r.waterLevel = 2.5f;
    a.r.setLooping(true);
    ASSERT_TRUE(a.r.saveCpf(a.dir.file("p.cpf")));

    fixtures::Engine b;
    ASSERT_TRUE(b.r.loadCpf(a.dir.file("p.cpf")));
    EXPECT_TRUE(b.prompter.log.empty());
    // Comparing the whole text of both engines checks every field at once, including the looping
    // flag and the string values.
    EXPECT_EQ(b.r.cpfText(), a.r.cpfText());
    EXPECT_TRUE(b.r.isLooping);
    EXPECT_EQ(b.r.veca.bankSmoothing, "6.5");
}

TEST(PathFile, HandWrittenFilesLoadTolerantly) {
    fixtures::Engine e;
    // Keys are matched without regard to case or leading spaces, fields may have spaces around
    // them or start with ".", CRLF and LF endings may be mixed, and an unknown key is skipped.
    const std::string text = "  version\n3.23\nTOTALCAMERAPOINTS\n 2 \n  CameraPointsFollow\n"
                             " 1 , 2 ,3.5,40,.5,-2\n7,8,9,0,1,2\r\nisAutoBank\n1\nWATERLEVEL\n12,5\n"
                             "unknownkey\ncloudDir\n45\nIsClouds\n1\n";
    ASSERT_TRUE(e.r.loadCpfText(text));
    // Camera points are numbered from 1.
    EXPECT_EQ(e.r.camCount, 2);
    EXPECT_EQ(e.r.cam[1].x, 1);
    EXPECT_EQ(e.r.cam[1].y, 2);
    EXPECT_EQ(e.r.cam[1].height, 3.5);
    EXPECT_EQ(e.r.cam[1].speed, 40);
    EXPECT_FLOAT_EQ(e.r.cam[1].zoom, 0.5f);
    EXPECT_EQ(e.r.cam[1].bank, -2);
    EXPECT_EQ(e.r.cam[2].speed, 1); // a speed of 0 would never move
    EXPECT_TRUE(e.r.autoBank);
    EXPECT_FLOAT_EQ(e.r.waterLevel, 12); // "12,5": the comma ends the field
    // Ticking clouds resets the sliders, as the box does.
    EXPECT_TRUE(e.r.cloud.moves);
    // cloudDir comes before IsClouds in the text, so the later tick overwrites the 45 with 0.
    EXPECT_EQ(e.r.cloud.direction, 0);
    // No tag line: the values are loaded, then the warning.
    ASSERT_EQ(e.prompter.log.size(), 1u);
    EXPECT_EQ(e.prompter.log[0].title, "CPF File Error");
}

TEST(PathFile, VersionQuestionAndCountCap) {
    fixtures::Engine e;
    e.prompter.answers = {Answer::No};
    // Version 2.5 differs from 3.23, so the user is asked; answering No returns false before any
    // point is loaded.
    EXPECT_FALSE(e.r.loadCpfText("ROUTELY3FILE\nVersion\n2.5\nTotalCameraPoints\n3\n"));
    EXPECT_EQ(e.prompter.log[0].text,
              "This file was created with version #2.5 of the Routely. You are using version number 3.23. "
              "Attempting to load this file may result in errors or in Routely crashing. Try anyway?");
    EXPECT_EQ(e.r.camCount, 0);

    // Asks for 1500 points. Only the first 1000 are kept, and one "Warning" prompt is shown.
    std::string big = "ROUTELY3FILE\nVersion\n3.23\nTotalCameraPoints\n1500\nCameraPointsFollow\n";
    for (int i = 0; i < 1500; ++i)
        big += std::to_string(i % 60) + ",5,10,50,1,0\n";
    e.prompter.log.clear();
    ASSERT_TRUE(e.r.loadCpfText(big));
    EXPECT_EQ(e.r.camCount, 1000);
    ASSERT_EQ(e.prompter.log.size(), 1u);
    EXPECT_EQ(e.prompter.log[0].title, "Warning");
    // The 1000th point comes from i = 999, so x = 999 % 60 = 39. Points after it are dropped.
    EXPECT_EQ(e.r.cam[1000].x, 999 % 60);
}

TEST(Script, HeaderAndFrameBlocksLineByLine) {
    fixtures::Engine e;
    e.addCam(10, 10, 20);
    e.addCam(30, 10, 20);
    e.addCam(50, 10, 20);
    e.r.waterLevel = 0;
    const std::string path = e.dir.file("s.tgs");
    ASSERT_TRUE(e.r.saveScript(path, "/tmp/anim/frame"));
    const auto l = fixtures::lines(suitetest::readText(path));
    ASSERT_GT(l.size(), 20u);
    const std::vector<std::string> head = {
        "; This Terragen script created by the Routely, v3.23",
        l[1],
        "",
        "; Base filename for images followed by starting frame number.",
        "initanim \"/tmp/anim/frame\", 1",
        "",
        "; Clouds inactive.",
        "",
        "; Sun inactive.",
        "",
        "; This script was created for a water level of: 0",
        "WaterLevel 0.0",
        "",
        "; Individual frames follow. Total: 39",
        "; Frame #1",
        "CamPos 10.999999,10.0,20.0", // u = 1.05 in single precision
        "TarPos 11.999998,10.0,20.0",
        "CamB 0.0",
        "Zoom 1.414",
        "FRend",
        "; Frame #2",
    };
    EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + head.size()), head);
    EXPECT_EQ(l[1].substr(0, 2), "; ");
    EXPECT_EQ(l.back(), "FRend");
    // The header is 14 lines, and each of the 39 frames is 6 lines: the frame comment, CamPos,
    // TarPos, CamB, Zoom and FRend.
    EXPECT_EQ(l.size(), 14 + 39 * 6u);

    // Clouds, sun and no water.
    e.r.waterLevel = -1000;
    e.r.setClouds(true);
    e.r.cloud.speed = 30;
    e.r.cloud.direction = 270;
    e.r.sun = {true, "0", "30", "90", "30", false};
    ASSERT_TRUE(e.r.saveScript(path, "b"));
    const auto m = fixtures::lines(suitetest::readText(path));
    EXPECT_EQ(m[6], "; Cloud movement activated. Format: 'CloudVel speed,direction'");
    EXPECT_EQ(m[7], "CloudVel 1.2, 270");
    EXPECT_EQ(m[9], "; Sun movement activated. Format: 'SunDir heading,altitude'");
    EXPECT_EQ(m[11], "; Individual frames follow. Total: 39");
    // The heading moves from 0 toward 90 in steps of 90/39, so frame 1 shows 2.307692. The
    // altitude stays at 30.
    EXPECT_EQ(m[17], "SunDir 2.307692,30.0");
    EXPECT_EQ(m.size(), 12 + 39 * 7u);
}

TEST(PathFile, CommentLinesAndByteOrderMarkArePassedOver) {
    fixtures::Engine e;
    ASSERT_TRUE(
        e.r.loadCpfText("\xEF\xBB\xBFROUTELY3FILE\n# note: version 2, waterlevel 9\nWaterLevel\n4\n"));
    EXPECT_TRUE(e.prompter.log.empty());
    EXPECT_FLOAT_EQ(e.r.waterLevel, 4);
}

TEST(PathFile, DefaultExtensionOnlyForNamesWithoutADot) {
    EXPECT_EQ(addDefaultExtension("/tmp/flight", ".tgs"), "/tmp/flight.tgs");
    EXPECT_EQ(addDefaultExtension("/tmp/flight.txt", ".tgs"), "/tmp/flight.txt");
    // Only a dot in the file name counts; the dot in "my.dir" does not stop ".cpf" from being
    // added.
    EXPECT_EQ(addDefaultExtension("/tmp/my.dir/flight", ".cpf"), "/tmp/my.dir/flight.cpf");
}
