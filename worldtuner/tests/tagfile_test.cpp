/*
 * Round-trip and damage tests for the tag-file reader and writer. Each test builds a byte image
 * from fixture helpers, loads it into a tTagFile, and checks one of three things: the class and
 * value of each parsed node, that `Image()` writes the bytes back, or the exact text of the
 * `worldtuner::Error` raised. Some tests go through files in a temporary directory instead of
 * memory. Those compare the two leaf-byte modes, copied and mapped, and check that saving over the
 * source file still reproduces it.
 */
#include "batch/tunescript.h"
#include "common/lcg.h"
#include "common/testing/files.h"
#include "fixtures.h"
#include "tagfile/tagfile.h"
#include "terrain/terramap.h"
#include <gtest/gtest.h>

using namespace fx;
using worldtuner::tTagFile;

namespace {

// Loads an in-memory image under the name "mem.tgw", which is why that name appears in the
// expected error and warning texts below.
tTagFile load(const std::string& image, common::Prompter* p = nullptr) {
    return loadImage(image, "mem.tgw", p);
}

// The padding loop only ends if the total of the plug-in values is a multiple of 4. The other
// tests rely on that, because they expect this block to round-trip with no stray bytes lost.
std::string binaBlock() {
    // An EFID holding a plug-in block whose values fill it to a multiple of 4.
    std::string values = plug("Strn", "floa", f64be(2.5)) + plug("Cnt ", "inte", u32be(7)) +
                         plug("Col ", "colr", std::string("\0\x10\0\x20\0\x30", 6)) +
                         plug("Txt ", "cstr", "ab") + plug("Flag", "bool", std::string("\1\0", 2));
    // Each extra "Pad " value changes the size, so appending keeps going until `values.size() % 4`
    // is zero.
    while (values.size() % 4)
        values += plug("Pad ", "cstr", "x");
    return tag("EFID", "BINA" + values);
}

} // namespace

// One case per file kind and layout: nested layers, plug-in blocks, terrains with odd and even
// counts, and a name whose first byte is zero. Each image must load as the expected kind and write
// back identical bytes.
TEST(TagFile, RoundTripsEveryKindByteForByte) {
    Layer grass;
    grass.children.push_back(Layer{});
    grass.children.back().name = "Rock";
    struct Case {
        const char* what;
        std::string image;
        int kind;
    } cases[] = {
        {"surface map of one layer named A",
         "TERRAGENSURFMAP2" + tag("SRFL", tag("NAME", std::string("A\0", 2))), worldtuner::kSurfaceMap},
        {"surface map with nested layers", surfaceFile(grass), worldtuner::kSurfaceMap},
        {"world with several top-level tags", worldFile(World{}), worldtuner::kWorld},
        {"atmosphere", "TERRAGENATMOSPH2" + tag("ATLI", tag("LIGT", tag("LCST", f32(1)))),
         worldtuner::kAtmosphere},
        {"plug-in block", "TERRAGENWORLD2  " + tag("MPFX", tag("PHOT", binaBlock())), worldtuner::kWorld},
        {"terrain with SCAL, CRAD, CRVM and an odd count",
         terrainFile(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 64, 10, true, true), worldtuner::kTerrain},
        {"terrain with an even count", terrainFile(2, 2, {-5, 0, 5, 32767}, 100, -3), worldtuner::kTerrain},
        {"name whose first byte is zero",
         "TERRAGENWORLD2  " + tag("WLDG", tag(std::string("\0ABC", 4), f32(1))), worldtuner::kWorld},
    };
    // SCOPED_TRACE labels any failure with the case description, so the shared loop still says
    // which image broke.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tTagFile f = load(c.image);
        EXPECT_EQ(f.Kind, c.kind);
        EXPECT_EQ(str(f.Image()), c.image);
    }
}

