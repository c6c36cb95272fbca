/*
 * Tests the converter as a separate program: each case builds an input, runs the executable on it
 * in a fresh temporary folder and checks the printed lines, the exit code and the terrain bytes or
 * what GDAL reads from them. Bitmaps are assembled byte by byte by makeBmp from a BmpSpec, so any
 * header field can be made wrong on purpose. The Bitrelief fixture supplies the folder and
 * whole-file read and write helpers. BitreliefHeightmaps adds inputs made by GDAL's programs and
 * reads terrains back through GDAL, skipping its tests when those programs are absent. Elevations
 * are read from byte 48 on, two little-endian bytes per point.
 */
#include "converter.h"

#include "common/bytes.h"
#include "common/fileio.h"
#include "common/testing/files.h"
#include "common/testing/gdal.h"
#include "common/testing/process.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using common::Bytes;
using common::ByteWriter;

namespace {

// Every header field of a test bitmap. The defaults describe a valid 1 x 1, 24-bit, uncompressed
// bottom-up picture, so a case changes only the field it is about; the rows start empty and each
// case fills them.
struct BmpSpec {
    std::int32_t width = 1, height = 1;
    std::uint16_t bpp = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::vector<std::uint32_t> palette; // written as stored (0x00RRGGBB little-endian = B,G,R,0)
    Bytes pixels;                       // stored rows, padded
    std::string type = "BM";
    std::uint32_t infoSize = 40;
    std::uint16_t planes = 1;
    std::int64_t pixelOffset = -1; // default: right after the palette
};

// Writes the 14-byte file header, the 40-byte information header, the palette and the rows in that
// order without any check, so bad values reach the converter exactly as given. The default pixel
// offset is 54 plus 4 per palette entry: 62 for two entries.
Bytes makeBmp(const BmpSpec& s) {
    ByteWriter w;
    std::uint32_t off = s.pixelOffset >= 0 ? static_cast<std::uint32_t>(s.pixelOffset)
                                           : 54u + static_cast<std::uint32_t>(s.palette.size() * 4);
    w.text(s.type);
    w.u32(off + static_cast<std::uint32_t>(s.pixels.size()));
    w.u32(0);
    w.u32(off);
    w.u32(s.infoSize);
    w.i32(s.width);
    w.i32(s.height);
    w.u16(s.planes);
    w.u16(s.bpp);
    w.u32(s.compression);
    // Image size field, then both resolutions left at 0.
    w.u32(static_cast<std::uint32_t>(s.pixels.size()));
    w.i32(0);
    w.i32(0);
    w.u32(s.coloursUsed);
    w.u32(0);
    for (auto c : s.palette)
        w.u32(c);
    // Zero filler up to the pixel offset. With pixelOffset 5000 and no rows, the file ends exactly
    // at the offset and holds no row at all.
    while (w.size() < off)
        w.u8(0);
    w.bytes(s.pixels);
    return w.take();
}

using suitetest::RunResult;

// Starts the converter with an argument list and collects its output.
RunResult runBitrelief(const std::vector<std::string>& args) {
    return suitetest::runProgram(BITRELIEF_EXE, args);
}

// run prints this banner and an empty line before anything else, so every expected output starts
// with it.
const std::string kBanner = "BMP to Terrain converter.\n\n";

class Bitrelief : public ::testing::Test {
  protected:
    // Writes into the test's own folder and returns the full path that is passed to the program.
    std::string write(const std::string& name, const Bytes& b) {
        std::string p = (dir / name).string();
        EXPECT_TRUE(common::writeFileAtomic(p, b));
        return p;
    }
    Bytes read(const std::string& p) {
        Bytes b;
        EXPECT_TRUE(common::readFile(p, b));
        return b;
    }
    // tmp is declared before dir, so dir is initialised from a folder that already exists; each
    // test gets its own folder.
    suitetest::TempDir tmp{"bitrelief-test"};
    const fs::path dir = tmp.dir();
};

// index counts points in file order: past the 48-byte header, two little-endian bytes per point,
// read as signed.
std::int16_t elevationAt(const Bytes& ter, std::size_t index) {
    return static_cast<std::int16_t>(common::loadLE16(ter.data() + 48 + 2 * index));
}

} // namespace

