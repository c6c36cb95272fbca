// The main window of the world file editor: the file and terrain lists, the
// layer preview and render buttons on the left; the pages "Tune", "Edit",
// "Terrain", "Animation" and "Rendering" on the right.
#pragma once
#include "common/prompter.h"
#include "render/terragen.h"
#include "tagfile/tagfile.h"
// The pages: the window's members point at them (and so at their controls).
#include "ui/animationpage.h"
#include "ui/editpage.h"
#include "ui/leftpanels.h"
#include "ui/renderingpage.h"
#include "ui/tagtreeview.h"
#include "ui/terrainpage.h"
#include "ui/tunepage.h"

#include <QMainWindow>
#include <QRect>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QActionGroup;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTableWidget;
class QTabWidget;
class QTimer;
class QTreeWidgetItem;
class QUndoGroup;
class QUndoStack;

namespace worldtuner::ui {

class PreviewImage;
class tTGFileView;
class tTagTreeView;
class TAnim;
class TBlend;
class TComplicate;
class TFarmPanel;
class TOptionsDlg;
class TPreviewWindow;
class TRenderView;
class TRescale;
class TTerrainViewer;

class TTune : public QMainWindow {
    Q_OBJECT
  public:
    struct Setup {
        common::Prompter* prompter = nullptr;
        worldtuner::RenderEnvironment* env = nullptr; // none: the program's own
        std::string iniPath; // empty: wt.ini beside the program or in the config folder
        std::string version; // the suite's version, shown in the caption
    };
    explicit TTune(Setup setup);
    ~TTune() override;

    // ---- left panel
    QLabel* WebLabel;
    TRenderSettingsGroup* RenderSettings;
    QCheckBox* OverrideBox;
    QLineEdit* WidthBox;
    QLineEdit* HeightBox;
    QSlider* DetailSlider;
    QCheckBox* BlendedDetailBox;
    QPushButton* RenderImageButton;
    QPushButton* RenderTerrainButton;
    QPushButton* RenderCloudscapeButton;
    QComboBox* PreviewChoice;
    QLabel* PreviewDescription;
    PreviewImage* TerraPreview1;
    QSlider* WaterSlider;
    QCheckBox* BigPreview;
    TPreviewPanel* PreviewPanel; // the preview's choice, picture, slider, description and "Big Preview"
    QLabel* DragLabel;
    QPushButton* UpButton;
    QPushButton* DownButton;
    QPushButton* DeleteButton;
    tTGFileView* TerraFiles1;
    QLabel* TerrainFilesLabel;
    tTGFileView* TerrainFiles;
    QPushButton* LoadDirButton;
    TFileListsPanel* FileLists; // the file list and the terrain list with their buttons
    QSplitter* Splitter1;

    // ---- pages
    QTabWidget* PageControl1;
    TTunePage* TuneSheet;
    TEditPage* EditSheet;
    TTerrainPage* TerrainSheet;
    TAnimationPage* AnimationSheet;
    TRenderingPage* RenderingSheet;
    // Tune
    QStackedWidget* TuneGroups;
    QLabel* TuneHint; // what the page offers, when the selection has no group
    QGroupBox* SurfaceGroup;
    QPushButton* RescaleButton;
    QGroupBox* WorldGroup;
    QPushButton* HalveScaleButton;
    QPushButton* DoubleScaleButton;
    QPushButton* LoadInTerragenButton;
    TAtmosphereGroup* AtmosGroup;
    std::array<QFrame*, 3> HazePanels{};
    std::array<QLabel*, 3> HalfHeightLabels{};
    std::array<QLabel*, 3> DensityLabels{};
    QWidget* HazeArea;
    QLineEdit* CloudXBox;
    QLineEdit* CloudYBox;
    QPushButton* StoreCloudButton;
    QLabel* ContactLabel;
    // Edit
    QLineEdit* TagFilter;
    tTagTreeView* TagView1;
    TCurrentItemPanel* CurrentItem;
    QTableWidget* ValueGrid;
    QPushButton* SetButton;
    QPushButton* PickColourButton;
    // Terrain
    QGroupBox* CurrentTerrain;
    QLabel *TerrainSize, *BaseHeight, *HeightScale, *HeightRange;
    QLabel* NoTerrainLabel;
    QPushButton* LoadTerrainButton;
    QPushButton *FlipNSButton, *FlipEWButton, *FlipUDButton;
    QPushButton* StorePathButton;
    QPushButton* EditTerrainButton;
    // Animation
    QPlainTextEdit* AnimLog;
    QLineEdit* ScriptPathBox;
    QPushButton* ScriptBrowseButton;
    QPushButton* StartFramesButton;
    QPushButton* AbortFramesButton;
    TFarmPanel* FarmPanel = nullptr; // one or two renderers, or a farm
    // Rendering
    QRadioButton* UseTerrainSize;
    QRadioButton* UseLandscapeSize;
    QLineEdit* LandscapeSizeBox;
    QTabBar* RenderKindTabs;
    QCheckBox* OverrideAtmos;
    QLabel* AccuracyLabel;
    QSlider* AccuracySlider;
    QLabel* ShadingLabel;
    QSlider* ShadingSlider;
    QCheckBox* SimpleWater;
    QCheckBox* NoWater;

