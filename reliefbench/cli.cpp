/*
 * Runs reliefbench without a window. runCommandLine first turns every argument into a Step,
 * rejecting the whole line with exit status 2 before any work is done. It then applies the steps
 * in order to one Heightfield, printing a line per step. A failing load or save is reported on err
 * and ends the run with status 1. A --seed anywhere makes every noise step draw from one seeded
 * generator; without it, each noise step reseeds from the clock.
 */
#include "cli.h"

#include "common/lcg.h"
#include "common/numtext.h"
#include "files.h"
#include "filters.h"

#include <algorithm>
#include <optional>

namespace reliefbench {

namespace {

enum class Kind { Load, Blank, Noise, Pixelize, Stretch, Posterize, Save };
enum class FileKind { Terrain, Raw, Bitmap, Png16, GeoTiff, Raw16 };

// a holds the height, amount or bit depth, or the block rows for Pixelize, with b the block
// columns; fileKind matters only for Load and Save.
struct Step {
    Kind kind;
    std::string file;
    FileKind fileKind = FileKind::Terrain;
    int a = 0;
    int b = 0;
};

// Takes the text after the last dot, but only when that dot comes after the last slash, so
// "maps.v2/hill" has no extension. Example: "Maps/Hill.TER" lowercases to "ter" and gives Terrain.
// Extensions not known here are handed to common::heightmapKindOf.
std::optional<FileKind> fileKindOf(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
        // Only ASCII capitals are lowered; other bytes pass through unchanged.
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    if (ext == "ter" || ext == "terrain") return FileKind::Terrain;
    if (ext == "raw") return FileKind::Raw;
    if (ext == "bmp") return FileKind::Bitmap;
    if (auto k = common::heightmapKindOf(path)) {
        switch (*k) {
        case common::HeightmapKind::Png16:
            return FileKind::Png16;
        case common::HeightmapKind::GeoTiff:
            return FileKind::GeoTiff;
        case common::HeightmapKind::Raw16:
            return FileKind::Raw16;
        }
    }
    return std::nullopt;
}

const char* kindName(FileKind k) {
    switch (k) {
    case FileKind::Terrain:
        return "terrain file";
    case FileKind::Raw:
        return "raw file";
    case FileKind::Bitmap:
        return "bitmap file";
    case FileKind::Png16:
        return "PNG file";
    case FileKind::GeoTiff:
        return "GeoTIFF file";
    case FileKind::Raw16:
        return "16-bit raw file";
    }
    return "";
}

// Wraps the text in double quotes for messages, without escaping anything inside.
std::string q(const std::string& s) {
    return "\"" + s + "\"";
}

// The range is the difference between the highest and lowest point, as a percentage given by
// heightPercent.
std::string stats(const Heightfield& hf) {
    return "Maximum " + hf.maximumText() + ", Minimum " + hf.minimumText() + ", range " +
           common::formatInt(heightPercent(hf.highest() - hf.lowest())) + "%";
}

} // namespace

// A lone argument not starting with '-' is a file for the window to open, and no arguments at all
// also mean the window. Example: {"hill.ter"} gives false, {"--stretch"} and {"a.ter", "b.ter"}
// give true.
bool isCommandLineMode(const std::vector<std::string>& args) {
    const bool fileToOpen = args.size() == 1 && !args[0].starts_with('-');
    return !args.empty() && !fileToOpen;
}

std::string usageText() {
    return "Usage: reliefbench [--load FILE] [--blank H] [--noise A] [--pixelize V H] [--stretch]\n"
           "                   [--posterize B] [--save FILE] [--seed N]\n"
           "\n"
           "Without options Reliefbench opens its window. With options it edits one 257 x 257\n"
           "heightfield without a window, doing the steps in the order given; the heightfield\n"
           "starts flat at height 0. Steps may repeat.\n"
           "\n"
           "  --load FILE      load a heightfield; the kind follows the extension (any case):\n"
           "                   .ter or .terrain (Terragen terrain, 257 x 257), .raw (exactly\n"
           "                   66049 bytes, one byte per point, top row first), .bmp (any depth;\n"
           "                   other sizes are stretched to 257 x 257), .png (16-bit grayscale;\n"
           "                   also 8-bit and colour), .tif or .tiff (GeoTIFF), .r16 (16-bit raw:\n"
           "                   little-endian, square, top row first); 16-bit values are the\n"
           "                   heights as they are (signed ones + 32768), 8-bit and colour pixels\n"
           "                   give grey x 256, wider and floating-point values are stretched\n"
           "                   over 0..65535; other sizes are stretched to 257 x 257\n"
           "  --blank H        set every point to height H (0..65535)\n"
           "  --noise A        add noise of A percent (0..100)\n"
           "  --pixelize V H   copy the top-left point of blocks V rows by H columns (1..32)\n"
           "  --stretch        stretch the heights to the full range 0..65535\n"
           "  --posterize B    keep the top B bits of every height (1..15)\n"
           "  --save FILE      save the heightfield; the kind follows the extension as for\n"
           "                   --load (a bitmap save keeps only the top 8 bits of every height,\n"
           "                   also for the steps after it; .png, .tif and .r16 keep all 16 bits)\n"
           "  --seed N         seed the noise generator with N (0..4294967295) for repeatable\n"
           "                   runs; without it every noise step is seeded from the clock\n"
           "  --help           show this text\n"
           "\n"
           "One line per step is printed. A failing step is reported on standard error and\n"
           "ends the run (exit status 1) before any later step; unusable options give exit\n"
           "status 2 and nothing is done.\n";
}

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<Step> steps;
    std::optional<std::uint32_t> seed;