// The 36 bytes are the 16-byte header plus one 20-byte SRFL tag: the SRFL header (8), the NAME
// header (8) and the 2 name bytes padded to 4.
TEST(TagFile, TheSurfaceMapExampleIs36Bytes) {
    std::string image = "TERRAGENSURFMAP2" + std::string("SRFL\x0C\0\0\0NAME\x02\0\0\0A\0\0\0", 20);
    ASSERT_EQ(image.size(), 36u);
    tTagFile f = load(image);
    ASSERT_TRUE(f.Root);
    EXPECT_EQ(f.Root->Name, "SRFL"); // the single tag is the root
    EXPECT_TRUE(worldtuner::IsSurface(f.Root.get()));
    EXPECT_EQ(f.Root->GetText("NAME"), std::string("A\0", 2));
    // With a single top-level tag, the root is that tag itself, and writing it reproduces the
    // header and the tag exactly.
    EXPECT_EQ(str(f.Image()), image);

    // A second top-level tag makes a broken-file root that is not written.
    tTagFile g = load(image + tag("SRFL", tag("NAME", std::string("B\0", 2))));
    // The reader wraps two top-level tags in a synthetic root with Length -1. Image() still emits
    // both tags after the header and leaves the wrapper itself out.
    EXPECT_EQ(g.Root->Name, "(Broken file)");
    EXPECT_EQ(g.Root->Length, -1);
    EXPECT_EQ(str(g.Image()), image + tag("SRFL", tag("NAME", std::string("B\0", 2))));
}

// A world file always gets a synthetic tWorldTree root whose children are the top-level tags.
// Offset 16, right after the header, must therefore hold the first real tag name.
TEST(TagFile, WorldRootHoldsTopLevelTagsAndIsNotWritten) {
    tTagFile f = load(worldFile(World{}));
    EXPECT_EQ(f.Root->Name, "(World file)");
    EXPECT_NE(dynamic_cast<worldtuner::tWorldTree*>(f.Root.get()), nullptr);
    auto* root = static_cast<worldtuner::tTagBranch*>(f.Root.get());
    EXPECT_EQ(root->Head->Name, "WLDG");
    EXPECT_EQ(str(f.Image()).substr(16, 4), "WLDG");
}

// The reader picks the leaf class from the tag name: DIFC is a colour, LEVL is floats, IMWI is
// integers, NAME is a string. IMWI is read as a wide (4-byte) integer.
TEST(TagFile, ClassesFollowTheNames) {
    tTagFile f = load(worldFile(World{}));
    worldtuner::tTagTree* r = f.Root.get();
    EXPECT_NE(dynamic_cast<worldtuner::tRGBLeaf*>(r->Find("WATR.DIFC")), nullptr);
    EXPECT_NE(dynamic_cast<worldtuner::tSinglesLeaf*>(r->Find("WATR.LEVL")), nullptr);
    auto* imwi = dynamic_cast<worldtuner::tShortsLeaf*>(r->Find("WLDG.IMWI"));
    ASSERT_NE(imwi, nullptr);
    EXPECT_TRUE(imwi->Wide);
    EXPECT_EQ(r->GetInt("WLDG.IMWI", 0), 640);
    EXPECT_NE(dynamic_cast<worldtuner::tStringLeaf*>(r->Find("SRFL.NAME")), nullptr);
    EXPECT_TRUE(worldtuner::IsSurface(r->Find("SRFL")));
}

// Values inside a BINA plug-in block carry their own type code and are stored big-endian. A "floa"
// value is an 8-byte, unpadded, big-endian singles leaf.
TEST(TagFile, PluginValuesAreBigEndianAndTyped) {
    tTagFile f = load("TERRAGENWORLD2  " + tag("MPFX", tag("PHOT", binaBlock())));
    worldtuner::tTagTree* r = f.Root.get();
    auto* strn = dynamic_cast<worldtuner::tSinglesLeaf*>(r->Find("PHOT.EFID.BINA.Strn"));
    ASSERT_NE(strn, nullptr);
    EXPECT_TRUE(strn->Wide && strn->BigEndian && !strn->Padded);
    EXPECT_EQ(strn->TypeCode, "floa");
    EXPECT_FLOAT_EQ(strn->GetSingles().at(0), 2.5f);
    EXPECT_EQ(r->GetInt("PHOT.EFID.BINA.Cnt ", 0), 7);
    auto* col = dynamic_cast<worldtuner::tRGBLeaf*>(r->Find("PHOT.EFID.BINA.Col "));
    ASSERT_NE(col, nullptr);
    // The "colr" value holds three 2-byte components, which read back as 16, 32 and 48.
    EXPECT_EQ(col->GetInts(), (std::vector<int>{16, 32, 48}));
    EXPECT_EQ(col->Caption(true), "r Col [16 32 48]");
    EXPECT_EQ(strn->Caption(true), "f Strn floa 2.500");

    // Changing a value keeps the byte order.
    strn->SetSingle(0, -1.0f);
    // The value is reloaded from the written image rather than read from the edited leaf. This
    // proves SetSingle wrote big-endian wide bytes that the reader decodes back to -1.
    tTagFile g = load(str(f.Image()));
    EXPECT_FLOAT_EQ(g.Root->GetSingle("PHOT.EFID.BINA.Strn", 0), -1.0f);
}