    // ---- status bar: 0 altitude, 1 water, 5 tag under the mouse, 6 value
    // as characters, 7 value as bytes
    std::array<QLabel*, 8> StatusPanels{};
    QString panelText(int i) const;

    // ---- menus
    QMenu *FileMenu, *EditMenu, *LayerMenu, *ViewMenu, *PreviewMenu, *TerrainMenu, *AnimateMenu, *OptionsMenu;
    QAction *NewAction, *OpenAction, *OpenSurfaceAction, *OpenWorldAction, *OpenAtmosAction, *CompareAction,
        *LoadDirectoryAction, *SaveAsAction, *CloseAction, *CloseAllAction, *ExitAction;
    // Edit > "Undo <edit>" (Ctrl+Z) and "Redo <edit>" (Ctrl+Shift+Z) of the selected file.
    QAction *UndoAction, *RedoAction;
    QAction *LayerSaveAsAction, *WriteTextAction, *WriteSurfaceInfoAction, *MoveUpAction, *MoveDownAction,
        *CloneAction, *DeleteLayerAction, *DeleteChildrenAction, *RescaleAction, *BlendNextAction,
        *BlendChildAction, *ComplicateAction, *LayerDeleteAction;
    QAction *TagsAction, *TreeHackingAction;
    QAction *NoPreviewAction, *FastPreviewAction, *DetailedPreviewAction, *QualityPreviewAction,
        *ShadowAction;
    QAction *OpenTerrainAction, *SaveTerrainAction, *CloseAllTerrainsAction;
    QAction *CreateAnimationAction, *LoadFramesAction, *RenderFrameAction, *RenderAllAction,
        *StopRenderAction, *SingleProcessorAction, *DualProcessorAction, *DashSwitchesAction;
    QAction *HideTerragenAction, *PreferencesAction, *LoadInTerragenAction;
    QMenu* HelpMenu;
    QAction* HelpAction; // F1 in every window of the program

    // ---- other windows
    TTerrainViewer* TerrainViewer;
    TPreviewWindow* PreviewWindow = nullptr; // made by the preview side
    TAnim* Anim;
    TBlend* Blend;
    TComplicate* ComplicateDlg;
    TRescale* Rescale;
    TOptionsDlg* OptionsDlg;

    // ---- renderers
    std::unique_ptr<worldtuner::TTerragen> Terragen1;
    std::unique_ptr<worldtuner::FrameQueue> Frames;
    QTimer* FrameTimer;
    QTimer* PreviewTimer;
    // The render windows opened so far (closed ones remove themselves).
    std::vector<TRenderView*> RenderViews;

    // ---- model access
    worldtuner::RenderEnvironment& Environment() { return env_; }
    common::Prompter& Prompter() { return prompter_; }
    const worldtuner::WtOptions& Options() const;
    // The settings of the "Render Settings" group and the "Rendering" page.
    worldtuner::RenderSettings CurrentRenderSettings() const;
    worldtuner::tTagFile* SelectedFile() const;
    worldtuner::tTagFile* SelectedTerrainFile() const;
    worldtuner::tMapTree* SelectedTerrain() const;

