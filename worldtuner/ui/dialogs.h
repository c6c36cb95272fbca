// The dialogs of the world file editor: Blend, Complicate, Rescale, the
// options and the text window of comparisons.
#pragma once
#include "common/prompter.h"
#include "layers/layerops.h"
#include "render/options.h"
#include "tagtree/tagtree.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;

namespace worldtuner::ui {

// "Blend surfaces": how many layers to put between two layers.
class TBlend : public QDialog {
    Q_OBJECT
  public:
    TBlend(common::Prompter& prompter, QWidget* parent = nullptr);
    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLabel* Label2;
    QSpinBox* StepsBox;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    int Steps() const;
    void accept() override;

  private:
    common::Prompter& prompter_;
};

// "Complicate": randomised sublayers of a layer.
class TComplicate : public QDialog {
    Q_OBJECT
  public:
    explicit TComplicate(QWidget* parent = nullptr);
    enum Slider { Colour, Bumpiness, Mimic, Noise, Altitude, Slope, Other, Coverage, SliderCount };
    std::array<QSlider*, SliderCount> Sliders{};
    std::array<QLabel*, SliderCount> SliderLabels{};
    std::array<QLabel*, SliderCount> ValueLabels{};
    QCheckBox* AutoCoverage;
    QSpinBox* CountBox;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    worldtuner::ComplicateSettings Settings() const;

  private:
    void AutoCoverageClick();
};

// "Rescale Surface": the altitude limits of a layer and its sublayers.
class TRescale : public QDialog {
    Q_OBJECT
  public:
    TRescale(common::Prompter& prompter, QWidget* parent = nullptr);
    QLineEdit* MaxAltBox;
    QLineEdit* MinAltBox;
    QPushButton* ScaleButton;
    QSpinBox* RaiseBox;
    QPushButton* RaiseButton;
    QPushButton* CloseButton;

    void SetLayer(worldtuner::tTagTree* layer);
    void ShowExtremes();
    void ScaleButtonClick();
    void RaiseButtonClick();

  private:
    common::Prompter& prompter_;
    worldtuner::tTagTree* layer_ = nullptr;
    bool showing_ = false;
};

// "Worldtuner Options": the Terragen program, what to do with generated
// files and the load time; it also keeps the render overrides.
class TOptionsDlg : public QDialog {
    Q_OBJECT
  public:
    TOptionsDlg(const std::string& iniPath, common::Prompter& prompter, QWidget* parent = nullptr);
    QLineEdit* TerragenPathBox;
    QPushButton* BrowseButton;
    QCheckBox* KeepImages;
    QCheckBox* DeleteScripts;
    QCheckBox* DeleteWorlds;
    QLineEdit* LoadTimeBox;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // The settings as the render driver reads them (the render overrides
    // are edited on the main window's "Rendering" page).
    worldtuner::WtOptions Options;
    std::string IniPath;
    // Run after LoadOptions, to show the overrides on the "Rendering" page.
    std::function<void()> OnLoaded;

    void LoadOptions();
    void SaveOptions();
    // Takes the typed values into Options; false (and a message) on a bad number.
    bool ReadControls();
    void accept() override;
    void reject() override;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    common::Prompter& prompter_;
};

// A text in a window of its own: the result of a comparison.
class TTextView : public QDialog {
    Q_OBJECT
  public:
    TTextView(common::Prompter& prompter, QWidget* parent = nullptr);
    QPlainTextEdit* Memo1;
    QPushButton* CloseButton;
    QPushButton* SaveButton;
    void SaveAsClick();

  private:
    common::Prompter& prompter_;
};

// Writes a text file, reporting a failure through the prompter.
bool writeTextReported(common::Prompter& prompter, const std::string& path, const std::string& text);
// Asks for a text file ("Text Files (*.txt)") and writes the text there.
bool saveTextAs(common::Prompter& prompter, const std::string& title, const std::string& text);
// The text file filter of the dumps and comparisons.
inline constexpr const char* kTextFilter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";

} // namespace worldtuner::ui
