/*
 * Tests the view-model functions against tag files built in memory from the world, surface and
 * atmosphere fixture builders. The tests cover the file list and tag view trees, layer commands,
 * drag and drop, directory loading, selection views, the atmosphere panel, leaf byte and value
 * views, colour packing, the water slider and render overrides. The outline helpers flatten a node
 * tree into one string, so a whole tree can be compared in a single assertion. Each test loads its
 * own files, so no state carries from one test to the next.
 */
#include "common/testing/files.h"
#include "fixtures.h"
#include "view/viewmodel.h"
#include <gtest/gtest.h>

using namespace fx;
using namespace worldtuner;

namespace {

// Parses an in-memory file image into a tag file under the given name; the name matters because
// captions are built from it.
tTagFile load(const std::string& image, const std::string& name) {
    return loadImage(image, name);
}

// Lists nodes depth first: each node goes on its own line, prefixed with one dot per level, and
// its children follow straight after it. A root A with a child B gives "A\n.B\n".
std::string outline(const std::vector<FileListNode>& nodes, int depth = 0) {
    std::string s;
    for (const auto& n : nodes)
        s += std::string(static_cast<std::size_t>(depth), '.') + n.Caption + "\n" +
             outline(n.Children, depth + 1);
    return s;
}

// Same layout as the file list outline, but it prints each tag node's Name instead of a caption.
std::string outline(const std::vector<TagViewNode>& nodes, int depth = 0) {
    std::string s;
    for (const auto& n : nodes)
        s += std::string(static_cast<std::size_t>(depth), '.') + n.Node->Name + "\n" +
             outline(n.Children, depth + 1);
    return s;
}

} // namespace

TEST(ViewModel, FileListShowsTopTagsAtmosphereSectionsAndLayers) {
    World w;
    w.layer.children = {Layer{}, Layer{}};
    w.layer.children[0].name = "Rock";
    tTagFile f = load(worldFile(w), "/maps/valley.tgw");
    // The third argument set to true lists tag names: the top-level tags, ATLI with its cloud and
    // haze sections, and SRFL with its two child layers. Tree hacking is off here, so leaves such
    // as TERM stay hidden.
    EXPECT_EQ(outline(FileListNodes(f.Root.get(), false, true)),
              "WLDG\nWATR\nATLI\n.CLDL\n.GHAZ\nANIM\nSRFL\n.SRFL\n.SRFL\n");
    // With captions, the tags get readable names, and the layer whose name was set shows as Rock.
    EXPECT_EQ(outline(FileListNodes(f.Root.get(), false, false)),
              "Rendering Control\nWater\nAtm./Light\n.Cloud Layer\n.Global "
              "Haze\nAnimation\nGrass\n.Rock\n.Grass\n");
    // Tree hacking shows every branch.
    EXPECT_NE(outline(FileListNodes(f.Root.get(), true, true)).find("SRFL\n.SRFL\n..TERM\n..DENS\n"),
              std::string::npos);

    EXPECT_EQ(FileCaption(f), "valley.tgw");
    // Once the world tree has a frame number, it is appended to the caption in brackets.
    static_cast<tWorldTree*>(f.Root.get())->SetFrameNumber(4);
    EXPECT_EQ(FileCaption(f), "valley.tgw (4)");
    EXPECT_EQ(FileNodeKind(f), 1);
    EXPECT_EQ(TagNodeKind(f.Root->Find("SRFL")), 6);

    // The top surface layer can blend in a child and delete its children, but it has no siblings,
    // so it cannot move.
    LayerCommands top = CommandsFor(f.Root->Find("SRFL"));
    EXPECT_TRUE(top.BlendChild && top.DeleteChildren);
    EXPECT_FALSE(top.Up || top.Down);
    // The first child can move down and blend with the next one, but it cannot move up.
    LayerCommands first = CommandsFor(f.Root->Find("SRFL.SRFL1"));
    EXPECT_TRUE(first.Down && first.BlendNext);
    EXPECT_FALSE(first.Up || first.BlendChild);
    EXPECT_TRUE(CommandsFor(f.Root->Find("SRFL.SRFL2")).Up);
}

