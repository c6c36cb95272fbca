// The page "Animation" of the main window: the log of the frame queue, the
// script to render the frames with, and the buttons that start and abort
// the rendering of the frames. The main window runs the queue.
#pragma once
#include "common/prompter.h"

#include <QWidget>
#include <string>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace worldtuner::ui {

class TFarmPanel;

class TAnimationPage : public QWidget {
    Q_OBJECT
  public:
    TAnimationPage(common::Prompter& prompter, QWidget* parent = nullptr);

    QPlainTextEdit* AnimLog;
    QLineEdit* ScriptPathBox;
    QPushButton* ScriptBrowseButton;
    QPushButton* StartFramesButton;
    QPushButton* AbortFramesButton;
    TFarmPanel* FarmPanel; // one or two renderers, or a farm

    // Shows the queue's log, scrolled to its end when it changed.
    void ShowLog(const std::vector<std::string>& lines);
    // The script path typed or chosen.
    std::string ScriptPath() const;

  signals:
    void startClicked();
    void abortClicked();

  private:
    void ScriptBrowseClick();
    common::Prompter& prompter_;
};

} // namespace worldtuner::ui
