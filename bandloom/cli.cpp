/*
 * Runs the windowless mode: it parses the options into local flags, loads a .bl2 file through
 * LoadSettings, checks its numbers against the upper limits of Ranges, and hands the palette to a
 * TBandloom engine seeded from --seed or the clock. The engine's strata or gradient is then
 * written as a 24-bit or 8-bit bitmap. Argument errors return 2, problems with the settings or the
 * saving return 1, and success returns 0 after a one-line summary on `out`. isCommandLineMode
 * decides beforehand whether this mode applies at all.
 */
#include "cli.h"

#include "common/lcg.h"
#include "common/numtext.h"
#include "sal.h"
#include "strata.h"
#include <algorithm>
#include <ostream>

namespace bandloom {

namespace {
// Printed by --help and -h.
const char* kUsage =
    "Usage: bandloom [FILE.bl2]\n"
    "       bandloom --settings FILE.bl2 --strata OUT.bmp [--gradient] [--random-order]\n"
    "                [--no-random-distance] [--8bit] [--seed N]\n"
    "\n"
    "Without options bandloom opens its window (with the settings of FILE.bl2 when given).\n"
    "With --settings and --strata it generates a strata bitmap without a window:\n"
    "  --settings FILE.bl2     height, width, repeat, thickness, colour variation and palette\n"
    "  --strata OUT.bmp        the bitmap to write\n"
    "  --gradient              a smooth gradient instead of colour bands\n"
    "  --random-order          gradient: shuffle the colour stops\n"
    "  --no-random-distance    gradient: keep the stops evenly spaced\n"
    "  --8bit                  save as 8-bit grey bitmap instead of 24-bit colour\n"
    "  --seed N                seed of the random generator (default: the clock)\n"
    "  --help                  this text\n";
} // namespace

bool isCommandLineMode(const std::vector<std::string>& args) {
    // An argument counts as an option only when "--" stands at position 0, so a plain file name or
    // a lone "-h" does not switch to this mode.
    return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a.rfind("--", 0) == 0; });
}

