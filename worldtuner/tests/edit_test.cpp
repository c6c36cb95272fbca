// Edits as commands: undo and redo through many steps give back the saved
// bytes of each step, and a failing edit leaves the file as it was.
#include "common/testing/files.h"
#include "edit/edit.h"
#include "fixtures.h"
#include "layers/layerops.h"
#include "terrain/terramap.h"
#include "view/viewmodel.h"
#include <gtest/gtest.h>

using namespace fx;
using namespace worldtuner;

namespace {

std::string image(const tTagFile& f) {
    return str(f.Image());
}

World worldWithLayers() {
    Layer base;
    base.name = "Base";
    base.alte1 = 1;
    base.altl1 = 60;
    Layer grass, rock;
    grass.name = "Grass";
    rock.name = "Rock";
    base.children = {grass, rock};
    World w;
    w.levl = 8;
    w.layer = base;
    return w;
}

} // namespace

TEST(Edits, UndoAndRedoWalkBackAndForthThroughEverySavedState) {
    tTagFile f = loadImage(worldFile(worldWithLayers()), "w.tgw");
    const std::string loaded = image(f);
    auto layer = [&](const char* path) { return f.Root->Find(path); };
    common::PlatformRandom rng(7);
    struct Step {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"Set", [&] { f.Root->FindSingles("WATR.LEVL")->SetSingle(0, 12.5f); }},
        {"Pick Colour", [&] { static_cast<tRGBLeaf*>(f.Root->Find("WATR.DIFC"))->SetColor(0x102030); }},
        {"Complicate", [&] { Complicate(layer("SRFL.SRFL1"), ComplicateSettings{}, rng); }},
        {"Blend", [&] { Blend(layer("SRFL"), 2, true); }},
        {"Raise", [&] { RaiseAltitude(layer("SRFL"), 5); }},
        {"Rename", [&] { RenameLayer(layer("SRFL"), "Valley"); }},
        {"Delete", [&] { DeleteLayer(layer("SRFL.SRFL2")); }},
        {"Halve Scale", [&] { ScaleWorld(f.Root.get(), 0.5); }},
        {"Delete root", [&] { f.Root.reset(); }},
    };
    std::vector<std::unique_ptr<tEdit>> done;
    std::vector<std::string> states{loaded};
    for (auto& s : steps) {
        auto e = tEdit::Run(f, s.name, s.change);
        ASSERT_NE(e, nullptr) << s.name;
        EXPECT_EQ(e->Name(), s.name);
        done.push_back(std::move(e));
        states.push_back(image(f));
        EXPECT_NE(states.back(), states[states.size() - 2]) << s.name;
    }
    for (std::size_t i = done.size(); i-- > 0;) {
        done[i]->Undo();
        EXPECT_EQ(image(f), states[i]) << "undo " << steps[i].name;
    }
    EXPECT_EQ(image(f), loaded);
    for (std::size_t i = 0; i < done.size(); ++i) {
        done[i]->Redo();
        EXPECT_EQ(image(f), states[i + 1]) << "redo " << steps[i].name;
    }
    // Twice the same way changes nothing more.
    done.back()->Redo();
    EXPECT_EQ(image(f), states.back());
}

TEST(Edits, AFailingChangeLeavesTheFileAsItWas) {
    tTagFile f = loadImage(worldFile(worldWithLayers()), "w.tgw");
    const std::string loaded = image(f);
    std::vector<const tTagTree*> freed;
    // A change that throws after it changed part of the tree.
    EXPECT_THROW(tEdit::Run(
                     f, "Broken",
                     [&] {
                         f.Root->FindSingles("WATR.LEVL")->SetSingle(0, 99);
                         DeleteLayer(f.Root->Find("SRFL.SRFL1"));
                         f.Root->Find("NOPE");
                     },
                     [&](const tTagTree* t) { freed.push_back(t); }),
                 Error);
    EXPECT_EQ(image(f), loaded);
    EXPECT_EQ(freed.size(), 1u); // the damaged tree is let go of
    // Complicate of a layer that lacks a property fails half-way through.
    tTagFile s = loadImage("TERRAGENSURFMAP2" + tag("SRFL", surface(Layer{}) + tag("NAME", "Bare")), "s.srf");
    const std::string before = image(s);
    common::PlatformRandom rng(1);
    EXPECT_THROW(tEdit::Run(s, "Complicate", [&] { Complicate(s.Root.get(), ComplicateSettings{}, rng); }),
                 Error);
    EXPECT_EQ(image(s), before);
}

TEST(Edits, AChangeThatAltersNoByteIsNoEdit) {
    tTagFile f = loadImage(worldFile(World{}), "w.tgw");
    EXPECT_EQ(tEdit::Run(f, "Set", [&] { f.Root->FindSingles("WATR.LEVL")->SetSingle(0, 0); }), nullptr);
    EXPECT_EQ(tEdit::Run(f, "Nothing", [] {}), nullptr);
    EXPECT_NE(tEdit::Run(f, "Set", [&] { f.Root->FindSingles("WATR.LEVL")->SetSingle(0, 1); }), nullptr);
}

