// Settings that outlive a path, and the binary options file "routely.cfg".
#pragma once
#include "common/bytes.h"
#include "common/prompter.h"

#include <string>

namespace routely {

inline constexpr const char* kVersionText = "3.23";
// The maker's web address: the about box shows it and every script names it.
inline constexpr const char* kWebAddress = "https://routely.example.org/";
inline constexpr float kVersion = 3.23f;

struct Options {
    short defaultSpeed = 50;
    float defaultHeight = 5;
    float defaultZoom = 1.414f; // fixed, not stored
    short framesPerSecond = 24;
    float bankExaggeration = 3.2f;
    bool movingKeepsAboveTerrain = true; // "Height above terrain"
    std::string defaultSavePath;
    std::string defaultOpenPath;
    int pathResolution = 10; // samples per curve segment, 8 ... 35
    // The 3-D view's "Detail": the whole model at one step (uniform), or
    // each part at the detail a frame needs, no height off by more than
    // maxError pixels (adaptive). Kept after the fields above, where a file
    // without them gives these defaults.
    int modelStep = 3; // 1 ... 7
    bool adaptive = true;
    double maxError = 1.0; // 0.25 ... 16
};

inline constexpr double kMinDetailError = 0.25;
inline constexpr double kMaxDetailError = 16;

// Where routely.cfg lives: beside the program when it is there, else in the
// user's config folder.
std::string optionsFilePath();

common::Bytes encodeOptions(const Options& o);

enum class OptionsStatus { Missing, Loaded, ReadError, BadTag, OldVersion };
// Loads the options file into `o` (defaults on any problem, with Routely's
// messages); an outdated file is deleted.
OptionsStatus SetOptions(const std::string& path, Options& o, common::Prompter& prompter);
// "Save Current Values as Default".
bool saveOptions(const std::string& path, const Options& o, common::Prompter& prompter);
// "Restore Factory Presets": asks, deletes the file and restores the defaults.
bool restoreFactoryPresets(const std::string& path, Options& o, common::Prompter& prompter);

// Typed entries of the options dialog; each returns the text the box shows.
std::string editDefaultSpeed(Options& o, const std::string& text);
std::string editFramesPerSecond(Options& o, const std::string& text);
std::string editDefaultHeight(Options& o, const std::string& text);
std::string editBankExaggeration(Options& o, const std::string& text, common::Prompter& prompter);

} // namespace routely