    // ---- edits: every change of an open file's tree is a command on that
    // file's undo stack; a file has unsaved changes while its stack is not
    // at the state last loaded or saved.
    QUndoGroup* UndoGroup;
    // Runs a change of a file's tree as one command. A change that fails
    // leaves the tree as it was (the views show it again) and its error passes on.
    void RunEdit(worldtuner::tTagFile* file, const std::string& name, const std::function<void()>& change);
    QUndoStack* UndoStackOf(const worldtuner::tTagFile* file);
    bool IsModified(const worldtuner::tTagFile* file) const;
    // Asks Save / Discard / Cancel for each file with unsaved changes; false
    // when the user cancelled (or a save failed): nothing is to be closed then.
    bool ConfirmClose(const std::vector<worldtuner::tTagFile*>& files);
    // Writes a file under its own name (Save As for a new file); false when
    // it was not written.
    bool SaveFile(worldtuner::tTagFile* file);
    // Where the selection stands in a file, to find it again in another tree.
    struct SelectionPlace {
        bool InFile = false; // the selection lies in this file
        bool OnNode = false; // a node below the file node is selected
        std::string Node;    // its path in the tree
        bool OnTag = false;  // a tag of the tag view is selected
        std::string Tag;
    };
    SelectionPlace PlaceOfSelection(const worldtuner::tTagFile* file) const;
    // Shows a file again after its tree was replaced (an undo or redo, a
    // failed edit), selecting what was selected where it can be found.
    void ShowReplacedTree(worldtuner::tTagFile* file, const SelectionPlace& place);
    // The caption: the selected file, its mark of unsaved changes and the program.
    void UpdateTitle();

    // ---- commands
    // Opens files as File > "Open..." does (terrains to the terrain list).
    void OpenFiles(const std::vector<std::string>& names);
    // Loads one file into the right list; an error goes up to the caller.
    QTreeWidgetItem* LoadFile(const std::string& name);
    void FileNewClick();
    void FileOpenClick(int filterIndex, const std::string& defaultExt);
    void CompareWithClick();
    void LoadDirectoryClick();
    void LoadDirButtonClick();
    void SaveAsClick();
    void CloseClick();
    void CloseAllClick();
    void LayerSaveAsClick();
    void WriteTextClick();
    void WriteSurfaceInfoClick();
    void MoveClick(bool up);
    void CloneClick();
    void DeleteClick();
    void DeleteChildrenClick();
    void RescaleClick();
    void BlendClick(bool child);
    void ComplicateClick();
    void TagsClick();
    void TreeHackingClick();
    void SaveTerrainClick();
    void FlipClick(int mode);
    void StorePathClick();
    void EditTerrainClick();
    void ScaleWorldClick(double factor);
    void StoreCloudClick();
    void SetClick();
    void PickColourClick();
    void PreferencesClick();
    // Renders.
    void RenderImageClick();
    void RenderTopViewClick(bool cloudscape);
    void LoadInTerragenClick();
    void RenderFrameClick();
    void StartFramesClick();
    void AbortFramesClick();
    void FrameTimerTimer();

    // The selection handlers.
    void TerraFiles1Change();
    void TerrainFilesChange();
    void TagView1Change();
    void ShowTerrainPage();
    // Shows the log of the frame queue on the "Animation" page.
    void ShowAnimLog();
    // The pages show the options kept in the settings file: "Rendering" the
    // overrides of its chosen kind of render, "Animation" the render farm.
    void ShowStoredOptions();

    // Help > "Worldtuner Help" (F1): the help pages in a web browser.
    void HelpClick();
    // The first page of the help: beside the program in "worldtuner-help",
    // else where an installation puts it (share/doc/worldtuner).
    std::string HelpPage() const;
    // The folder the program lies in (tests set another).
    std::string ProgramDir;
    // Opens a page in the web browser; false when none could show it.
    std::function<bool(const std::string&)> openPage;

