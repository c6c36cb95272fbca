// Routely's options and small windows: the options dialog, the global
// change dialog, the movie resolution dialog, the
// visualisation options, help, the about box and the hidden paddle game.
#pragma once
#include "routely/bounce.h"
#include "routely/routely.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <utility>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QRadioButton;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTimer;

namespace routely::ui {

// "General Options".
class optsform : public QDialog {
    Q_OBJECT
  public:
    optsform(Routely& r, std::string cfgPath, QWidget* parent = nullptr);
    // The folder dialog ("Select Path"): the chosen folder, or an empty text.
    std::function<std::string(const std::string& text, const std::string& start)> chooseFolder;
    void refresh();

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    Routely& r_;
    std::string cfgPath_;
    QLineEdit *speed_, *height_, *fps_, *exaggeration_;
    QScrollBar* resolution_;
    QLabel *resolutionLabel_, *savePath_, *openPath_;
    QRadioButton *above_, *absolute_;
};

// "Global Change Menu".
class modform : public QDialog {
    Q_OBJECT
  public:
    explicit modform(Routely& r, QWidget* parent = nullptr);

  private:
    Routely& r_;
};

// "High-Quality Preview": the movie's resolution; nothing when cancelled.
class HiQualForm : public QDialog {
    Q_OBJECT
  public:
    explicit HiQualForm(QWidget* parent = nullptr);
    std::optional<std::pair<int, int>> resolution() const;

  private:
    std::vector<QRadioButton*> options_;
};
inline const std::pair<int, int> kMovieResolutions[] = {{160, 120}, {200, 150}, {300, 225},
                                                        {320, 240}, {512, 384}, {640, 480}};

// "Building OpenGL Model": the progress of the 3-D model being built, with
// its Cancel. Closing the window or Esc cancel as the button does.
class buildform : public QDialog {
    Q_OBJECT
  public:
    explicit buildform(QWidget* parent = nullptr);
    // A new build: the bar at 0 and Cancel ready.
    void start();
    void setPercent(int percent);
    int percent() const;

  signals:
    void cancelRequested();

  public slots:
    void reject() override;

  private:
    QLabel* text_;
    QProgressBar* bar_;
    QPushButton* cancel_;
};

// "Visualization Options": the map overlay and the 3-D view options.
class prevform : public QDialog {
    Q_OBJECT
  public:
    prevform(Routely& r, bool openGL, QWidget* parent = nullptr);
    // "Rebuild Terrain Model".
    std::function<void()> onRebuild;
    // The 3-D window's drawing size changed.
    std::function<void(int width, int height)> onViewSize;
    void refresh();

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void aspectLeft();
    void setAspect(const std::string& text);
    Routely& r_;
    QScrollBar *icon_, *fov_, *cone_, *width_, *step_, *size_;
    QCheckBox *fovLines_, *target_;
    QRadioButton *uniform_, *adaptive_;
    QDoubleSpinBox* error_;
    QLabel *stepLabel_, *memoryLabel_, *sizeLabel_;
    QLineEdit* aspect_;
    QPushButton* rebuild_;
    bool loading_ = false;
};

// "About the Routely".
class aboutform : public QDialog {
    Q_OBJECT
  public:
    aboutform(common::Prompter& prompter, QWidget* parent = nullptr);
    static const char* kEmail;
    static const char* kWeb;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    common::Prompter& prompter_;
    QLabel* icon_;
};

// "RouteBounce!".
class pgame : public QDialog {
    Q_OBJECT
  public:
    pgame(common::Prompter& prompter, unsigned seed, QWidget* parent = nullptr);
    BounceGame& game() { return game_; }
    bool running() const;
    void step(); // one timer tick

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void toggle();
    void stop();
    void showBoard();
    common::Prompter& prompter_;
    BounceGame game_;
    QLabel *board_, *computerScore_, *playerScore_;
    QScrollBar *intelligence_, *speed_;
    QPushButton* start_;
    QTimer* timer_;
};

// Double-click on the version label: the game question.
void askFavouriteGame(common::Prompter& prompter, QWidget* parent);

// "&Help": our own pages in the desktop's browser; without them, the note
// that no help is available. `open` opens a file (by default the browser).
// Routely's help page: routely.html in routely-help beside the program, or
// in ../share/doc/routely from it when installed; empty when neither exists.
std::string helpFilePath();
std::string helpFilePath(const std::string& programDir);
// Opens a page in the desktop's web browser; `failed` runs, perhaps some
// seconds later, when none could be started (xdg-open's own answer where it
// is the desktop's opener).
void openInBrowser(const std::string& page, const std::function<void()>& failed);
// F1: opens the help page in the web browser (`open`, else the desktop's);
// without a browser, or without the pages, says where they are.
void showHelp(common::Prompter& prompter, const std::function<bool(const std::string&)>& open = {});
void showHelp(common::Prompter& prompter, const std::function<bool(const std::string&)>& open,
              const std::string& programDir);

} // namespace routely::ui