// The EFID length counts two bytes that no plug-in value claims. The reader drops them, so the
// written image is shorter than the input by exactly those bytes.
TEST(TagFile, PluginBlockLeavingStrayBytesLosesThem) {
    // EFID of length 26: the values fill 22 bytes after "BINA", 2 bytes are left over.
    std::string values = plug("Txt ", "cstr", "abcdefghij");
    std::string efidData = "BINA" + values + std::string("\x7\x7", 2);
    std::string image = "TERRAGENWORLD2  " + tag("MPFX", tag("EFID", efidData));
    tTagFile f = load(image);
    std::string expected = "TERRAGENWORLD2  " + tag("MPFX", tag("EFID", "BINA" + values));
    EXPECT_EQ(str(f.Image()), expected);
}

TEST(TagFile, PaddingIsWrittenAsZeros) {
    std::string image =
        "TERRAGENWORLD2  " + tag("WLDG", tag("ABCD", "123456")) + tag("WATR", tag("LEVL", f32(1)));
    // Offset 16 + 8 + 8 + 6 is past the header, the WLDG header, the ABCD header and the 6 data
    // bytes. That is the first of the two padding bytes that round the leaf up to 8.
    image[16 + 8 + 8 + 6] = 'x'; // garbage in the padding of the 6-byte leaf
    tTagFile f = load(image);
    std::string out = str(f.Image());
    // The writer emits zeros for padding instead of copying whatever the input held there.
    EXPECT_EQ(out.substr(16 + 8 + 8 + 6, 2), std::string("\0\0", 2));

    // The 2-byte chunks of a terrain are followed by zeros whatever the input held.
    std::string ter = terrainFile(2, 2, {1, 2, 3, 4}, 64, 0);
    std::string dirty = ter;
    // Offset 16 + 6 falls in the padding after a 2-byte chunk of the terrain. The reloaded image
    // must equal the clean one.
    dirty[16 + 6] = 'z';
    EXPECT_EQ(str(load(dirty).Image()), ter);
}

// A STNG settings list is split into one branch per record, each holding "(Type)" and "(Value)"
// children. Writing still produces the original semicolon-separated bytes.
TEST(TagFile, SettingsListBecomesBranchesAndIsWrittenBackUnchanged) {
    std::string list =
        std::string("STNG\x01", 5) + "Scale;F;2.5;Tint;C;1;2;3;Mode;I;4;" + std::string(1, '\0');
    std::string image =
        "TERRAGENSURFMAP2" + tag("SRFL", tag("NAME", std::string("S\0", 2)) + tag("VART", tag("SETT", list)));
    tTagFile f = load(image);
    worldtuner::tTagTree* stng = f.Root->Find("VART.SETT.STNG");
    ASSERT_NE(stng, nullptr);
    EXPECT_EQ(f.Root->GetText("VART.SETT.STNG.Scale.(Type)"), "F");
    EXPECT_EQ(f.Root->GetText("VART.SETT.STNG.Scale.(Value)"), "2.5");
    // A C record spans three fields, and its value is kept as the three numbers joined by
    // semicolons.
    EXPECT_EQ(f.Root->GetText("VART.SETT.STNG.Tint.(Value)"), "1;2;3");
    EXPECT_EQ(f.Root->GetText("VART.SETT.STNG.Mode.(Value)"), "4");
    EXPECT_EQ(str(f.Image()), image);
}

