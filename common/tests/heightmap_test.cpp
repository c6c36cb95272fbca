// Heightmap exchange files, with GDAL's own programs as the independent
// reader and writer.
#include "common/heightmap.h"

#include "common/bytes.h"
#include "common/fileio.h"
#include "common/testing/files.h"
#include "common/testing/gdal.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using common::Heightmap16;
using common::HeightmapKind;
using common::LevelMapping;

using suitetest::le16;
using suitetest::runGdal;

// Fixture for the tests that call GDAL's programs. Each test gets a temporary folder `tmp` of its
// own, and SetUp skips the test when those programs are not installed, so no comparison ever runs
// without its independent reader.
class HeightmapFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!suitetest::haveGdalPrograms()) GTEST_SKIP() << "GDAL's programs (gdal-bin) are not installed";
    }
    // Builds a raster at `out` from raw samples through suitetest::makeRasterWithGdal, with
    // `translateArgs` choosing the output format and its options. An empty string back means the
    // file was made; any text fails the test fatally, though ASSERT inside a void helper returns
    // only from the helper, not from the calling test.
    void makeWithGdal(const std::string& out, const std::vector<std::string>& translateArgs, int width,
                      int height, int bands, int bits, const char* pixelType, const common::Bytes& samples) {
        suitetest::RasterSpec raster{width, height, bands, bits, pixelType, samples};
        ASSERT_EQ(suitetest::makeRasterWithGdal(tmp.str(), out, translateArgs, raster), "");
    }
    // A member initialiser, so the folder exists from the fixture's construction on, before SetUp
    // and the test body run.
    suitetest::TempDir tmp{"heightmap"};
};

// A map with the extremes, neighbours one level apart and values whose low
// byte differs from their high byte.
Heightmap16 sampleMap(int width, int height) {
    // Indices 0 to 3 are overwritten below without a check, so `width * height` must be at least
    // 4.
    Heightmap16 m;
    m.width = width;
    m.height = height;
    // The cast keeps the low 16 bits of i * 7919 + i % 3, so the levels jump about the whole range
    // instead of climbing slowly. For example, i = 9 gives 71271, stored as 71271 - 65536 = 5735.
    for (int i = 0; i < width * height; ++i)
        m.levels.push_back(static_cast<std::uint16_t>(i * 7919 + (i % 3)));
    m.levels[0] = 0;
    m.levels[1] = 65535;
    m.levels[2] = 32768;
    m.levels[3] = 32767;
    return m;
}

// Read options that differ from the defaults only in the level mapping.
common::HeightmapReadOptions mapping(LevelMapping m) {
    common::HeightmapReadOptions o;
    o.mapping = m;
    return o;
}

