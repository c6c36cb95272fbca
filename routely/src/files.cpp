// The Terragen script and the camera path file.
#include "common/fileio.h"
#include "common/numtext.h"
#include "common/rounding.h"
#include "routely/numtext.h"
#include "routely/options.h"
#include "routely/routely.h"

#include <algorithm>
#include <cctype>

namespace routely {

using common::Answer;
using common::Buttons;
using common::Icon;

namespace {

// Both outputs end every line with CR LF.
const std::string br = "\r\n";

// Lower-cases byte by byte for key matching; the unsigned char cast keeps bytes above 127 from
// reaching std::tolower as negative values.
std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Only spaces and tabs are dropped: "  7" with a trailing tab gives "7", and an all-blank view
// gives an empty string.
std::string trim(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t'))
        --b;
    return std::string(s.substr(a, b - a));
}

// The fields of a path file: a field ends at a comma or a line end; blanks
// around it are dropped, and so are surrounding double quotes.
std::vector<std::string> splitFields(std::string_view text) {
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // A fixed three-byte prefix is skipped only at the very start of the text.
        if (pos == 0 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
        // Blank lines give no field, and comment lines are passed over whole.
        const std::string t = trim(line);
        // The test runs on the trimmed line, so an indented '#' still starts a comment, while a
        // '#' after other text stays in its field.
        if (!t.empty() && t[0] != '#') {
            std::size_t f = 0;
            for (;;) {
                // Quotes are not tracked while splitting, so every comma ends a field, and a
                // trailing comma adds an empty one: "1,2," gives "1", "2" and "".
                std::size_t comma = line.find(',', f);
                std::string field =
                    trim(line.substr(f, comma == std::string_view::npos ? line.npos : comma - f));
                // Only a matching pair of quotes around the trimmed field is removed; a lone quote
                // stays.
                if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
                    field = field.substr(1, field.size() - 2);
                fields.push_back(field);
                if (comma == std::string_view::npos) break;
                f = comma + 1;
            }
        }
        // CR LF, a lone CR or a lone LF each end one line; LF followed by CR ends two, and the
        // empty line between them gives no field.
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
    return fields;
}

std::string flag(bool b) {
    return lineValue(b ? 1 : 0);
}

} // namespace

// ---------------------------------------------------------------- script

std::string addDefaultExtension(const std::string& path, const std::string& ext) {
    // Only the last path component is searched for a dot, so "a.b/scene" gets ext appended while
    // "scene.tgs" or ".x" stays as given; ext is appended unchanged, with no dot added.
    const std::size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.find('.') == std::string::npos ? path + ext : path;
}

// Builds the whole script in memory, then writes it in one atomic call; unless checked is true, a
// failing canrender() returns before anything is written.
bool Routely::saveScript(const std::string& path, const std::string& base, bool checked) {
    if (!checked && !canrender()) return false;
    std::string s;
    s += "; This Terragen script created by the Routely, v3.23" + br;
    s += std::string("; Routely home: ") + kWebAddress + br + br;
    s += "; Base filename for images followed by starting frame number." + br;
    s += "initanim \"" + base + "\", 1" + br + br;
    if (cloud.moves) {
        s += "; Cloud movement activated. Format: 'CloudVel speed,direction'" + br;
        // Cloud speed 1 ... 100 becomes 0.04 ... 4 in the script: 50 gives 2.
        s += "CloudVel " + fineText(cloud.speed / 100.0 * 4) + ", " + plainText(cloud.direction) + br + br;
    } else {
        s += "; Clouds inactive." + br + br;
    }
    s += std::string(sun.moves ? "; Sun movement activated. Format: 'SunDir heading,altitude'"
                               : "; Sun inactive.") +
         br + br;
    if (waterLevel != kNoWater) {
        s += "; This script was created for a water level of: " + plainTextSingle(waterLevel) + br;
        s += "WaterLevel " + fineText(waterLevel) + br + br;
    }
    // A -1 from the Count pass counts as a failure; the header, with a total of -1, is still
    // written.
    const int count = RenderAnimation(RenderMode::Count, 0);
    s += "; Individual frames follow. Total: " + std::to_string(count) + br;
    bool ok = count != -1;
    if (ok) {
        // scriptOut_ points at the local string only for the Script pass and is reset right after,
        // so it never refers to s once this method returns.
        scriptOut_ = &s;
        const int written = RenderAnimation(RenderMode::Script, count);
        scriptOut_ = nullptr;
        ok = written != -1;
    }
    std::string error;
    // The file is written even after a failed pass, giving the partial script that the warning
    // below names; a write error is reported instead of that warning.
    if (!common::writeFileAtomic(path, s, &error)) {
        prompter_->message("Error", "Error while creating file: " + path, Icon::Error);
        UpdateCurves();
        return false;
    }
    if (!ok)
        prompter_->message("Error",
                           "Warning: A partial script file was created, but the animation was canceled.",
                           Icon::Error);
    UpdateCurves();
    return ok;
}

// ---------------------------------------------------------------- path file

std::string Routely::cpfText() const {
    // Each key sits on its own line with its value on the next. loadCpfText reads all of it as one
    // flat stream of fields, so the point totals must come before the point blocks that use them.
    std::string s;
    auto line = [&](const std::string& t) { s += t + br; };
    line("# Routely File (CPF)");
    line("# Modify at your own risk!");
    line("ROUTELY3FILE");
    line("Version");
    line(kVersionText);
    line("IsAutoBank");
    line(flag(autoBank));
    line("IsLookAtPath");
    line(flag(useLookAt));
    line("IsClouds");
    line(flag(cloud.moves));
    // The cloud, sun and vehicle blocks appear only when enabled; loading a file without them
    // keeps the previous values.
    if (cloud.moves) {
        line("CloudSpeed");
        line(lineValue(cloud.speed));
        line("CloudDir");
        line(lineValue(cloud.direction));
    }
    line("IsSun");
    line(flag(sun.moves));
    if (sun.moves) {
        line("SunStartHead");
        // The sun and vehicle settings are held as text; boxNumber gives the number written for
        // each.
        line(lineValue(boxNumber(sun.startHeading)));
        line("SunStartAlt");
        line(lineValue(boxNumber(sun.startAltitude)));
        line("SunEndHead");
        line(lineValue(boxNumber(sun.endHeading)));
        line("SunEndAlt");
        line(lineValue(boxNumber(sun.endAltitude)));
        line("IsSunOppositeMovement");
        line(flag(sun.opposite));
    }
    line("WaterLevel");
    line(lineValueSingle(waterLevel));
    line("IsATVEnabled");
    line(flag(veca.enabled));
    if (veca.enabled) {
        line("VecaHover");
        line(flag(veca.hover));
        line("VecaWheelBase");
        line(lineValue(boxNumber(veca.wheelBase)));
        line("VecaHeightAboveTerrain");
        line(lineValue(boxNumber(veca.heightAboveTerrain)));
        line("VecaLength");
        line(lineValue(boxNumber(veca.length)));
        line("VecaBankSmoothing");
        line(lineValue(boxNumber(veca.bankSmoothing)));
        line("VecaPitchSmoothing");
        line(lineValue(boxNumber(veca.pitchSmoothing)));
    }
    line("TotalCameraPoints");
    line(lineValue(camCount));
    line("TotalLookatPoints");
    line(lineValue(lookCount));
    line("CameraPointsFollow");
    // Points start at index 1; a camera line holds x, y, height, integer speed, zoom and bank, the
    // order in which the loader reads them back.
    for (int i = 1; i <= camCount; ++i) {
        const PathPoint& p = cam[i];
        line(plainText(p.x) + "," + plainText(p.y) + "," + plainText(p.height) + "," +
             std::to_string(p.speed) + "," + plainTextSingle(p.zoom) + "," + plainTextSingle(p.bank));
    }
    if (lookCount > 0) {
        line("LookatPointsFollow");
        for (int i = 1; i <= lookCount; ++i)
            line(plainText(look[i].x) + "," + plainText(look[i].y) + "," + plainText(look[i].height));
    }
    line("IsLoopingAnimation");
    line(flag(isLooping));
    line("# End of Camera Path File");
    return s;
}

bool Routely::saveCpf(const std::string& path) {
    if (!common::writeFileAtomic(path, cpfText())) {
        prompter_->message("Error", "Error while creating camera path file.", Icon::Error);
        return false;
    }
    return true;
}

bool Routely::loadCpf(const std::string& path) {
    // Nothing is read before a terrain is loaded.
    if (!terrainLoaded) {
        prompter_->message("Error", "Load a terrain file before loading a path file.", Icon::Error);
        return false;
    }
    std::string text;
    if (!common::readTextFile(path, text)) {
        prompter_->message("Error", "There was an error while loading the camera path file.", Icon::Error);
        return false;
    }
    return loadCpfText(text);
}

bool Routely::loadCpfText(const std::string& text) {
    const std::vector<std::string> fields = splitFields(text);
    std::size_t pos = 0;
    // Past the last field an empty string is handed on, so a truncated file never reads outside
    // fields.
    auto nextField = [&]() -> std::string { return pos < fields.size() ? fields[pos++] : std::string(); };
    auto number = [&]() { return common::parseLenient(nextField()); };
    // Totals are rounded, raised to 0 when negative and capped at kMaxPoints with a warning: 12
    // stays 12, and -3 becomes 0.
    auto count = [&](const char* what) {
        const double v = number();
        std::int64_t c = common::roundHalfEven(v);
        if (c < 0) c = 0;
        if (c > kMaxPoints) {
            prompter_->message("Warning",
                               std::string("The path file lists ") + std::to_string(c) + " " + what +
                                   " points; only the first 1000 are loaded.",
                               Icon::Warning);
            c = kMaxPoints;
        }
        return static_cast<int>(c);
    };
    // Clamping before the cast stops large values from wrapping: 40000 becomes 32767.
    auto shortOf = [](double v) {
        return static_cast<short>(std::clamp<std::int64_t>(common::roundHalfEven(v), -32768, 32767));
    };
    bool valid = false;
    // Held true for the whole load and cleared on both return paths.
    animating = true;
    while (pos < fields.size()) {
        // Keys match case-insensitively. Any other field is passed over on its own, so an unknown
        // key's value is next tried as a key and then ignored.
        const std::string key = lower(fields[pos++]);
        // The marker only sets valid; without it the file is still applied, and a warning follows
        // at the end.
        if (key == "routely3file") {
            valid = true;
        } else if (key == "version") {
            const double v = number();
            // Compared at two decimals: 3.23 gives 323 and loads silently, while 3.2 gives 320 and
            // asks first. Declining returns false, but fields read before Version stay applied.
            if (common::roundHalfEven(100 * v) != 323) {
                if (prompter_->ask("Version Difference",
                                   "This file was created with version #" + format2(v) +
                                       " of the Routely. You are using version number " + kVersionText +
                                       ". Attempting to load this file may result in errors or in Routely "
                                       "crashing. Try anyway?",
                                   Buttons::YesNo, Icon::Question) != Answer::Yes) {
                    animating = false;
                    return false;
                }
            }
        } else if (key == "isautobank") {
            setAutoBank(number() != 0);
        } else if (key == "islookatpath") {
            setUseLookAt(number() != 0);
        } else if (key == "isclouds") {
            setClouds(number() != 0);
        } else if (key == "issun") {
            setSun(number() != 0);
        } else if (key == "issunoppositemovement") {
            sun.opposite = number() != 0;
        } else if (key == "isatvenabled") {
            veca.enabled = number() != 0;
        } else if (key == "isloopinganimation") {
            setLooping(number() != 0);
        } else if (key == "cloudspeed") {
            // Clamped, not wrapped: a speed of 150 loads as 100, and a direction of -5 loads as 0
            // and 400 as 359.
            cloud.speed = std::clamp(common::roundToInt(number()), 1, 100);
        } else if (key == "clouddir") {
            cloud.direction = std::clamp(common::roundToInt(number()), 0, 359);
        } else if (key == "sunstarthead") {
            // Sun and vehicle settings keep the raw field text; cpfText turns them back into
            // numbers through boxNumber when saving.
            sun.startHeading = nextField();
        } else if (key == "sunstartalt") {
            sun.startAltitude = nextField();
        } else if (key == "sunendhead") {
            sun.endHeading = nextField();
        } else if (key == "sunendalt") {
            sun.endAltitude = nextField();
        } else if (key == "waterlevel") {
            waterLevel = static_cast<float>(number());
        } else if (key == "vecahover") {
            veca.hover = number() != 0;
        } else if (key == "vecawheelbase") {
            veca.wheelBase = nextField();
        } else if (key == "vecaheightaboveterrain") {
            veca.heightAboveTerrain = nextField();
        } else if (key == "vecalength") {
            veca.length = nextField();
        } else if (key == "vecabanksmoothing") {
            veca.bankSmoothing = nextField();
        } else if (key == "vecapitchsmoothing") {
            veca.pitchSmoothing = nextField();
        } else if (key == "totalcamerapoints") {
            // A total sets how many values its Follow block consumes, so a block placed before its
            // total uses the count then in effect.
            camCount = count("camera");
        } else if (key == "totallookatpoints") {
            lookCount = count("LookAt");
        } else if (key == "camerapointsfollow") {
            // Six values per camera point come from the flat stream, whatever the line breaks;
            // entries past the new count keep their old contents.
            for (int i = 1; i <= camCount; ++i) {
                PathPoint& p = cam[i];
                p.x = number();
                p.y = number();
                p.height = number();
                // A speed below 1 would keep the camera standing for ever.
                p.speed = std::max<short>(shortOf(number()), 1);
                p.zoom = static_cast<float>(number());
                p.bank = static_cast<float>(number());
            }
        } else if (key == "lookatpointsfollow") {
            for (int i = 1; i <= lookCount; ++i) {
                PathPoint& p = look[i];
                p.x = number();
                p.y = number();
                p.height = number();
            }
        }
    }
    if (!valid)
        prompter_->message("CPF File Error",
                           "This may not be a valid CPF file, or may be a CPF file from a version of Routely "
                           "previous to 3.00. It may not have loaded properly.",
                           Icon::Error);
    // Afterwards the camera path is the one being edited, nothing is selected, the point fields
    // are cleared and the curves are rebuilt; true comes back even after the invalid-file warning.
    editLookAt = false;
    selected = 0;
    ClearPointFields();
    animating = false;
    UpdateCurves();
    return true;
}

} // namespace routely
