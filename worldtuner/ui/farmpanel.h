// The choice of what renders the frame queue, on the "Animation" page: one
// or two renderers (the Animate menu's "Single processor" and "Dual
// processor"), this computer's processors, or a Slurm partition with the
// most tasks at once; and the frames sent to a farm, each with its state and,
// once it has one, its log.
#pragma once
#include "common/jobs.h"
#include "common/prompter.h"
#include "render/options.h"

#include <QGroupBox>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace worldtuner {
class FrameQueue;
}

namespace worldtuner::ui {

class TFarmPanel : public QGroupBox {
    Q_OBJECT
  public:
    explicit TFarmPanel(common::Prompter& prompter, QWidget* parent = nullptr);

    // The queue whose farm runs the panel shows, and the menu's choices of
    // one or two renderers, which its first two buttons follow and set.
    void Bind(worldtuner::FrameQueue* frames, QAction* singleProcessor, QAction* dualProcessor);
    // The farm chosen; none for one or two renderers.
    std::optional<common::jobs::Farm> ChosenFarm() const;
    // The choice as the program's options keep it.
    worldtuner::FarmChoice Choice() const;
    // The choice kept with the program's options: every change of the
    // controls is stored there, and ShowStoredChoice shows it.
    worldtuner::FarmChoice* Stored = nullptr;
    void ShowStoredChoice();
    // Shows the frames of the last farm run and their states (the queue's
    // repaint); follows the run while it goes.
    void ShowFrames();
    // The log of the selected frame.
    void ShowLogClick();

    QRadioButton* OneRendererRadio;
    QRadioButton* TwoRenderersRadio;
    QRadioButton* LocalFarmRadio;
    QSpinBox* LocalAtOnceBox;
    QRadioButton* SlurmRadio;
    QLineEdit* PartitionBox;
    QSpinBox* SlurmAtOnceBox;
    QLabel* FarmStatus;
    QTreeWidget* FarmFrameList;
    QPushButton* FarmLogButton;
    QTimer* FarmTimer; // follows a farm run

  private:
    void choiceChanged();
    void storeChoice();
    void enableControls();
    int selectedFrame() const;

    common::Prompter& prompter_;
    worldtuner::FrameQueue* frames_ = nullptr;
    QAction* single_ = nullptr;
    QAction* dual_ = nullptr;
    bool showing_ = false;             // while the stored choice is being shown
    bool computerCountChosen_ = false; // the user set "at most" for this computer
};

} // namespace worldtuner::ui
