// The progress dialog in front of every worker: the caption of the worker's
// kind, a gauge, a label and "Cancel".
#pragma once
#include "workers/workers.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vistaglide::ui {
class Session;

class TProgressForm : public QDialog {
    Q_OBJECT
  public:
    explicit TProgressForm(Session& s);

    // Shows the dialog (without blocking) for a worker of this kind.
    void ShowFor(WorkerKind kind);
    void CloseDialog();
    void WorkerProgress(WorkerKind kind, int value);
    void WorkerLabel(WorkerKind kind, const QString& text);
    void CancelButtonClick();
    // The kind of worker the dialog shows (None while closed).
    WorkerKind shownKind() const { return shown_; }

    QProgressBar* ProgressGauge = nullptr;
    QLabel* ProgressLabel = nullptr;
    QPushButton* CancelButton = nullptr;

  protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    Session& s_;
    WorkerKind shown_ = WorkerKind::None;
};

} // namespace vistaglide::ui
