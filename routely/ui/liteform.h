// "3-D Lighting Control": the direction and intensity of the relief light
// of the map.
#pragma once
#include "routely/mapview.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QRadioButton;

namespace routely::ui {

class liteform : public QDialog {
    Q_OBJECT
  public:
    explicit liteform(QWidget* parent = nullptr);

    int direction() const { return direction_; }
    int intensity() const { return intensity_; }
    routely::ReliefLight light() const { return routely::lightOffset(direction_, intensity_); }
    // Called by "&Apply" (the map is repainted).
    std::function<void()> onApply;
    // True while a choice waits for "&Apply".
    bool pending() const;
    QPushButton* applyButton() const { return Command1; }
    // Back to direction 0 at intensity 1 with "&Apply" off (start-up).
    void resetChoice();

  private:
    void chosen();

    int direction_ = 0, intensity_ = 1;
    QButtonGroup* directions_ = nullptr;
    QButtonGroup* intensities_ = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QCheckBox* Check1 = nullptr;
};

} // namespace routely::ui