// Each case must raise an Error whose text contains the expected fragment. A null text means the
// image must load without any error, as a 2-byte fragment after the last complete tag does. The
// overrun of 8 comes from a WLDG length of 4 around a 12-byte LEVL tag (8 header plus 4 data).
TEST(TagFile, FailuresGiveTheirTexts) {
    struct Case {
        const char* what;
        std::string image;
        const char* text;
    } cases[] = {
        {"exactly 16 bytes", "TERRAGENWORLD2  ",
         "Error loading file mem.tgw Defective file: too short for header."},
        {"terrain without EOF", terrainFile(2, 2, {1, 2, 3, 4}, 64, 0).substr(0, 16 + 24 + 4 + 4 + 8),
         "Unknown tag in terrain file: "},
        {"unknown terrain marker", "TERRAGENTERRAIN XXXX1234", "Unknown tag in terrain file: XXXX"},
        {"unknown plug-in type", "TERRAGENWORLD2  " + tag("EFID", "BINA" + plug("Abcd", "junk", "1234")),
         "Unrecognised TGPGUILib plugin BINA data type: junk"},
        {"branch past the end", "TERRAGENWORLD2  " + std::string("WLDG") + i32(100) + tag("LEVL", f32(1)),
         "Error loading file mem.tgw Tag WLDG will read off end of buffer.  Length: 100."},
        {"child past its parent", "TERRAGENWORLD2  " + std::string("WLDG") + i32(4) + tag("LEVL", f32(1)),
         "Error loading file mem.tgw Buffer got overrun by 8 characters in tag WLDG."},
        {"negative length", "TERRAGENWORLD2  " + std::string("WLDG") + i32(-8) + "xxxx",
         "Tag WLDG has an invalid length: -8."},
        {"name cut off", "TERRAGENWORLD2  " + tag("WLDG", "") + "AB", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            tTagFile f = load(c.image);
            // If an image expected to fail loads instead, the case is reported rather than passing
            // silently.
            if (c.text) ADD_FAILURE() << "no error";
        } catch (const worldtuner::Error& e) {
            // This assertion flags a case that should have loaded but threw.
            ASSERT_NE(c.text, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
    }
}

// Bytes of tag names and type codes that cannot be printed appear in messages as uppercase \xHH
// escapes, and so does the backslash (\x5C). Every message must be printable ASCII. The message
// must also carry the full file path, in both the copied and the mapped leaf modes.
TEST(TagFile, DamagedTagsAreNamedReadablyWithTheirFile) {
    // 2 x 2 elevations whose last two are the bytes 1B 0A 80 FF.
    const std::string ter = terrainFile(2, 2, {1, 2, 0x0A1B, -128}, 64, 0);
    // Cutting the 4-byte EOF marker leaves the last two little-endian elevations as the bytes the
    // terrain reader takes for a tag name.
    const std::string noEof = ter.substr(0, ter.size() - 4);
    struct Case {
        const char* what;
        std::string image;
        std::string text; // after "Error loading file <path> "
    } cases[] = {
        {"terrain without EOF", noEof, "Unknown tag in terrain file: \\x1B\\x0A\\x80\\xFF"},
        {"terrain cut short inside EOF", ter.substr(0, ter.size() - 2),
         "Unknown tag in terrain file: \\x80\\xFFEO"},
        {"terrain tag of a zero, high bytes and a backslash",
         "TERRAGENTERRAIN " + std::string("\0\x80\\\xE9", 4) + ter.substr(16),
         "Unknown tag in terrain file: \\x00\\x80\\x5C\\xE9"},
        {"plug-in type code of control bytes",
         "TERRAGENWORLD2  " + tag("EFID", "BINA" + plug("Abcd", "\x01\x1b\x7f\xc3", "1234")),
         "Unrecognised TGPGUILib plugin BINA data type: \\x01\\x1B\\x7F\\xC3"},
        {"world tag with a zero and an escape", "TERRAGENWORLD2  " + std::string("W\0\x1b\n", 4) + i32(-8),
         "Tag W\\x00\\x1B\\x0A has an invalid length: -8."},
        {"world tag cut off before its length",
         "TERRAGENWORLD2  " + tag("WLDG", "") + std::string("\xff\xfe\0\0", 4),
         "Tag \\xFF\\xFE\\x00\\x00 is cut off by the end of the file."},
    };
    suitetest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("damaged.ter");
        suitetest::writeText(path, c.image);
        // Both leaf modes must fail with the same text on each damaged file.
        for (auto leafBytes : {tTagFile::LeafBytes::Copied, tTagFile::LeafBytes::Mapped}) {
            try {
                tTagFile f(path, nullptr, leafBytes);
                ADD_FAILURE() << "no error";
            } catch (const worldtuner::Error& e) {
                const std::string what = e.what();
                EXPECT_EQ(what, "Error loading file " + path + " " + c.text);
                // Bytes 0x20 to 0x7E are the only ones allowed, so raw control or high bytes from
                // a damaged name would fail here.
                for (char ch : what)
                    EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << "byte " << int(static_cast<unsigned char>(ch));
            }
        }
    }
}

// A leaf whose length runs past its container does not throw. It reports one warning through the
// prompter and keeps only the bytes that are present. Here CAMX claims 40 bytes but only "abcd"
// follows, so its Length becomes 4.
TEST(TagFile, LeafPastTheEndWarnsAndIsShortened) {
    std::string image = "TERRAGENWORLD2  " + tag("WLDG", tag("LEVL", f32(1))) + "CAMX" + i32(40) + "abcd";
    common::ScriptedPrompter p;
    tTagFile f = load(image, &p);
    ASSERT_EQ(p.log.size(), 1u);
    EXPECT_EQ(
        p.log[0].text.rfind("Warning: corrupted subtag of  found.  This file may not save correctly.", 0),
        0u);
    // The warning names the file on a line of its own after the message.
    EXPECT_NE(p.log[0].text.find("\nFile: mem.tgw"), std::string::npos);
    auto* camx = f.Root->FindLeaf("CAMX");
    EXPECT_EQ(camx->GetData(), "abcd");
    EXPECT_EQ(camx->Length, 4);

    // Inside a branch the path of the parent is named.
    std::string nested = "TERRAGENWORLD2  WLDG" + i32(12) + "CAMX" + i32(40) + "abcd";
    common::ScriptedPrompter q;
    load(nested, &q);
    ASSERT_EQ(q.log.size(), 1u);
    EXPECT_NE(q.log[0].text.find("corrupted subtag of .WLDG found"), std::string::npos);
}

// A 1.5 million byte leaf forces the written image to grow well beyond small buffers. The empty
// WATR branch checks that a zero-length branch after it survives.
TEST(TagFile, GrowingTreeAndFilesOnDisk) {
    suitetest::TempDir dir;
    // A big leaf: the image grows past any fixed buffer.
    std::string big(1500000, 'q');
    std::string image = "TERRAGENWORLD2  " + tag("WLDG", tag("BIGG", big)) + tag("WATR", "");
    suitetest::writeText(dir.file("big.tgw"), image);
    tTagFile f(dir.file("big.tgw"));
    f.FileName = dir.file("copy.tgw");
    // Saving under a new FileName writes the loaded tree back byte for byte.
    f.Save();
    EXPECT_EQ(suitetest::readText(dir.file("copy.tgw")), image);

    // A new surface map without a root is saved as its header.
    tTagFile empty;
    empty.FileName = dir.file("newfile.srf");
    empty.Header = worldtuner::kSurfaceHeader;
    empty.Kind = worldtuner::kSurfaceMap;
    empty.Save();
    EXPECT_EQ(suitetest::readText(dir.file("newfile.srf")), "TERRAGENSURFMAP2");

    // A missing file raises an Error from the constructor instead of yielding an empty file
    // object.
    EXPECT_THROW(tTagFile(dir.file("missing.tgw")), worldtuner::Error);
}

// Each good image gets 300 mutated copies. Every third copy is first truncated to a random length
// of at least 16. Then between 1 and 4 bytes past the header are overwritten. A loaded result must
// then survive Image(), a text dump, and a map round trip for terrains. Only worldtuner::Error may
// escape the loader.
TEST(TagFile, DamagedFilesFailCleanly) {
    // Cut and garbled copies of good files either load or fail with an error;
    // what loads can be written again and dumped.
    Layer l;
    l.children = {Layer{}};
    const std::string goods[] = {worldFile(World{}), surfaceFile(l),
                                 terrainFile(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 64, 0, true, true),
                                 "TERRAGENWORLD2  " + tag("MPFX", tag("PHOT", binaBlock())),
                                 "TERRAGENSURFMAP2" + tag("SETT", std::string("STNG\1a;C;1;2", 12))};
    // The fixed seed makes every run try the same damaged images.
    common::PlatformRandom rng(7);
    for (const std::string& good : goods) {
        for (int round = 0; round < 300; ++round) {
            std::string bad = good;
            // The new size always keeps the 16-byte header, so the file kind is still recognised.
            if (round % 3 == 0)
                bad.resize(16 + static_cast<std::size_t>(rng.nextInt(static_cast<int>(good.size()) - 15)));
            int flips = 1 + rng.nextInt(4);
            // Overwrites start at offset 16, so the header is never changed.
            for (int k = 0; k < flips && bad.size() > 16; ++k)
                bad[16 + static_cast<std::size_t>(rng.nextInt(static_cast<int>(bad.size()) - 16))] =
                    static_cast<char>(rng.nextInt(256));
            try {
                tTagFile f = load(bad);
                f.Image();
                std::string dump;
                if (f.Root) f.Root->WriteText(dump, 0);
                // GetMap and StoreMap run only on terrain-kind files whose root is a tMapTree.
                if (auto* map = dynamic_cast<worldtuner::tMapTree*>(f.Root.get());
                    map && f.Kind == worldtuner::kTerrain) {
                    worldtuner::GetMap(map);
                    worldtuner::StoreMap(map);
                }
            } catch (const worldtuner::Error&) {
            }
        }
    }
}

namespace {
// `depth` WLDG branches, each holding the next, around one LEVL leaf.
std::string nestedWorld(int depth) {
    // Each WLDG length covers the 8-byte headers of every WLDG inside it plus the leaf. With depth
    // 2, the outer length is 8 + leaf.size() and the inner one is leaf.size().
    const std::string leaf = tag("LEVL", f32(1));
    std::string image = "TERRAGENWORLD2  ";
    // With k counting from the outside, branch k encloses depth - 1 - k further WLDG headers.
    for (int k = 0; k < depth; ++k)
        image += "WLDG" + i32(static_cast<int>(8 * (depth - 1 - k) + leaf.size()));
    return image + leaf;
}
} // namespace

// One level past kMaxTagNesting, and also 17,500 levels, must both fail with the same message that
// names the tag and the bound. The deep case shows that depth is checked before it can exhaust the
// stack.
TEST(TagFile, NestingIsBoundedAndNamedInTheError) {
    // Deep enough to overflow the stack of a reader that recurses per level.
    for (int depth : {worldtuner::kMaxTagNesting + 1, 17500}) {
        SCOPED_TRACE(depth);
        try {
            load(nestedWorld(depth));
            ADD_FAILURE() << "no error";
        } catch (const worldtuner::Error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Error loading file mem.tgw Tag WLDG is nested more than 256 tags deep.");
        }
    }
    // Up to the bound the file reads and is written back unchanged.
    const std::string deepest = nestedWorld(worldtuner::kMaxTagNesting);
    // The deepest allowed nesting loads and writes back unchanged.
    tTagFile f = load(deepest);
    EXPECT_EQ(str(f.Image()), deepest);
    // The outermost branch is the root.
    std::string path = "WLDG";
    for (int k = 2; k < worldtuner::kMaxTagNesting; ++k)
        path += ".WLDG";
    EXPECT_NE(f.Root->FindLeaf(path + ".LEVL", true), nullptr);
}

// Every end marker becomes a child of the root, and each child's Parent must point back to that
// root.
TEST(TagFile, ManySiblingsReadInOrder) {
    // 100,000 end markers: a long list is read in linear time, in order.
    std::string image = "TERRAGENTERRAIN ";
    for (int k = 0; k < 100000; ++k)
        image += "EOF ";
    tTagFile f = load(image);
    auto* root = worldtuner::AsBranch(f.Root.get());
    ASSERT_NE(root, nullptr);
    int n = 0;
    for (worldtuner::tTagTree* c = root->Head; c; c = c->Next, ++n)
        ASSERT_EQ(c->Parent, root);
    EXPECT_EQ(n, 100000);

    // A branch of many children and a settings list of many records.
    std::string body, list = "STNG\1";
    // These are 20,000 CAMX leaves holding 0 through 19999, plus 20,000 settings records named v0
    // through v19999.
    for (int k = 0; k < 20000; ++k) {
        body += tag("CAMX", f32(static_cast<float>(k)));
        list += "v" + std::to_string(k) + ";F;" + std::to_string(k) + ";";
    }
    // Reading the values back in child order proves the siblings are kept in file order. Checking
    // only the first and last, 0 and 19999, is enough for that.
    tTagFile w = load("TERRAGENWORLD2  " + tag("WLDG", body) + tag("SETT", list));
    auto* wldg = worldtuner::AsBranch(w.Root->Find("WLDG"));
    ASSERT_NE(wldg, nullptr);
    std::vector<float> got;
    for (worldtuner::tTagTree* c = wldg->Head; c; c = c->Next)
        got.push_back(static_cast<worldtuner::tSinglesLeaf*>(c)->GetSingles().at(0));
    ASSERT_EQ(got.size(), 20000u);
    EXPECT_EQ(got.front(), 0.0f);
    EXPECT_EQ(got.back(), 19999.0f);
    EXPECT_EQ(w.Root->GetText("SETT.STNG.v19999.(Value)"), "19999");
}

// Large leaves read in mapped mode must dump, write, clone and edit exactly as copied ones do.
// This includes saving over the very file that is mapped.
TEST(TagFile, BigLeavesLeftInTheMappedFileReadWriteAndEditAsCopiedOnes) {
    suitetest::TempDir dir;
    // 301 x 301 elevations (an odd count: padded) are far more than a leaf
    // that is copied at once; a world's big plug-in value is a string leaf.
    std::vector<int> elevations(301 * 301);
    for (std::size_t i = 0; i < elevations.size(); ++i)
        elevations[i] = static_cast<int>(i * 7919 % 65536) - 32768;
    const std::string ter = terrainFile(301, 301, elevations, 64, 10, true, true);
    const std::string world =
        "TERRAGENWORLD2  " + tag("WLDG", tag("DESC", std::string(100000, 'd')) + tag("GSED", i32(5)));
    suitetest::writeText(dir.file("in.ter"), ter);
    suitetest::writeText(dir.file("in.tgw"), world);

    // The check runs once for a terrain with a big elevation leaf and once for a world with a
    // 100,000-byte DESC string leaf.
    for (const auto& [name, image] : {std::pair{"in.ter", ter}, std::pair{"in.tgw", world}}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        tTagFile copied(path, nullptr);
        tTagFile mapped(path, nullptr, tTagFile::LeafBytes::Mapped);
        EXPECT_EQ(worldtuner::TextDump(mapped), worldtuner::TextDump(copied));
        EXPECT_EQ(str(mapped.Image()), image);
        // A clone outlives the file object it came from.
        std::unique_ptr<worldtuner::tTagTree> clone = mapped.Root->Clone(true);
        // Written over its own file, and again: the bytes come from the old file.
        mapped.Save();
        EXPECT_EQ(suitetest::readText(path), image);
        mapped.Save();
        EXPECT_EQ(suitetest::readText(path), image);
        tTagFile other;
        other.FileName = dir.file("clone");
        other.Header = mapped.Header;
        other.Kind = mapped.Kind;
        other.Root = std::move(clone);
        // Replacing `mapped` destroys the original file object before `other` saves. This shows
        // the clone holds its own bytes.
        mapped = tTagFile();
        other.Save();
        EXPECT_EQ(suitetest::readText(other.FileName), image);
    }

    // An edit of a referred leaf changes the copy the leaf then holds.
    tTagFile mapped(dir.file("in.ter"), nullptr, tTagFile::LeafBytes::Mapped);
    // The caption shows "(much data)" instead of listing the elevations.
    worldtuner::tShortsLeaf* altw = mapped.Root->FindInts("ALTW");
    ASSERT_NE(altw, nullptr);
    EXPECT_EQ(altw->Caption(true), "i ALTW(much data)");
    // The count is 2 leading values, plus 301 * 301 elevations, plus 1 padding element for the odd
    // total.
    EXPECT_EQ(altw->Count(), 2 + 301 * 301 + 1);
    // Element 2 is the first elevation. Editing a mapped leaf must switch it to its own copy of
    // the bytes, so the change shows up when the file is saved.
    altw->SetInt(2, 1234);
    EXPECT_EQ(altw->GetInts()[2], 1234);
    mapped.FileName = dir.file("edited.ter");
    mapped.Save();
    std::string expected = ter;
    // Element 2 sits at file offset 80 and is written low byte first, so 1234 becomes the bytes
    // 1234 & 255 and 1234 >> 8.
    expected[80] = static_cast<char>(1234 & 255);
    expected[81] = static_cast<char>(1234 >> 8);
    EXPECT_EQ(suitetest::readText(dir.file("edited.ter")).size(), expected.size());
    EXPECT_EQ(suitetest::readText(dir.file("edited.ter")), expected);
}
