/*
 * Tests the batch script that sets tag values in a loaded world, one line per tag, each line a
 * path and then values. It also tests the reports: comparing two trees, dumping a file as text,
 * describing a surface and saving a single layer as its own file. Parse errors must carry the
 * script name and line number. Values outside the range of the target element must be refused.
 */
#include "batch/tunescript.h"
#include "common/testing/files.h"
#include "fixtures.h"
#include <gtest/gtest.h>

using namespace fx;
using namespace worldtuner;

namespace {
// The fixed name "a.tgw" is what the text dump echoes on its first line.
tTagFile load(const std::string& image) {
    return loadImage(image, "a.tgw");
}
} // namespace

TEST(BatchScript, SetsValuesOfEachKind) {
    tTagFile f = load(worldFile(World{}));
    // Leading blanks, CRLF endings, blank lines and ";" comments are accepted; "$" marks a
    // hexadecimal value, and a line with no values leaves CAMX at 100.
    ApplyScript(f.Root.get(),
                "; comment\r\n"
                "  WATR.LEVL 12.5  \r\n"
                "\n"
                "WATR.DIFC 1 2 3 ; the rest is a comment\n"
                "WLDG.IMWI 70000\n"
                "WLDG.IMHI $1F4\n"
                "ATLI.CLDL.OFFS -1  4.5\n"
                "SRFL.NAME Rock face\n"
                "WLDG.CAMX\n",
                "s.txt");
    EXPECT_FLOAT_EQ(f.Root->GetSingle("WATR.LEVL", 0), 12.5f);
    // The values fill the elements in order, from index 0.
    EXPECT_EQ(f.Root->FindInts("WATR.DIFC")->GetInts(), (std::vector<int>{1, 2, 3}));
    // 70000 does not fit in 16 bits, so this checks that IMWI is stored with 32.
    EXPECT_EQ(f.Root->GetInt("WLDG.IMWI", 0), 70000); // a 32-bit leaf keeps 32 bits
    EXPECT_EQ(f.Root->GetInt("WLDG.IMHI", 0), 500);
    EXPECT_FLOAT_EQ(f.Root->GetSingle("ATLI.CLDL.OFFS", 1), 4.5f);
    EXPECT_EQ(f.Root->GetText("SRFL.NAME"), "Rock face ");
    EXPECT_FLOAT_EQ(f.Root->GetSingle("WLDG.CAMX", 0), 100);
    // A hexadecimal word is the bit pattern of a 16-bit element.
    ApplyScriptLine(f.Root.get(), "WATR.DIFC $FFFF");
    EXPECT_EQ(f.Root->GetInt("WATR.DIFC", 0), -1);
    ApplyScriptLine(f.Root.get(), "WLDG.IMWI $FFFFFFFF");
    EXPECT_EQ(f.Root->GetInt("WLDG.IMWI", 0), -1);
    // Tiny values that a single-precision element keeps at full precision, and 0 in any form.
    ApplyScriptLine(f.Root.get(), "ATLI.CLDL.OFFS 1e-30 -1.18e-38");
    EXPECT_EQ(f.Root->GetSingle("ATLI.CLDL.OFFS", 0), 1e-30f);
    EXPECT_EQ(f.Root->GetSingle("ATLI.CLDL.OFFS", 1), -1.18e-38f);
    // Zero is accepted in any form, even with an exponent far below the normal range.
    ApplyScriptLine(f.Root.get(), "ATLI.CLDL.OFFS 0e-50 -0.0");
    EXPECT_EQ(f.Root->GetSingle("ATLI.CLDL.OFFS", 0), 0.0f);
    EXPECT_EQ(f.Root->GetSingle("ATLI.CLDL.OFFS", 1), 0.0f);
    // A text takes the rest of the line as it stands, leading blanks too.
    ApplyScriptLine(f.Root.get(), "SRFL.NAME  Rock");
    EXPECT_EQ(f.Root->GetText("SRFL.NAME"), " Rock ");
}

