/*
 * Reads and writes Bandloom's text files through common::IniFile: .bl2 settings and settings.dat
 * in section [settings], and .bll language files in [fileinfo] and [text]. LoadSettings keeps most
 * numbers as written for its caller to check, while ReadProgramState clamps the variations and the
 * colour count on reading. Palettes are stored as col1..colN in "#RRGGBB" form, and a colour text
 * that does not parse ends the reading of the palette. FindLanguages lists and reads the language
 * files of the folder that LanguageFolder picks.
 */
#include "sal.h"

#include "common/fileio.h"
#include "common/ini.h"
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace bandloom {

namespace {
constexpr const char* kSection = "settings";

// readInt gives a 64-bit value; it is clamped before narrowing, so an out-of-range number lands on
// lo or hi instead of wrapping.
int readClamped(const common::IniFile& ini, const char* key, int def, int lo, int hi) {
    const std::int64_t v = ini.readInt(kSection, key, def);
    return static_cast<int>(std::clamp<std::int64_t>(v, lo, hi));
}

std::string lower(std::string s) {
    // Lower-cases ASCII letters only, whatever the locale.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
} // namespace

// Height goes to minHeight 100 here, while the command line accepts 1. Only the count `colors` is
// clamped; the palette vector is not resized.
void StrataSettings::clampToRanges() {
    height = std::clamp(height, Ranges::minHeight, Ranges::maxHeight);
    width = std::clamp(width, Ranges::minWidth, Ranges::maxWidth);
    repeat = std::clamp(repeat, Ranges::minRepeat, Ranges::maxRepeat);
    thickness = std::clamp(thickness, Ranges::minThickness, Ranges::maxThickness);
    hue = std::clamp(hue, 0, Ranges::maxVariation);
    saturation = std::clamp(saturation, 0, Ranges::maxVariation);
    lightness = std::clamp(lightness, 0, Ranges::maxVariation);
    colors = std::clamp(colors, Ranges::minColors, Ranges::maxColors);
}

LoadResult LoadSettings(const std::string& path) {
    LoadResult r;
    StrataSettings& s = r.settings;
    common::IniFile ini;
    // Checked first, so a missing file gets this plain message.
    if (!common::fileExists(path)) {
        r.error = "Cannot open file \"" + path + "\": No such file";
        return r;
    }
    if (!ini.load(path, &r.error)) return r;
    // Only recorded; a file without the section still loads, with every value at its default.
    r.hasSettingsSection = ini.hasSection(kSection);
    // The numbers as written; the window's fields keep them to their ranges.
    auto raw = [&](const char* key, int def) {
        // Clamped to the int range so the cast cannot wrap; the field ranges are applied later by
        // clampToRanges or the caller.
        return static_cast<int>(
            std::clamp<std::int64_t>(ini.readInt(kSection, key, def), INT32_MIN, INT32_MAX));
    };
    s.height = raw("height", 3000);
    s.width = raw("width", 20);
    s.repeat = raw("repeat", 20);
    s.thickness = raw("thickness", 1);
    s.hue = raw("hue", 0);
    s.saturation = raw("saturation", 0);
    s.lightness = raw("lightness", 0);
    // The count drives the loop below, so it is kept to 2..10 right away.
    s.colors = readClamped(ini, "colors", 4, Ranges::minColors, Ranges::maxColors);
    for (int i = 1; i <= s.colors; ++i) {
        const std::string key = "col" + std::to_string(i);
        // A missing colN key gives white.
        const std::string text = ini.readString(kSection, key, "#FFFFFF");
        try {
            s.palette.push_back(HexToColor(text));
        } catch (const ColorTextError& e) {
            // Ends the reading: the palette keeps the colours before this key and ok() turns
            // false.
            r.error = "\"" + path + "\", key " + key + ": " + e.what();
            return r;
        }
    }
    return r;
}

bool SaveSettings(const std::string& path, const StrataSettings& s, std::string* error) {
    common::IniFile ini;
    ini.writeInt(kSection, "height", s.height);
    ini.writeInt(kSection, "width", s.width);
    ini.writeInt(kSection, "repeat", s.repeat);
    ini.writeInt(kSection, "thickness", s.thickness);
    ini.writeInt(kSection, "hue", s.hue);
    ini.writeInt(kSection, "saturation", s.saturation);
    ini.writeInt(kSection, "lightness", s.lightness);
    // The count is taken from the palette size, not from s.colors, so it always matches the colN
    // keys written.
    ini.writeInt(kSection, "colors", static_cast<std::int64_t>(s.palette.size()));
    for (std::size_t i = 0; i < s.palette.size(); ++i)
        ini.writeString(kSection, "col" + std::to_string(i + 1), ColorToHex(s.palette[i]));
    return ini.save(path, error);
}

ProgramState ReadProgramState(const std::string& path, std::string* error) {
    ProgramState s;
    common::IniFile ini;
    // When loading fails, the defaults come back and the error text is whatever ini.load filled
    // in.
    if (!ini.load(path, error)) return s;
    s.language = ini.readString(kSection, "language", "deutsch.bll");
    s.left = static_cast<int>(ini.readInt(kSection, "left", 20));
    s.top = static_cast<int>(ini.readInt(kSection, "top", 100));
    s.hue = readClamped(ini, "hue", 0, 0, Ranges::maxVariation);
    s.saturation = readClamped(ini, "saturation", 0, 0, Ranges::maxVariation);
    s.lightness = readClamped(ini, "lightness", 0, 0, Ranges::maxVariation);
    // Not clamped; any non-zero value reads the palette, but WriteProgramState writes it only for
    // 1.
    s.coloption = static_cast<int>(ini.readInt(kSection, "coloption", 0));
    s.colors = readClamped(ini, "colors", 2, Ranges::minColors, Ranges::maxColors);
    if (s.coloption != 0) {
        for (int i = 1; i <= s.colors; ++i) {
            const std::string key = "col" + std::to_string(i);
            try {
                s.palette.push_back(HexToColor(ini.readString(kSection, key, "#FFFFFF")));
            } catch (const ColorTextError& e) {
                if (error) *error = "\"" + path + "\", key " + key + ": " + e.what();
                // Unlike LoadSettings, a bad colour does not discard the state; the colours before
                // it stay.
                break;
            }
        }
    }
    return s;
}

bool WriteProgramState(const std::string& path, const ProgramState& s, std::string* error) {
    common::IniFile ini;
    ini.writeString(kSection, "language", s.language);
    ini.writeInt(kSection, "left", s.left);
    ini.writeInt(kSection, "top", s.top);
    ini.writeInt(kSection, "hue", s.hue);
    ini.writeInt(kSection, "saturation", s.saturation);
    ini.writeInt(kSection, "lightness", s.lightness);
    ini.writeInt(kSection, "coloption", s.coloption);
    ini.writeInt(kSection, "colors", s.colors);
    if (s.coloption == 1)
        for (std::size_t i = 0; i < s.palette.size(); ++i)
            ini.writeString(kSection, "col" + std::to_string(i + 1), ColorToHex(s.palette[i]));
    return ini.save(path, error);
}

bool ReadLanguageFile(const std::string& folder, const std::string& fileName, LanguageEntry& out,
                      std::string* error) {
    common::IniFile ini;
    if (!ini.load(common::joinPath(folder, fileName), error)) return false;
    // Clamped so a huge or negative length cannot drive the reserve and the loop; 0 gives no
    // texts.
    const std::int64_t length = std::clamp<std::int64_t>(ini.readInt("fileinfo", "length", 0), 0, 100000);
    // Reset first so no field of an earlier entry survives in `out`.
    out = LanguageEntry{};
    out.fileName = fileName;
    out.name = ini.readString("fileinfo", "name", "");
    out.author = ini.readString("fileinfo", "author", "unknown");
    out.texts.reserve(static_cast<std::size_t>(length));
    for (std::int64_t i = 1; i <= length; ++i)
        out.texts.push_back(ini.readString("text", "S" + std::to_string(i), ""));
    return true;
}

std::vector<LanguageEntry> FindLanguages(const std::string& languageFolder) {
    std::vector<LanguageEntry> out;
    if (languageFolder.empty() || !common::directoryExists(languageFolder)) return out;
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code constructor reports an unreadable folder through ec instead of throwing,
    // giving no entries.
    for (const auto& e : std::filesystem::directory_iterator(languageFolder, ec)) {
        std::error_code fec;
        if (!e.is_regular_file(fec)) continue;
        const std::string name = e.path().filename().string();
        // Longer than four characters, so a file named just ".bll" is skipped; the extension is
        // compared case-insensitively.
        if (name.size() > 4 && lower(name.substr(name.size() - 4)) == ".bll") names.push_back(name);
    }
    // Sorted without regard to case, with exact bytes breaking ties, so "A.bll" comes before
    // "a.bll" and the order is the same on every run.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = lower(a), lb = lower(b);
        return la != lb ? la < lb : a < b;
    });
    for (const auto& n : names) {
        LanguageEntry e;
        // A file that fails to load is left out of the list without a message.
        if (ReadLanguageFile(languageFolder, n, e)) out.push_back(std::move(e));
    }
    return out;
}

std::string LanguageFolder(const std::string& programDir) {
    const std::vector<std::string> candidates = {
        common::joinPath(programDir, "language"),
        common::joinPath(programDir, "../share/bandloom/language"),
        "/usr/local/share/bandloom/language",
        "/usr/share/bandloom/language",
    };
    // The first candidate that exists wins: the folder beside the program comes before the
    // installed ones.
    for (const auto& c : candidates)
        if (common::directoryExists(c)) return c;
    return {};
}

} // namespace bandloom
