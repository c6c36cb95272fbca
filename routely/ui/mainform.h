// Routely's main window: the point list and point data of the edited path,
// the path options, the legend of the map colours, the status line and the
// menus. The map and the height graph are windows of their own beside it.
#pragma once
#include "common/prompter.h"
#include "routely/mapview.h"
#include "routely/routely.h"

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;

namespace routely::ui {

class MapForm;
class heightform;
class liteform;
class povrenderform;

class MainForm : public QMainWindow {
    Q_OBJECT
  public:
    // Commands served by the preview, 3-D and small dialog windows. Their
    // menu items (and the "&Preview Animation" button, and the hidden game
    // on the version label) are present and disabled until a handler is
    // attached.
    enum class Command {
        PreviewAnimation,     // button Command2
        MakeMovie,            // "&Make Movie Sequence"
        VisualizationOptions, // "&Visualization Options" (refuses without a terrain first)
        CloudMovement,        // "&Cloud Movement" (checkable)
        SunMovement,          // "&Sun Movement" (checkable)
        VehicleCam,           // "&Vehicle Cam" (checkable)
        GeneralOptions,       // "&General Options"
        GlobalChange,         // "Global Change &Menu"
        FovCalculator,        // "&FOV Calculator"
        Help,                 // "&Help"
        About,                // "&About"
        HiddenGame,           // double-click on the version label
    };
    static constexpr int kCommandCount = 12;

    explicit MainForm(common::Prompter& prompter, QWidget* parent = nullptr);
    ~MainForm() override;

    routely::Routely& engine() { return r_; }
    common::Prompter& prompter() { return prompter_; }
    MapForm* mapForm() const { return map_.get(); }
    heightform* heightForm() const { return graph_.get(); }
    liteform* lightingControl() const { return lite_.get(); }

    // Enables a command and runs `handler` for it.
    void attachCommand(Command c, std::function<void()> handler);
    // The menu item of a command (nullptr for the button and the game).
    QAction* commandAction(Command c) const;
    // A menu item by its object name ("mnuNewPath", ...).
    QAction* action(const QString& objectName) const;

    // Shows the engine's state again: point list, boxes, check boxes, option
    // buttons, water button, map overlay and height graph. Dialogs that
    // change the engine call it when they close.
    void refresh();
    void setStatus(const QString& text);
    QString statusText() const;
    // "OpenGL Enabled" or "OpenGL Disabled".
    void setOpenGLStatus(bool enabled);
    bool heightGraphChecked() const;
    // The program folder with a trailing separator.
    const std::string& programFolder() const { return programFolder_; }
    // First dialog of a run: the default folder from the options, then none.
    std::string initialOpenDir();
    std::string initialSaveDir();

    // The "Image Save Location" choice for a script (or the movie, without
    // "Same Path as Script File"): folder + separator + base name, or
    // nothing when cancelled. Replaced by tests.
    std::function<std::optional<std::string>(const std::string& scriptPath, bool allowSamePath)>
        chooseImageBase;
    // The folder choice ("Select Path") with its text. Replaced by tests.
    std::function<std::optional<std::string>(const std::string& text)> chooseFolder;
    // The screen's free area the windows are arranged in (the primary
    // screen's unless set; tests set other screens).
    std::function<QRect()> screenAreaOverride;
    QRect screenArea() const;
    // Runs the lighting control modally. Replaced by tests.
    std::function<void(liteform&)> runLightingControl;
    // Runs "Render Flight with POV-Ray" modally. Replaced by tests.
    std::function<void(povrenderform&)> runPovRender;

    // The commands of the menus.
    void NewPath();
    void OpenTerrain();
    // Opens a file named on the command line (as a desktop's file manager passes it): a terrain
    // is read at once; a path file needs a terrain first, as from the menu.
    void OpenFile(const std::string& path);
    void OpenPathFile();
    void SaveScript();
    void SavePathFile();
    void SavePovScene();
    void RenderPovFlight();
    void View2x();
    void View50();
    void CoordinateWindows();
    void OverlayPaths();
    void HeightGraph();
    void WaterLevel();
    void ReliefMap();
    void LightingControl();
    void ComputeFrames();
    void TerrainStatistics();

