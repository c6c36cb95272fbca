/*
 * Tests the layer operations on surface and world images built by the fixtures. Each test loads an
 * image into a tTagFile and runs an operation on its root or on a node found by path. It then
 * checks the order of children by name and the values read back by path. Seeded PlatformRandom
 * generators make random draws repeatable.
 */
#include "fixtures.h"
#include "layers/layerops.h"
#include "tagfile/tagfile.h"
#include <gtest/gtest.h>

using namespace fx;
using namespace worldtuner;

namespace {

tTagFile load(const std::string& image) {
    return loadImage(image, "s.srf");
}

// Casts without a check, so callers must pass a branch. Surface layers appear as "[caption]",
// other tags by their tag name.
std::vector<std::string> childNames(tTagTree* n) {
    std::vector<std::string> out;
    for (tTagTree* c = static_cast<tTagBranch*>(n)->Head; c; c = c->Next)
        out.push_back(IsSurface(c) ? "[" + c->Caption(false) + "]" : c->Name);
    return out;
}

std::string nameOf(tTagTree* layer) {
    std::string n = layer->GetText("NAME");
    // NAME text carries trailing zeros; cutting at the first zero turns "Blend 1\0\0\0" into
    // "Blend 1".
    return n.substr(0, n.find('\0'));
}

} // namespace

TEST(Layers, RandomFactorUsesThePlatformGenerator) {
    // Two generators with the same seed: ref replays the draws, so for spread 30 each factor is
    // (130 - r)/100 with r in 0..59. r = 0 gives 1.3 and r = 59 gives 0.71.
    common::PlatformRandom rng(0);
    common::PlatformRandom ref(0);
    for (int i = 0; i < 50; ++i) {
        double f = RandomFactor(rng, 30);
        int r = ref.nextInt(60);
        EXPECT_DOUBLE_EQ(f, (130.0 - r) / 100.0);
        EXPECT_GT(f, 0.7);
        EXPECT_LE(f, 1.3);
    }
    // Spread 0 gives exactly 1.0.
    EXPECT_EQ(RandomFactor(rng, 0), 1.0);
}

TEST(Layers, ComplicateAddsNamedCopies) {
    Layer l;
    l.altl1 = 50;
    l.children = {Layer{}};
    l.children[0].name = "Rock";
    tTagFile f = load(surfaceFile(l));
    common::PlatformRandom rng(0);
    ComplicateSettings s;
    s.count = 2;
    // All variation is set to zero, so the copies differ from the original only in name and
    // coverage.
    s.colour = s.slope = s.altitude = s.noise = s.mimic = s.bumpiness = 0;
    Complicate(f.Root.get(), s, rng);
    // Each layer of the subtree got its copies; the copies carry no sublayers.
    EXPECT_EQ(childNames(f.Root.get()),
              (std::vector<std::string>{"[Grass2]", "[Grass1]", "[Rock]", "NAME", "TERM", "DENS"}));
    EXPECT_EQ(childNames(f.Root->Find("SRFL3")),
              (std::vector<std::string>{"[Rock2]", "[Rock1]", "NAME", "TERM", "DENS"}));
    EXPECT_EQ(childNames(f.Root->Find("SRFL1")), (std::vector<std::string>{"NAME", "TERM", "DENS"}));
    tTagTree* g2 = f.Root->Find("SRFL1");
    tTagTree* g1 = f.Root->Find("SRFL2");
    EXPECT_EQ(g2->GetText("NAME"), std::string("Grass2\0", 7));
    // From coverage 1 with count 2, the copies get 1/2 and 1/3.
    EXPECT_FLOAT_EQ(g2->GetSingle("DENS.COVR", 0), 1.0f / 2);
    EXPECT_FLOAT_EQ(g1->GetSingle("DENS.COVR", 0), 1.0f / 3);
    EXPECT_EQ(g1->FindInts("TERM.DIFC")->GetInts(), (std::vector<int>{100, 150, 50})); // 0 %: exact copies
    EXPECT_FLOAT_EQ(g1->GetSingle("DENS.ALTL", 1), 50);
    // The copies hang directly under the root, with their parent pointer set to it.
    EXPECT_EQ(g1->Parent, f.Root.get());

    // Count 1 with automatic coverage: coverage 0.5, "1" appended.
    tTagFile one = load(surfaceFile(Layer{}));
    ComplicateSettings s1;
    Complicate(one.Root.get(), s1, rng);
    tTagTree* c = one.Root->Find("SRFL");
    EXPECT_FLOAT_EQ(c->GetSingle("DENS.COVR", 0), 0.5f);
    EXPECT_EQ(nameOf(c), "Grass1");
}

