// The timeline window: the frame at which the camera passes each control
// point, drawn as a strip whose marks can be dragged, with the boxes to type
// marks, the calculation, its undo and the velocity recalculation that makes
// the path meet an edited timeline.
#pragma once
#include "model/timing.h"
#include "workers/workers.h"

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vistaglide::ui {
class Session;
class TTimeForm;

// The strip (50 pixels high, white).
class TimeGraph : public QWidget {
    Q_OBJECT
  public:
    TimeGraph(TTimeForm& form, QWidget* parent);
    const QImage& picture() const { return image_; }
    void setPicture(QImage img);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    TTimeForm& form_;
    QImage image_;
};

class TTimeForm : public QWidget {
    Q_OBJECT
  public:
    explicit TTimeForm(Session& s);

    // Redraws the strip (or, with the target path edited, marks the
    // timeline stale).
    void RedrawStrip();
    // FrameEdit and TimeEdit from the selection, and the totals.
    void UpdateBoxes();
    // Enables or disables the editing controls by TimelineStale.
    void TimelineStaleChanged();
    // A new or another project: no marks, totals or undo of the one before.
    void ProjectReplaced();
    // The frame rate the strip's times are shown at: the one the marks were
    // calculated at, also after the rate changed and the marks went stale.
    double StripFrameRate() const { return calcRate_; }
    // Recalculation settings from the window.
    RecalcSettings Settings() const;

    void CalcButtonClick();
    void UndoButtonClick();
    void ApplyButtonClick();
    void FrameEditExit();
    void TimeEditExit();

    // Strip mouse, in strip pixels.
    void StripMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint at);
    void StripMouseMove(Qt::MouseButtons buttons, QPoint at);
    void StripMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint at);
    // x of a frame mark on the strip.
    int MarkX(std::int32_t frame) const;

    TimeGraph* Strip = nullptr;
    QPushButton* CalcButton = nullptr;
    QPushButton* UndoButton = nullptr;
    QPushButton* ApplyButton = nullptr;
    QComboBox* RangeBox = nullptr;
    QLineEdit* FrameEdit = nullptr;
    QLineEdit* TimeEdit = nullptr;
    QLineEdit* TotalFramesEdit = nullptr;
    QLineEdit* TotalTimeEdit = nullptr;
    QLabel* FrameLabel = nullptr;
    QLabel* TimeLabel = nullptr;
    QLabel* TotalFramesLabel = nullptr;
    QLabel* TotalTimeLabel = nullptr;
    QGroupBox* RecalcGroup = nullptr;
    QSpinBox* IterationEdit = nullptr;
    QSpinBox* ToleranceEdit = nullptr;
    QSpinBox* IterPerPointEdit = nullptr;
    QCheckBox* FullSearchBox = nullptr;
    QLabel* WarningLabel = nullptr;

    void setVisible(bool visible) override;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void entry(QLineEdit* e, bool timeBox);
    void showTotals();
    bool onStrip() const;
    Session& s_;
    TimelineUndo undo_;
    bool applying_ = false;
    double calcRate_ = 0.04;
    bool pressed_ = false;
    bool dragging_ = false;
    int pressX_ = 0, prevX_ = 0;
    QElapsedTimer lastMove_;
};

} // namespace vistaglide::ui