// A path filter keeps only the branch it names, together with its ancestors and the leaves below
// it. An empty filter keeps everything except the surface layers.
TEST(ViewModel, TagFilter) {
    tTagFile f = load(worldFile(World{}), "w.tgw");
    auto* root = static_cast<tTagBranch*>(f.Root.get());
    EXPECT_EQ(outline(TagViewNodes(root->Head, "ATLI.CLDL", true)), "ATLI\n.CLDL\n..GFSZ\n..OFFS\n");
    std::string all = outline(TagViewNodes(root->Head, "", true));
    EXPECT_EQ(all.find("SRFL"), std::string::npos); // surface layers never appear
    EXPECT_NE(all.find("WATR\n.LEVL\n"), std::string::npos);
}

TEST(ViewModel, DragAndDropMovesWithinAFileAndCopiesAcross) {
    Layer l;
    l.children = {Layer{}, Layer{}};
    l.children[1].name = "Rock";
    tTagFile a = load(surfaceFile(l), "a.srf");
    tTagFile b = load(surfaceFile(Layer{}), "b.srf");
    tTagTree* rock = a.Root->Find("SRFL2");
    tTagTree* grass = a.Root->Find("SRFL1");
    // The first argument is the dragged node, so dropping the root onto one of its own descendants
    // is refused.
    EXPECT_FALSE(DropAccepted(a.Root.get(), grass, false)); // inside the dragged node
    EXPECT_TRUE(DropAccepted(grass, rock, false));

    // Within one file: moved to the front of the target's children.
    EXPECT_EQ(DropBranch(rock, true, grass, &a), rock);
    // After a move within one file, the rock layer becomes grass's first child, and grass is
    // expanded so the moved layer stays visible.
    EXPECT_EQ(static_cast<tTagBranch*>(grass)->Head, rock);
    EXPECT_TRUE(static_cast<tTagBranch*>(grass)->Expanded);
    EXPECT_EQ(a.Root->Find("SRFL", true), grass); // a single child layer is left

    // Across files: copied to the end of the other file's root.
    tTagTree* copy = DropBranch(rock, false, nullptr, &b);
    // A drop across files returns a new node rather than the dragged one, and the source stays
    // under grass in file a.
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, rock);
    EXPECT_EQ(LastSibling(static_cast<tTagBranch*>(b.Root.get())->Head), copy);
    EXPECT_EQ(rock->Parent, grass);

    // Onto its own parent or itself nothing happens.
    EXPECT_EQ(DropBranch(rock, true, grass, &a), nullptr);
    // A default tag file has no root to copy into, so the drop throws Error.
    tTagFile empty;
    EXPECT_THROW(DropBranch(rock, false, nullptr, &empty), Error);

    RenameLayer(copy, "Stone");
    // The stored name ends with a NUL, so "Stone" takes six bytes.
    EXPECT_EQ(copy->GetText("NAME"), std::string("Stone\0", 6));
    tTagFile w = load(worldFile(World{}), "w.tgw");
    // The two values go to ATLI.CLDL.OFFS as x then y; element 1 is y, which is 4.
    StoreCloudOffset(w.Root->Find("ATLI"), 3, 4);
    EXPECT_FLOAT_EQ(w.Root->GetSingle("ATLI.CLDL.OFFS", 1), 4);
}

TEST(ViewModel, LoadDirectoryReportsBrokenFiles) {
    suitetest::TempDir dir;
    suitetest::writeText(dir.file("b.tgw"), worldFile(World{}));
    // The upper-case extension must still match .tgw; the .srf file is skipped.
    suitetest::writeText(dir.file("a.TGW"), worldFile(World{}));
    // Only the file header, with no tags, so this file fails to load.
    suitetest::writeText(dir.file("c.tgw"), "TERRAGENWORLD2  ");
    suitetest::writeText(dir.file("d.srf"), surfaceFile(Layer{}));
    common::ScriptedPrompter p;
    auto files = LoadDirectory(dir.dir().string(), ".tgw", &p);
    // Only the two valid .tgw files come back, sorted so that a.TGW is first; the broken one gives
    // exactly one prompt message.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0]->FileName, dir.file("a.TGW"));
    ASSERT_EQ(p.log.size(), 1u);
    // The name, then the reason, as File > Open gives it.
    EXPECT_EQ(p.log[0].text.rfind("Error loading c.tgw: ", 0), 0u) << p.log[0].text;
    EXPECT_GT(p.log[0].text.size(), std::string("Error loading c.tgw: ").size());
}

