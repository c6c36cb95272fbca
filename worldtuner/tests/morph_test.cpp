/*
 * Tests tAnimation and its helpers. A morph toward a target world keeps only numeric values that
 * differ as properties, and numbered frame files are written with values interpolated between
 * start and target. The file checks frame naming, value captions, property lists and the diff text
 * between worlds. Text values and the detail setting are never morphed.
 */
#include "common/testing/files.h"
#include "fixtures.h"
#include "morph/morphtree.h"
#include "tagfile/tagfile.h"
#include <algorithm>
#include <gtest/gtest.h>

using namespace fx;
using namespace worldtuner;

namespace {
tTagFile load(const std::string& image) {
    return loadImage(image, "w.tgw");
}
} // namespace

// w2 differs in water level, detail, layer name and red, but only the level and the colour become
// properties.
TEST(Morph, FramesRunFromStartTowardsTheTarget) {
    World w1, w2;
    w2.levl = 100;
    w2.ldet = 1;             // never morphed
    w2.layer.name = "Other"; // text: keeps the first world's value
    w2.layer.r = 200;
    tTagFile a = load(worldFile(w1)), b = load(worldFile(w2));
    tAnimation anim(a.Root.get());
    anim.Length = 10;
    anim.AddMorph(b.Root.get());
    std::vector<std::string> paths;
    for (auto& p : anim.Props)
        paths.push_back(p.Path);
    EXPECT_EQ(paths, (std::vector<std::string>{"WATR.LEVL", "SRFL.TERM.DIFC"}));

    suitetest::TempDir dir;
    for (int i = 1; i <= 10; ++i)
        anim.SaveFrame(FrameFileName(dir.file("anim.tgw"), i, 10), i - 1);
    // File numbers are zero-padded to the digit count of Length, so anim00 never exists and anim10
    // does.
    EXPECT_FALSE(std::filesystem::exists(dir.file("anim00.tgw")));
    for (int i = 1; i <= 10; ++i) {
        tTagFile f(FrameFileName(dir.file("anim.tgw"), i, 10));
        auto* w = static_cast<tWorldTree*>(f.Root.get());
        EXPECT_FLOAT_EQ(w->GetSingle("WATR.LEVL", 0), 10.0f * (i - 1));
        // Each saved frame records its frame index and the render path "Waiting".
        EXPECT_EQ(w->FrameNumber(), i - 1);
        EXPECT_EQ(w->RenderPath(), "Waiting");
        EXPECT_EQ(w->GetText("SRFL.NAME"), std::string("Grass\0", 6));
        EXPECT_FLOAT_EQ(w->GetSingle("WLDG.LDET", 0), 8);
    }
    EXPECT_TRUE(std::filesystem::exists(dir.file("anim10.tgw")));
    // At 2.5 frames the level is 100·2.5/10 = 25.
    EXPECT_EQ(FrameValueCaption(anim, anim.Props[0], 2.5), "f  25.000");

    auto list = PropertyList(a.Root.get());
    EXPECT_EQ(list.front(), "WLDG.IMWI (Image Width)");
    EXPECT_NE(std::find(list.begin(), list.end(), "SRFL.TERM.DIFC (Colour)"), list.end());
}

TEST(Morph, ColourAndIdenticalWorlds) {
    World w1, w2;
    w1.layer.r = w1.layer.g = w1.layer.b = 0;
    w2.layer.r = w2.layer.g = w2.layer.b = 100;
    tTagFile a = load(worldFile(w1)), b = load(worldFile(w2));
    tAnimation anim(a.Root.get());
    anim.Length = 4;
    anim.AddMorph(b.Root.get());
    ASSERT_EQ(anim.Props.size(), 1u);
    // Colour moves from 0 to 100 over 4 frames, so frame 3 gives 75 in each channel, and frames 1
    // and 2 give 25 and 50.
    EXPECT_EQ(FrameValueCaption(anim, anim.Props[0], 3), "r [75 75 75]");
    auto f1 = anim.FrameAt(1), f2 = anim.FrameAt(2);
    EXPECT_EQ(f1->FindInts("SRFL.TERM.DIFC")->GetInts(), (std::vector<int>{25, 25, 25}));
    EXPECT_EQ(f2->FindInts("SRFL.TERM.DIFC")->GetInts(), (std::vector<int>{50, 50, 50}));

    tAnimation same(a.Root.get());
    same.Length = 4;
    // Morphing a world into itself finds no differences.
    same.AddMorph(a.Root.get());
    EXPECT_TRUE(same.Props.empty());

    tTagFile srf = load(surfaceFile(Layer{}));
    tAnimation notWorld(srf.Root.get());
    // Saving a frame needs a world root; a surface root throws.
    EXPECT_THROW(notWorld.SaveFrame("x.tgw", 0), AssertionFailure);
    World noAnim;
    noAnim.withAnim = false;
    tTagFile c = load(worldFile(noAnim));
    tAnimation anim2(c.Root.get());
    suitetest::TempDir dir;
    try {
        // Without an ANIM tag, SaveFrame throws Error and no file is written.
        anim2.SaveFrame(dir.file("f.tgw"), 0);
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Tag ANIM not found.");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("f.tgw")));
}

TEST(Morph, FrameNamesAndDiffs) {
    // Padding width follows the frame count: 10 gives 2 digits and 100 gives 3. A number wider
    // than that is not cut ("12"), ".tgw" is added when missing, and a dot in a directory name is
    // not taken as the extension.
    EXPECT_EQ(FrameFileName("/d/anim.tgw", 3, 10), "/d/anim03.tgw");
    EXPECT_EQ(FrameFileName("/d.x/anim", 7, 100), "/d.x/anim007.tgw");
    EXPECT_EQ(FrameFileName("anim.tgw", 12, 5), "anim12.tgw");
    World w2;
    w2.levl = 3;
    tTagFile a = load(worldFile(World{})), b = load(worldFile(w2));
    // Neighbouring pairs are compared in order; an identical pair prints only its header line.
    EXPECT_EQ(DiffsText({{"a.tgw", a.Root.get()}, {"b.tgw", b.Root.get()}, {"c.tgw", b.Root.get()}}),
              "a.tgw || b.tgw\nWATR.LEVL: f Water Level 0.000 || f Water Level 3.000\nb.tgw || c.tgw\n");
}