TEST_F(HeightmapFiles, SavedMapsReadBackIdenticalAndGdalReadsTheSameValues) {
    const Heightmap16 map = sampleMap(37, 23); // not square: rows and columns cannot swap unseen
    struct Case {
        const char* name;
        HeightmapKind kind;
        bool signedSamples;
        const char* gdalType;
    };
    // Each case is written by the library and read back with the Raw mapping, then checked with
    // gdalinfo. In the signed case the same levels 0 to 65535 are stored as Int16 values, so
    // GDAL's statistics run from -32768 to 32767.
    const Case cases[] = {{"map.png", HeightmapKind::Png16, false, "Type=UInt16"},
                          {"map.tif", HeightmapKind::GeoTiff, false, "Type=UInt16"},
                          {"signed.tif", HeightmapKind::GeoTiff, true, "Type=Int16"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = tmp.file(c.name);
        common::HeightmapWriteOptions w;
        w.signedSamples = c.signedSamples;
        std::string error;
        ASSERT_TRUE(common::writeHeightmap(file, c.kind, map, w, &error)) << error;
        Heightmap16 back;
        // Raw, so the values read back are the stored ones and not stretched over the range, which
        // would hide a wrong sample.
        ASSERT_TRUE(common::readHeightmap(file, back, mapping(LevelMapping::Raw), &error)) << error;
        EXPECT_EQ(back.width, map.width);
        EXPECT_EQ(back.height, map.height);
        EXPECT_EQ(back.levels, map.levels);

        // "-stats" makes gdalinfo compute the minimum and maximum, without which the STATISTICS
        // lines below would not be printed.
        const auto info = runGdal("gdalinfo", {"-stats", file});
        ASSERT_EQ(info.exitCode, 0) << info.err;
        EXPECT_NE(info.out.find(c.gdalType), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("Size is 37, 23"), std::string::npos) << info.out;
        if (c.signedSamples) {
            EXPECT_NE(info.out.find("STATISTICS_MINIMUM=-32768"), std::string::npos) << info.out;
            EXPECT_NE(info.out.find("STATISTICS_MAXIMUM=32767"), std::string::npos) << info.out;
        } else {
            EXPECT_NE(info.out.find("STATISTICS_MINIMUM=0"), std::string::npos) << info.out;
            EXPECT_NE(info.out.find("STATISTICS_MAXIMUM=65535"), std::string::npos) << info.out;
            // The sample-by-sample comparison with GDAL's reading is made only for the unsigned
            // files.
            EXPECT_EQ(suitetest::readBandWithGdal(tmp.str(), file), map.levels);
        }
    }
    // The raw file: two bytes per point, top row first.
    const std::string r16 = tmp.file("square.r16");
    const Heightmap16 square = sampleMap(19, 19);
    std::string error;
    // `{}` keeps the default write options.
    ASSERT_TRUE(common::writeHeightmap(r16, HeightmapKind::Raw16, square, {}, &error)) << error;
    // The whole file is the levels as little-endian pairs, with nothing before or after them.
    EXPECT_EQ(suitetest::readBytes(r16), le16(square.levels));
    Heightmap16 back;
    // Nothing gives the size here, so the width must come from the file's length alone: 19 * 19
    // points * 2 bytes = 722 bytes.
    ASSERT_TRUE(common::readHeightmap(r16, back, {}, &error)) << error;
    EXPECT_EQ(back.levels, square.levels);
    EXPECT_EQ(back.width, 19);
}

TEST_F(HeightmapFiles, GeoTiffCarriesThePointSpacing) {
    Heightmap16 map = sampleMap(8, 8);
    common::HeightmapWriteOptions w;
    // The spacing between points goes into the GeoTIFF. gdalinfo shows it with a negative y step
    // because rows run from the top down.
    w.pixelSize = 30;
    const std::string file = tmp.file("spaced.tif");
    std::string error;
    ASSERT_TRUE(common::writeHeightmap(file, HeightmapKind::GeoTiff, map, w, &error)) << error;
    const auto info = runGdal("gdalinfo", {file});
    EXPECT_NE(info.out.find("Pixel Size = (30.000000000000000,-30.000000000000000)"), std::string::npos)
        << info.out;
    Heightmap16 back;
    ASSERT_TRUE(common::readHeightmap(file, back, {}, &error)) << error;
    // Reading brings the spacing back from the file, not only the levels.
    EXPECT_EQ(back.pixelSize, 30.0);
}

TEST_F(HeightmapFiles, PicturesMadeByGdalAndTheirMappings) {
    // 16-bit: every one of the 65536 levels survives, in both mappings.
    std::vector<std::uint16_t> all(65536);
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<std::uint16_t>((i * 40503u) & 0xFFFF); // a permutation
    const std::string png16 = tmp.file("all.png");
    makeWithGdal(png16, {"-of", "PNG"}, 256, 256, 1, 16, "UNSIGNEDINT", le16(all));
    // Auto is included: a file that already spans the whole 16-bit range must read identically
    // under all three mappings.
    for (LevelMapping m : {LevelMapping::Raw, LevelMapping::Stretch, LevelMapping::Auto}) {
        Heightmap16 got;
        std::string error;
        ASSERT_TRUE(common::readHeightmap(png16, got, mapping(m), &error)) << error;
        EXPECT_EQ(got.levels, all);
    }

    // Signed 16-bit: raw values + 32768; the stretch spreads them over the range.
    const std::vector<std::uint16_t> signedSamples = {0xFF9C /* -100 */, 0, 100, 300};
    const std::string s16 = tmp.file("signed.tif");
    makeWithGdal(s16, {"-of", "GTiff"}, 2, 2, 1, 16, "SIGNEDINT", le16(signedSamples));
    Heightmap16 got;
    std::string error;
    ASSERT_TRUE(common::readHeightmap(s16, got, mapping(LevelMapping::Raw), &error)) << error;
    // Raw adds 32768 to each signed sample, so -100 becomes 32668 and 300 becomes 33068.
    EXPECT_EQ(got.levels, (std::vector<std::uint16_t>{32668, 32768, 32868, 33068}));
    // The stretch maps the smallest sample, -100, to 0 and the largest, 300, to 65535, a span of
    // 400. So 0 becomes 100 / 400 x 65535, and 100 becomes 200 / 400 x 65535.
    ASSERT_TRUE(common::readHeightmap(s16, got, mapping(LevelMapping::Stretch), &error)) << error;
    EXPECT_EQ(got.levels,
              (std::vector<std::uint16_t>{0, 16384 /* 16383.75 */, 32768 /* 32767.5, to even */, 65535}));

    // 8-bit grey through the caller's grey rule; the stretch ignores it.
    const std::string png8 = tmp.file("grey8.png");
    // One row of three grey points: 10, 20 and 255.
    makeWithGdal(png8, {"-of", "PNG"}, 3, 1, 1, 8, "UNSIGNEDINT", {10, 20, 255});
    common::HeightmapReadOptions rule;
    // The weights add up to 255, so a grey g gives 255 * g: 10 gives 2550 and 255 gives 65025.
    // That never exceeds 16 bits.
    rule.grey = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return static_cast<std::uint16_t>(76 * r + 150 * g + 29 * b);
    };
    ASSERT_TRUE(common::readHeightmap(png8, got, rule, &error)) << error;
    EXPECT_EQ(got.levels, (std::vector<std::uint16_t>{2550, 5100, 65025}));
    // The stretch works from the smallest and largest samples, 10 and 255, not from the rule's
    // output, so 20 lands at (20 - 10) / 245 x 65535.
    rule.mapping = LevelMapping::Stretch;
    ASSERT_TRUE(common::readHeightmap(png8, got, rule, &error)) << error;
    EXPECT_EQ(got.levels, (std::vector<std::uint16_t>{0, 2675 /* 10 / 245 x 65535 = 2674.9 */, 65535}));

    // RGB by the grey rule (bands red, green, blue one after another).
    const std::string rgb = tmp.file("colour.png");
    // The samples are band after band: red {255, 0}, green {0, 255}, blue {0, 0}. The first point
    // is pure red and the second pure green, so each picks out one weight of the rule.
    makeWithGdal(rgb, {"-of", "PNG"}, 2, 1, 3, 8, "UNSIGNEDINT", {255, 0, /**/ 0, 255, /**/ 0, 0});
    rule.mapping = LevelMapping::Raw;
    ASSERT_TRUE(common::readHeightmap(rgb, got, rule, &error)) << error;
    EXPECT_EQ(got.levels, (std::vector<std::uint16_t>{76 * 255, 150 * 255}));

    // Floating point: stretched by default, refused as raw values unless whole.
    const common::Bytes floats = suitetest::le32Floats({-12.5f, 0.0f, 87.5f, 1000.0f});
    const std::string f32 = tmp.file("float.tif");
    makeWithGdal(f32, {"-of", "GTiff"}, 2, 2, 1, 32, "FLOAT", floats);
    // Default options stretch floats: -12.5 goes to 0 and 1000 to 65535 over a span of 1012.5. So
    // 0 gives 12.5 / 1012.5 x 65535 = 809.07, rounded to 809, and 87.5 gives 6472.6, rounded to
    // 6473.
    ASSERT_TRUE(common::readHeightmap(f32, got, {}, &error)) << error;
    // (v + 12.5) / 1012.5 x 65535
    EXPECT_EQ(got.levels, (std::vector<std::uint16_t>{0, 809, 6473, 65535}));
    // Raw refuses because -12.5 is not a whole number. The error must name both the offending
    // value and the file.
    EXPECT_FALSE(common::readHeightmap(f32, got, mapping(LevelMapping::Raw), &error));
    EXPECT_NE(error.find("-12.5"), std::string::npos) << error;
    EXPECT_NE(error.find(f32), std::string::npos) << error;
}