TEST(Layers, ComplicateColourFoldsAndFailureRestores) {
    Layer l;
    l.r = 250;
    tTagFile f = load(surfaceFile(l));
    // Find a seed whose first draw below 20 is 0, giving the factor 1.1 for the red part.
    std::uint32_t seed = 0;
    for (;; ++seed) {
        common::PlatformRandom probe(seed);
        if (probe.nextInt(20) == 0) break;
    }
    common::PlatformRandom rng(seed);
    ComplicateSettings s;
    s.colour = 10;
    // The red factor is 1.1, so 250 becomes 275. That is above 255 and is reflected back from 256,
    // giving 237.
    Complicate(f.Root.get(), s, rng);
    EXPECT_EQ(f.Root->Find("SRFL")->GetInt("TERM.DIFC", 0), 237); // 512 - 275

    // A layer without the properties fails and keeps its children.
    tTagFile broken =
        load("TERRAGENSURFMAP2" + tag("SRFL", surface(Layer{}) + tag("NAME", std::string("X\0", 2))));
    std::vector<std::string> before = childNames(broken.Root.get());
    EXPECT_THROW(Complicate(broken.Root.get(), s, rng), Error);
    // After the throw the root's children are as before, but the nested layer's copy made earlier
    // stays.
    EXPECT_EQ(childNames(broken.Root.get()), before);
    EXPECT_EQ(childNames(broken.Root->Find("SRFL")).size(), 4u); // the child layer got its copy first
}

TEST(Layers, BlendWithNextAndWithChild) {
    Layer s, t;
    s.name = "S";
    s.altl1 = 0;
    s.r = 0;
    t.name = "T";
    t.altl1 = 100;
    t.r = 200;
    // A WATR tag sits between the two layers, so Blend has to find the next layer past it.
    tTagFile f = load("TERRAGENWORLD2  " + surface(s) + tag("WATR", "") + surface(t));
    tTagTree* sNode = f.Root->Find("SRFL1");
    Blend(sNode, 1, false);
    std::vector<std::string> top = childNames(f.Root.get());
    EXPECT_EQ(top, (std::vector<std::string>{"[S]", "[Blend 1]", "[T]", "WATR"}));
    tTagTree* b1 = f.Root->Find("SRFL2");
    EXPECT_EQ(b1->GetText("NAME"), std::string("Blend 1\0\0\0", 10));
    // Values are midpoints: ALTL (0+100)/2 = 50 and red (0+200)/2 = 100.
    EXPECT_FLOAT_EQ(b1->GetSingle("DENS.ALTL", 1), 50);
    EXPECT_EQ(b1->GetInt("TERM.DIFC", 0), 100);

    Layer parent = s;
    parent.children = {t};
    tTagFile g = load(surfaceFile(parent));
    // With the child flag, three blends are nested between the parent and T. Blend a has ALTL 0 +
    // 100·a/4, giving 25, 50 and 75.
    Blend(g.Root.get(), 3, true);
    tTagTree* n = g.Root.get();
    for (int a = 1; a <= 3; ++a) {
        n = static_cast<tTagBranch*>(n)->Head;
        ASSERT_TRUE(IsSurface(n));
        EXPECT_EQ(nameOf(n), "Blend " + std::to_string(a));
        EXPECT_FLOAT_EQ(n->GetSingle("DENS.ALTL", 1), 25.0f * a);
        EXPECT_EQ(childNames(n).size(), 4u); // one layer and its three properties
    }
    n = static_cast<tTagBranch*>(n)->Head;
    EXPECT_EQ(nameOf(n), "T");
    EXPECT_EQ(childNames(g.Root.get()), (std::vector<std::string>{"[Blend 1]", "NAME", "TERM", "DENS"}));

    tTagFile lone = load(surfaceFile(s));
    // A lone layer has no next layer and its first child is NAME, so both calls throw and leave
    // its children untouched.
    EXPECT_THROW(Blend(lone.Root.get(), 2, false), AssertionFailure);
    EXPECT_THROW(Blend(lone.Root.get(), 2, true), AssertionFailure); // first child is NAME
    EXPECT_EQ(childNames(lone.Root.get()), (std::vector<std::string>{"NAME", "TERM", "DENS"}));
}

