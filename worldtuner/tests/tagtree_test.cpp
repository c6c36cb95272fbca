/*
 * Tests for tag tree navigation, naming and value access. They cover paths and unique names of
 * repeated siblings, descriptions that depend on where a tag sits, the errors raised by the Find,
 * Get and Set methods, typed element views over raw leaf bytes, captions, and dumps. They also
 * cover the surface-map property arithmetic, which only touches layers whose enable flag is set,
 * and cloning and diffing of whole trees.
 */
#include "fixtures.h"
#include "tagfile/tagfile.h"
#include <gtest/gtest.h>

using namespace fx;
using namespace worldtuner;

namespace {

tTagFile load(const std::string& image) {
    return loadImage(image, "mem");
}

// Runs fn and returns the text of any std::exception it throws, or "(no error)". The tests then
// compare whole messages or their prefixes.
std::string errorOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

// DisplayPath includes the root's name while UniquePath leaves it out. Siblings that share a name
// are numbered by their order, so a plain "SRFL" no longer finds either of them.
TEST(TagTree, PathsNamesAndDescriptions) {
    Layer l;
    l.children = {Layer{}, Layer{}};
    tTagFile srf = load(surfaceFile(l));
    tTagTree* difc = srf.Root->Find("TERM.DIFC");
    ASSERT_NE(difc, nullptr);
    EXPECT_EQ(DisplayPath(difc), "SRFL.TERM.DIFC");
    EXPECT_EQ(UniquePath(difc), "TERM.DIFC");
    EXPECT_EQ(difc->Description(), "Colour");
    // Two sibling layers are SRFL1 and SRFL2; their only child layer would be plain SRFL.
    tTagTree* s2 = srf.Root->Find("SRFL2");
    ASSERT_NE(s2, nullptr);
    EXPECT_EQ(UniqueName(s2), "SRFL2");
    EXPECT_EQ(UniquePath(s2->Find("DENS.COVR")), "SRFL2.DENS.COVR");
    EXPECT_EQ(srf.Root->Find("SRFL", true), nullptr);

    tTagFile world = load(worldFile(World{}));
    tTagTree* wldg = world.Root->Find("WLDG");
    EXPECT_EQ(DisplayPath(wldg), "WLDG");
    EXPECT_EQ(UniquePath(wldg), "WLDG");
    EXPECT_EQ(UniqueName(world.Root->Find("SRFL")), "SRFL");
    EXPECT_EQ(wldg->Description(), "Rendering Control");

    // The same tag name gets different descriptions depending on its path, for example NEGA under
    // VART, BMTX or DENS. A name with no known meaning at its path falls back to the name itself,
    // and an empty name gives an empty text.
    struct Case {
        const char* name;
        const char* path;
        const char* text;
    } cases[] = {
        {"NEGA", "SRFL.VART.SETT.NEGA", "Invert Texture"},
        {"NEGA", "SRFL.BMTX.SETT.NEGA", "Negative bump map"},
        {"NEGA", "SRFL.DENS.NEGA", "Negative bump map"},
        {"VARI", "SRFL.DENS.VARI", "Fractal Noise"},
        {"VARI", "SRFL.VARI", "Variation Texture"},
        {"DIFC", "ATLI.LIGT.SUN .DIFC", "Diffuse Sunlight Colour"},
        {"DIFC", "WATR.DIFC", "Diffuse Colour"},
        {"BCOL", "ATLI.GHAZ.BCOL", "Atm. Blue "},
        {"ATLI", "ATLI", "Atm./Light"},
        {"ANIM", "ANIM", "Animation"},
        {"XYZW", "WLDG.XYZW", "XYZW"},
        {"DIFC", "(World file).DIFC", "DIFC"},
        {"", "SRFL.", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescriptionOf(c.name, c.path), c.text) << c.path;
}

// Find throws "Tag X not found." for a missing segment, including one below a leaf, unless the
// second argument asks for nullptr instead. Typed lookups report both the expected kind and the
// tag found.
TEST(TagTree, FindAndValueErrors) {
    tTagFile world = load(worldFile(World{}));
    tTagTree* r = world.Root.get();
    EXPECT_EQ(errorOf([&] { r->Find("WLDG.NOPE"); }), "Tag NOPE not found.");
    EXPECT_EQ(errorOf([&] { r->Find("WLDG.IMWI.X"); }), "Tag X not found.");
    EXPECT_EQ(r->Find("WLDG.NOPE", true), nullptr);
    // FindLeaf on a branch raises an assertion failure whose text wraps the specific complaint.
    std::string leafErr = errorOf([&] { r->FindLeaf("WLDG"); });
    EXPECT_EQ(leafErr.rfind("An assertion has failed.  This indicates either a bug in this program", 0), 0u);
    EXPECT_NE(
        leafErr.find(
            "happened and the exception produced:\nExpected to find leaf, not branch.  Tag found: WLDG."),
        std::string::npos);
    EXPECT_NE(errorOf([&] {
                  r->FindSingles("WATR.DIFC");
              }).find("Expected to find floating point tag, but didn't.  Tag found: DIFC."),
              std::string::npos);
    EXPECT_NE(errorOf([&] {
                  r->FindInts("WATR.LEVL");
              }).find("Expected to find short integer tag, but didn't.  Tag found: LEVL."),
              std::string::npos);
    EXPECT_EQ(errorOf([&] {
                  r->GetSingle("WATR.NOPE", 0);
              }).rfind("Floating point property \"WATR.NOPE\" not found.  This indicates a bug", 0),
              0u);
    EXPECT_EQ(errorOf([&] { r->GetInt("X", 0); }).rfind("Integer property \"X\" not found.", 0), 0u);
    EXPECT_EQ(errorOf([&] { r->GetText("X"); }).rfind("Property \"X\" not found.", 0), 0u);
    // checkFailureText replaces a NUL byte with '_', so "a\0b" comes out as "a_b" after the fixed
    // prefix that the empty call produces.
    EXPECT_EQ(checkFailureText(std::string("a\0b", 3)).substr(checkFailureText("").size()), "a_b");
}

TEST(TagTree, ElementViews) {
    // The data is six bytes: one little-endian 1.0 followed by two leftover bytes.
    tSinglesLeaf odd("ODDF", std::string("\0\0\x80\x3f\x01\x02", 6)); // 1.0 and 2 leftover bytes
    EXPECT_EQ(odd.Count(), 3);
    auto v = odd.GetSingles();
    EXPECT_FLOAT_EQ(v[0], 1.0f);
    // Elements beyond the complete floats read as 0.
    EXPECT_EQ(v[2], 0.0f);
    odd.SetSingle(0, 2.0f);
    EXPECT_EQ(odd.GetData().size(), 6u); // the length never changes
    EXPECT_EQ(odd.GetData().substr(4), std::string("\x01\x02", 2));
    // SetSingles with a different number of values than the leaf holds is an assertion failure,
    // because the leaf's length is never changed.
    EXPECT_THROW(odd.SetSingles({1.0f}), AssertionFailure);

    // A wide big-endian singles leaf stores 8-byte values and narrows them to float when read.
    tSinglesLeaf wide("WIDE", f64be(-3.5));
    wide.Wide = wide.BigEndian = true;
    EXPECT_FLOAT_EQ(wide.GetSingles().at(0), -3.5f);
    wide.SetSingle(0, 0.25f);
    EXPECT_EQ(wide.GetData(), f64be(0.25));

    // Shorts are signed 16-bit, so 40000 reads back as 40000 - 65536 = -25536.
    tShortsLeaf shorts("XPTS", i16(-2) + i16(40000));
    EXPECT_EQ(shorts.GetInts(), (std::vector<int>{-2, 40000 - 65536}));
    shorts.SetInt(1, 70000); // cut to 16 bits
    EXPECT_EQ(shorts.GetInts()[1], 70000 - 65536);
    // A 3-byte integer leaf matches no element size, so reading it throws and names the length and
    // the tag.
    tShortsLeaf bad("ABCD", "xyz");
    EXPECT_NE(errorOf([&] { bad.GetInts(); }).find("Unexpected integer value of length: 3.  Tag is: ABCD"),
              std::string::npos);
    EXPECT_THROW(shorts.SetInts({1, 2, 3}), AssertionFailure);
    tShortsLeaf longBE("Cnt ", u32be(123456));
    longBE.Wide = longBE.BigEndian = true;
    EXPECT_EQ(longBE.GetInts().at(0), 123456);

    // The red component of 300 comes back as 255. The packed colour puts red in the low byte, then
    // green, then blue: 255 + 256 * 128 + 65536 * 1.
    tRGBLeaf c("DIFC", rgb(300, 128, 1));
    EXPECT_EQ(c.GetColor(), 255u + 256u * 128u + 65536u * 1u);
    // Unpacking 0x00332211 gives red 0x11, green 0x22 and blue 0x33.
    c.SetColor(0x00332211);
    EXPECT_EQ(c.GetData(), rgb(0x11, 0x22, 0x33));
}

// Captions start with a type letter (f, i, r or s), then show either the description or, when
// passed true, the raw tag name, followed by the value. A surface branch shows its layer name.
TEST(TagTree, Captions) {
    tTagFile world = load(worldFile(World{}));
    tTagTree* r = world.Root.get();
    EXPECT_EQ(r->Find("WATR.LEVL")->Caption(false), "f Water Level 0.000");
    EXPECT_EQ(r->Find("WATR.LEVL")->Caption(true), "f LEVL 0.000");
    EXPECT_EQ(r->Find("WLDG.IMWI")->Caption(false), "i Image Width 640");
    EXPECT_EQ(r->Find("WATR.DIFC")->Caption(false), "r Diffuse Colour[10 20 30]");
    EXPECT_EQ(r->Find("SRFL.NAME")->Caption(false), "s Name: 'Grass'");
    EXPECT_EQ(r->Find("SRFL")->Caption(false), "Grass");
    EXPECT_EQ(r->Find("SRFL")->Caption(true), "SRFL");

    tTagFile empty = load("TERRAGENWORLD2  " + tag("WLDG", tag("CAMX", "")));
    EXPECT_EQ(empty.Root->Find("CAMX")->Caption(true), "f CAMX(no data)");
    std::string many;
    for (int i = 0; i < 30; ++i)
        many += f32(1);
    // The element count shown in a caption comes from Length, not from the data. A leaf made in
    // memory has Length 0 and reads "(no data)", while setting Length to 120 gives 30 floats.
    EXPECT_EQ(tSinglesLeaf("MANY", many).ValueText(), "(no data)"); // made in memory: length 0
    tSinglesLeaf read("MANY", many);
    read.Length = 120;
    EXPECT_EQ(read.ValueText(), " (30 floats)");
    std::string longs;
    for (int i = 0; i < 40; ++i)
        longs += i16(1);
    // Forty shorts are already enough for "(much data)" to replace the value list.
    EXPECT_EQ(tShortsLeaf("ALTW", longs).Caption(true), "i ALTW(much data)");
    EXPECT_EQ(tSurfaceTree("SRFL").Caption(false), "(surface)");
}

// FrameNumber returns -1 and RenderPath returns an empty string when there is no ANIM branch. The
// setters need ANIM and throw without it. SetOrCreate only creates tags under an existing parent.
TEST(TagTree, SetOrCreateFrameNumberAndRenderPath) {
    World w;
    w.withAnim = false;
    tTagFile noAnim = load(worldFile(w));
    auto* world = dynamic_cast<tWorldTree*>(noAnim.Root.get());
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->FrameNumber(), -1);
    EXPECT_EQ(world->RenderPath(), "");
    EXPECT_EQ(errorOf([&] { world->SetFrameNumber(3); }), "Tag ANIM not found.");
    EXPECT_EQ(
        errorOf([&] { world->SetOrCreate("WATR.XXXX", "a"); }).rfind("Property \"WATR.XXXX\" not found", 0),
        0u);

    tTagFile withAnim = load(worldFile(World{}));
    auto* w2 = static_cast<tWorldTree*>(withAnim.Root.get());
    // The setters add missing leaves at the head of ANIM. _REN gets the 7 bytes of "Waiting".
    w2->SetFrameNumber(12);
    w2->SetRenderPath("Waiting");
    EXPECT_EQ(w2->FrameNumber(), 12);
    EXPECT_EQ(w2->RenderPath(), "Waiting");
    auto* anim = static_cast<tTagBranch*>(w2->Find("ANIM"));
    EXPECT_EQ(anim->Head->Name, "_REN"); // new leaves come first
    EXPECT_EQ(anim->Head->Length, 7);
    // Reloading the written image confirms that the frame number is stored in the bytes and not
    // only in the tree.
    tTagFile again = load(str(withAnim.Image()));
    EXPECT_EQ(static_cast<tWorldTree*>(again.Root.get())->FrameNumber(), 12);
}

// MinOf and MaxOf scan the whole layer tree for element k of a property. They count only layers
// whose matching enable element is non-zero. The scale and offset helpers follow the same rule.
TEST(TagTree, ExtremesAndPropertyArithmetic) {
    Layer top;
    top.alte0 = 1;
    top.altl0 = 100;
    top.altf0 = 10;
    Layer child;
    child.alte0 = 1;
    child.alte1 = 1;
    child.altl0 = 300;
    child.altl1 = 900;
    Layer off; // limits switched off
    off.altl0 = -5000;
    top.children = {child, off};
    tTagFile srf = load(surfaceFile(top));
    tTagTree* r = srf.Root.get();
    // Element 0 is enabled in the top layer (100) and in the child (300), but not in the
    // switched-off layer, so the minimum is 100.
    EXPECT_FLOAT_EQ(r->MinOf("DENS.ALTL", 0, "DENS.ALTE"), 100);
    // Only the child enables element 1, so the maximum is its 900.
    EXPECT_FLOAT_EQ(r->MaxOf("DENS.ALTL", 1, "DENS.ALTE"), 900);
    EXPECT_FLOAT_EQ(r->MaxOf("DENS.ALTL", 0, "DENS.ALTE"), 300);

    tTagFile plain = load(surfaceFile(Layer{}));
    // When no layer is enabled, the result is kNoValue.
    EXPECT_EQ(plain.Root->MaxOf("DENS.ALTL", 1, "DENS.ALTE"), kNoValue);
    EXPECT_EQ(plain.Root->Find("NAME")->MaxOf("X", 0, ""), -996644.5f);

    // With a factor of 0.5, the enabled values 100 and 300 become 50 and 150. The disabled -5000
    // stays as it is.
    ScaleProperty(r, "DENS.ALTL", 0, "DENS.ALTE", 0.5);
    EXPECT_FLOAT_EQ(r->GetSingle("DENS.ALTL", 0), 50);
    EXPECT_FLOAT_EQ(r->GetSingle("SRFL1.DENS.ALTL", 0), 150);
    EXPECT_FLOAT_EQ(r->GetSingle("SRFL2.DENS.ALTL", 0), -5000); // not enabled
    // Children without the property, or without the element, are skipped.
    tTagFile odd = load("TERRAGENSURFMAP2" + tag("SRFL", tag("SRFL", tag("DENS", tag("ALTL", f32(3)))) +
                                                             tag("SRFL", tag("DENS", "")) +
                                                             tag("DENS", tag("ALTL", floats({4, 8})))));
    // An empty enable name scales every layer that has the element. The top layer's element 1 goes
    // from 8 to 16. SRFL1 has only one element and is left at 3, and SRFL2 has no ALTL at all.
    ScaleProperty(odd.Root.get(), "DENS.ALTL", 1, "", 2);
    EXPECT_FLOAT_EQ(odd.Root->GetSingle("DENS.ALTL", 1), 16);
    EXPECT_FLOAT_EQ(odd.Root->GetSingle("SRFL1.DENS.ALTL", 0), 3);

    // Only the child enables element 1, so it alone moves from 900 to 910.
    OffsetProperty(r, "DENS.ALTL", 1, true, "DENS.ALTE", 10);
    EXPECT_FLOAT_EQ(r->GetSingle("SRFL1.DENS.ALTL", 1), 910);
    EXPECT_FLOAT_EQ(r->GetSingle("DENS.ALTL", 1), 0); // maximum not enabled at the top
}

// A deep clone keeps the node classes, the Wide flag and Length, and has no parent.
// ListDifferences walks depth first. It reports a tag missing from the second tree as well as a
// changed value.
TEST(TagTree, CloneDifferencesAndDumps) {
    tTagFile world = load(worldFile(World{}));
    tTagTree* r = world.Root.get();
    EXPECT_TRUE(ListDifferences(r, r).empty());
    std::unique_ptr<tTagTree> copy = r->Clone(true);
    EXPECT_NE(dynamic_cast<tWorldTree*>(copy.get()), nullptr);
    EXPECT_EQ(copy->Parent, nullptr);
    EXPECT_TRUE(IsSurface(copy->Find("SRFL")));
    EXPECT_TRUE(static_cast<tShortsLeaf*>(copy->Find("WLDG.IMWI"))->Wide);
    EXPECT_EQ(copy->Find("WLDG.IMWI")->Length, 4);
    copy->FindSingles("WATR.LEVL")->SetSingle(0, 5);
    Unlink(copy->Find("WLDG.CAMX"));
    auto diffs = ListDifferences(r, copy.get());
    ASSERT_GE(diffs.size(), 2u);
    EXPECT_EQ(diffs[0].first, "WLDG.CAMX"); // missing in the copy, depth first
    bool levl = false;
    for (auto& d : diffs)
        levl = levl || d.first == "WATR.LEVL";
    EXPECT_TRUE(levl);

    tTagFile srf = load(surfaceFile(Layer{}));
    std::string dump;
    // WriteText prints each level indented two spaces more than its parent, with the leaf captions
    // shown by description.
    srf.Root->WriteText(dump, 0);
    EXPECT_EQ(dump.substr(0, dump.find('\n', dump.find('\n') + 1) + 1), "Grass\n  s Name: 'Grass'\n");
    EXPECT_NE(dump.find("\n    r Colour[100 150 50]\n"), std::string::npos);
    std::string info;
    static_cast<tSurfaceTree*>(srf.Root.get())->WriteSurfaceInfo(info, 2);
    EXPECT_EQ(info, "  Grass r Colour[100 150 50]\n");
    tSurfaceTree bare("SRFL");
    // WriteSurfaceInfo needs the surface's NAME and colour children. A bare SRFL branch throws an
    // assertion failure.
    EXPECT_THROW(bare.WriteSurfaceInfo(info, 0), AssertionFailure);
}

// Names that several siblings share are numbered 1, 2, 3 in order. A name held by only one sibling
// stays plain, even when it equals a numbered name such as SRF1. UniqueName must agree with
// UniqueNames for every child.
TEST(TagTree, UniqueNamesOfALevelMatchFindAndUniqueName) {
    // Names shared by several siblings, single names, and names that look
    // like a numbered namesake ("SRF" + '1' against the SRF namesakes).
    const char* names[] = {"SRFL", "NAME", "SRFL", "SRF", "SRFL", "CAMX", "SRF", "SRF1"};
    tTagBranch root("(root)");
    auto wldg = std::make_unique<tTagBranch>("WLDG");
    tTagBranch* level = wldg.get();
    AppendChild(&root, std::move(wldg));
    for (const char* n : names)
        AppendChild(level, std::make_unique<tTagLeaf>(n, "x"));
    const std::vector<std::string> unique = UniqueNames(level);
    const std::vector<std::string> expected = {"SRFL1", "NAME", "SRFL2", "SRF1",
                                               "SRFL3", "CAMX", "SRF2",  "SRF1"};
    EXPECT_EQ(unique, expected);
    std::vector<tTagTree*> child;
    for (tTagTree* c = level->Head; c; c = c->Next)
        child.push_back(c);
    for (std::size_t k = 0; k < child.size(); ++k) {
        SCOPED_TRACE(unique[k]);
        EXPECT_EQ(UniqueName(child[k]), unique[k]);
    }
    // Find answers the first child a name fits, as before.
    EXPECT_EQ(root.Find("WLDG.SRF1"), child[3]);
    EXPECT_EQ(root.Find("WLDG.SRFL3"), child[4]);
    EXPECT_EQ(root.Find("WLDG.NAME"), child[1]);
    EXPECT_EQ(root.Find("WLDG.SRF2"), child[6]);
    EXPECT_EQ(root.Find("WLDG.SRFL", true), nullptr);
    EXPECT_EQ(root.Find("WLDG.SRFL4", true), nullptr);
}