// The reflected CRC-32 that PNG chunks carry, taken over the bytes from `from` to the end. `0u -
// (c & 1u)` is all ones when the low bit is set and zero otherwise, so the polynomial is XORed in
// only on a set bit. The register starts at all ones and is inverted at the end.
std::uint32_t crc32(const common::Bytes& b, std::size_t from) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = from; i < b.size(); ++i) {
        c ^= b[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Appends `v` most significant byte first, the byte order of PNG's lengths, sizes and CRCs.
void be32(common::Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(static_cast<std::uint8_t>(v >> s));
}

// A PNG of a header and the start of a deflate stream that is never reached.
common::Bytes pngHeaderOnly(std::uint32_t width, std::uint32_t height, std::uint8_t bits = 16,
                            std::uint8_t colourType = 2, std::uint8_t interlace = 0) {
    // The eight-byte PNG signature that every reader checks first.
    common::Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Writes one chunk: its length, its four-letter type, the data, then the CRC. `start` is taken
    // after the length, so the CRC covers the type and the data but not the length.
    auto chunk = [&](const char* type, const common::Bytes& data) {
        be32(b, static_cast<std::uint32_t>(data.size()));
        const std::size_t start = b.size();
        b.insert(b.end(), type, type + 4);
        b.insert(b.end(), data.begin(), data.end());
        be32(b, crc32(b, start));
    };
    common::Bytes ihdr;
    be32(ihdr, width);
    be32(ihdr, height);
    // After width and height come bit depth, colour type, compression, filter and interlace, with
    // only compression and filter fixed at 0.
    ihdr.insert(ihdr.end(), {bits, colourType, 0, 0, interlace});
    chunk("IHDR", ihdr);
    // The image data holds only the start of a compressed stream. A reader that trusts the header
    // and goes on to the rows fails at the first row, which is what the tests' messages expect.
    chunk("IDAT", {0x78, 0x9C, 0, 0});
    chunk("IEND", {});
    return b;
}

// A little-endian TIFF of one strip (or one tile) at `offset` of `count`
// bytes; the 16 bytes after the header are the only data there is.
struct TiffSpec {
    // The default offset of 8 points just past the header, and a count of 16 covers the zero bytes
    // that `tiff` places there.
    std::uint32_t width, height;
    std::uint16_t bits = 16, samples = 1, compression = 1, format = 1;
    std::uint32_t offset = 8, count = 16;
    bool tiled = false;
};
common::Bytes tiff(const TiffSpec& t) {
    // "II" means little-endian, 42 identifies TIFF, and the last four bytes put the first
    // directory at byte 24. The resize fills bytes 8 to 23 with zeros, the only pixel data the
    // file has.
    common::Bytes b = {'I', 'I', 42, 0, 24, 0, 0, 0};
    b.resize(24, 0);
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t value;
    };
    // Tags are kept in ascending order in both branches, as TIFF requires. The strip and tile
    // branches differ only in which offset and size entries they add.
    std::vector<Entry> e = {
        {256, 4, t.width}, {257, 4, t.height}, {258, 3, t.bits}, {259, 3, t.compression}, {262, 3, 1}};
    if (t.tiled) {
        e.push_back({277, 3, t.samples});
        e.push_back({284, 3, 1});
        e.push_back({322, 4, t.width});
        e.push_back({323, 4, t.height});
        e.push_back({324, 4, t.offset});
        e.push_back({325, 4, t.count});
    } else {
        e.push_back({273, 4, t.offset});
        e.push_back({277, 3, t.samples});
        e.push_back({278, 4, t.height});
        e.push_back({279, 4, t.count});
        e.push_back({284, 3, 1});
    }
    e.push_back({339, 3, t.format});
    // Each entry is 12 bytes: tag, type, a count of 1, then the value in the last four bytes.
    common::ByteWriter w;
    w.u16(static_cast<std::uint16_t>(e.size()));
    for (const Entry& x : e) {
        w.u16(x.tag);
        w.u16(x.type);
        w.u32(1);
        w.u32(x.value); // a short's value lies in the low half, little-endian
    }
    // A next-directory offset of zero ends the chain after this one directory.
    w.u32(0);
    const common::Bytes ifd = w.take();
    b.insert(b.end(), ifd.begin(), ifd.end());
    return b;
}

// Every broken input, read with default options, must fail, name the file in quotes, and leave
// `got` as it was before the call.
TEST_F(HeightmapFiles, BrokenFilesGiveErrorsThatNameTheFile) {
    const std::string good = tmp.file("good.png");
    std::vector<std::uint16_t> ramp(128 * 128);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::uint16_t>(i * 3);
    makeWithGdal(good, {"-of", "PNG"}, 128, 128, 1, 16, "UNSIGNEDINT", le16(ramp));
    common::Bytes bytes = suitetest::readBytes(good);
    // Halving a real PNG cuts it in the middle of its data, after a valid header.
    bytes.resize(bytes.size() / 2);
    ASSERT_TRUE(suitetest::writeBytes(tmp.file("truncated.png"), bytes));
    ASSERT_TRUE(suitetest::writeText(tmp.file("text.png"), "just some words, not a picture\n"));
    // 20 bytes hold 10 points, which is not a square number, and the 9 bytes of the next file are
    // not a whole number of two-byte points.
    ASSERT_TRUE(suitetest::writeBytes(tmp.file("odd.r16"), common::Bytes(2 * 10, 0)));
    ASSERT_TRUE(suitetest::writeBytes(tmp.file("uneven.r16"), common::Bytes(9, 0)));
    // A folder that carries a picture's name.
    std::filesystem::create_directory(tmp.file("folder.png"));
    for (const char* name :
         {"truncated.png", "text.png", "missing.png", "odd.r16", "uneven.r16", "folder.png"}) {
        SCOPED_TRACE(name);
        Heightmap16 got;
        got.width = 7; // untouched on failure
        std::string error;
        EXPECT_FALSE(common::readHeightmap(tmp.file(name), got, {}, &error));
        EXPECT_NE(error.find("\"" + tmp.file(name) + "\""), std::string::npos) << error;
        EXPECT_EQ(got.width, 7);
    }

    // A write that cannot happen leaves what was there.
    ASSERT_TRUE(suitetest::writeText(tmp.file("keep.png"), "old"));
    // A map with no points cannot be written, and the failed write must leave the existing file's
    // contents in place.
    Heightmap16 empty;
    std::string error;
    EXPECT_FALSE(common::writeHeightmap(tmp.file("keep.png"), HeightmapKind::Png16, empty, {}, &error));
    EXPECT_EQ(suitetest::readText(tmp.file("keep.png")), "old");
    // The parent folder does not exist, and the error must name it.
    EXPECT_FALSE(common::writeHeightmap(tmp.file("no-such-folder/x.tif"), HeightmapKind::GeoTiff,
                                        sampleMap(4, 4), {}, &error));
    EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;
    // Nothing but the files made here.
    for (const auto& e : std::filesystem::directory_iterator(tmp.dir()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// Files whose headers claim more than their data holds. Each is refused from
// its header or at the first block that cannot be read, holding no more than
// a block of rows, and the error says where.
TEST_F(HeightmapFiles, HostileHeadersAreRefusedWithoutTakingWhatTheyClaim) {
    // A real picture cut in the middle of its rows.
    std::vector<std::uint16_t> ramp(300 * 400);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::uint16_t>(i * 7919);
    const std::string whole = tmp.file("whole.png");
    makeWithGdal(whole, {"-of", "PNG", "-co", "ZLEVEL=1"}, 300, 400, 1, 16, "UNSIGNEDINT", le16(ramp));
    common::Bytes cut = suitetest::readBytes(whole);
    cut.resize(cut.size() / 2);

    // Four 32-bit bands behind broken directories and geokeys (found by
    // fuzzing: slow to open, then refused).
    const common::Bytes fourBands = {
        0x49, 0x49, 0x2a, 0x00, 0x08, 0x00, 0x00, 0x00, 0x11, 0x00, 0x00, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00,
        0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00,
        0x02, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x03, 0x01, 0x03, 0x00, 0x01,
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00,
        0x00, 0x00, 0x11, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x7a, 0x01, 0x00, 0x00, 0x15, 0x01, 0x03,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x81, 0xa4, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00, 0x2d, 0x32, 0x30, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf0, 0x3f, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0xf0, 0x3f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x40,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00,
        0x04, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x01, 0x04, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x08,
        0x00, 0x00, 0x01, 0x00, 0xe6, 0x10, 0x01, 0x08, 0xb1, 0x87, 0x07, 0x00, 0x00, 0x00, 0x06, 0x08, 0x00,
        0x00, 0x01, 0x00, 0x8e, 0x23, 0x09, 0x08, 0xb0, 0x87, 0x01, 0x00, 0x01, 0x00, 0x0b, 0x08, 0xb0, 0x87,
        0x01, 0x00, 0x00, 0x00, 0x88, 0x6d, 0x74, 0x96, 0x1d, 0xa4, 0x72, 0x40, 0x00, 0x00, 0x00, 0x40, 0xa6,
        0x54, 0x58, 0x41, 0x57, 0x47, 0x53, 0x20, 0x38, 0x34, 0x7c, 0x00, 0x00, 0x00, 0xa0, 0xc1, 0x00, 0x00,
        0x96, 0xc1, 0x00, 0x00, 0x8c, 0xc1, 0x00, 0x00, 0x82, 0xc1, 0x00, 0x00, 0x47, 0x0d, 0x0a, 0x1a, 0x0a,
        0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x05, 0x10,
        0x00, 0x00, 0x00, 0x01, 0x64, 0xa4, 0x2e, 0xef, 0x00, 0x00, 0x00, 0x14, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9c, 0x63, 0x10, 0x32, 0x61, 0x00, 0x23, 0x18, 0x0d, 0x66, 0xe2, 0xa7, 0xb0, 0x70, 0x00, 0x12, 0xca,
        0x08, 0x35, 0x7b, 0x49, 0x52, 0x65, 0x61, 0x64, 0x4b, 0x83, 0x44, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
        0x4e, 0x44, 0xae, 0x42, 0x60, 0x82, 0x00, 0x20, 0x41, 0x00, 0x00, 0x33, 0x41, 0x00, 0x00, 0x48, 0x41,
        0x00, 0x00, 0x5c, 0x41, 0x00, 0x00, 0x70, 0x41, 0x00, 0x00, 0x82, 0x41, 0x00, 0x00, 0x8c, 0x41, 0x00,
        0x00, 0x96, 0x41, 0x00, 0x00, 0xa0, 0x41, 0x00, 0x00, 0xaa, 0x41, 0x00, 0x00, 0xb4, 0x41, 0x23, 0x00,
        0xbe, 0x41, 0x00, 0x00, 0xc8, 0x41, 0x00, 0x00, 0xd2, 0x41, 0x00, 0x00, 0xdc, 0x41, 0x00, 0x00, 0xe6,
        0x41, 0x00, 0x00, 0xf0, 0x41, 0x00, 0x00, 0xfa, 0x41, 0x00, 0x00, 0x02, 0x42, 0x00, 0x00, 0x07, 0x42,
        0x00, 0x00, 0x0c, 0x42, 0x00, 0x00, 0x11, 0x42, 0x00, 0x00, 0x16, 0x42, 0xfb, 0xff, 0xff, 0xff,
    };

    // An offset far past the end of a file only a few dozen bytes long.
    const std::uint32_t beyond = 1000000000u;
    struct Case {
        const char* name;
        common::Bytes bytes;
        const char* says;
    };
    // Worked limits: huge, wide and toolong break the side limit of 65535 from the header alone.
    // pastend claims 2000000 bytes, exactly 1000 x 1000 points x 2 bytes, but at an offset the
    // file never reaches.
    const Case cases[] = {
        {"huge.png", pngHeaderOnly(1000000, 1000000),
         "1000000 x 1000000 points; at most 65535 points a side"},
        {"wide.png", pngHeaderOnly(65536, 1), "at most 65535 points a side"},
        {"grey60000.png", pngHeaderOnly(60000, 60000, 16, 0), "cannot read row 1 of 60000"},
        // 65535 x 65535 points of 8 bytes: more than 32 bits can count.
        {"overflow.png", pngHeaderOnly(65535, 65535, 16, 6), "cannot read row 1 of 65535"},
        {"interlaced.png", pngHeaderOnly(60000, 60000, 16, 0, 1), "of 60000"},
        {"zero.png", pngHeaderOnly(0, 100, 16, 0), "not a picture"},
        {"truncated.png", cut, "of 400"},
        {"strip60000.tif", tiff({60000, 60000}), "cannot read row 1 of 60000"},
        {"deflate60000.tif", tiff({60000, 60000, 16, 1, 8}), "blocks of 60000 x 60000 points"},
        {"tile60000.tif", tiff({60000, 60000, 16, 1, 5, 1, 8, 16, true}), "blocks of 60000 x 60000 points"},
        {"doubles65535.tif", tiff({65535, 65535, 64, 1, 1, 3}), "cannot read row 1 of 65535"},
        {"colour65535.tif", tiff({65535, 65535, 16, 3}), "cannot read row 1 of 65535"},
        {"pastend.tif", tiff({1000, 1000, 16, 1, 1, 1, beyond, 2000000}), "cannot read row 1 of 1000"},
        {"zero.tif", tiff({0, 0}), "not a picture"},
        {"toolong.tif", tiff({70000, 10}), "at most 65535 points a side"},
        {"fourbands.tif", fourBands, "colour pictures with UInt32 samples are not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = tmp.file(c.name);
        ASSERT_TRUE(suitetest::writeBytes(file, c.bytes));
        // Both mappings must refuse in the same way, and `got.levels` must stay empty afterwards:
        // no partial picture is kept.
        for (LevelMapping m : {LevelMapping::Raw, LevelMapping::Stretch}) {
            Heightmap16 got;
            std::string error;
            EXPECT_FALSE(common::readHeightmap(file, got, mapping(m), &error));
            EXPECT_NE(error.find("\"" + file + "\""), std::string::npos) << error;
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
            EXPECT_TRUE(got.levels.empty());
        }
    }

    // A raw file of 65536 x 65536 points (sparse: no data is written).
    const std::string r16 = tmp.file("huge.r16");
    {
        // The file is created empty, then lengthened to 2 * 65536 * 65536 bytes, which is two
        // bytes a point for a side of 65536, one past the limit.
        std::FILE* f = std::fopen(r16.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        std::filesystem::resize_file(r16, 2ull * 65536 * 65536);
    }
    Heightmap16 got;
    std::string error;
    EXPECT_FALSE(common::readHeightmap(r16, got, {}, &error));
    EXPECT_NE(error.find("65536 x 65536 points; at most 65535"), std::string::npos) << error;

    // A raw name for a device that never ends. In a child with little memory
    // and time, so that a reader that keeps reading fails instead of the tests.
    const std::string endless = tmp.file("endless.r16");
    // The name ends in .r16 but points to a device. The reader must refuse it as "not a file"
    // instead of reading from it.
    std::filesystem::create_symlink("/dev/zero", endless);
    // Run in a child process so that a reader which exhausts memory or never returns ends only the
    // child, not the test program.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child gets 1 GiB (1 << 30) of address space and 20 seconds. When the alarm fires, its
    // default action kills the child, WIFEXITED is then false, and the parent's check fails.
    if (child == 0) {
#ifndef __SANITIZE_ADDRESS__
        // The address sanitizer reserves far more address space than this for
        // its shadow memory, so there only the time limit holds.
        const rlimit memory{1u << 30, 1u << 30};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        ::alarm(20);
        // Exit 0 means refused with exactly the expected message, 1 means any other outcome, and 2
        // means an exception such as an allocation failure under the limit. `_exit` leaves without
        // running exit handlers or flushing the output buffers the child inherited.
        try {
            Heightmap16 map;
            std::string why;
            const bool refused =
                !common::readHeightmap(endless, map, {}, &why) && why == "\"" + endless + "\": not a file";
            ::_exit(refused ? 0 : 1);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    // Reaps the child and takes its status.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

// The kind comes from the extension regardless of case. Only the last path component counts:
// "dir.png/b" has no extension, and .bmp has no kind.
TEST(HeightmapKinds, FromTheExtension) {
    EXPECT_EQ(common::heightmapKindOf("a/b.PNG"), HeightmapKind::Png16);
    EXPECT_EQ(common::heightmapKindOf("b.tif"), HeightmapKind::GeoTiff);
    EXPECT_EQ(common::heightmapKindOf("b.Tiff"), HeightmapKind::GeoTiff);
    EXPECT_EQ(common::heightmapKindOf("b.r16"), HeightmapKind::Raw16);
    EXPECT_EQ(common::heightmapKindOf("b.bmp"), std::nullopt);
    EXPECT_EQ(common::heightmapKindOf("dir.png/b"), std::nullopt);
}

} // namespace