TEST(Edits, NodesAreFoundAgainInTheTreeAnUndoBringsBack) {
    tTagFile f = loadImage(worldFile(worldWithLayers()), "w.tgw");
    tTagTree* rock = f.Root->Find("SRFL.SRFL2");
    const std::string path = PathInTree(f.Root.get(), rock);
    EXPECT_EQ(path, "SRFL.SRFL2");
    auto e = tEdit::Run(f, "Delete", [&] { DeleteLayer(f.Root->Find("SRFL.SRFL1")); });
    e->Undo();
    tTagTree* again = NodeAtPath(f.Root.get(), path);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, rock);
    EXPECT_EQ(again->Caption(false), "Rock");
    EXPECT_EQ(NodeAtPath(f.Root.get(), PathInTree(f.Root.get(), f.Root.get())), f.Root.get());
    // A surface map whose root is its layer.
    tTagFile s = loadImage(surfaceFile(worldWithLayers().layer), "s.srf");
    EXPECT_EQ(NodeAtPath(s.Root.get(), PathInTree(s.Root.get(), s.Root.get())), s.Root.get());
    tTagTree* grass = s.Root->Find("SRFL1");
    EXPECT_EQ(NodeAtPath(s.Root.get(), PathInTree(s.Root.get(), grass)), grass);
}

namespace {

// A 5 x 5 terrain whose heights all differ, so every flip shows.
tTagFile unevenTerrain() {
    std::vector<int> e(25);
    for (int i = 0; i < 25; ++i)
        e[static_cast<std::size_t>(i)] = (i * 7 % 25) * 300 - 2000;
    return loadImage(terrainFile(5, 5, e, 256, 3), "t.ter");
}

std::vector<float> heightsOf(tTagFile& f) {
    return GetMap(dynamic_cast<tMapTree*>(f.Root.get()))->Heights;
}

} // namespace

TEST(Edits, TerrainFlipsAreUndoneAndRedoneUpToEveryHeight) {
    tTagFile t = unevenTerrain();
    const std::string loadedBytes = image(t);
    std::vector<std::vector<float>> states{heightsOf(t)};
    std::vector<std::unique_ptr<tEdit>> done;
    for (int mode : {1, 0, 1, 1, 0}) {
        auto e = tEdit::Run(t, "Flip", [&] { Flip(GetMap(dynamic_cast<tMapTree*>(t.Root.get())), mode); });
        ASSERT_NE(e, nullptr) << "a flip changes the heights, not the bytes read";
        done.push_back(std::move(e));
        states.push_back(heightsOf(t));
        EXPECT_NE(states.back(), states[states.size() - 2]);
    }
    for (std::size_t i = done.size(); i-- > 0;) {
        done[i]->Undo();
        // The tree taken back is a terrain with the heights of that step.
        ASSERT_NE(dynamic_cast<tMapTree*>(t.Root.get()), nullptr);
        EXPECT_EQ(heightsOf(t), states[i]) << "undo " << i;
    }
    EXPECT_EQ(image(t), loadedBytes);
    for (std::size_t i = 0; i < done.size(); ++i) {
        done[i]->Redo();
        EXPECT_EQ(heightsOf(t), states[i + 1]) << "redo " << i;
    }
}

TEST(Edits, TerrainEditsThatChangeNothingOrFailAreNoEdits) {
    // A flat terrain looks the same flipped.
    tTagFile flat = loadImage(terrainFile(3, 3, std::vector<int>(9, 40), 256, 0), "flat.ter");
    EXPECT_EQ(tEdit::Run(flat, "Flip", [&] { Flip(GetMap(dynamic_cast<tMapTree*>(flat.Root.get())), 1); }),
              nullptr);
    // A terrain whose map cannot be made refuses the flip and stays as it was.
    std::string broken = terrainFile(3, 3, std::vector<int>(9, 40), 256, 0);
    broken.insert(broken.size() - 4, std::string(8, '\0')); // ALTW 8 bytes too long
    tTagFile b = loadImage(broken, "b.ter");
    const std::string before = image(b);
    std::vector<const tTagTree*> freed;
    EXPECT_THROW(tEdit::Run(
                     b, "Flip", [&] { Flip(GetMap(dynamic_cast<tMapTree*>(b.Root.get())), 1); },
                     [&](const tTagTree* tree) { freed.push_back(tree); }),
                 Error);
    EXPECT_EQ(image(b), before);
    EXPECT_NE(dynamic_cast<tMapTree*>(b.Root.get()), nullptr);
    EXPECT_EQ(freed.size(), 1u);
}

TEST(Edits, SavingATerrainWholeOrNotAtAll) {
    suitetest::TempDir dir;
    tTagFile t = unevenTerrain();
    t.FileName = dir.file("t.ter");
    auto* tree = dynamic_cast<tMapTree*>(t.Root.get());
    Flip(GetMap(tree), 1);
    const std::vector<float> flipped = heightsOf(t);
    const std::string bytes = image(t);
    // A folder that is not there: the terrain keeps its name, its bytes and its heights.
    EXPECT_THROW(SaveTerrain(t, dir.file("nowhere/t2.ter")), Error);
    EXPECT_EQ(t.FileName, dir.file("t.ter"));
    EXPECT_EQ(image(t), bytes);
    EXPECT_EQ(heightsOf(t), flipped);
    // Saved: the file holds the flipped heights; so does a copy written on its own.
    SaveTerrain(t, dir.file("t2.ter"));
    EXPECT_EQ(t.FileName, dir.file("t2.ter"));
    WriteTerrainCopy(tree, kTerrainHeader, dir.file("copy.ter"));
    for (const char* name : {"t2.ter", "copy.ter"}) {
        tTagFile back(dir.file(name), nullptr);
        const std::vector<float> read = heightsOf(back);
        ASSERT_EQ(read.size(), flipped.size()) << name;
        for (std::size_t i = 0; i < read.size(); ++i)
            EXPECT_NEAR(read[i], flipped[i], GetMap(tree)->HeightScale) << name << " " << i;
    }
    EXPECT_EQ(t.FileName, dir.file("t2.ter")); // the copy leaves the name alone
}
