/*
 * Reads and writes the program's settings file and applies edits typed into the options fields.
 * encodeOptions writes a fixed sequence: tag, version, numbers, two length-prefixed paths, then
 * the detail settings. SetOptions reads the same fields back in the same order, so a field added
 * to one must go into the other at the same place. Loading resets the options to defaults first,
 * copies in the parsed values only on success and reports each failure through the prompter. Every
 * edit returns the text to redisplay, and the speed and frame-rate edits keep the old value when
 * the input is out of range.
 */
#include "routely/options.h"

#include "common/fileio.h"
#include "common/numtext.h"
#include "common/rounding.h"
#include "routely/numtext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace routely {

using common::Icon;

namespace {

constexpr std::string_view kTag = "ROUTELY3CFG";

// Lengths are capped at 32767 so they read back as a non-negative signed 16-bit value. A longer
// path is cut to its first 32767 bytes.
void writePath(common::ByteWriter& w, const std::string& s) {
    const std::size_t n = std::min<std::size_t>(s.size(), 32767);
    w.u16(static_cast<std::uint16_t>(n));
    w.text(std::string_view(s).substr(0, n));
}

bool readPath(common::ByteReader& r, std::string& out) {
    auto n = r.i16();
    // A missing or negative length fails the whole read.
    if (!n || *n < 0) return false;
    auto b = r.bytes(static_cast<std::size_t>(*n));
    if (!b) return false;
    out.assign(b->begin(), b->end());
    return true;
}

} // namespace

std::string optionsFilePath() {
    return common::settingsPath(common::programDir(), "routely.cfg");
}

common::Bytes encodeOptions(const Options& o) {
    common::ByteWriter w;
    w.text(kTag);
    w.f32(kVersion);
    w.i16(o.defaultSpeed);
    w.f32(o.defaultHeight);
    w.i16(o.framesPerSecond);
    w.f32(o.bankExaggeration);
    // True is stored as -1 and false as 0, and the reader treats any non-zero value as true.
    w.i16(o.movingKeepsAboveTerrain ? -1 : 0);
    writePath(w, o.defaultSavePath);
    writePath(w, o.defaultOpenPath);
    w.u8(static_cast<std::uint8_t>(o.pathResolution));
    // The 3-D view's detail: the model step, -1 for adaptive (0 uniform),
    // the error allowed on screen.
    w.u8(static_cast<std::uint8_t>(o.modelStep));
    w.i16(o.adaptive ? -1 : 0);
    w.f32(static_cast<float>(o.maxError));
    return w.take();
}

OptionsStatus SetOptions(const std::string& path, Options& o, common::Prompter& prompter) {
    o = Options{};
    if (!common::fileExists(path)) return OptionsStatus::Missing;
    common::Bytes data;
    const char* readError =
        "There was an error while reading the configuration file.  You may want to delete the "
        "file \"routely.cfg\" in ROUTELY.EXE's main directory if you see this message more "
        "than once.";
    if (!common::readFile(path, data) || data.size() < kTag.size()) {
        prompter.message("Error", readError, Icon::Information);
        return OptionsStatus::ReadError;
    }
    common::ByteReader r(data);
    if (!r.match(kTag)) {
        prompter.message("Error", "Bad configuration file or from an old version of Routely.", Icon::Error);
        return OptionsStatus::BadTag;
    }
    auto version = r.f32();
    if (!version) {
        prompter.message("Error", readError, Icon::Information);
        return OptionsStatus::ReadError;
    }
    // Versions compare after rounding to the nearest integer, halves to even, so a stored value
    // that rounds the same way is accepted. A NaN or infinity never matches, and a mismatch
    // deletes the file.
    if (!std::isfinite(*version) || common::roundHalfEven(*version) != common::roundHalfEven(kVersion)) {
        prompter.message(
            "Error",
            "Configuration file is from previous version of Routely. Resetting all values and erasing "
            "old configuration file.",
            Icon::Information);
        std::remove(path.c_str());
        return OptionsStatus::OldVersion;
    }
    Options n;
    auto speed = r.i16();
    auto height = r.f32();
    auto fps = r.i16();
    auto exag = r.f32();
    auto flag = r.i16();
    // The && chain stops at the first missing field, so the paths are read only when every number
    // before them was present.
    bool ok = speed && height && fps && exag && flag && readPath(r, n.defaultSavePath) &&
              readPath(r, n.defaultOpenPath);
    // The resolution byte is required, while the detail fields after it are optional.
    auto res = r.u8();
    if (!ok || !res) {
        prompter.message("Error", readError, Icon::Information);
        return OptionsStatus::ReadError;
    }
    // Values no dialog could have stored fall back to their defaults, so
    // that no later division or step count goes wrong.
    if (*speed > 0) n.defaultSpeed = *speed;
    if (std::isfinite(*height)) n.defaultHeight = *height;
    if (*fps > 0) n.framesPerSecond = *fps;
    if (std::isfinite(*exag)) n.bankExaggeration = *exag;
    n.movingKeepsAboveTerrain = *flag != 0;
    // A stored 40 becomes 35 and a stored 0 becomes 8.
    n.pathResolution = std::clamp<int>(*res, 8, 35);
    // The detail follows in newer files; a file that ends before it, or a
    // value out of its range, leaves the default.
    if (auto step = r.u8(); step && *step >= 1 && *step <= 7) n.modelStep = *step;
    if (auto mode = r.i16(); mode && (*mode == 0 || *mode == -1)) n.adaptive = *mode != 0;
    // The float's limits are checked before rounding, so a stored value near 0.456 is read as
    // 0.46.
    if (auto error = r.f32(); error && *error >= kMinDetailError && *error <= kMaxDetailError)
        n.maxError = std::round(static_cast<double>(*error) * 100) / 100; // the box's two decimals
    o = n;
    return OptionsStatus::Loaded;
}

