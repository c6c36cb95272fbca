// "Render Flight with POV-Ray": writes the flight as a POV-Ray animation into
// a folder and renders its frames on this computer (N at once) or on a Slurm
// cluster, with progress and Cancel; the frames folder is offered at the end.
#pragma once
#include "common/jobs.h"
#include "common/prompter.h"
#include "routely/povanim.h"
#include "routely/routely.h"

#include <QDialog>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QCheckBox;

namespace routely::ui {

class povrenderform : public QDialog {
    Q_OBJECT
  public:
    povrenderform(routely::Routely& r, common::Prompter& prompter, QWidget* parent = nullptr);
    ~povrenderform() override;

    // The folder choice ("..."); replaced by tests.
    std::function<std::optional<std::string>()> chooseFolder;
    // Shows the frames folder at the end; replaced by tests.
    std::function<void(const std::string&)> openFolder;
    // The POV-Ray program (a name on PATH or a path).
    std::string povray = "povray";

    bool rendering() const { return worker_.joinable(); }
    // The last run's result, once it has ended.
    const common::jobs::RunResult& result() const { return result_; }

  signals:
    // A run ended (done, failed or cancelled).
    void finished();

  protected:
    void reject() override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void cmdBrowseClick();
    void cmdRenderClick();
    void cmdCancelClick();
    void taskChanged(int index, int state);
    void runEnded();
    void setEditable(bool on);

    routely::Routely& r_;
    common::Prompter& prompter_;
    routely::PovAnimation anim_;
    common::jobs::RunResult result_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    int done_ = 0, failed_ = 0, running_ = 0, queued_ = 0;
    std::vector<int> states_;

    QLineEdit* txtFolder = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QSpinBox* spnWidth = nullptr;
    QSpinBox* spnHeight = nullptr;
    QSpinBox* spnFirst = nullptr;
    QSpinBox* spnLast = nullptr;
    QCheckBox* chkSmooth = nullptr;
    QRadioButton* optLocal = nullptr;
    QSpinBox* spnAtOnce = nullptr;
    QRadioButton* optSlurm = nullptr;
    QLineEdit* txtPartition = nullptr;
    QProgressBar* prgFrames = nullptr;
    QLabel* lblProgress = nullptr;
    QPushButton* cmdRender = nullptr;
    QPushButton* cmdCancel = nullptr;
};

} // namespace routely::ui
