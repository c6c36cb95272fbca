#include "common/testing/files.h"
#include "fixtures.h"
#include "render/options.h"
#include <gtest/gtest.h>

using namespace worldtuner;

TEST(Options, DefaultsReadAndWrite) {
    suitetest::TempDir dir;
    WtOptions o;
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
    EXPECT_EQ(text.find("OASCloudscapeOn"), std::string::npos);
    WtOptions back;
    ASSERT_TRUE(back.LoadFile(dir.file("wt.ini")));
    EXPECT_EQ(back.TerragenPath, "/opt/tg/terragen");
    EXPECT_TRUE(back.Overrides[kRenderCloudscape].On);
    EXPECT_FLOAT_EQ(back.Overrides[kRenderCloudscape].AA, 7);
    EXPECT_TRUE(back.Overrides[kRenderTerrain].SimpleWater);
}