    // Every usage problem ends the run with status 2.
    auto usageError = [&](const std::string& text) {
        err << "reliefbench: " << text << "\n"
            << "Try 'reliefbench --help'.\n";
        return 2;
    };
    // Fails when the argument is missing, is not a whole number or lies outside lo..hi; v is set
    // only on success.
    auto number = [&](std::size_t i, std::int64_t lo, std::int64_t hi, std::int64_t& v) {
        if (i >= args.size()) return false;
        auto parsed = common::parseStrictInt(args[i]);
        if (!parsed || *parsed < lo || *parsed > hi) return false;
        v = *parsed;
        return true;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::int64_t v = 0, w = 0;
        // Help wins even after other options: it prints to out and returns 0 without running any
        // step.
        if (a == "--help" || a == "-h") {
            out << usageText();
            return 0;
        } else if (a == "--load" || a == "--save") {
            if (i + 1 >= args.size()) return usageError(a + " needs a file name");
            // The next argument is taken as the name whatever it looks like, so "--load --stretch"
            // tries to load a file named "--stretch" and then fails on its extension.
            const std::string& file = args[++i];
            auto k = fileKindOf(file);
            if (!k)
                return usageError("cannot tell the kind of " + q(file) +
                                  ": use .ter, .terrain, .raw, .bmp, .png, .tif or .r16");
            steps.push_back({a == "--load" ? Kind::Load : Kind::Save, file, *k});
        } else if (a == "--blank") {
            if (!number(i + 1, 0, 65535, v)) return usageError("--blank needs a height 0..65535");
            ++i;
            steps.push_back({Kind::Blank, {}, FileKind::Terrain, static_cast<int>(v)});
        } else if (a == "--noise") {
            if (!number(i + 1, 0, 100, v)) return usageError("--noise needs an amount 0..100");
            ++i;
            steps.push_back({Kind::Noise, {}, FileKind::Terrain, static_cast<int>(v)});
        } else if (a == "--pixelize") {
            if (!number(i + 1, 1, 32, v) || !number(i + 2, 1, 32, w))
                return usageError("--pixelize needs a vertical and a horizontal block size, each 1..32");
            i += 2;
            steps.push_back(
                {Kind::Pixelize, {}, FileKind::Terrain, static_cast<int>(v), static_cast<int>(w)});
        } else if (a == "--stretch") {
            steps.push_back({Kind::Stretch, {}, FileKind::Terrain});
        } else if (a == "--posterize") {
            if (!number(i + 1, 1, 15, v)) return usageError("--posterize needs a bit depth 1..15");
            ++i;
            steps.push_back({Kind::Posterize, {}, FileKind::Terrain, static_cast<int>(v)});
        } else if (a == "--seed") {
            // The last --seed given wins, and it adds no step, so a line holding only --seed is
            // "nothing to do".
            if (!number(i + 1, 0, 4294967295LL, v)) return usageError("--seed needs a number 0..4294967295");
            ++i;
            seed = static_cast<std::uint32_t>(v);
        } else {
            return usageError("unknown option " + q(a));
        }
    }
    if (steps.empty()) return usageError("nothing to do");