TEST(ViewModel, SelectionsChooseTheirPreviewLayerGroupAndCommands) {
    World w;
    w.levl = 12.5f;
    w.layer.children = {Layer{}, Layer{}};
    tTagFile world = load(worldFile(w), "w.tgw");
    tTagFile srf = load(surfaceFile(w.layer), "s.srf");
    World dry;
    dry.layer = Layer{};
    tTagTree* root = world.Root.get();
    struct Case {
        const char* what;
        tTagFile* file;
        tTagTree* tree;
        bool fileNode;
        tTagTree* preview;
        tTagTree* atmosphere;
        TuneGroup group;
        bool surfaceLayer;
    };
    // A world file node previews its top SRFL layer. A surface layer previews itself. ATLI and any
    // section under it select ATLI as the atmosphere. WATR has no tuning group.
    const Case cases[] = {
        {"world file node", &world, root, true, root->Find("SRFL"), nullptr, TuneGroup::World, false},
        {"surface layer", &world, root->Find("SRFL.SRFL2"), false, root->Find("SRFL.SRFL2"), nullptr,
         TuneGroup::Surface, true},
        {"ATLI", &world, root->Find("ATLI"), false, nullptr, root->Find("ATLI"), TuneGroup::Atmosphere,
         false},
        {"section of ATLI", &world, root->Find("ATLI.CLDL"), false, nullptr, root->Find("ATLI"),
         TuneGroup::Atmosphere, false},
        {"WATR", &world, root->Find("WATR"), false, nullptr, nullptr, TuneGroup::None, false},
        {"surface map file node", &srf, srf.Root.get(), true, srf.Root.get(), nullptr, TuneGroup::None,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectionView v = ViewOfSelection(c.file, c.tree, c.fileNode);
        EXPECT_EQ(v.PreviewLayer, c.preview);
        EXPECT_EQ(v.Atmosphere, c.atmosphere);
        EXPECT_EQ(v.Group, c.group);
        EXPECT_EQ(v.SurfaceLayer, c.surfaceLayer);
        // File nodes cannot be deleted, and only the world file reports a water level, taken from
        // its LEVL value of 12.5.
        EXPECT_EQ(v.Deletable, !c.fileNode);
        EXPECT_EQ(v.World, c.file == &world);
        EXPECT_EQ(v.HasWaterLevel, c.file == &world);
        if (v.HasWaterLevel) EXPECT_FLOAT_EQ(v.WaterLevel, 12.5f);
    }
    // The selection view carries the layer commands: the second child is last, so it can move up
    // but not down.
    SelectionView second = ViewOfSelection(&world, root->Find("SRFL.SRFL2"), false);
    EXPECT_TRUE(second.Layer.Up);
    EXPECT_FALSE(second.Layer.Down);
    // A null file and tree give an empty view rather than a failure.
    EXPECT_EQ(ViewOfSelection(nullptr, nullptr, false).PreviewLayer, nullptr);
}

TEST(ViewModel, AtmosphereGroupShowsTheHazeAndTheCloudOffset) {
    tTagFile f = load(worldFile(World{}), "w.tgw");
    tTagTree* atli = f.Root->Find("ATLI");
    AtmosphereView a = DescribeAtmosphere(atli);
    // Haze: colour and half-height; no amount. Blue and red: nothing.
    EXPECT_TRUE(a.Haze[0].HasColour);
    // The haze colour channels 200, 210 and 220 are packed into one value, and the half-height is
    // shown with two decimals.
    EXPECT_EQ(a.Haze[0].Colour, PackColour(200, 210, 220));
    EXPECT_EQ(a.Haze[0].HalfHeightText, "12.00");
    EXPECT_FALSE(a.Haze[0].HasAmount);
    EXPECT_EQ(a.Haze[0].DensityText, "");
    EXPECT_FALSE(a.Haze[1].HasColour || a.Haze[1].HasHalfHeight || a.Haze[2].HasAmount);
    EXPECT_EQ(a.CloudX, "1.50");
    EXPECT_EQ(a.CloudY, "-2.25");
    // Panels: as high as the half-height, as wide as 100 x the amount, within the area.
    HazeView h;
    h.HalfHeight = 12.5;
    h.Amount = 0.375;
    struct Size {
        int area, column, width, height;
    };
    // For an area of 140 and a column of 100, the width 38 comes from 100 × 0.375 = 37.5, and the
    // height 12 from the half-height 12.5. Smaller areas shrink the panel, and an area of 10
    // leaves none.
    for (Size s : {Size{140, 100, 38, 12}, Size{30, 20, 14, 10}, Size{10, 3, 0, 0}}) {
        PanelSize p = HazePanelSize(h, s.area, s.column);
        EXPECT_EQ(p.Width, s.width) << s.area;
        EXPECT_EQ(p.Height, s.height) << s.area;
    }
    // An atmosphere holding only a light tag has no cloud offset and no haze, so the texts are
    // empty and no colour is set.
    tTagFile bare = load("TERRAGENATMOSPH2" + tag("ATLI", tag("LIGT", tag("LCST", f32(1)))), "a.atm");
    AtmosphereView none = DescribeAtmosphere(bare.Root.get());
    EXPECT_EQ(none.CloudX, "");
    EXPECT_FALSE(none.Haze[0].HasColour);
}

TEST(ViewModel, CurrentItemShowsBytesAndValuesAndReadsTheGrid) {
    tTagFile f = load(worldFile(World{}), "w.tgw");
    tTagLeaf* levl = f.Root->FindLeaf("WATR.LEVL");
    LeafBytesView b = DescribeLeafBytes(*levl);
    // Unprintable bytes show as underscores in the character view, and the byte view lists each
    // byte in hex after the count.
    EXPECT_EQ(b.Characters, "____");
    EXPECT_EQ(b.Bytes, "4 bytes: 00 00 00 00 ");
    tStringLeaf name("NAME", std::string("Ab\0", 3));
    EXPECT_EQ(DescribeLeafBytes(name).Characters, "Ab_");
    EXPECT_EQ(DescribeLeafBytes(name).Bytes, "3 bytes: 41 62 00 ");
    tStringLeaf longText("DESC", std::string(60, 'x'));
    // A 60-byte text gets no character view and only its count in the byte view.
    EXPECT_EQ(DescribeLeafBytes(longText).Characters, "");
    EXPECT_EQ(DescribeLeafBytes(longText).Bytes, "60 bytes: ");

    struct Case {
        const char* path;
        std::vector<std::string> rows;
        bool colour;
    };
    // Single-precision values show four decimals, the integer GFSZ shows plainly, and an RGB leaf
    // gives one row per channel and is flagged as a colour.
    for (const Case& c :
         {Case{"ATLI.CLDL.OFFS", {"1.5000", "-2.2500"}, false}, Case{"ATLI.CLDL.GFSZ", {"7"}, false},
          Case{"ATLI.GHAZ.HCOL", {"200", "210", "220"}, true}}) {
        SCOPED_TRACE(c.path);
        LeafValuesView v = DescribeLeafValues(f.Root->FindLeaf(c.path));
        EXPECT_EQ(v.Rows, c.rows);
        EXPECT_TRUE(v.Editable);
        EXPECT_EQ(v.IsColour, c.colour);
    }
    EXPECT_EQ(DescribeLeafValues(f.Root->FindLeaf("ATLI.GHAZ.HCOL")).Colour, PackColour(200, 210, 220));
    // String leaves are shown but are not editable as a value grid.
    EXPECT_FALSE(DescribeLeafValues(&name).Editable);
    tSinglesLeaf many("MANY", std::string(16 * 4, '\0'));
    // Sixteen floats exceed the 15-element limit, so no rows are given.
    EXPECT_TRUE(DescribeLeafValues(&many).Rows.empty()); // more than 15 elements

    // Reading the grid: all rows or nothing.
    tTagLeaf* hcol = f.Root->FindLeaf("ATLI.GHAZ.HCOL");
    const std::string before = hcol->GetData();
    // A bad entry, a channel value of 70000, and 1e40 for a float each make the whole read throw.
    // The check that follows shows the leaf's data is left unchanged.
    EXPECT_THROW(ReadLeafValues(hcol, {"1", "x", "3"}), Error);
    EXPECT_THROW(ReadLeafValues(hcol, {"1", "70000", "3"}), Error);
    EXPECT_THROW(ReadLeafValues(levl, {"1e40"}), Error);
    EXPECT_EQ(hcol->GetData(), before);
    StoreLeafValues(hcol, ReadLeafValues(hcol, {"1", "2.5", "3"}));
    // Reading 2.5 into an integer channel rounds to the even 2.
    EXPECT_EQ(static_cast<tRGBLeaf*>(hcol)->GetColor(), PackColour(1, 2, 3)); // 2.5 to the even 2
    StoreLeafValues(levl, ReadLeafValues(levl, {"-7.25"}));
    EXPECT_FLOAT_EQ(f.Root->GetSingle("WATR.LEVL", 0), -7.25f);
}

TEST(ViewModel, ColoursAndSliderPositions) {
    ColourChannels c = SplitColour(PackColour(20, 60, 90));
    EXPECT_EQ(c.Red, 20);
    EXPECT_EQ(c.Green, 60);
    EXPECT_EQ(c.Blue, 90);
    EXPECT_EQ(PackColour(20, 60, 90), 20u + 256u * 60u + 65536u * 90u);
    // Each channel is clamped to 0..255 before packing, so 300 becomes 255 and -4 becomes 0.
    EXPECT_EQ(PackColour(300, -4, 255), 255u + 65536u * 255u);

    struct Case {
        double level;
        int position;
    };
    // The position is minus the level times ten, rounded and clamped to the slider's range. 12.5
    // gives -125, -3.25 gives 32 (32.5 rounded to even), 500 is clamped to -1000, and 0.05 gives
    // 0.
    for (Case k : {Case{12.5, -125}, Case{-3.25, 32}, Case{500, -1000}, Case{-500, 1000}, Case{0.05, 0}}) {
        EXPECT_EQ(WaterSliderPosition(k.level, -1000, 1000), k.position) << k.level;
    }
    // This is the inverse mapping: -125 divided by -10 is 12.5.
    EXPECT_DOUBLE_EQ(WaterLevelAt(-125), 12.5);
    SliderRange r = WaterSliderRange(-20, 60); // -round(66 x 10) .. -round(-22 x 10)
    EXPECT_EQ(r.Minimum, -660);
    EXPECT_EQ(r.Maximum, 220);
    // Both altitudes are printed with two decimals.
    EXPECT_EQ(TerrainRangeText(-20, 60),
              "This terrain's altitude ranges between about -20.00 and 60.00 units.");
}

TEST(ViewModel, RenderOverridesAndTheirControls) {
    RenderOverride o;
    o.On = true;
    o.AA = 6.5f; // a hand-edited settings file: the slider stands at the even 6
    o.CS = 30;   // beyond the slider: at its end
    o.NoWater = true;
    OverrideControls c = ControlsOfOverride(o);
    EXPECT_TRUE(c.On && c.NoWater && !c.SimpleWater);
    EXPECT_EQ(c.Accuracy, 6);
    // A shading value of 30 is beyond the slider, so it is shown at the slider's end, 8.
    EXPECT_EQ(c.Shading, 8);
    c.Accuracy = 11;
    c.SimpleWater = true;
    // Converting back takes the slider values, so CS returns as 8 rather than 30, and AA takes the
    // new accuracy of 11.
    RenderOverride back = OverrideOfControls(c);
    EXPECT_TRUE(back.On && back.SimpleWater && back.NoWater);
    EXPECT_FLOAT_EQ(back.AA, 11);
    EXPECT_FLOAT_EQ(back.CS, 8);
}
