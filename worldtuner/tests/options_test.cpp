/*
 * Tests WtOptions reading and writing its ini file. A missing file loads defaults, and render
 * overrides are read from their own sections. The farm choice survives a save and load, and farm
 * values out of range fall back to defaults. Unknown sections and keys are written back on save.
 */
#include "common/testing/files.h"
#include "fixtures.h"
#include "render/options.h"
#include <gtest/gtest.h>

using namespace worldtuner;

TEST(Options, DefaultsReadAndWrite) {
    suitetest::TempDir dir;
    WtOptions o;
    // A file that does not exist still loads, leaving every default.
    ASSERT_TRUE(o.LoadFile(dir.file("wt.ini")));
    EXPECT_EQ(o.TerragenPath, "terragen.exe");
    EXPECT_TRUE(o.DeleteScripts);
    EXPECT_FALSE(o.DeleteWorlds);
    EXPECT_FALSE(o.KeepRenderedImages);
    EXPECT_DOUBLE_EQ(o.TGLoadTime, 4.0);
    EXPECT_FALSE(o.Overrides[kRenderCloudscape].On);

    suitetest::writeText(dir.file("wt.ini"),
                         "[Atmospheric Render Settings]\r\nOASCloudScapeOn=1\r\nOASTerrainCS=3\r\n"
                         "[Water Render Settings]\r\nImageNoWateron=1\r\n[Other]\r\nx=y\r\n");
    // Keys absent from the file keep their defaults, such as the image CS of 0.
    ASSERT_TRUE(o.LoadFile(dir.file("wt.ini")));
    EXPECT_TRUE(o.Overrides[kRenderCloudscape].On);
    EXPECT_FLOAT_EQ(o.Overrides[kRenderTerrain].CS, 3);
    EXPECT_FLOAT_EQ(o.Overrides[kRenderImage].CS, 0);
    EXPECT_TRUE(o.Overrides[kRenderImage].NoWater);

    o.TerragenPath = "/opt/tg/terragen";
    o.TGLoadTime = 2.5;
    o.Overrides[kRenderCloudscape].AA = 7;
    o.Overrides[kRenderTerrain].SimpleWater = true;
    ASSERT_TRUE(o.SaveFile(dir.file("wt.ini")));
    std::string text = suitetest::readText(dir.file("wt.ini"));
    for (const char* key :
         {"TerragenPath=/opt/tg/terragen", "TGLoadTime=2.5", "DeleteScripts=1", "DeleteWorlds=0",
          "OASCloudScapeAA=7", "CloudScapeSimpleWateron=0", "TerrainSimpleWateron=1", "x=y"})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    // The key is written with a capital S ("OASCloudScapeOn"), so the lower-case spelling must not
    // appear.
    EXPECT_EQ(text.find("OASCloudscapeOn"), std::string::npos);
    WtOptions back;
    ASSERT_TRUE(back.LoadFile(dir.file("wt.ini")));
    EXPECT_EQ(back.TerragenPath, "/opt/tg/terragen");
    EXPECT_TRUE(back.Overrides[kRenderCloudscape].On);
    EXPECT_FLOAT_EQ(back.Overrides[kRenderCloudscape].AA, 7);
    EXPECT_TRUE(back.Overrides[kRenderTerrain].SimpleWater);
}

TEST(Options, TheRenderFarmIsKeptWithTheOtherOptions) {
    suitetest::TempDir dir;
    // A file of an older version, without the farm: one renderer, as before.
    suitetest::writeText(dir.file("old.ini"), "[Options]\r\nTerragenPath=tg\r\n");
    WtOptions o;
    ASSERT_TRUE(o.LoadFile(dir.file("old.ini")));
    EXPECT_EQ(o.Farm, FarmChoice{});
    EXPECT_EQ(o.Farm.On, FarmChoice::OneRenderer);

    // Each choice comes back as it was saved.
    FarmChoice slurm;
    slurm.On = FarmChoice::Slurm;
    slurm.Partition = "gpu.long-2";
    // 100000 and 1024 load back intact, while 100001 and 1025 in the cases below are rejected.
    slurm.SlurmAtOnce = 100000;
    slurm.ComputerAtOnce = 3;
    FarmChoice computer;
    computer.On = FarmChoice::ThisComputer;
    computer.ComputerAtOnce = 1024;
    FarmChoice two;
    two.On = FarmChoice::TwoRenderers;
    // Each choice is saved over the same file and read back into a fresh object. TerragenPath from
    // the old file must survive every save.
    for (const FarmChoice& chosen : {slurm, computer, two, FarmChoice{}}) {
        o.Farm = chosen;
        ASSERT_TRUE(o.SaveFile(dir.file("old.ini")));
        WtOptions back;
        ASSERT_TRUE(back.LoadFile(dir.file("old.ini")));
        EXPECT_EQ(back.Farm, chosen) << suitetest::readText(dir.file("old.ini"));
        EXPECT_EQ(back.TerragenPath, "tg");
    }

    // Values the controls cannot show give the defaults, each on its own.
    struct Case {
        std::string lines;
        FarmChoice expected;
    } cases[] = {
        {"RenderFramesOn=slurm\r\nSlurmPartition=debug\r\nSlurmAtOnce=4\r\n",
         [] {
             FarmChoice c;
             c.On = FarmChoice::Slurm;
             c.Partition = "debug";
             c.SlurmAtOnce = 4;
             return c;
         }()},
        {"RenderFramesOn=Everywhere\r\nThisComputerAtOnce=2\r\n",
         [] {
             FarmChoice c;
             c.ComputerAtOnce = 2;
             return c;
         }()},
        {"RenderFramesOn=ThisComputer\r\nThisComputerAtOnce=0\r\n",
         [] {
             FarmChoice c;
             c.On = FarmChoice::ThisComputer;
             return c;
         }()},
        {"ThisComputerAtOnce=1025\r\nSlurmAtOnce=-1\r\n", FarmChoice{}},
        {"SlurmAtOnce=100001\r\nSlurmPartition=a b\r\n", FarmChoice{}},
        {"SlurmPartition=x;rm -rf\r\nThisComputerAtOnce=many\r\n", FarmChoice{}},
        {"SlurmPartition=" + std::string(65, 'p') + "\r\n", FarmChoice{}},
    };
    for (const Case& c : cases) {
        suitetest::writeText(dir.file("farm.ini"), "[Render Farm]\r\n" + c.lines);
        WtOptions read;
        ASSERT_TRUE(read.LoadFile(dir.file("farm.ini")));
        EXPECT_EQ(read.Farm, c.expected) << c.lines;
    }
}