TEST(Layers, RescaleRaiseCloneMoveDelete) {
    Layer l;
    l.alte0 = 1;
    l.altl0 = 100;
    l.altf0 = 20;
    Layer c;
    c.alte0 = 1;
    c.alte1 = 1;
    c.altl0 = 300;
    c.altl1 = 600;
    l.children = {c};
    tTagFile f = load(surfaceFile(l));
    // For index 0 the root and its child are scaled by 0.5: 100 becomes 50, 20 becomes 10 and 300
    // becomes 150.
    RescaleAltitude(f.Root.get(), 0, 50);
    EXPECT_FLOAT_EQ(f.Root->GetSingle("DENS.ALTL", 0), 50);
    EXPECT_FLOAT_EQ(f.Root->GetSingle("DENS.ALTF", 0), 10);
    EXPECT_FLOAT_EQ(f.Root->GetSingle("SRFL.DENS.ALTL", 0), 150);
    // For index 1, 600 becomes 1200 (a factor of 2); the root's zero stays zero.
    RescaleAltitude(f.Root.get(), 1, 1200);
    EXPECT_FLOAT_EQ(f.Root->GetSingle("SRFL.DENS.ALTL", 1), 1200);
    EXPECT_FLOAT_EQ(f.Root->GetSingle("DENS.ALTL", 1), 0);
    // Adds 5 only to limits whose enable flag is set: the root's ALTL0 (alte0 = 1) and the child's
    // ALTL1 (alte1 = 1). ALTF is left alone.
    RaiseAltitude(f.Root.get(), 5);
    EXPECT_FLOAT_EQ(f.Root->GetSingle("DENS.ALTL", 0), 55);
    EXPECT_FLOAT_EQ(f.Root->GetSingle("DENS.ALTL", 1), 0); // not enabled
    EXPECT_FLOAT_EQ(f.Root->GetSingle("SRFL.DENS.ALTL", 1), 1205);
    EXPECT_FLOAT_EQ(f.Root->GetSingle("DENS.ALTF", 0), 10);

    tTagTree* child = f.Root->Find("SRFL");
    // The clone is inserted as the root's first child.
    tTagTree* copy = CloneLayer(child);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<tTagBranch*>(f.Root.get())->Head, copy);
    std::unique_ptr<tTagTree> fresh = std::make_unique<tSurfaceTree>("SRFL");
    EXPECT_EQ(CloneLayer(fresh.get()), nullptr); // made in memory

    tTagFile m = load(surfaceFile(Layer{}));
    tTagTree* term = m.Root->Find("TERM");
    // Moves the node one place, up when true. It returns false and changes nothing when the node
    // is already at that end.
    EXPECT_TRUE(MoveLayer(term, true));
    EXPECT_EQ(childNames(m.Root.get()), (std::vector<std::string>{"TERM", "NAME", "DENS"}));
    EXPECT_FALSE(MoveLayer(term, true));
    EXPECT_TRUE(MoveLayer(term, false));
    EXPECT_TRUE(MoveLayer(term, false));
    EXPECT_EQ(childNames(m.Root.get()), (std::vector<std::string>{"NAME", "DENS", "TERM"}));
    EXPECT_FALSE(MoveLayer(term, false));

    // Deleting DENS from NAME, DENS, TERM returns the parent, while deleting SRFL1 returns the
    // next layer.
    EXPECT_EQ(DeleteLayer(m.Root->Find("DENS")), m.Root.get());
    EXPECT_EQ(childNames(m.Root.get()), (std::vector<std::string>{"NAME", "TERM"}));

    Layer two;
    two.children = {Layer{}, Layer{}};
    tTagFile d = load(surfaceFile(two));
    tTagTree* second = d.Root->Find("SRFL2");
    EXPECT_EQ(DeleteLayer(d.Root->Find("SRFL1")), second);
    // A leaf has no layers to delete, so the call returns false. On the root only the child layers
    // go and the properties stay.
    EXPECT_FALSE(DeleteChildren(d.Root->Find("NAME")));
    EXPECT_TRUE(DeleteChildren(d.Root.get()));
    EXPECT_EQ(childNames(d.Root.get()), (std::vector<std::string>{"NAME", "TERM", "DENS"}));
}
