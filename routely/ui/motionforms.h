// The motion dialogs: vehicle cam, sun and cloud movement, and the
// field-of-view calculator. Each shows the engine's settings when it opens
// and stores every change in them at once.
#pragma once
#include "routely/dialogs.h"
#include "routely/routely.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTimer;

namespace routely::ui {

class vecaform : public QDialog {
    Q_OBJECT
  public:
    explicit vecaform(Routely& r, QWidget* parent = nullptr);
    // The "&Vehicle Cam" menu's check mark follows the box.
    std::function<void(bool)> onEnabledChanged;
    void refresh(); // from the engine's settings

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void hoverChanged();
    Routely& r_;
    QCheckBox* enable_;
    QRadioButton *hover_, *real_;
    QLabel* wheelLabel_;
    QLineEdit *wheel_, *height_, *length_, *bankSmooth_, *pitchSmooth_;
};

class sunform : public QDialog {
    Q_OBJECT
  public:
    explicit sunform(Routely& r, QWidget* parent = nullptr);
    std::function<void(bool)> onMovesChanged;
    void refresh();
    bool previewing() const;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void setMoves(bool on);
    void togglePreview();
    void stopPreview();
    void previewStep();
    void drawDials(double altitude, double heading, bool lines);
    Routely& r_;
    QCheckBox *moves_, *opposite_;
    QLineEdit *startHead_, *startAlt_, *endHead_, *endAlt_;
    QPushButton *preview_, *ok_;
    QLabel *altDial_, *headDial_;
    QTimer* timer_;
    int step_ = 0;
    double sh_ = 0, sa_ = 0, eh_ = 0, ea_ = 0;
};

class cloudform : public QDialog {
    Q_OBJECT
  public:
    explicit cloudform(Routely& r, QWidget* parent = nullptr);
    std::function<void(bool)> onMovesChanged;
    void refresh();

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void setMoves(bool on);
    void slidersChanged();
    Routely& r_;
    QCheckBox* moves_;
    QScrollBar *speed_, *direction_;
    QLabel *speedLabel_, *directionLabel_, *picture_;
    bool loading_ = false;
};

class calcform : public QDialog {
    Q_OBJECT
  public:
    explicit calcform(Routely& r, QWidget* parent = nullptr);
    // "&Copy to current point": the zoom text for the main window's box.
    std::function<void(const std::string&)> copyZoom;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void load(const FovBoxes& b);
    Routely& r_;
    QLineEdit *zoom_, *focal_, *fov_;
    QPushButton* copy_;
};

} // namespace routely::ui