// Options may come in any order; a repeated --settings, --strata or --seed simply overwrites the
// earlier value.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string settingsPath, outPath;
    bool gradient = false, randomOrder = false, randomDistance = true, eightBit = false;
    bool haveSeed = false;
    std::uint32_t seed = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i onto the next argument and stores it, so the loop never reads an option's value
        // again as an option; at the end of the list it reports the option and returns false.
        auto value = [&](std::string& dst) {
            if (i + 1 >= args.size()) {
                err << "bandloom: " << a << " needs a value\n";
                return false;
            }
            dst = args[++i];
            return true;
        };
        // Help ends the run at once, before the later arguments are looked at.
        if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        } else if (a == "--settings") {
            if (!value(settingsPath)) return 2;
        } else if (a == "--strata") {
            if (!value(outPath)) return 2;
        } else if (a == "--gradient") {
            gradient = true;
        } else if (a == "--random-order") {
            randomOrder = true;
        } else if (a == "--no-random-distance") {
            randomDistance = false;
        } else if (a == "--8bit") {
            eightBit = true;
        } else if (a == "--seed") {
            std::string text;
            if (!value(text)) return 2;
            auto v = common::parseStrictInt(text);
            // Only 0..4294967295 passes, so the cast below keeps the number exactly; "-1" and
            // "4294967296" are both refused with exit code 2.
            if (!v || *v < 0 || *v > 0xFFFFFFFFll) {
                err << "bandloom: --seed wants a whole number 0..4294967295, not \"" << text << "\"\n";
                return 2;
            }
            seed = static_cast<std::uint32_t>(*v);
            haveSeed = true;
        } else {
            err << "bandloom: unknown argument \"" << a << "\" (see --help)\n";
            return 2;
        }
    }
    if (settingsPath.empty() || outPath.empty()) {
        err << "bandloom: --settings and --strata are both needed (see --help)\n";
        return 2;
    }

    // ok() means the error text is empty; a missing file or a bad colour text lands here with exit
    // code 1.
    LoadResult loaded = LoadSettings(settingsPath);
    if (!loaded.ok()) {
        err << "bandloom: cannot use the settings: " << loaded.error << "\n";
        return 1;
    }
    // Missing keys take defaults, so a readable file without [settings] would give a default
    // picture silently; it is refused instead.
    if (!loaded.hasSettingsSection) {
        err << "bandloom: \"" << settingsPath
            << "\" is not a Bandloom settings file (no [settings] section)\n";
        return 1;
    }
    StrataSettings s = loaded.settings;
    // Smaller strata than the window's fields allow are fine here; the upper
    // limits keep the pictures to what the program is made for.
    struct Check {
        const char* key;
        int value, lo, hi;
    };
    // The colour count is not checked here because LoadSettings already keeps it to 2..10, so the
    // palette holds at least two entries and front() below has an element.
    const Check checks[] = {{"height", s.height, 1, Ranges::maxHeight},
                            {"width", s.width, Ranges::minWidth, Ranges::maxWidth},
                            {"repeat", s.repeat, Ranges::minRepeat, Ranges::maxRepeat},
                            {"thickness", s.thickness, Ranges::minThickness, Ranges::maxThickness},
                            {"hue", s.hue, 0, Ranges::maxVariation},
                            {"saturation", s.saturation, 0, Ranges::maxVariation},
                            {"lightness", s.lightness, 0, Ranges::maxVariation}};
    for (const Check& c : checks) {
        if (c.value < c.lo || c.value > c.hi) {
            err << "bandloom: \"" << settingsPath << "\": " << c.key << "=" << common::formatInt(c.value)
                << " is outside " << common::formatInt(c.lo) << ".." << common::formatInt(c.hi) << "\n";
            return 1;
        }
    }
    const std::vector<Color>& palette = s.palette;
    const bool allEqual =
        std::all_of(palette.begin(), palette.end(), [&](Color c) { return c == palette.front(); });
    // A gradient accepts equal colours, but GenerateStrata throws invalid_argument for them, so
    // that case becomes an error message here.
    if (!gradient && allEqual) {
        err << "bandloom: all palette colours in \"" << settingsPath
            << "\" are equal; strata need at least two different colours\n";
        return 1;
    }

    common::PlatformRandom rng;
    if (haveSeed)
        rng.setSeed(seed);
    else
        rng.randomize();
    // Read back after seeding, so the summary names the seed even when it came from the clock.
    const std::uint32_t usedSeed = rng.seed();
    TBandloom engine(rng);
    const int n = static_cast<int>(palette.size());
    if (gradient) {
        // As the window does: keep the colour stops at least two rows apart.
        s.repeat = gradientRepeat(s.repeat, n, s.height);
        engine.GenerateGradient(s.height, s.width, s.repeat, s.hue, s.saturation, s.lightness, randomOrder,
                                randomDistance, palette);
    } else {
        engine.GenerateStrata(s.height, s.width, s.thickness, s.repeat, s.hue, s.saturation, s.lightness,
                              palette);
    }
    std::string error;
    // SaveStrata8 turns the engine's strata grey in place; here the engine is not used again
    // afterwards.
    const bool saved = eightBit ? engine.SaveStrata8(outPath, &error) : engine.SaveStrata24(outPath, &error);
    if (!saved) {
        err << "bandloom: " << error << "\n";
        return 1;
    }
    out << (gradient ? "Gradient" : "Strata") << " " << common::formatInt(s.height) << " x "
        << common::formatInt(s.width) << ", " << (eightBit ? "8-bit grey" : "24-bit") << ", "
        << common::formatInt(n) << " colours";
    // The repeat is printed only for gradients, where gradientRepeat may have changed it.
    if (gradient) out << ", repeat " << common::formatInt(s.repeat);
    out << ", seed " << common::formatInt(usedSeed) << " -> " << outPath << "\n";
    return 0;
}

} // namespace bandloom
