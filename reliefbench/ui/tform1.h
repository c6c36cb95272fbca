// The Reliefbench main window: the heightfield's picture, the file, clipboard
// and blank-terrain tabs, the four filter tabs, a progress bar and a
// two-panel status bar.
#pragma once
#include "common/lcg.h"
#include "common/prompter.h"
#include "filters.h"
#include "heightfield.h"

#include <QString>
#include <QUrl>
#include <QWidget>
#include <array>
#include <atomic>
#include <functional>

class QAbstractButton;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QSlider;
class QFrame;
class QTabWidget;

namespace reliefbench::ui {

class ImageView;

class TForm1 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm1(common::Prompter& prompter, QWidget* parent = nullptr);
    ~TForm1() override;

    reliefbench::Heightfield& heightfield() { return hf_; }
    // True while a load, paste, preview or apply runs.
    bool busy() const { return busy_; }
    // Text of a status bar panel (0: hints and operations, 1: mouse readouts).
    QString panelText(int panel) const;

    // File operations and their button handlers.
    void LoadTerClick();
    // Opens a heightfield file of any kind the window loads, chosen by its extension
    // (a file named on the command line, as a desktop's file manager passes it).
    void OpenFile(const std::string& path);
    void SaveTerClick();
    void LoadRawClick();
    void LoadRawFile(const std::string& path);
    void SaveRawClick();
    void SaveRawFile(const std::string& path);
    // Heightmaps of other terrain tools (16-bit PNG, GeoTIFF, 16-bit raw).
    void LoadHeightmapClick();
    void LoadHeightmap(const std::string& path);
    void SaveHeightmapClick();
    void LoadBMPClick();
    void LoadBitmap(const std::string& path);
    void SaveToBitmap();
    void PasteFromClipboard();
    void CopyToClipboard();
    void BlankTerrainClick();
    void ClearActiveBitmap(int height);
    void maxmin();

    // Filters: Preview and Apply of noise, pixelize, stretch, posterize.
    void BitBtn10Click();
    void BitBtn11Click();
    void BitBtn12Click();
    void BitBtn13Click();
    void BitBtn14Click();
    void BitBtn15Click();
    void BitBtn16Click();
    void BitBtn17Click();

    // Help menu: the help pages in the desktop's browser (F1), and the About box.
    void ShowHelp();
    void ShowAbout();
    // Where the help pages are (found beside the program or in the installation), and how a
    // page is handed to the browser; tests replace both.
    QString helpFolder;
    std::function<bool(const QUrl&)> openUrl;

    void Activebuttons(bool enabled);
    void Showhint(const QString& hint);

    // Mouse readouts over the main picture and the previews.
    void MouseOverImage(int x, int y, Qt::MouseButtons buttons);
    void MouseClickOverImage(int x, int y, Qt::MouseButtons buttons);
    void Image1MouseUp(int x, int y);
    void PreviewMouseMove(reliefbench::PreviewId id, int x, int y);

  protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    class SliderSettings;
    class BusyScope;

    void buildControls();
    void buildMenu();
    QAbstractButton* makeButton(QWidget* page, int number, const QString& caption, const QString& hint, int x,
                                int y, bool tall, void (TForm1::*handler)());
    QSlider* makeSlider(QWidget* parent, const QString& name, int min, int max, int pos, const QString& hint);
    QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h);
    ImageView* makePreview(QWidget* page, reliefbench::PreviewId id, const QString& name,
                           const QString& hint);
    void setHint(QWidget* w, const QString& hint);

    bool confirmReplace();
    void showError(const std::string& text);
    void setPanel(int panel, const QString& text);
    common::Progress loadProgress();
    common::Progress saveProgress();
    // Loads or saves `path` with the window busy, the file named in the status
    // panel and the progress bar moving; a load refreshes the extremes after.
    // A job that returns false has its error shown.
    using FileJob = std::function<bool(const common::Progress&, std::string* error)>;
    void runFileJob(bool loading, const std::string& path, const FileJob& job);
    void refreshPictures();
    void finishRun();

    common::Prompter& prompter_;
    reliefbench::Heightfield hf_;
    common::PlatformRandom rng_;
    std::atomic<bool> stop_{false};
    bool busy_ = false;
    bool closePending_ = false;

    // The menu bar above the window's client area, which holds every control.
    QMenuBar* menuBar_ = nullptr;
    QWidget* client_ = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QTabWidget* PageControl2 = nullptr;
    ImageView* Image1 = nullptr;
    std::array<ImageView*, 4> previews_{};
    QProgressBar* ProgressBar1 = nullptr;
    QFrame* StatusBar1 = nullptr;
    std::array<QLabel*, 2> panels_{};
    static constexpr int kButtons = 19;
    std::array<QAbstractButton*, kButtons> buttons_{};
    QSlider* TrackBar1 = nullptr;
    QSlider* TrackBar2 = nullptr;
    QSlider* TrackBar3 = nullptr;
    QSlider* TrackBar4 = nullptr;
    QSlider* TrackBar5 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label16 = nullptr;
    QPlainTextEdit* ReleaseNotes = nullptr;
    SliderSettings* settings_ = nullptr;
};

} // namespace reliefbench::ui
