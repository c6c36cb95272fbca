// Bandloom's main window: strata parameters, the palette and its tools, the
// colour variation sliders, the preview and the menus.
#pragma once
#include "colors.h"
#include "common/lcg.h"
#include "common/prompter.h"
#include "sal.h"
#include "strata.h"
#include "ui/dialogs.h"
#include <QMainWindow>
#include <QString>
#include <QUrl>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QSpinBox;
class QTabWidget;
class QComboBox;
class QPushButton;
class QGroupBox;
class QSlider;
class QScrollBar;
class QMenu;
class QAction;
class QActionGroup;

namespace bandloom::ui {

class TfrmMain : public QMainWindow {
    Q_OBJECT
  public:
    struct Options {
        std::string programDir;        // empty: the folder of the running program
        std::string statePath;         // empty: settings.dat beside the program or in the config folder
        std::vector<std::string> args; // command-line arguments (without the program name)
        common::Prompter* prompter = nullptr; // null: the window's own message boxes
        bool showSplash = true;
    };
    explicit TfrmMain(Options options);
    ~TfrmMain() override;

    // True when start-up ended the program (a language file error).
    bool closedAtStart() const { return closedAtStart_; }

    // Test hooks: the colour dialog and the slider dialog.
    std::function<std::optional<bandloom::Color>(bandloom::Color)> chooseColor;
    std::function<double(TOKBottomDlg&)> runSlider;
    // Where the help pages are (a folder per language file, named as the file without ".bll"),
    // and how a page is handed to the browser; tests replace both.
    QString helpFolder;
    std::function<bool(const QUrl&)> openUrl;

    // Controls, named as on the form.
    QLabel *lblHeight, *lblWidth, *lblRepeat, *lblThickness, *lblThicknessInfo;
    QSpinBox *spinHeight, *spinWidth, *spinRepeat, *spinThickness;
    QTabWidget* PageControl1;
    QWidget *tsColors, *tsColorVariation;
    QLabel* lblColCount;
    QComboBox* listCol;
    QPushButton* cmdRandomColors;
    QGroupBox* gbBlend;
    QLabel *lblColor1, *lblColor2;
    ColorPanel *pColor1, *pColor2;
    QPushButton *cmdCl1Rnd, *cmdCl2Rnd, *cmdCl1Mutate, *cmdCl2Mutate, *cmdClBlend;
    QGroupBox* gbColorVariation;
    QLabel *lblHue, *lblHV, *lblSaturation, *lblSV, *lblLightness, *lblLV, *lblColVarHelp;
    QSlider *tbHue, *tbSaturation, *tbLightness;
    QFrame* Panel1;
    std::array<ColorPanel*, 10> colorPanels{};
    QLabel* lblColorHelp;
    QLabel* imgPreview;
    QLabel* lblNoStrata;
    QScrollBar* sbPreview;
    QPushButton *cmdGenerateStrata, *cmdGenerateGradient;
    QLabel *statusPanel0, *statusPanel1;

    QMenu *mProgramm, *mEdit, *mStrata, *mGradient, *mOptions, *mLanguage, *mExtras, *mHelp;
    QAction *mNew, *mLoadSettings, *mLoadFromFile, *mSaveSettings, *mSaveStrata24, *mSaveStrata8, *mExit;
    QAction *mUndo, *mCopytoClipboard, *PastefromClipboard1;
    QAction *mRandomOrder, *mRandomDistance, *mAddStripes, *mInvert, *mGrayscale, *mSmooth, *mGamma;
    QAction *mOptionsMenu, *mDispMapGenerator, *mHelpContents, *mInfo, *N1;
    QActionGroup* languageGroup;

    TfrmSplash* frmSplash;
    TOKBottomDlg* OKBottomDlg;
    TfrmOptions* frmOptions;
    TfrmInfo* frmInfo;

    // State shared with tests.
    bandloom::TBandloom& engine() { return *engine_; }
    common::PlatformRandom& random() { return rng_; }
    const std::vector<bandloom::Color>& palette() const { return palette_; }
    const std::vector<bandloom::LanguageEntry>& languages() const { return languages_; }
    const bandloom::CurrentLanguage& currentLanguage() const { return language_; }
    int colOption() const { return coloption_; }
    std::string statePath() const { return statePath_; }
    // Text S<n> of the current language.
    QString text(int n) const;
    QString text(bandloom::TextId id) const { return text(static_cast<int>(id)); }
    // The companion program, empty when it is not installed.
    std::string companionPath() const { return companion_; }

    // Handlers.
    void listColChange();
    void UpdateColorList();
    void ColorPanelClick(ColorPanel* panel);
    void cmdCl1RndClick();
    void cmdCl2RndClick();
    void cmdRandomColorsClick();
    void cmdCl1MutateClick();
    void cmdCl2MutateClick();
    void cmdClBlendClick();
    void cmdGenerateStrataClick();
    void cmdGenerateGradientClick();
    void mNewClick();
    void mLoadSettingsClick();
    void mSaveSettingsClick();
    void mLoadFromFileClick();
    void mSaveStrata24Click();
    void mSaveStrata8Click();
    void mUndoClick();
    void mCopytoClipboardClick();
    void PastefromClipboard1Click();
    void mAddStripesClick();
    void mInvertClick();
    void mGrayscaleClick();
    void mSmoothClick();
    void mGammaClick();
    void mOptionsMenuClick();
    void mDispMapGeneratorClick();
    // The help pages of the current language in the browser (F1).
    void mHelpContentsClick();
    void mInfoClick();
    void N1Click();
    void RedrawPreview();
    void LoadLanguage(int index);
    // Applies a settings file to the controls (the caller rebuilds the palette).
    void LoadSettingsFile(const std::string& path);

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    // False, with the "no strata" message, when there is nothing to save.
    bool HasStrata();
    // True when the file does not exist or the user agrees to replace it.
    bool confirmOverwrite(const std::string& file);
    void buildControls();
    void buildMenus();
    void ReadProgramSettings();
    void FindLanguages();
    void WriteProgramSettings();
    void setStatusLine();
    void sliderLabel(QSlider* slider, QLabel* label);
    std::vector<bandloom::Color> palettePanels(int count) const;
    double askSlider(bandloom::TextId captionText, bandloom::TextId helpText, int min, int max, int position,
                     int divisor);
    void showError(const std::string& text);

    Options opt_;
    std::unique_ptr<common::Prompter> ownPrompter_;
    common::Prompter* prompter_;
    std::string programDir_;
    std::string statePath_;
    std::string companion_;
    common::PlatformRandom rng_;
    std::unique_ptr<bandloom::TBandloom> engine_;
    std::vector<bandloom::Color> palette_;
    std::vector<bandloom::LanguageEntry> languages_;
    bandloom::CurrentLanguage language_;
    std::vector<QString> texts_; // S1 .. S78 of the current language
    QString statusHeightWord_, statusWidthWord_;
    int coloption_ = 0;
    bool closedAtStart_ = false;
    bool starting_ = true;
};

// The window's prompter: message boxes titled with the program name, file
// dialogs that leave the overwrite question to the window (asked once, in the
// window's language, for every save that replaces a file).
std::unique_ptr<common::Prompter> makeBandloomPrompter(QWidget* parent);

} // namespace bandloom::ui
