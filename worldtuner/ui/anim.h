// The window "Anim": morph animations between two worlds, shown frame by
// frame in a grid and saved as one world file per frame.
#pragma once
#include "common/prompter.h"
#include "morph/morphtree.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTableWidget;

namespace worldtuner::ui {

class tTGFileView;
class tTagTreeView;

class TAnim : public QMainWindow {
    Q_OBJECT
  public:
    TAnim(common::Prompter& prompter, QWidget* parent = nullptr);
    ~TAnim() override;

    tTGFileView* WorldDisplay1;
    tTagTreeView* TagView;
    QSpinBox* FramesBox;
    QListWidget* ListBox1;
    QComboBox* PropBox;
    QLineEdit* FromBox;
    QLineEdit* ToBox;
    QLineEdit* StartFrameBox;
    QLineEdit* EndFrameBox;
    QTableWidget* FrameView;
    QAction *LoadWorldAction, *SaveAction, *RenderAction, *MorphAction, *DumpAction, *WorldtunerAction;

    std::unique_ptr<worldtuner::tAnimation> Animation;
    // View > "Worldtuner": shows the main window.
    std::function<void()> ShowMain;
    // The folder "diffs.txt" goes to (empty: the current one).
    std::string DiffsFolder;

    // Loads a world into the list; false when it is not a world.
    bool LoadWorld(const std::string& path);
    void LoadWorldClick();
    void MorphFramesClick();
    void SaveClick();
    void DumpMorphClick();
    void ListBox1Click();

  private:
    void fillGrid();
    common::Prompter& prompter_;
};

} // namespace worldtuner::ui