    // Reads a terrain; on success the map window is shown and painted and
    // the paths are empty. A failure keeps the previous terrain and paths.
    bool ReadTerrain(const std::string& path);
    // Paints the map (and with the speed test on, tells how long it took).
    void DrawMap();

  signals:
    // A terrain was loaded (the 3-D view rebuilds its model).
    void terrainLoaded();
    // "E&xit" was confirmed: the program ends (the 3-D view lets go of
    // OpenGL first).
    void exiting();

  protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    void buildMenus();
    void buildControls();
    QAction* addCommand(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                        std::function<void()> handler);
    void runCommand(Command c);
    void curvesUpdated();
    void syncControls();
    void boxLeft(int box);
    void listClicked(int row);
    void addModeChosen();
    void setView(routely::MapView v);
    void toggleView(routely::MapView v, QAction* item);
    void applyLight();
    void forwardKey(QKeyEvent* e);
    // Sizes and places the main window, the map and the height graph (the
    // graph's place is kept for its reset) with the frames as known now.
    void placeWindows();
    // The window manager framed one of them differently than guessed: they
    // are placed again with the frame it has.
    void frameLearned(const QWidget* w);
    bool isMenuShortcut(const QKeyEvent* k) const;
    // Keeps the menu shortcuts from the text boxes and lists of these windows.
    class ShortcutGuard : public QObject {
      public:
        explicit ShortcutGuard(MainForm& form) : form_(form) {}
        bool eventFilter(QObject* watched, QEvent* e) override;

      private:
        MainForm& form_;
    };
    std::unique_ptr<ShortcutGuard> shortcutGuard_;

    common::Prompter& prompter_;
    routely::Routely r_;
    std::string programFolder_;
    bool firstOpen_ = true, firstSave_ = true;
    bool syncing_ = false;
    bool speedTest_ = false;
    bool wasMinimized_ = false;
    QPoint graphPlace_;
    bool placedAtStart_ = false;
    // The frames the windows were last placed with: main, map, graph.
    std::array<QMargins, 3> placedFrames_{};

    std::unique_ptr<MapForm> map_;
    std::unique_ptr<heightform> graph_;
    std::unique_ptr<liteform> lite_;
    std::array<std::function<void()>, kCommandCount> handlers_{};
    std::array<QAction*, kCommandCount> commandActions_{};

    // Menu items with check marks.
    QAction* mnu2x = nullptr;
    QAction* mnu50 = nullptr;
    QAction* mnuOverlay = nullptr;
    QAction* mnuHeightGraph = nullptr;
    QAction* mnuRelief = nullptr;

    QRadioButton* Option1 = nullptr; // change / select
    QRadioButton* Option2 = nullptr; // add
    QRadioButton* Option3 = nullptr; // camera path
    QRadioButton* Option4 = nullptr; // LookAt path
    QCheckBox* Check1 = nullptr;     // use a LookAt path
    QCheckBox* Check2 = nullptr;     // auto-banking
    QCheckBox* Check3 = nullptr;     // looping
    QPushButton* Command1 = nullptr; // delete
    QPushButton* Command2 = nullptr; // preview
    QPushButton* Command3 = nullptr; // water level
    QPushButton* Command4 = nullptr; // insert
    QListWidget* pointlist = nullptr;
    // X, Y, banking, speed, zoom, absolute height, height above terrain.
    std::array<QLineEdit*, 7> boxes_{};
    std::array<QLabel*, 7> boxLabels_{};
    QLabel* statusbar = nullptr;
    QLabel* versionLabel = nullptr;
    QLabel* openGLLabel = nullptr;
    QLabel* Image1 = nullptr;
};

} // namespace routely::ui