TEST_F(Bitrelief, OneWhitePixel) {
    BmpSpec s;
    s.pixels = {0xFF, 0xFF, 0xFF, 0};
    std::string in = write("white.bmp", makeBmp(s)), out = (dir / "white.ter").string();
    RunResult r = runBitrelief({in, out});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kBanner + "\"" + in + "\" (1x1) image converted to terrain \"" + out + "\".\n\n");
    Bytes t = read(out);
    // 48 header bytes, 2 for the one point, 2 of padding because the point count is odd, and the
    // 4-byte end marker: 56 in all.
    ASSERT_EQ(t.size(), 56u);
    EXPECT_EQ(std::string(t.begin(), t.begin() + 16), "TERRAGENTERRAIN ");
    // SIZE is the smaller side minus one: 1 - 1 = 0.
    EXPECT_EQ(common::loadLE16(t.data() + 20), 0);  // SIZE
    EXPECT_EQ(common::loadLE16(t.data() + 28), 1);  // XPTS
    EXPECT_EQ(common::loadLE16(t.data() + 36), 1);  // YPTS
    EXPECT_EQ(common::loadLE16(t.data() + 30), 0);  // padding words are 0
    EXPECT_EQ(common::loadLE16(t.data() + 44), 43); // HeightScale
    EXPECT_EQ(common::loadLE16(t.data() + 46), 1);  // BaseHeight
    // White gives 76 x 255 + 150 x 255 + 29 x 255 = 65025, and 65025 - 32768 = 32257.
    EXPECT_EQ(elevationAt(t, 0), 32257);
    EXPECT_EQ(std::string(t.end() - 6, t.end()), std::string("\0\0EOF ", 6));
}