    Heightfield hf;
    // Without --seed the generator starts at 0, but every noise step reseeds it from the clock
    // before use.
    common::PlatformRandom rng(seed.value_or(0));
    const common::Progress progress;
    for (const Step& s : steps) {
        std::string error;
        switch (s.kind) {
        case Kind::Load: {
            bool ok = true;
            if (s.fileKind == FileKind::Terrain) {
                ok = loadTerrainFile(hf, s.file, progress, &error);
            } else if (s.fileKind == FileKind::Raw) {
                RawResult r = loadRawFile(hf, s.file, progress, &error);
                // The loader's message is replaced by one that names the file and the size it
                // needs: 257 * 257 = 66049.
                if (r == RawResult::WrongDimensions)
                    error = std::string(kRawWrongDimensions) + ": " + q(s.file) +
                            " must hold exactly 66049 bytes (257 rows of 257)";
                ok = r == RawResult::Ok;
            } else if (s.fileKind == FileKind::Bitmap) {
                ok = loadBitmapFile(hf, s.file, progress, &error);
            } else {
                ok = loadHeightmapFile(hf, s.file, progress, &error);
            }
            // Steps already done stay done, so files saved earlier in the run remain.
            if (!ok) {
                err << "reliefbench: " << error << "\n";
                return 1;
            }
            out << "Loaded " << kindName(s.fileKind) << " " << q(s.file) << ": " << stats(hf) << "\n";
            break;
        }
        case Kind::Save: {
            bool ok = true;
            if (s.fileKind == FileKind::Terrain)
                ok = saveTerrainFile(hf, s.file, progress, &error);
            else if (s.fileKind == FileKind::Raw)
                ok = saveRawFile(hf, s.file, progress, &error);
            else if (s.fileKind == FileKind::Bitmap)
                ok = saveBitmapFile(hf, s.file, &error);
            else
                ok = saveHeightmapFile(hf, s.file, *common::heightmapKindOf(s.file), &error);
            if (!ok) {
                err << "reliefbench: " << error << "\n";
                return 1;
            }
            out << "Saved " << kindName(s.fileKind) << " " << q(s.file)
                << (s.fileKind == FileKind::Bitmap ? " (heights quantized to 8 bits)" : "") << "\n";
            break;
        }
        case Kind::Blank:
            // The parser limited the height to 0..65535, so it fits in 16 bits.
            blankTerrain(hf, static_cast<std::uint16_t>(s.a));
            out << "Blank terrain at height " << common::formatInt(s.a) << " ("
                << percentText(static_cast<std::uint16_t>(s.a)) << ")\n";
            break;
        case Kind::Noise: {
            std::string seedNote;
            // The clock seed is printed so the same noise can be made again with --seed. With a
            // seed, noise steps continue one sequence rather than restarting it.
            if (!seed) {
                rng.randomize();
                seedNote = ", clock seed " + common::formatInt(rng.seed());
            }
            FixedSettings fs;
            fs.amount = s.a;
            applyNoise(hf, fs, rng, progress);
            out << "Added noise of " << common::formatInt(s.a) << "%" << seedNote << ": " << stats(hf)
                << "\n";
            break;
        }
        case Kind::Pixelize: {
            FixedSettings fs;
            fs.rows = s.a;
            fs.columns = s.b;
            applyPixelize(hf, fs, progress);
            out << "Pixelized in blocks of " << common::formatInt(s.a) << " rows by "
                << common::formatInt(s.b) << " columns: " << stats(hf) << "\n";
            break;
        }
        case Kind::Stretch:
            // A flat heightfield is not an error: the step prints its note and the run continues.
            if (applyStretch(hf, progress))
                out << "Stretched the heights: " << stats(hf) << "\n";
            else
                out << "Histogram stretch: the heightfield is flat, nothing to stretch\n";
            break;
        case Kind::Posterize: {
            FixedSettings fs;
            fs.depth = s.a;
            applyPosterize(hf, fs, progress);
            // A depth of 1 takes the singular "bit".
            out << "Posterized to " << common::formatInt(s.a) << (s.a == 1 ? " bit: " : " bits: ")
                << stats(hf) << "\n";
            break;
        }
        }
    }
    return 0;
}

} // namespace reliefbench
