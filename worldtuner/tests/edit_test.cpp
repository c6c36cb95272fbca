// Edits as commands: undo and redo through many steps give back the saved
// bytes of each step, and a failing edit leaves the file as it was.
#include "edit/edit.h"
#include "fixtures.h"
#include "layers/layerops.h"
#include "tagtree/viewmodel.h"
#include "terrain/terramap.h"
#include <gtest/gtest.h>

using namespace fx;
using namespace wt;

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
