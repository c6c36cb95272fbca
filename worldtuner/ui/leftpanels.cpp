/*
 * Builds the three panels of the main window's left side and exposes their controls as public
 * members for the window to wire up. The render settings group lays out "Override", the two size
 * boxes, the detail slider and "Extra blended detail" on a two-row grid. It keeps every control
 * but "Override" enabled only while "Override" is checked, and FillSettings copies their values
 * into a RenderSettings. The preview panel sets the preview choice and a fixed-size preview beside
 * a vertical water slider and a description column. The file lists panel stacks the move buttons,
 * two file views and "Load Dir", and neither of these two panels connects a signal itself.
 */
#include "ui/leftpanels.h"
#include "common/numtext.h"
#include "common/qt/qtprompter.h"
#include "ui/controls.h"
#include "ui/previewimage.h"
#include "ui/tgfileview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace worldtuner::ui {

// The panels stand in the left side's column with its spacing and no margins
// of their own, as if their parts stood in the column itself.
static constexpr int kColumnSpacing = 4;

TRenderSettingsGroup::TRenderSettingsGroup(QWidget* parent) : QGroupBox("Render Settings", parent) {
    setObjectName("RenderSettings");
    auto* g = new QGridLayout(this);
    g->setContentsMargins(6, 4, 6, 4);
    OverrideBox = new QCheckBox("Override", this);
    OverrideBox->setObjectName("OverrideBox");
    WidthBox = new QLineEdit("640", this);
    WidthBox->setObjectName("WidthBox");
    // At most five characters may be typed, so a size has at most five digits.
    WidthBox->setMaxLength(5);
    HeightBox = new QLineEdit("480", this);
    HeightBox->setObjectName("HeightBox");
    HeightBox->setMaxLength(5);
    // Each box is as wide as six zeros in its own font plus 12 pixels, which leaves room for the
    // five characters it accepts.
    for (QLineEdit* e : {WidthBox, HeightBox})
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance("000000") + 12);
    DetailSlider = new QSlider(Qt::Horizontal, this);
    DetailSlider->setObjectName("DetailSlider");
    // Detail has six positions, 0 to 5, and starts at 3; FillSettings stores the position as it
    // is.
    DetailSlider->setRange(0, 5);
    DetailSlider->setValue(3);
    DetailSlider->setTickPosition(QSlider::TicksBelow);
    BlendedDetailBox = new QCheckBox("Extra blended detail", this);
    BlendedDetailBox->setObjectName("BlendedDetailBox");
    auto* widthLabel = new QLabel("Width:", this);
    auto* heightLabel = new QLabel("Height:", this);
    auto* detailLabel = new QLabel("Detail:", this);
    g->addWidget(OverrideBox, 0, 0);
    g->addWidget(widthLabel, 0, 1);
    g->addWidget(WidthBox, 0, 2);
    g->addWidget(heightLabel, 0, 3);
    g->addWidget(HeightBox, 0, 4);
    g->addWidget(detailLabel, 1, 0);
    // The slider and the blended-detail box each span two columns, so row 1 lines up under the
    // width and height pairs of row 0.
    g->addWidget(DetailSlider, 1, 1, 1, 2);
    g->addWidget(BlendedDetailBox, 1, 3, 1, 2);
    // The labels are locals, so the lambda copies their pointers; the seven widgets follow the
    // box's state together.
    auto overrideChanged = [=, this] {
        const bool on = OverrideBox->isChecked();
        for (QWidget* w : std::initializer_list<QWidget*>{WidthBox, HeightBox, DetailSlider, BlendedDetailBox,
                                                          widthLabel, heightLabel, detailLabel})
            w->setEnabled(on);
    };
    connect(OverrideBox, &QCheckBox::toggled, this, overrideChanged);
    // "toggled" fires only on a change, and the box starts unchecked, so this first call is what
    // disables the controls at start.
    overrideChanged();
}

void TRenderSettingsGroup::FillSettings(worldtuner::RenderSettings& s) const {
    // Every field is filled whether or not Override is checked; the Override flag tells the reader
    // of the settings whether to use the rest.
    s.Override = OverrideBox->isChecked();
    s.Width = static_cast<int>(common::parseLenient(common::ss(WidthBox->text())));
    s.Height = static_cast<int>(common::parseLenient(common::ss(HeightBox->text())));
    s.ExtraBlendedDetail = BlendedDetailBox->isChecked();
    // The raw position, 0 to 5.
    s.DetailPosition = DetailSlider->value();
}