bool saveOptions(const std::string& path, const Options& o, common::Prompter& prompter) {
    // The success message is shown as well, so every call ends in one prompt.
    if (!common::writeFileAtomic(path, encodeOptions(o))) {
        prompter.message("Error", "There was an error while creating or updating the configuration file.",
                         Icon::Error);
        return false;
    }
    prompter.message("Finished", "Configuration file saved.", Icon::Information);
    return true;
}

// Nothing changes unless the answer is Yes. Then the file is deleted and the in-memory options
// reset, and no new file is written.
bool restoreFactoryPresets(const std::string& path, Options& o, common::Prompter& prompter) {
    if (prompter.ask("Restore Presets", "This will reset all saved configuration. Continue?") !=
        common::Answer::Yes)
        return false;
    std::remove(path.c_str());
    o = Options{};
    return true;
}

namespace {
double lenient(const std::string& text) {
    return common::parseLenient(text);
}
} // namespace

std::string editDefaultSpeed(Options& o, const std::string& text) {
    // Half-even rounding makes "2.5" set 2 and "3.5" set 4. Zero, negative values and anything
    // above 32767 keep the old value, which the returned text then shows.
    const auto v = common::roundHalfEven(lenient(text));
    if (v > 0 && v <= 32767) o.defaultSpeed = static_cast<short>(v);
    return std::to_string(o.defaultSpeed);
}

std::string editFramesPerSecond(Options& o, const std::string& text) {
    const auto v = common::roundHalfEven(lenient(text));
    if (v > 0 && v <= 32767) o.framesPerSecond = static_cast<short>(v);
    return std::to_string(o.framesPerSecond);
}

std::string editDefaultHeight(Options& o, const std::string& text) {
    // Any parsed value is taken, and the text shows it as a float at seven significant digits.
    o.defaultHeight = static_cast<float>(lenient(text));
    return plainTextSingle(o.defaultHeight);
}

std::string editBankExaggeration(Options& o, const std::string& text, common::Prompter& prompter) {
    o.bankExaggeration = static_cast<float>(lenient(text));
    // The value is stored whatever it is, and the warnings only inform. Both 6 and -6 raise the
    // large-factor warning.
    if (o.bankExaggeration == 0)
        prompter.message("Warning",
                         "Warning: Having the banking exaggeration set to 0 will disable all auto-banking!",
                         Icon::Warning);
    else if (std::fabs(o.bankExaggeration) >= 6)
        prompter.message(
            "Warning",
            "Warning: Having an excessively large banking exaggeration factor may lead to unexpected "
            "results.",
            Icon::Warning);
    return format2(o.bankExaggeration);
}

} // namespace routely
