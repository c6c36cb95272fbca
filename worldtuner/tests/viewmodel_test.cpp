#include "common/testing/files.h"
#include "fixtures.h"
#include "tagtree/viewmodel.h"
#include <gtest/gtest.h>

using namespace fx;
using namespace wt;

namespace {

tTagFile load(const std::string& image, const std::string& name) {
    return loadImage(image, name);
}

std::string outline(const std::vector<FileListNode>& nodes, int depth = 0) {
    std::string s;
    for (const auto& n : nodes)
        s += std::string(static_cast<std::size_t>(depth), '.') + n.Caption + "\n" +
             outline(n.Children, depth + 1);
    return s;
}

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
    EXPECT_EQ(outline(FileListNodes(f.Root.get(), false, true)),
              "WLDG\nWATR\nATLI\n.CLDL\n.GHAZ\nANIM\nSRFL\n.SRFL\n.SRFL\n");
    EXPECT_EQ(outline(FileListNodes(f.Root.get(), false, false)),
              "Rendering Control\nWater\nAtm./Light\n.Cloud Layer\n.Global "
              "Haze\nAnimation\nGrass\n.Rock\n.Grass\n");
    // Tree hacking shows every branch.
    EXPECT_NE(outline(FileListNodes(f.Root.get(), true, true)).find("SRFL\n.SRFL\n..TERM\n..DENS\n"),
              std::string::npos);

    EXPECT_EQ(FileCaption(f), "valley.tgw");
    static_cast<tWorldTree*>(f.Root.get())->SetFrameNumber(4);
    EXPECT_EQ(FileCaption(f), "valley.tgw (4)");
    EXPECT_EQ(FileNodeKind(f), 1);
    EXPECT_EQ(TagNodeKind(f.Root->Find("SRFL")), 6);

    LayerCommands top = CommandsFor(f.Root->Find("SRFL"));
    EXPECT_TRUE(top.BlendChild && top.DeleteChildren);
    EXPECT_FALSE(top.Up || top.Down);
    LayerCommands first = CommandsFor(f.Root->Find("SRFL.SRFL1"));
    EXPECT_TRUE(first.Down && first.BlendNext);
    EXPECT_FALSE(first.Up || first.BlendChild);
    EXPECT_TRUE(CommandsFor(f.Root->Find("SRFL.SRFL2")).Up);
}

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
    EXPECT_FALSE(DropAccepted(a.Root.get(), grass, false)); // inside the dragged node
    EXPECT_TRUE(DropAccepted(grass, rock, false));

    // Within one file: moved to the front of the target's children.
    EXPECT_EQ(DropBranch(rock, true, grass, &a), rock);
    EXPECT_EQ(static_cast<tTagBranch*>(grass)->Head, rock);
    EXPECT_TRUE(static_cast<tTagBranch*>(grass)->Expanded);
    EXPECT_EQ(a.Root->Find("SRFL", true), grass); // a single child layer is left

    // Across files: copied to the end of the other file's root.
    tTagTree* copy = DropBranch(rock, false, nullptr, &b);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, rock);
    EXPECT_EQ(LastSibling(static_cast<tTagBranch*>(b.Root.get())->Head), copy);
    EXPECT_EQ(rock->Parent, grass);

    // Onto its own parent or itself nothing happens.
    EXPECT_EQ(DropBranch(rock, true, grass, &a), nullptr);
    tTagFile empty;
    EXPECT_THROW(DropBranch(rock, false, nullptr, &empty), Error);

    RenameLayer(copy, "Stone");
    EXPECT_EQ(copy->GetText("NAME"), std::string("Stone\0", 6));
    tTagFile w = load(worldFile(World{}), "w.tgw");
    StoreCloudOffset(w.Root->Find("ATLI"), 3, 4);
    EXPECT_FLOAT_EQ(w.Root->GetSingle("ATLI.CLDL.OFFS", 1), 4);
}

TEST(ViewModel, LoadDirectoryReportsBrokenFiles) {
    suitetest::TempDir dir;
    suitetest::writeText(dir.file("b.tgw"), worldFile(World{}));
    suitetest::writeText(dir.file("a.TGW"), worldFile(World{}));
    suitetest::writeText(dir.file("c.tgw"), "TERRAGENWORLD2  ");
    suitetest::writeText(dir.file("d.srf"), surfaceFile(Layer{}));
    common::ScriptedPrompter p;
    auto files = LoadDirectory(dir.dir().string(), ".tgw", &p);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0]->FileName, dir.file("a.TGW"));
    ASSERT_EQ(p.log.size(), 1u);
    // The name, then the reason, as File > Open gives it.
    EXPECT_EQ(p.log[0].text.rfind("Error loading c.tgw: ", 0), 0u) << p.log[0].text;
    EXPECT_GT(p.log[0].text.size(), std::string("Error loading c.tgw: ").size());
}