TPreviewPanel::TPreviewPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("PreviewPanel");
    auto* preview = new QHBoxLayout(this);
    preview->setContentsMargins(0, 0, 0, 0);
    preview->setSpacing(kColumnSpacing);
    auto* pictureColumn = new QVBoxLayout;
    PreviewChoice = new QComboBox(this);
    PreviewChoice->setObjectName("PreviewChoice");
    PreviewChoice->addItems({"Altitude vs Slope", "Altitude only", "Slope only", "Selected Terrain"});
    // PreviewImage fixes its own size, so this picture stays 177 by 144 pixels whatever the layout
    // offers.
    TerraPreview1 = new PreviewImage(177, 144, this);
    TerraPreview1->setObjectName("TerraPreview1");
    pictureColumn->addWidget(PreviewChoice);
    pictureColumn->addWidget(TerraPreview1);
    preview->addLayout(pictureColumn);
    WaterSlider = new QSlider(Qt::Vertical, this);
    WaterSlider->setObjectName("WaterSlider");
    WaterSlider->setToolTip("Sets water level");
    // Positions grow downwards, as the level (-position / 10) falls: the
    // thumb stands high for high water, and Up raises it.
    WaterSlider->setInvertedAppearance(true);
    WaterSlider->setInvertedControls(true);
    // By the relation above, this range gives levels from 100 down to -100; position 250, for
    // example, is level -25.
    WaterSlider->setRange(-1000, 1000);
    WaterSlider->setValue(0);
    preview->addWidget(WaterSlider);
    auto* descColumn = new QVBoxLayout;
    PreviewDescription =
        WrappedLabel("Layer preview graph.  Left to right represents increasing slope, vertical "
                     "scale is altitude.",
                     this);
    PreviewDescription->setObjectName("PreviewDescription");
    PreviewDescription->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    BigPreview = new QCheckBox("Big Preview", this);
    BigPreview->setObjectName("BigPreview");
    // The description takes the column's spare height, which keeps "Big Preview" at the bottom.
    descColumn->addWidget(PreviewDescription, 1);
    descColumn->addWidget(BigPreview);
    // Only the description column stretches, so the picture column and the slider keep their
    // natural widths.
    preview->addLayout(descColumn, 1);
}

TFileListsPanel::TFileListsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("FileListsPanel");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(kColumnSpacing);
    DragLabel = new QLabel("Drag and drop to mix elements within or across files", this);
    DragLabel->setObjectName("DragLabel");
    v->addWidget(DragLabel);
    auto* moves = new QHBoxLayout;
    UpButton = MakeButton("Up", "UpButton", this);
    DownButton = MakeButton("Down", "DownButton", this);
    DeleteButton = MakeButton("&Delete", "DeleteButton", this);
    moves->addWidget(UpButton);
    moves->addWidget(DownButton);
    moves->addWidget(DeleteButton);
    // The stretch keeps the three buttons packed to the left.
    moves->addStretch();
    v->addLayout(moves);
    TerraFiles1 = new tTGFileView(this);
    TerraFiles1->setObjectName("TerraFiles1");
    TerraFiles1->setMinimumHeight(90);
    // Spare height is split 3 to 1 between this list and the terrain list: 80 spare pixels give 60
    // here and 20 there.
    v->addWidget(TerraFiles1, 3);
    TerrainFilesLabel = new QLabel("Terrain Files", this);
    TerrainFilesLabel->setObjectName("TerrainFilesLabel");
    v->addWidget(TerrainFilesLabel);
    TerrainFiles = new tTGFileView(this);
    TerrainFiles->setObjectName("TerrainFiles");
    // Only the upper list can start a drag; the terrain list cannot be dragged from.
    TerrainFiles->setDragEnabled(false);
    TerrainFiles->setMinimumHeight(50);
    v->addWidget(TerrainFiles, 1);
    LoadDirButton = MakeButton("Load Dir", "LoadDirButton", this);
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(LoadDirButton);
    dirRow->addStretch();
    v->addLayout(dirRow);
}

} // namespace worldtuner::ui