// Each case gives a script and a fragment that the error message must contain.
TEST(BatchScript, ErrorsNameTheLine) {
    struct Case {
        const char* script;
        const char* text;
    } cases[] = {
        {"WATR.LEVL 1\nWATR.NOPE 2\n", "s.txt, line 2: Tag NOPE not found."},
        {"WATR.LEVL abc\n", "s.txt, line 1: 'abc' is not a valid floating point value"},
        {"WATR.DIFC 1.5\n", "s.txt, line 1: '1.5' is not a valid integer value"},
        // Whole numbers beyond what the element holds are out of its range,
        // however many digits they have.
        {"WATR.DIFC 99999999999\n",
         "s.txt, line 1: '99999999999' is out of range for Diffuse Colour (WATR.DIFC): "
         "it takes a whole number from -32768 to 32767."},
        {"WATR.DIFC 99999999999999999999\n",
         "s.txt, line 1: '99999999999999999999' is out of range for Diffuse Colour (WATR.DIFC): "
         "it takes a whole number from -32768 to 32767."},
        {"WLDG.IMWI 2147483648\n", "s.txt, line 1: '2147483648' is out of range for Image Width (WLDG.IMWI): "
                                   "it takes a whole number from -2147483648 to 2147483647."},
        {"WLDG.IMWI -99999999999999999999\n",
         "'-99999999999999999999' is out of range for Image Width (WLDG.IMWI): "
         "it takes a whole number from -2147483648 to 2147483647."},
        {"WLDG.IMWI $100000000\n", "s.txt, line 1: '$100000000' is out of range for Image Width (WLDG.IMWI)"},
        {"WLDG.IMWI 12x\n", "s.txt, line 1: '12x' is not a valid integer value"},
        {"WLDG.IMWI -\n", "s.txt, line 1: '-' is not a valid integer value"},
        {"WATR.LEVL 1 2\n", "s.txt, line 1: Tag WATR.LEVL has no element 1."},
        // Values the tag cannot hold are refused, not cut or made infinite.
        {"WATR.LEVL 1e40\n", "s.txt, line 1: '1e40' is out of range for Water Level (WATR.LEVL): it takes a "
                             "floating point value from -3.4e38 to 3.4e38."},
        {"WATR.DIFC 1 2 70000\n", "s.txt, line 1: '70000' is out of range for Diffuse Colour (WATR.DIFC): it "
                                  "takes a whole number from -32768 to 32767."},
        // Values too close to 0 for a single-precision element would be
        // stored as 0, or with fewer digits than they were written with.
        {"WATR.LEVL 1e-50\n", "s.txt, line 1: '1e-50' is out of range for Water Level (WATR.LEVL): it is too "
                              "close to 0 to be kept; it takes 0 or a floating point value from 1.2e-38 to "
                              "3.4e38, positive or negative."},
        {"ATLI.CLDL.OFFS 1 -1e-40\n", "'-1e-40' is out of range for"},
        {"ATLI.CLDL.OFFS 1.1e-38\n", "'1.1e-38' is out of range for"},
        {"WATR.DIFC -32769\n", "'-32769' is out of range"},
        {"WATR.DIFC $10000\n", "'$10000' is out of range"},
        {"WATR 1\n", "Expected to find leaf, not branch.  Tag found: WATR."},
    };
    for (const auto& c : cases) {
        // A fresh world per case, since a failing script may already have applied its earlier
        // lines.
        tTagFile f = load(worldFile(World{}));
        try {
            ApplyScript(f.Root.get(), c.script, "s.txt");
            ADD_FAILURE() << c.script;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
    }
}

TEST(Reports, CompareAndDumps) {
    tTagFile a = load(worldFile(World{}));
    tTagFile b = load(worldFile(World{}));
    EXPECT_EQ(CompareText("a.tgw", a.Root.get(), "a.tgw", a.Root.get()),
              "a.tgw || a.tgw\n(No values in second file differ from those in first file.)\n");
    // Changing one value and removing another tag gives one line for each difference.
    b.Root->FindSingles("WATR.LEVL")->SetSingle(0, 2);
    Unlink(b.Root->Find("WLDG.CAMX"));
    EXPECT_EQ(CompareText("a.tgw", a.Root.get(), "b.tgw", b.Root.get()),
              "a.tgw || b.tgw\n"
              "WLDG.CAMX: f Camera X 100.000 ||  (not found) \n"
              "WATR.LEVL: f Water Level 0.000 ||  2.000\n");
    std::string dump = TextDump(a);
    EXPECT_EQ(dump.rfind("a.tgw\n(World file)\n  Rendering Control\n    i Image Width 640\n", 0), 0u);
    // A surface is given as its name, then each colour in brackets.
    EXPECT_EQ(SurfaceInfo(a.Root->Find("SRFL")), "Grass r Colour[100 150 50]\n");
}

TEST(Reports, LayerSaveAsWritesTheNodeAlone) {
    suitetest::TempDir dir;
    tTagFile world = load(worldFile(World{}));
    struct Case {
        const char* path;
        const char* header;
        bool asks;
    } cases[] = {{"SRFL", "TERRAGENSURFMAP2", false},
                 {"ATLI", "TERRAGENATMOSPH2", false},
                 {"WATR", "TERRAGENSURFMAP2", true}};
    for (const auto& c : cases) {
        tTagTree* node = world.Root->Find(c.path);
        tTagTree* next = node->Next;
        // WATR is saved with the surface-map header and needs confirmation first; SRFL and ATLI
        // have their own headers and do not.
        EXPECT_EQ(LayerSaveNeedsConfirmation(node), c.asks) << c.path;
        SaveLayerAs(node, dir.file("out"));
        // Saving must not unlink the node from its siblings.
        EXPECT_EQ(node->Next, next);
        std::string out = suitetest::readText(dir.file("out"));
        EXPECT_EQ(out.substr(0, 16), c.header);
        tTagFile back(dir.file("out"));
        // Read back, the saved file has the node as its root.
        EXPECT_EQ(back.Root->Name, c.path); // the single tag is the root
    }
}

TEST(Reports, CompareOfAWideLevel) {
    // 50,000 siblings of distinct names and a run of namesakes: the names of
    // a level are made once, so the comparison stays linear.
    std::string body;
    for (int k = 0; k < 50000; ++k) {
        // Lower-case names: no tag of the suite has one, so all are leaves.
        std::string name;
        // The name's letters are base-26 digits, lowest first, so 0 gives "aaaa" and 1 gives
        // "baaa"; 26^4 = 456,976 is more than 50,000, so all names are distinct.
        for (int v = k, d = 0; d < 4; ++d, v /= 26)
            name += static_cast<char>('a' + v % 26);
        body += tag(name, f32(static_cast<float>(k)));
    }
    // Five tags share the name CAMX; as the paths below show, the nth is addressed as CAMXn from
    // the second on, so CAMX4 holds 3 and CAMX5 holds 4.
    for (int k = 0; k < 5; ++k)
        body += tag("CAMX", f32(static_cast<float>(k)));
    const std::string image = "TERRAGENWORLD2  " + tag("WLDG", body) + tag("WATR", tag("LEVL", f32(0)));
    tTagFile a = load(image);
    tTagFile b = load(image);
    EXPECT_EQ(CompareText("a", a.Root.get(), "b", b.Root.get()),
              "a || b\n(No values in second file differ from those in first file.)\n");
    b.Root->FindSingles("WLDG.aaaa")->SetSingle(0, 7);
    b.Root->FindSingles("WLDG.CAMX4")->SetSingle(0, 9);
    // Namesakes are matched by their position, so only these three lines differ.
    Unlink(b.Root->Find("WLDG.CAMX5"));
    EXPECT_EQ(CompareText("a", a.Root.get(), "b", b.Root.get()),
              "a || b\n"
              "WLDG.aaaa: f aaaa 0.000 ||  7.000\n"
              "WLDG.CAMX4: f Camera X 3.000 ||  9.000\n"
              "WLDG.CAMX5: f Camera X 4.000 ||  (not found) \n");
}