    // Test hooks: the colour dialog, and a dialog's answer instead of its
    // modal loop (return false for Cancel).
    std::function<std::optional<unsigned>(unsigned)> chooseColour;
    std::function<bool(QDialog&)> runDialog;
    // The screen area the other windows open in (empty: the available area
    // of the main window's screen).
    QRect ScreenArea;

    // ---- preview side (drawing, choice, water slider, big preview)
    void PreviewChoiceChange();
    void WaterSliderChange();
    // The water level the preview draws (the slider shows it within its range).
    double WaterLevel = 0;
    void SetWaterLevel(double level);
    void BigPreviewClick();
    void PreviewMenuClick();
    void PreviewTimerTimer();
    void PreviewMouseMove(int x, int y);
    // The selection handlers hand the preview its surface layer (or none)
    // and the selected terrain.
    void PreviewSelection(worldtuner::tTagTree* surface);
    void ClearPreviews();
    // The surface layer last handed to the preview, shown again when the
    // preview choice changes; none after ClearPreviews.
    worldtuner::tSurfaceTree* PreviewLayer = nullptr;
    // After a flip: the mini preview in its terrain mode.
    void PreviewTerrainChanged();

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void buildLeftPanel(QWidget* panel);
    void buildPages();
    void buildMenus();
    void buildStatusBar();
    void setupPreviewSide();
    // Runs a command; an error is shown in a message box and the window goes on.
    void guard(const std::function<void()>& f);
    bool execDialog(QDialog& d);
    void fillAtmosphereGroup(worldtuner::tTagTree* atli);
    void setFileCommandsEnabled(bool on);
    // Closes every file of the file list after asking for their unsaved
    // changes; false when the user keeps them.
    bool closeAllFiles();
    // Back to the water level of the start, where the world it came from is closed.
    void forgetWaterLevel();
    void refreshSelectedFile(worldtuner::tTagTree* select = nullptr);
    // The tag view shows a branch of the selected file; showing the same
    // place of the same file again (after a save, an edit, an undo, a new
    // filter) keeps the tag selected there, the collapsed branches and the
    // scroll position.
    void showTagView(worldtuner::tTagTree* tree);
    void keepTagViewState();
    void reselect();
    TRenderView* newRenderView();
    // Sizes and moves a window about to open clear of this one and of the
    // other open windows.
    void placeWindow(QWidget* window, QSize least, bool square = false, int squareExtra = 0);
    worldtuner::tTagTree* selectedWorldRoot() const;
    std::vector<worldtuner::QueueFile> queueFiles() const;
    // The folder for the generated files of the selected world.
    std::string generatedFilesFolder() const;
    common::FileDialog openDialog(int filterIndex, const std::string& defaultExt) const;

    void modifiedChanged(const worldtuner::tTagFile* file);
    struct TagViewPlace {
        const worldtuner::tTagFile* File = nullptr;
        std::string Path; // of the shown branch in the file's tree
        bool operator==(const TagViewPlace&) const = default;
    };
    TagViewPlace shownTagPlace_;
    TagViewPlace keptTagPlace_;
    tTagTreeView::ViewState keptTagState_;
    // Told of a tree about to be freed: the frame queue, the previews and the
    // terrain viewer let go of it.
    void forgetTree(const worldtuner::tTagTree* tree);
    bool isOpenTerrain(const worldtuner::tTagTree* tree) const;
    // A terrain shown again after its tree was replaced.
    void showReplacedTerrain(worldtuner::tTagFile* file);
    bool viewerLostTerrain_ = false;
    bool saveFileAs(worldtuner::tTagFile* file);
    // Files of the list that hold the same file as `path`.
    worldtuner::tTagFile* openFileNamed(const std::string& path) const;

    common::Prompter& prompter_;
    worldtuner::RenderEnvironment& env_;
    std::map<const worldtuner::tTagFile*, QUndoStack*> stacks_;
    QString programCaption_;
    std::string lastFolder_; // where the file dialogs start
    void rememberFolder(const std::string& chosen);
    // Asks which folder to load (none when cancelled); a folder that does not exist is an error.
    std::optional<std::string> askFolder(const std::string& title);
};

} // namespace worldtuner::ui
