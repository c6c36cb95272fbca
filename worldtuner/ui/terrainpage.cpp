/*
 * Builds the Terrain page: a grid of captioned value labels and rows of buttons inside the
 * "Current Terrain" group, with a prompt and a load button shown in its place when no terrain is
 * given. Each button click is passed on as one of the page's signals, and ShowTerrain switches
 * which part is visible and fills the labels from the terrain's map.
 */
#include "ui/terrainpage.h"
#include "common/qt/qtprompter.h"
#include "terrain/terramap.h"
#include "ui/controls.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using common::qs;

namespace worldtuner::ui {

TTerrainPage::TTerrainPage(QWidget* parent) : QWidget(parent) {
    setObjectName("TerrainSheet");
    auto* v = new QVBoxLayout(this);
    CurrentTerrain = new QGroupBox("Current Terrain", this);
    CurrentTerrain->setObjectName("CurrentTerrain");
    auto* g = new QGridLayout(CurrentTerrain);
    TerrainSize = new QLabel(CurrentTerrain);
    TerrainSize->setObjectName("TerrainSize");
    BaseHeight = new QLabel(CurrentTerrain);
    BaseHeight->setObjectName("BaseHeight");
    HeightScale = new QLabel(CurrentTerrain);
    HeightScale->setObjectName("HeightScale");
    HeightRange = new QLabel(CurrentTerrain);
    HeightRange->setObjectName("HeightRange");
    const char* captions[4] = {"Size:", "Base height:", "Height scale:", "Height range:"};
    QLabel* values[4] = {TerrainSize, BaseHeight, HeightScale, HeightRange};
    // Rows 0 to 3 each pair a caption in column 0 with its value label in column 1; only the value
    // column takes extra width.
    for (int i = 0; i < 4; ++i) {
        g->addWidget(new QLabel(captions[i], CurrentTerrain), i, 0);
        g->addWidget(values[i], i, 1);
    }
    g->setColumnStretch(1, 1);
    auto* flips = new QHBoxLayout;
    FlipNSButton = MakeButton("Flip Terrain North-South", "FlipNSButton", CurrentTerrain);
    FlipEWButton = MakeButton("Flip Terrain East-West", "FlipEWButton", CurrentTerrain);
    FlipUDButton = MakeButton("Flip Terrain Up-Down", "FlipUDButton", CurrentTerrain);
    FlipUDButton->setEnabled(false);
    auto* flipColumn = new QVBoxLayout;
    flipColumn->addWidget(FlipNSButton);
    flipColumn->addWidget(FlipEWButton);
    flipColumn->addWidget(FlipUDButton);
    flips->addLayout(flipColumn);
    flips->addStretch();
    // The flip buttons span both columns in row 4, and the path and edit buttons follow in row 5.
    g->addLayout(flips, 4, 0, 1, 2);
    StorePathButton = MakeButton("Store path in world", "StorePathButton", CurrentTerrain);
    EditTerrainButton = MakeButton("Edit...", "EditTerrainButton", CurrentTerrain);
    auto* row = new QHBoxLayout;
    row->addWidget(StorePathButton);
    row->addWidget(EditTerrainButton);
    row->addStretch();
    g->addLayout(row, 5, 0, 1, 2);
    v->addWidget(CurrentTerrain);
    NoTerrainLabel = new QLabel("Please select or open a terrain file.", this);
    NoTerrainLabel->setObjectName("NoTerrainLabel");
    LoadTerrainButton = MakeButton("Load Terrain...", "LoadTerrainButton", this);
    v->addWidget(NoTerrainLabel);
    auto* lr = new QHBoxLayout;
    lr->addWidget(LoadTerrainButton);
    lr->addStretch();
    v->addLayout(lr);
    v->addStretch();
    // North-south is sent as mode 1 and east-west as mode 0, the modes the flipClicked signal
    // documents.
    connect(FlipNSButton, &QPushButton::clicked, this, [this] { emit flipClicked(1); });
    connect(FlipEWButton, &QPushButton::clicked, this, [this] { emit flipClicked(0); });
    connect(FlipUDButton, &QPushButton::clicked, this, [this] { emit flipClicked(1); });
    connect(StorePathButton, &QPushButton::clicked, this, &TTerrainPage::storePathClicked);
    connect(EditTerrainButton, &QPushButton::clicked, this, &TTerrainPage::editClicked);
    connect(LoadTerrainButton, &QPushButton::clicked, this, &TTerrainPage::loadClicked);
}

void TTerrainPage::ShowTerrain(worldtuner::tMapTree* terrain) {
    // The group and the prompt are shown in turn: exactly one of them is visible, and the load
    // button goes with the prompt.
    CurrentTerrain->setVisible(terrain != nullptr);
    NoTerrainLabel->setVisible(terrain == nullptr);
    LoadTerrainButton->setVisible(terrain == nullptr);
    if (!terrain) return;
    // The labels are emptied before the map is read, so if DescribeTerrain or GetMap throws, the
    // page shows blank values instead of the previous terrain's.
    for (QLabel* l : {TerrainSize, BaseHeight, HeightScale, HeightRange})
        l->clear();
    const worldtuner::TerrainInfo info = worldtuner::DescribeTerrain(*worldtuner::GetMap(terrain));
    TerrainSize->setText(qs(info.TerrainSize));
    BaseHeight->setText(qs(info.BaseHeight));
    HeightScale->setText(qs(info.HeightScale));
    HeightRange->setText(qs(info.HeightRange));
}

} // namespace worldtuner::ui
