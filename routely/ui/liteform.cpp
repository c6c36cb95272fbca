/*
 * A modal dialog that offers eight light directions and four intensities. The directions have ids
 * 0 to 7 and sit on a 3 x 3 grid around a "Map" label; the intensities have ids 1 to 4. Each click
 * stores its id and enables Apply, and that enabled state is what pending() reports. Apply
 * disables itself before calling onApply, so pending() tells whether a choice was made after the
 * last Apply.
 */
#include "liteform.h"

#include "titlebar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace routely::ui {

liteform::liteform(QWidget* parent) : QDialog(parent) {
    setObjectName("liteform");
    setWindowTitle("3-D Lighting Control");
    auto* top = new QVBoxLayout(this);

    auto* dirBox = new QGroupBox("Light Direction", this);
    dirBox->setObjectName("Frame1");
    auto* grid = new QGridLayout(dirBox);
    directions_ = new QButtonGroup(this);
    // Each button sits at the compass place of the neighbour that shades a
    // point: 0 north-east, then clockwise to 7 north.
    static const struct {
        const char* caption;
        int row, col;
    } places[8] = {{"NE", 0, 2}, {"E", 1, 2}, {"SE", 2, 2}, {"S", 2, 1},
                   {"SW", 2, 0}, {"W", 1, 0}, {"NW", 0, 0}, {"N", 0, 1}};
    // For example, i = 3 is "S", placed at row 2, column 1, below the centre label.
    for (int i = 0; i < 8; ++i) {
        auto* b = new QRadioButton(places[i].caption, dirBox);
        b->setObjectName(QString("Option1_%1").arg(i));
        // The button's id in the group is its table index, and idClicked hands that id to
        // direction_.
        directions_->addButton(b, i);
        grid->addWidget(b, places[i].row, places[i].col);
    }
    auto* centre = new QLabel("Map", dirBox);
    centre->setAlignment(Qt::AlignCenter);
    grid->addWidget(centre, 1, 1);
    top->addWidget(dirBox);

    auto* intBox = new QGroupBox("Intensity", this);
    intBox->setObjectName("Frame2");
    auto* row = new QHBoxLayout(intBox);
    intensities_ = new QButtonGroup(this);
    for (int i = 1; i <= 4; ++i) {
        auto* b = new QRadioButton(QString::number(i), intBox);
        b->setObjectName(QString("Option2_%1").arg(i));
        // Ids start at 1, so intensity_ takes the number shown in the caption.
        intensities_->addButton(b, i);
        row->addWidget(b);
    }
    top->addWidget(intBox);

    Check1 = new QCheckBox("(Color currently disabled.)", this);
    Check1->setObjectName("Check1");
    // The box is created disabled, and nothing here enables or reads it.
    Check1->setEnabled(false);
    top->addWidget(Check1);

    auto* buttons = new QHBoxLayout;
    Command1 = new QPushButton("&Apply", this);
    Command1->setObjectName("Command1");
    Command2 = new QPushButton("&Close", this);
    Command2->setObjectName("Command2");
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    top->addLayout(buttons);

    connect(directions_, &QButtonGroup::idClicked, this, [this](int id) {
        direction_ = id;
        chosen();
    });
    connect(intensities_, &QButtonGroup::idClicked, this, [this](int id) {
        intensity_ = id;
        chosen();
    });
    connect(Command1, &QPushButton::clicked, this, [this] {
        // Apply turns itself off first, so pending() is already false when onApply runs.
        Command1->setEnabled(false);
        if (onApply) onApply();
    });
    connect(Command2, &QPushButton::clicked, this, &QDialog::accept);
    resetChoice();
    // Room for the whole caption in the title bar.
    setMinimumWidth(std::max(sizeHint().width(), titleBarWidth(windowTitle(), font())));
}

void liteform::resetChoice() {
    direction_ = 0;
    intensity_ = 1;
    // setChecked from code emits no idClicked, so the choice handlers don't run and Apply stays
    // off after a reset.
    directions_->button(0)->setChecked(true);
    intensities_->button(1)->setChecked(true);
    Command1->setEnabled(false);
}

bool liteform::pending() const {
    return Command1->isEnabled();
}

void liteform::chosen() {
    Command1->setEnabled(true);
}

} // namespace routely::ui
