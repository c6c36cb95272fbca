/*
 * Builds the "Edit" page: a tag filter line, the tag tree view and the "Current Item" group, whose
 * one-column grid shows one row per element of the selected value. The panel only shows and reads
 * back rows; it emits setClicked and pickColourClicked for the page's owner to act on. Enter in
 * the grid is caught by an event filter and becomes a deferred setClicked. Rows commits any cell
 * editor still open, so a handler of setClicked reads what was typed.
 */
#include "ui/editpage.h"
#include "common/qt/qtprompter.h"
#include "ui/controls.h"
#include "ui/tagtreeview.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

using common::qs;

namespace worldtuner::ui {

namespace {

// Enter in the value grid runs "Set".
class GridEnter : public QObject {
  public:
    GridEnter(QObject* parent, std::function<void()> f) : QObject(parent), f_(std::move(f)) {}
    // Only Return and Enter key presses are taken; every other event goes on to the grid because
    // the filter returns false.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                // The cell's editor hands its text over once this key is done
                // (its delegate queues that): "Set" runs after it.
                QTimer::singleShot(0, this, f_);
                // Returning true stops the grid's own handling of this key.
                return true;
            }
        }
        return false;
    }

  private:
    std::function<void()> f_;
};

} // namespace

TCurrentItemPanel::TCurrentItemPanel(QWidget* parent) : QGroupBox("Current Item", parent) {
    setObjectName("CurrentItem");
    auto* c = new QHBoxLayout(this);
    // The grid starts with no rows and one column; ShowValues sets the rows and Clear empties them
    // again.
    ValueGrid = new QTableWidget(0, 1, this);
    ValueGrid->setObjectName("ValueGrid");
    ValueGrid->horizontalHeader()->setVisible(false);
    ValueGrid->horizontalHeader()->setStretchLastSection(true);
    ValueGrid->setFixedHeight(130);
    // The filter is a child of the grid, so it is deleted with it; it emits the same setClicked as
    // the Set button.
    ValueGrid->installEventFilter(new GridEnter(ValueGrid, [this] { emit setClicked(); }));
    c->addWidget(ValueGrid, 1);
    auto* buttons = new QVBoxLayout;
    SetButton = MakeButton("Set", "SetButton", this);
    PickColourButton = MakeButton("Pick &Colour", "PickColourButton", this);
    buttons->addWidget(SetButton);
    buttons->addWidget(PickColourButton);
    buttons->addStretch();
    c->addLayout(buttons);
    connect(SetButton, &QPushButton::clicked, this, &TCurrentItemPanel::setClicked);
    connect(PickColourButton, &QPushButton::clicked, this, &TCurrentItemPanel::pickColourClicked);
}

// Everything is disabled, Pick Colour included; only ShowValues, for a colour, enables that button
// again.
void TCurrentItemPanel::Clear(const QString& caption) {
    setTitle(caption);
    ValueGrid->setRowCount(0);
    ValueGrid->setEnabled(false);
    SetButton->setEnabled(false);
    PickColourButton->setEnabled(false);
}

void TCurrentItemPanel::ShowValues(const worldtuner::LeafValuesView& values) {
    // The grid starts from the style's standard Base and Text colours, so the tint of a colour
    // shown before does not stay on a value that is not a colour.
    QPalette pal = ValueGrid->palette();
    pal.setColor(QPalette::Base, ValueGrid->style()->standardPalette().color(QPalette::Base));
    pal.setColor(QPalette::Text, ValueGrid->style()->standardPalette().color(QPalette::Text));
    // setItem takes each new item and deletes any item it replaces in that cell.
    ValueGrid->setRowCount(static_cast<int>(values.Rows.size()));
    for (std::size_t i = 0; i < values.Rows.size(); ++i)
        ValueGrid->setItem(static_cast<int>(i), 0, new QTableWidgetItem(qs(values.Rows[i])));
    // Pick Colour is only enabled below, for a colour; for any other value it keeps its current
    // state.
    ValueGrid->setEnabled(values.Editable);
    SetButton->setEnabled(values.Editable);
    // The palette tints the grid's empty area, and each cell's own brushes tint the rows, with the
    // text colour chosen to stay readable on the colour.
    if (values.IsColour) {
        const QColor colour = ScreenColour(values.Colour);
        const QColor text = ScreenColour(worldtuner::ReadableTextColour(values.Colour));
        pal.setColor(QPalette::Base, colour);
        pal.setColor(QPalette::Text, text);
        for (int row = 0; row < ValueGrid->rowCount(); ++row)
            if (QTableWidgetItem* cell = ValueGrid->item(row, 0)) {
                cell->setBackground(colour);
                cell->setForeground(text);
            }
        PickColourButton->setEnabled(true);
    }
    ValueGrid->setPalette(pal);
}

std::vector<std::string> TCurrentItemPanel::Rows() {
    // A cell still open for typing holds what the user means to store
    // (Enter reaches us before the editor hands its text to the cell).
    // Moving the current cell away makes the view itself commit and close it.
    const QModelIndex editing = ValueGrid->currentIndex();
    if (editing.isValid() && ValueGrid->indexWidget(editing)) {
        ValueGrid->setCurrentIndex(QModelIndex());
        // The same cell becomes current again, so the user's place in the grid is kept.
        ValueGrid->setCurrentIndex(editing);
    }
    std::vector<std::string> rows;
    for (int row = 0; row < ValueGrid->rowCount(); ++row) {
        QTableWidgetItem* cell = ValueGrid->item(row, 0);
        // A row with no item reads as an empty string, so the result always has one entry per grid
        // row.
        rows.push_back(cell ? common::ss(cell->text()) : std::string());
    }
    return rows;
}

// Only lays out the page; it connects no signals of its own.
TEditPage::TEditPage(QWidget* parent) : QWidget(parent) {
    setObjectName("EditSheet");
    auto* v = new QVBoxLayout(this);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel("Tag filter:", this));
    TagFilter = new QLineEdit(this);
    TagFilter->setObjectName("TagFilter");
    TagFilter->setToolTip(
        "Only shows tags starting with this prefix.  Eg: ATLI.CLDL only shows cloud properties");
    filterRow->addWidget(TagFilter, 1);
    v->addLayout(filterRow);
    TagView1 = new tTagTreeView(this);
    TagView1->setObjectName("TagView1");
    // The tag view takes all the spare height; the "Current Item" group keeps its natural height,
    // since its grid is fixed at 130 pixels.
    v->addWidget(TagView1, 1);
    CurrentItem = new TCurrentItemPanel(this);
    v->addWidget(CurrentItem);
}

} // namespace worldtuner::ui
