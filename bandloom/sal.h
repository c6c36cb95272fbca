// Bandloom's text files: the .bl2 parameter settings, the state file
// settings.dat and the .bll language files.
#pragma once
#include "colors.h"
#include <optional>
#include <string>
#include <vector>

namespace bandloom {

// Ranges of the window's fields; values read from files are kept inside them.
struct Ranges {
    static constexpr int minHeight = 100, maxHeight = 10000;
    static constexpr int minWidth = 1, maxWidth = 100;
    static constexpr int minRepeat = 1, maxRepeat = 2500;
    static constexpr int minThickness = 1, maxThickness = 100;
    static constexpr int maxVariation = 25;
    static constexpr int minColors = 2, maxColors = 10;
};

// A .bl2 file, section [settings].
struct StrataSettings {
    int height = 3000;
    int width = 20;
    int repeat = 20;
    int thickness = 1;
    int hue = 0;
    int saturation = 0;
    int lightness = 0;
    int colors = 4;
    std::vector<Color> palette; // col1 .. coln

    // Keeps every value inside its field's range.
    void clampToRanges();
};

// Reads a .bl2 file. Missing keys take their defaults, missing colours are
// white. Numbers come as written (see clampToRanges); the colour count is
// kept to 2..10. A colour text that is not "#RRGGBB" stops the reading there: the
// result then holds the colours read before it and `error` names the key.
// A file that cannot be read also gives an error.
struct LoadResult {
    StrataSettings settings;
    std::string error; // empty on success
    bool hasSettingsSection = false;
    bool ok() const { return error.empty(); }
};
LoadResult LoadSettings(const std::string& path);
// Writes a .bl2 file anew (an existing file is replaced).
bool SaveSettings(const std::string& path, const StrataSettings& s, std::string* error = nullptr);

// The state file settings.dat, section [settings].
struct ProgramState {
    std::string language = "deutsch.bll";
    int left = 20;
    int top = 100;
    int hue = 0;
    int saturation = 0;
    int lightness = 0;
    int coloption = 0; // 0: random colours at start-up, 1: the last palette
    int colors = 2;
    std::vector<Color> palette; // read and written only when coloption is 1
};
// A missing file gives the defaults. A bad colour keeps the colours before it.
ProgramState ReadProgramState(const std::string& path, std::string* error = nullptr);
bool WriteProgramState(const std::string& path, const ProgramState& s, std::string* error = nullptr);

// One language file (rBLL).
struct LanguageEntry {
    std::string name;
    std::string fileName; // without folder
    std::string author = "unknown";
    std::vector<std::string> texts; // S1 .. S<length>
};
// The current language (rlanguage).
struct CurrentLanguage {
    std::string name;
    std::string fileName;
    std::string author;
    int index = -1;
};

inline constexpr int kLanguageTexts = 78;

// The language texts S1 .. S78 by name. The first 54 are captions of the
// main window's controls and carry the control's name; the rest are the
// messages, questions and dialog texts they name.
enum class TextId : int {
    lblHeight = 1,
    lblWidth,
    lblRepeat,
    lblThickness,
    lblThicknessInfo,
    tsColors,
    tsColorVariation,
    lblColCount,
    cmdRandomColors,
    gbBlend,
    lblColor1,
    lblColor2,
    cmdCl1Rnd,
    cmdCl2Rnd,
    cmdCl1Mutate,
    cmdCl2Mutate,
    cmdClBlend,
    gbColorVariation,
    lblHue,
    lblSaturation,
    lblLightness,
    lblColVarHelp,
    lblColorHelp,
    lblNoStrata,
    cmdGenerateStrata,
    cmdGenerateGradient,
    mProgramm,
    mNew,
    mLoadSettings,
    mLoadFromFile,
    mSaveSettings,
    mSaveStrata24,
    mSaveStrata8,
    mExit,
    mEdit,
    mUndo,
    mCopytoClipboard,
    PastefromClipboard1,
    mStrata,
    mGradient,
    mRandomOrder,
    mRandomDistance,
    mAddStripes,
    mInvert,
    mGrayscale,
    mSmooth,
    mGamma,
    mOptions,
    mLanguage,
    mOptionsMenu,
    mExtras,
    mDispMapGenerator,
    mHelp,
    mInfo,
    NoPictureInClipboard,
    EqualPaletteColors,
    // S57 .. S60 are read and kept, shown nowhere.
    ReplaceFileQuestion = 61,
    NoStrataToSave,
    EightBitQuestion,
    OkButton,
    CancelButton,
    AddStripesCaption,
    AddStripesHelp,
    SmoothCaption,
    SmoothHelp,
    GammaCaption,
    GammaHelp,
    InfoText,
    InfoThanksHeading,
    InfoLanguageLabel,
    OptionsCaption,
    OptionsStartGroup,
    OptionsRandomColors,
    OptionsLastPalette,
};
static_assert(static_cast<int>(TextId::mInfo) == 54 && static_cast<int>(TextId::EqualPaletteColors) == 56);
static_assert(static_cast<int>(TextId::OptionsLastPalette) == kLanguageTexts);
inline constexpr const char* kNoLanguageFiles = "No language files found!";
inline constexpr const char* kLanguageFileError = "Language File Error!";

// Reads one language file (UTF-8 where valid, else Windows-1252).
bool ReadLanguageFile(const std::string& folder, const std::string& fileName, LanguageEntry& out,
                      std::string* error = nullptr);
// All *.bll files of a folder (by name), read in that order. Returns an
// empty list when the folder or the files are missing.
std::vector<LanguageEntry> FindLanguages(const std::string& languageFolder);
// The language folder: `language` beside the program, else the installed
// data folder (<prefix>/share/bandloom/language). Empty when none exists.
std::string LanguageFolder(const std::string& programDir);

// Hands out the texts of one entry in order; nullopt once they run out.
class TextCursor {
  public:
    explicit TextCursor(const LanguageEntry& e) : entry_(&e) {}
    std::optional<std::string> NextText() {
        if (next_ >= entry_->texts.size()) return std::nullopt;
        return entry_->texts[next_++];
    }

  private:
    const LanguageEntry* entry_;
    std::size_t next_ = 0;
};

} // namespace bandloom
