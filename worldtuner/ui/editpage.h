// The page "Edit" of the main window: the tag filter, the tag view of the
// selection and the group "Current Item" with the value grid of the tag
// selected there.
#pragma once
#include "view/viewmodel.h"

#include <QGroupBox>
#include <QWidget>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace worldtuner::ui {

class tTagTreeView;

// The group "Current Item": one row per element of the selected value,
// "Set" and "Pick Colour". Enter in the grid runs "Set".
class TCurrentItemPanel : public QGroupBox {
    Q_OBJECT
  public:
    explicit TCurrentItemPanel(QWidget* parent = nullptr);

    QTableWidget* ValueGrid;
    QPushButton* SetButton;
    QPushButton* PickColourButton;

    // An empty, disabled grid under the caption.
    void Clear(const QString& caption);
    // The rows of a value; a colour's grid takes the colour, with text that
    // stays readable on it.
    void ShowValues(const worldtuner::LeafValuesView& values);
    // The texts of the rows, a cell still open for typing included.
    std::vector<std::string> Rows();

  signals:
    void setClicked();
    void pickColourClicked();
};

class TEditPage : public QWidget {
    Q_OBJECT
  public:
    explicit TEditPage(QWidget* parent = nullptr);

    QLineEdit* TagFilter;
    tTagTreeView* TagView1;
    TCurrentItemPanel* CurrentItem;
};

} // namespace worldtuner::ui