TEST_F(Bitrelief, ColoursDepthsAndRowOrder) {
    // Each case: a bitmap and the elevations expected in file order (row 0 = bottom row).
    struct Case {
        const char* name;
        BmpSpec bmp;
        std::vector<std::int16_t> expected;
        std::uint32_t x, y;
    };
    // Each entry is stored little-endian as blue, green, red, 0. So 0x00FF0000 is red, 0x0000FF00
    // green, 0x000000FF blue and 0x00FFFFFF white, at indexes 0 to 3.
    std::vector<std::uint32_t> pal = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
    BmpSpec rgb; // 3 x 1: red, green, blue
    rgb.width = 3;
    // Bytes in blue, green, red order give red, green, blue: 9 bytes padded to a 12-byte row.
    rgb.pixels = {0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0};
    BmpSpec bottomUp; // 1 x 2, stored bottom row (black) first, then top row (white)
    bottomUp.height = 2;
    bottomUp.pixels = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
    BmpSpec topDown = bottomUp; // stored top row first: white is the top, black the bottom
    topDown.height = -2;
    // The same picture as bottomUp, stored the other way round, so both cases must give identical
    // elevations.
    topDown.pixels = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};
    BmpSpec eight; // 8 bits, two colours used
    eight.width = 2;
    eight.bpp = 8;
    eight.coloursUsed = 4;
    eight.palette = pal;
    // Indexes 1 and 3 are green and white; the two bytes are padded to four.
    eight.pixels = {1, 3, 0, 0};
    BmpSpec four; // 4 bits, width 3: row of 4 bytes, high nibble first
    four.width = 3;
    four.bpp = 4;
    four.coloursUsed = 4;
    four.palette = pal;
    // Nibbles 0, 1, 2 and one padding nibble give red, green and blue, as in rgb, so the expected
    // elevations are the same.
    four.pixels = {0x01, 0x20, 0, 0};
    BmpSpec fullPalette = eight; // colours-used 0: the full palette of the depth is read
    fullPalette.coloursUsed = 0;
    fullPalette.palette.resize(256, 0x00808080);
    // Index 200 lies among the grey filler entries, which are reached only when all 256 palette
    // entries are read.
    fullPalette.pixels = {200, 3, 0, 0};
    BmpSpec pastPalette = eight; // index beyond the two entries read gives black
    pastPalette.coloursUsed = 2;
    pastPalette.palette.resize(2);
    pastPalette.pixels = {1, 3, 0, 0};
    BmpSpec wide; // 300 x 200, non-square: SIZE 199
    wide.width = 300;
    wide.height = 200;
    wide.pixels.assign(900 * 200, 0x80);
    // Red gives 76 x 255 - 32768 = -13388, green 150 x 255 - 32768 = 5482 and blue 29 x 255 -
    // 32768 = -25373. Grey 0x80 gives 255 x 128 - 32768 = -128. For wide only the first point is
    // checked; its 900-byte rows need no padding.
    std::vector<Case> cases = {
        {"rgb", rgb, {-13388, 5482, -25373}, 3, 1},
        {"bottom-up", bottomUp, {-32768, 32257}, 1, 2},
        {"top-down", topDown, {-32768, 32257}, 1, 2},
        {"8-bit", eight, {5482, 32257}, 2, 1},
        {"4-bit width 3", four, {-13388, 5482, -25373}, 3, 1},
        {"colours-used 0", fullPalette, {255 * 128 - 32768, 32257}, 2, 1},
        {"index past palette", pastPalette, {5482, -32768}, 2, 1},
        {"non-square", wide, {255 * 128 - 32768}, 300, 200},
    };
    for (const auto& c : cases) {
        // The same names serve every case. The old output is removed first, so a run that writes
        // nothing cannot pass by reading the previous case's terrain.
        std::string in = write("in.bmp", makeBmp(c.bmp)), out = (dir / "out.ter").string();
        fs::remove(out);
        RunResult r = runBitrelief({in, out});
        ASSERT_EQ(r.exitCode, 0) << c.name << r.out;
        Bytes t = read(out);
        // 48 header bytes, 2 per point, 2 of padding when the count is odd, and 4 for the end
        // marker. wide has 60000 points, so its file is 48 + 120000 + 4 = 120052 bytes.
        EXPECT_EQ(t.size(), 48 + 2 * c.x * c.y + (c.x * c.y % 2 ? 2 : 0) + 4) << c.name;
        EXPECT_EQ(common::loadLE16(t.data() + 20), std::min(c.x, c.y) - 1) << c.name;
        EXPECT_EQ(common::loadLE16(t.data() + 28), c.x) << c.name;
        EXPECT_EQ(common::loadLE16(t.data() + 36), c.y) << c.name;
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(elevationAt(t, i), c.expected[i]) << c.name << " point " << i;
    }
}

