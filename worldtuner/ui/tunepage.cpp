/*
 * Builds the Tune page as a stack of four pages, added in this order: the hint for selections with
 * no tools, "Surface Layer", "World Settings" and the atmosphere group. The buttons only emit
 * signals, and the owner of the page does the work. ShowGroup turns a TuneGroup straight into a
 * stack index, so the enum has to follow the same order. The atmosphere group places its haze
 * panels by hand, sizing them from the values it is given, and fills in the cloud offset boxes.
 */
#include "ui/tunepage.h"
#include "common/qt/qtprompter.h"
#include "tagtree/errors.h"
#include "ui/controls.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

using common::qs;

namespace worldtuner::ui {

// The grid holds the haze area in row 0 over columns 1–3, the haze names in row 1, half-height and
// density rows 2–3 with their captions in column 0, the note in row 4 and the cloud offset line in
// row 5. Row 6 is stretched so that everything stays at the top.
TAtmosphereGroup::TAtmosphereGroup(QWidget* parent) : QGroupBox("Atmosphere/Light Settings", parent) {
    setObjectName("AtmosGroup");
    auto* a = new QGridLayout(this);
    // HazeArea has no layout of its own: ShowAtmosphere sets each panel's geometry. The minimum
    // height gives the panels room even before the area has been laid out.
    HazeArea = new QWidget(this);
    HazeArea->setObjectName("HazeArea");
    HazeArea->setMinimumHeight(140);
    static const char* const hazeNames[3] = {"Haze", "Blue", "Red"};
    for (int i = 0; i < 3; ++i) {
        HazePanels[i] = new QFrame(HazeArea);
        // Object names come out as "HazePanel", "BluePanel" and "RedPanel", and below as
        // "HazeLabel" and so on.
        HazePanels[i]->setObjectName(QString(hazeNames[i]) + "Panel");
        HazePanels[i]->setFrameShape(QFrame::Box);
        HazePanels[i]->setAutoFillBackground(true);
    }
    a->addWidget(HazeArea, 0, 1, 1, 3);
    a->addWidget(new QLabel("Half-Height:", this), 2, 0);
    a->addWidget(new QLabel("Density:", this), 3, 0);
    for (int i = 0; i < 3; ++i) {
        auto* name = new QLabel(hazeNames[i], this);
        name->setObjectName(QString(hazeNames[i]) + "Label");
        a->addWidget(name, 1, i + 1);
        HalfHeightLabels[i] = new QLabel(this);
        DensityLabels[i] = new QLabel(this);
        a->addWidget(HalfHeightLabels[i], 2, i + 1);
        a->addWidget(DensityLabels[i], 3, i + 1);
    }
    a->addWidget(
        WrappedLabel("Terragen does not currently allow you to \"pan\" the cloud layer around, other "
                     "than by passing values through a script.  You can store an X and Y cloud offset, "
                     "and when the image is rendered through Worldtuner, the whole cloud layer will be "
                     "moved.",
                     this),
        4, 0, 1, 4);
    auto* cloud = new QHBoxLayout;
    CloudXBox = new QLineEdit(this);
    CloudXBox->setObjectName("CloudXBox");
    CloudYBox = new QLineEdit(this);
    CloudYBox->setObjectName("CloudYBox");
    StoreCloudButton = MakeButton("Store", "StoreCloudButton", this);
    cloud->addWidget(new QLabel("X offset: ", this));
    cloud->addWidget(CloudXBox);
    cloud->addWidget(new QLabel("Y offset", this));
    cloud->addWidget(CloudYBox);
    cloud->addWidget(StoreCloudButton);
    a->addLayout(cloud, 5, 0, 1, 4);
    a->setRowStretch(6, 1);
    connect(StoreCloudButton, &QPushButton::clicked, this, &TAtmosphereGroup::storeClicked);
}

// Before the first layout the area can be lower than its minimum, so the larger of the two is
// used. Each column is a third of the width but at least 60 px. For example, an area 300×140 gives
// columns of 100; a half-height of 50 gives a panel 50 high at y = 140−20−50 = 70, and a density
// of 0.3 gives a width of 30, at x = i·100.
void TAtmosphereGroup::ShowAtmosphere(const worldtuner::AtmosphereView& a) {
    const int areaHeight = std::max(HazeArea->height(), HazeArea->minimumHeight());
    const int column = std::max(60, HazeArea->width() / 3);
    for (int i = 0; i < 3; ++i) {
        const worldtuner::HazeView& haze = a.Haze[i];
        QFrame* panel = HazePanels[static_cast<std::size_t>(i)];
        HalfHeightLabels[static_cast<std::size_t>(i)]->setText(qs(haze.HalfHeightText));
        DensityLabels[static_cast<std::size_t>(i)]->setText(qs(haze.DensityText));
        // The panels stand on a line 20 pixels above the names; what does not
        // fit in the area is cut off at its top.
        const worldtuner::PanelSize size = worldtuner::HazePanelSize(haze, areaHeight, column);
        panel->setGeometry(i * column, areaHeight - 20 - size.Height, size.Width, size.Height);
        QPalette pal = panel->palette();
        // The colour is set only when the haze has one; otherwise the panel is hidden, but its
        // labels are still updated.
        if (haze.HasColour) pal.setColor(QPalette::Window, ScreenColour(haze.Colour));
        panel->setPalette(pal);
        panel->setVisible(haze.HasColour);
    }
    CloudXBox->setText(qs(a.CloudX));
    CloudYBox->setText(qs(a.CloudY));
}

// Page 0 of the stack is the hint; the group boxes below are created without a parent and are
// taken over by the stack when added.
TTunePage::TTunePage(QWidget* parent) : QWidget(parent) {
    setObjectName("TuneSheet");
    auto* v = new QVBoxLayout(this);
    TuneGroups = new QStackedWidget(this);
    TuneGroups->setObjectName("TuneGroups");
    // Nothing the page has tools for is selected: it says what it offers.
    auto* nothing = new QWidget;
    auto* nv = new QVBoxLayout(nothing);
    TuneHint = WrappedLabel("The Tune page has tools for the selection in the file list:\n\n"
                            "- a surface layer: rescale its altitudes and those of its sublayers;\n"
                            "- a world file: halve or double its scale, or load it in Terragen;\n"
                            "- the atmosphere (Atm./Light) of a world or an atmosphere file: its haze and "
                            "the cloud offset.\n\n"
                            "Every tag and value of any selection can be changed on the Edit page.",
                            nothing);
    TuneHint->setObjectName("TuneHint");
    nv->addWidget(TuneHint);
    nv->addStretch();
    TuneGroups->addWidget(nothing);

    SurfaceGroup = new QGroupBox("Surface Layer");
    SurfaceGroup->setObjectName("SurfaceGroup");
    auto* s = new QVBoxLayout(SurfaceGroup);
    s->addWidget(
        WrappedLabel("It is often necessary to stretch or shrink a surface map when transferring it from "
                     "one terrain to another.  To do this, use the Rescale Surface button below.  Note "
                     "that it affects the selected surface layer and all its \"child\" surfaces.",
                     SurfaceGroup));
    RescaleButton = MakeButton("Rescale Surface...", "RescaleButton", SurfaceGroup);
    auto* sr = new QHBoxLayout;
    sr->addWidget(RescaleButton);
    sr->addStretch();
    s->addLayout(sr);
    s->addStretch();
    connect(RescaleButton, &QPushButton::clicked, this, &TTunePage::rescaleClicked);
    TuneGroups->addWidget(SurfaceGroup);

    WorldGroup = new QGroupBox("World Settings");
    WorldGroup->setObjectName("WorldGroup");
    auto* w = new QVBoxLayout(WorldGroup);
    w->addWidget(
        WrappedLabel("When doubling or halving the size of a terrain file, you need to halve or double "
                     "the scale of the world, too, in order to regenerate the same image.  Terragen "
                     "doesn't support this directly.",
                     WorldGroup));
    HalveScaleButton = MakeButton("Halve Scale", "HalveScaleButton", WorldGroup);
    DoubleScaleButton = MakeButton("Double Scale", "DoubleScaleButton", WorldGroup);
    auto* wr = new QHBoxLayout;
    wr->addWidget(HalveScaleButton);
    wr->addWidget(DoubleScaleButton);
    wr->addStretch();
    w->addLayout(wr);
    w->addWidget(
        WrappedLabel("You can load this world in Terragen.  Rather than overwriting your existing file, "
                     "a new file will be created, with the name _wt.tgw, and this will be loaded with the "
                     "currently selected terrain, if any.  Worldtuner must be installed in the Terragen "
                     "folder.",
                     WorldGroup));
    LoadInTerragenButton = MakeButton("Load in Terragen", "LoadInTerragenButton", WorldGroup);
    auto* lr = new QHBoxLayout;
    lr->addWidget(LoadInTerragenButton);
    lr->addStretch();
    w->addLayout(lr);
    w->addStretch();
    // Both buttons share one signal and differ only in the factor they emit.
    connect(HalveScaleButton, &QPushButton::clicked, this, [this] { emit scaleClicked(0.5); });
    connect(DoubleScaleButton, &QPushButton::clicked, this, [this] { emit scaleClicked(2); });
    connect(LoadInTerragenButton, &QPushButton::clicked, this, &TTunePage::loadInTerragenClicked);
    TuneGroups->addWidget(WorldGroup);

    // The atmosphere group is added last, at index 3.
    AtmosGroup = new TAtmosphereGroup;
    TuneGroups->addWidget(AtmosGroup);

    v->addWidget(TuneGroups, 1);
    // The contact label sits below the stack, so it shows whatever group is current.
    ContactLabel =
        WrappedLabel(QString("Comments, ideas and files that Worldtuner reads wrongly are welcome at ") +
                         worldtuner::kReportAddress + ".",
                     this);
    ContactLabel->setObjectName("ContactLabel");
    v->addWidget(ContactLabel);
}

// The TuneGroup values must equal the stack indices in the order the pages were added: none,
// Surface, World, Atmosphere.
void TTunePage::ShowGroup(worldtuner::TuneGroup group) {
    TuneGroups->setCurrentIndex(static_cast<int>(group));
}

} // namespace worldtuner::ui