TEST_F(Bitrelief, FailuresGiveTheirLineAndExitCodeAndWriteNothing) {
    // Load failures and write failures print different lines, but both exit with 1.
    const std::string load = "Failed to load input image.\n",
                      convert = "Failed to convert BMP image to TER format.\n";
    BmpSpec ok;
    ok.pixels = {1, 2, 3, 0};
    // Copies the valid 1 x 1 spec, applies one change and builds the file, so each case differs
    // from a good bitmap in a single respect.
    auto with = [&](auto change) {
        BmpSpec s = ok;
        change(s);
        return makeBmp(s);
    };
    Bytes good = makeBmp(ok);
    struct Case {
        const char* name;
        Bytes file; // empty: no input file at all
        std::string line;
    };
    BmpSpec hugeSpec;
    // Both sides are the largest int32 and no row is present. The converter's own header checks
    // pass, so the refusal has to come from the rows missing from the file, before anything of
    // that size is allocated.
    hugeSpec.width = 0x7FFFFFFF;
    hugeSpec.height = 0x7FFFFFFF;
    BmpSpec tooWide; // 70000 x 1 loads, but no XPTS field can hold it
    tooWide.width = 70000;
    // Each row is 70000 x 3 bytes, already a multiple of four, so the one row is complete.
    // TerrainWriter::open in the size callback then refuses the width, which is reported as a
    // write failure.
    tooWide.pixels.assign(210000, 0);
    std::vector<Case> cases = {
        {"missing input", {}, load},
        {"short header", Bytes(good.begin(), good.begin() + 30), load},
        {"type", with([](BmpSpec& s) { s.type = "BA"; }), load},
        {"info size", with([](BmpSpec& s) { s.infoSize = 108; }), load},
        {"zero width", with([](BmpSpec& s) { s.width = 0; }), load},
        {"zero height", with([](BmpSpec& s) { s.height = 0; }), load},
        {"negative width", with([](BmpSpec& s) { s.width = -1; }), load},
        {"planes", with([](BmpSpec& s) { s.planes = 2; }), load},
        {"depth 16", with([](BmpSpec& s) { s.bpp = 16; }), load},
        {"depth 32", with([](BmpSpec& s) { s.bpp = 32; }), load},
        {"RLE8", with([](BmpSpec& s) {
             // A one-entry palette keeps everything else valid, so only the compression field is
             // wrong.
             s.bpp = 8;
             s.compression = 1;
             s.coloursUsed = 1;
             s.palette = {0};
         }),
         load},
        {"offset past end", with([](BmpSpec& s) {
             // The pixel offset is the file's end, so no row can be read.
             s.pixelOffset = 5000;
             s.pixels.clear();
         }),
         load},
        {"short row", Bytes(good.begin(), good.end() - 1), load},
        {"huge header sizes", makeBmp(hugeSpec), load},
        {"wider than 65535", makeBmp(tooWide), convert},
    };
    // Input and output are deleted before each case. An empty file in a case leaves the input
    // missing.
    for (const auto& c : cases) {
        std::string in = (dir / "in.bmp").string(), out = (dir / "out.ter").string();
        fs::remove(in);
        fs::remove(out);
        if (!c.file.empty()) write("in.bmp", c.file);
        RunResult r = runBitrelief({in, out});
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_EQ(r.out, kBanner + c.line + "\n") << c.name;
        // No failure may leave an output behind.
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
    // An output that cannot be created.
    std::string in = write("in.bmp", good);
    // The folder does not exist, so writer.open fails inside the size callback: a write failure,
    // not a load failure.
    RunResult r = runBitrelief({in, (dir / "no-such-dir" / "out.ter").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, kBanner + convert + "\n");
    // The run must not have created the missing folder.
    EXPECT_TRUE(fs::is_empty(dir / "") || !fs::exists(dir / "no-such-dir"));
}

TEST_F(Bitrelief, WrongArgumentCountPrintsUsage) {
    // None, one or three files: run passes any count other than two to the bitmap path, which
    // prints the usage line whatever the names are.
    for (auto args : {std::vector<std::string>{}, {"a.bmp"}, {"a", "b", "c"}}) {
        RunResult r = runBitrelief(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, kBanner + "Usage:  Bitrelief  <bmp input>  <ter output>\n\n");
    }
}

TEST_F(Bitrelief, ExistingOutputIsReplacedWhole) {
    BmpSpec s;
    s.pixels = {0, 0, 0, 0};
    std::string in = write("in.bmp", makeBmp(s));
    // 100000 bytes of old content. A 56-byte result shows that the file is replaced, not
    // overwritten in place with its old tail left behind.
    std::string out = write("out.ter", Bytes(100000, 0xAB));
    ASSERT_EQ(runBitrelief({in, out}).exitCode, 0);
    EXPECT_EQ(fs::file_size(out), 56u);
}

TEST_F(Bitrelief, OutputThroughALinkOrOntoSomethingNotAFile) {
    BmpSpec s;
    s.pixels = {0, 0, 0, 0};
    std::string in = write("in.bmp", makeBmp(s));
    // A link: its target gets the terrain (keeping its permissions), the link stays.
    std::string target = write("target.ter", Bytes(100, 0xAB));
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    // A relative target, resolved from the link's own folder.
    fs::create_symlink("target.ter", dir / "link.ter");
    ASSERT_EQ(runBitrelief({in, (dir / "link.ter").string()}).exitCode, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.ter"));
    EXPECT_EQ(fs::file_size(target), 56u);
    // The target is set to owner read and write only; the conversion must leave those permissions
    // as they are.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // A pipe or a folder is not replaced by a file.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    for (const char* name : {"pipe", "folder"}) {
        RunResult r = runBitrelief({in, (dir / name).string()});
        EXPECT_EQ(r.exitCode, 1) << name;
        EXPECT_EQ(r.out, kBanner + "Failed to convert BMP image to TER format.\n\n") << name;
    }
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    // in.bmp, target.ter, link.ter, pipe and folder make five entries, so the refused runs left no
    // temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 5);
}

// GDAL reads our output independently: size, heights and row order (row 0 south).
TEST_F(Bitrelief, GdalReadsTheOutput) {
    if (system("gdal_translate --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "gdal_translate not installed";
    BmpSpec s; // 2 x 3: bottom row black, middle grey, top row white
    s.width = 2;
    s.height = 3;
    // Rows of 6 bytes padded to 8, stored bottom first: black, grey 0x80, white.
    s.pixels = {0,    0,    0, 0, 0,    0,    0,    0,    0x80, 0x80, 0x80, 0x80,
                0x80, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0,    0};
    std::string in = write("g.bmp", makeBmp(s)), out = (dir / "g.ter").string(),
                xyz = (dir / "g.xyz").string();
    ASSERT_EQ(runBitrelief({in, out}).exitCode, 0);
    // The XYZ format lists one point per line as x, y and elevation.
    std::string cmd = "gdal_translate -q -of XYZ '" + out + "' '" + xyz + "' > /dev/null 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::ifstream f(xyz);
    std::vector<std::array<double, 3>> rows;
    double x, y, z;
    while (f >> x >> y >> z)
        rows.push_back({x, y, z});
    ASSERT_EQ(rows.size(), 6u);
    // GDAL lists the northern (last) row first and gives the stored elevations.
    const double expected[6] = {32257, 32257, 255 * 128 - 32768, 255 * 128 - 32768, -32768, -32768};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rows[static_cast<std::size_t>(i)][2], expected[i]) << i;
    EXPECT_LT(rows[0][1], rows[4][1]) << "north row has the smaller y in GDAL's raster";
    // Metres = BaseHeight x 30 + elevation x HeightScale / 65536 x 30 (GDAL's default 30 m per unit).
    std::string info = (dir / "g.info").string();
    ASSERT_EQ(system(("gdalinfo '" + out + "' > '" + info + "' 2>&1").c_str()), 0);
    std::ifstream fi(info);
    std::string text((std::istreambuf_iterator<char>(fi)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Size is 2, 3"), std::string::npos) << text;
    // The offset is BaseHeight 1 x 30 = 30; the scale is 43 x 30 / 65536 = 1290 / 65536 =
    // 0.019683837890625.
    EXPECT_NE(text.find("Offset: 30,   Scale:0.019683837890625"), std::string::npos) << text;
}

// Heightmap pictures: GDAL makes the inputs and reads the terrains back.
class BitreliefHeightmaps : public Bitrelief {
  protected:
    void SetUp() override {
        // Every heightmap test needs GDAL to make its input, so the whole fixture is skipped
        // without it.
        if (!suitetest::haveGdalPrograms()) GTEST_SKIP() << "GDAL's programs (gdal-bin) are not installed";
    }
    std::string make(const std::string& name, const std::vector<std::string>& translateArgs,
                     const suitetest::RasterSpec& raster) {
        const std::string path = (dir / name).string();
        // An empty result from the helper counts as success here.
        EXPECT_EQ(suitetest::makeRasterWithGdal(dir.string(), path, translateArgs, raster), "");
        return path;
    }
    // The terrain's elevations as GDAL reads them, north (the picture's top) row first.
    std::vector<std::int16_t> elevations(const std::string& ter) {
        // Read back as unsigned 16-bit words and cast to signed, so 0xFFFF becomes -1.
        std::vector<std::int16_t> out;
        for (std::uint16_t v : suitetest::readBandWithGdal(dir.string(), ter, "Int16"))
            out.push_back(static_cast<std::int16_t>(v));
        return out;
    }
};

TEST_F(BitreliefHeightmaps, SixteenBitPngKeepsEveryLevel) {
    std::vector<std::uint16_t> levels(65536);
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = static_cast<std::uint16_t>((i * 40503u) & 0xFFFF); // every level once, shuffled
    const std::string in =
        make("all.png", {"-of", "PNG"}, {256, 256, 1, 16, "UNSIGNEDINT", suitetest::le16(levels)});
    const std::string out = (dir / "all.ter").string();
    const RunResult r = runBitrelief({in, out});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, kBanner + "\"" + in + "\" (256x256) image converted to terrain \"" + out +
                         "\" (values stretched to the full elevation range).\n\n");
    const std::vector<std::int16_t> got = elevations(out);
    ASSERT_EQ(got.size(), levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i)
        ASSERT_EQ(got[i], static_cast<int>(levels[i]) - 32768) << i;
    EXPECT_EQ(common::loadLE16(read(out).data() + 44), 43); // the bitmap's HeightScale and BaseHeight
    EXPECT_EQ(common::loadLE16(read(out).data() + 46), 1);
}

TEST_F(BitreliefHeightmaps, StretchedOrRawValues) {
    // 3 x 2 unsigned 16-bit values in a narrow band, as a GeoTIFF and a raw file.
    const std::vector<std::uint16_t> v = {1000, 1250, 1500, 1750, 2000, 1000};
    // The range is 1000 to 2000. Stretched, each value becomes (v - 1000) x 65535 / 1000, rounded
    // half to even, minus 32768. So 1250 gives 16383.75, then 16384, then -16384, and 1500 gives
    // 32767.5, then the even 32768, then 0.
    const std::string tif =
        make("narrow.tif", {"-of", "GTiff"}, {3, 2, 1, 16, "UNSIGNEDINT", suitetest::le16(v)});
    const std::string out = (dir / "narrow.ter").string();
    ASSERT_EQ(runBitrelief({tif, out}).exitCode, 0);
    EXPECT_EQ(elevations(out), (std::vector<std::int16_t>{-32768, -16384, 0, 16383, 32767, -32768}));
    const RunResult raw = runBitrelief({"--raw-values", tif, out});
    ASSERT_EQ(raw.exitCode, 0);
    EXPECT_NE(raw.out.find("(raw values)"), std::string::npos) << raw.out;
    // Raw: elevation = v - 32768, so 1000 gives -31768.
    EXPECT_EQ(elevations(out), (std::vector<std::int16_t>{-31768, -31518, -31268, -31018, -30768, -31768}));

    // A raw file's levels are taken as they are, with or without the option,
    // and the line says so.
    const std::string r16 = write("narrow.r16", suitetest::le16({1000, 1250, 1500, 2000}));
    // Four levels make a 2 x 2 square, and the same elevations come out with or without
    // --raw-values.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{r16, out}, {"--raw-values", r16, out}}) {
        const RunResult fromRaw = runBitrelief(args);
        ASSERT_EQ(fromRaw.exitCode, 0) << fromRaw.out;
        EXPECT_EQ(fromRaw.out, kBanner + "\"" + r16 + "\" (2x2) image converted to terrain \"" + out +
                                   "\" (raw values).\n\n");
        EXPECT_EQ(elevations(out), (std::vector<std::int16_t>{-31768, -31518, -31268, -30768}));
    }

    // Signed samples are the elevations themselves.
    const std::vector<std::uint16_t> s = {0xFC18 /* -1000 */, 0, 1000, 32767};
    const std::string signedTif =
        make("signed.tif", {"-of", "GTiff"}, {2, 2, 1, 16, "SIGNEDINT", suitetest::le16(s)});
    // The option may follow the file names: run takes every other argument as a file, in order.
    ASSERT_EQ(runBitrelief({signedTif, out, "--raw-values"}).exitCode, 0);
    EXPECT_EQ(elevations(out), (std::vector<std::int16_t>{-1000, 0, 1000, 32767}));

    // A float GeoTIFF is stretched; as raw values its fractions are refused.
    const common::Bytes f = suitetest::le32Floats({-5.0f, 0.0f, 5.0f, 15.0f});
    // The range is -5 to 15, a width of 20. So 0 gives 5 x 65535 / 20 = 16383.75, rounded to
    // 16384, which is -16384; 5 gives 32767.5, rounded to the even 32768, which is 0.
    const std::string floats = make("float.tif", {"-of", "GTiff"}, {2, 2, 1, 32, "FLOAT", f});
    ASSERT_EQ(runBitrelief({floats, out}).exitCode, 0);
    EXPECT_EQ(elevations(out), (std::vector<std::int16_t>{-32768, -16384, 0, 32767}));
    // Removed so that the refused run can be shown to write nothing.
    fs::remove(out);
    const RunResult refused = runBitrelief({"--raw-values", floats, out});
    EXPECT_EQ(refused.exitCode, 1);
    // Raw values must be whole numbers from 0 to 65535, so -5 is refused and named in the error.
    EXPECT_NE(refused.out.find("Failed to load input image: \"" + floats + "\": the value -5"),
              std::string::npos)
        << refused.out;
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(BitreliefHeightmaps, EightBitAndColourPicturesAsRawValuesMatchTheBitmap) {
    // The same 2 x 2 picture as a 24-bit bitmap, an RGB PNG and (grey) an 8-bit PNG.
    BmpSpec colour;
    colour.width = 2;
    colour.height = 2; // stored bottom row first: (0,0,0) (10,20,30) / (255,255,255) (200,100,50)
    colour.pixels = {0, 0, 0, 30, 20, 10, 0, 0, 255, 255, 255, 50, 100, 200, 0, 0};
    const std::string bmp = write("colour.bmp", makeBmp(colour));
    // The PNG samples are given band by band, each band top row first: red 255, 200, 0, 10, then
    // green, then blue, the same pixels as the bitmap.
    const std::string png =
        make("colour.png", {"-of", "PNG"},
             {2, 2, 3, 8, "UNSIGNEDINT", {255, 200, 0, 10, /**/ 255, 100, 0, 20, /**/ 255, 50, 0, 30}});
    const std::string fromBmp = (dir / "bmp.ter").string(), fromPng = (dir / "png.ter").string();
    ASSERT_EQ(runBitrelief({bmp, fromBmp}).exitCode, 0);
    ASSERT_EQ(runBitrelief({"--raw-values", png, fromPng}).exitCode, 0);
    // Both use the grey rule and the same HeightScale and BaseHeight, so the two files must match
    // byte for byte.
    EXPECT_EQ(read(fromPng), read(fromBmp));

    BmpSpec grey = colour;
    // Bottom row (7,7,7) and (9,9,9), top row white and black. A grey g gives 255 x g - 32768; for
    // example, 7 gives -30983.
    grey.pixels = {7, 7, 7, 9, 9, 9, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0};
    const std::string greyBmp = write("grey.bmp", makeBmp(grey));
    const std::string greyPng = make("grey.png", {"-of", "PNG"}, {2, 2, 1, 8, "UNSIGNEDINT", {255, 0, 7, 9}});
    ASSERT_EQ(runBitrelief({greyBmp, fromBmp}).exitCode, 0);
    ASSERT_EQ(runBitrelief({greyPng, fromPng, "--raw-values"}).exitCode, 0);
    EXPECT_EQ(read(fromPng), read(fromBmp));
}

// A picture of several blocks of rows: its range is only known after the
// last block, its rows go to the terrain bottom row first, and a picture that
// breaks off after the first block leaves the old output as it was.
TEST_F(BitreliefHeightmaps, PictureOfManyBlocksIsStretchedByItsWholeRange) {
    const int w = 2048, h = 1100;
    std::vector<std::uint16_t> v(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v[static_cast<std::size_t>(y) * w + x] =
                static_cast<std::uint16_t>(1000 + (x * 7 + y * 13) % 5000);
    // All other samples lie within 1000 to 5999, so only these two planted values set the range,
    // 500 to 60000.
    v[5] = 500;              // the lowest, in the top row
    v[v.size() - 3] = 60000; // the highest, in the bottom row
    const std::string png =
        make("tall.png", {"-of", "PNG", "-co", "ZLEVEL=1"}, {w, h, 1, 16, "UNSIGNEDINT", suitetest::le16(v)});
    const std::string out = (dir / "tall.ter").string();
    const RunResult r = runBitrelief({png, out});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::vector<std::int16_t> got = elevations(out);
    ASSERT_EQ(got.size(), v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        // (v - 500) x 65535 / 59500, rounded half to even, minus 32768.
        const std::uint64_t num = (static_cast<std::uint64_t>(v[i]) - 500) * 65535;
        std::uint64_t q = num / 59500;
        const std::uint64_t rest = num % 59500;
        if (2 * rest > 59500 || (2 * rest == 59500 && (q & 1))) ++q;
        ASSERT_EQ(got[i], static_cast<int>(q) - 32768) << "point " << i;
    }
    // The file's first elevation is the picture's bottom-left point.
    const Bytes ter = read(out);
    // got lists the top row first, so the bottom-left point is at index (h - 1) x w; the file
    // itself starts with the bottom row.
    EXPECT_EQ(static_cast<std::int16_t>(common::loadLE16(ter.data() + 48)),
              got[static_cast<std::size_t>(h - 1) * w]);

    // Cut inside the rows after the first block: the old output stays.
    Bytes cut = read(png);
    // Keeping 95% of the compressed file loses rows near its end, so reading fails partway through
    // the picture, after the output has been opened.
    cut.resize(cut.size() * 19 / 20);
    const std::string broken = write("broken.png", cut);
    const RunResult b = runBitrelief({broken, out});
    EXPECT_EQ(b.exitCode, 1);
    EXPECT_NE(b.out.find("Failed to load input image: \"" + broken + "\": cannot read row"),
              std::string::npos)
        << b.out;
    // The earlier terrain is byte for byte unchanged.
    EXPECT_EQ(read(out), ter);
    // No leftover temporary file may remain in the folder.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST_F(BitreliefHeightmaps, BrokenPicturesNameTheFileAndWriteNothing) {
    std::vector<std::uint16_t> ramp(64 * 64);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::uint16_t>(i * 16);
    const std::string good =
        make("good.png", {"-of", "PNG"}, {64, 64, 1, 16, "UNSIGNEDINT", suitetest::le16(ramp)});
    Bytes bytes = read(good);
    // Half a PNG, a text file named like a PNG and a missing file must each fail to load.
    bytes.resize(bytes.size() / 2);
    const std::string truncated = write("truncated.png", bytes);
    const std::string text = write("notes.png", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
    const std::string out = (dir / "out.ter").string();
    for (const std::string& in : {truncated, text, (dir / "missing.tif").string()}) {
        const RunResult r = runBitrelief({in, out});
        EXPECT_EQ(r.exitCode, 1) << in;
        // rfind at position 0 checks that the output starts with the banner and the error that
        // names the input file.
        EXPECT_EQ(r.out.rfind(kBanner + "Failed to load input image: \"" + in + "\": ", 0), 0u) << r.out;
        EXPECT_FALSE(fs::exists(out)) << in;
    }
    // The output folder does not exist, so this is a write failure reported in the heightmap
    // wording.
    const RunResult r = runBitrelief({good, (dir / "no-such-dir" / "out.ter").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("Failed to convert image to TER format: cannot write the terrain file"),
              std::string::npos)
        << r.out;
}
