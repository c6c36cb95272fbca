// The panels of the main window's left side: the group "Render Settings",
// the layer preview with its choice, water slider and "Big Preview", and
// the file and terrain lists with their buttons.
#pragma once
#include "render/terragen.h"

#include <QGroupBox>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace worldtuner::ui {

class PreviewImage;
class tTGFileView;

// "Render Settings" (not stored): "Override" enables the size, the detail
// and "Extra blended detail" that renders take instead of the world's.
class TRenderSettingsGroup : public QGroupBox {
    Q_OBJECT
  public:
    explicit TRenderSettingsGroup(QWidget* parent = nullptr);

    QCheckBox* OverrideBox;
    QLineEdit* WidthBox;
    QLineEdit* HeightBox;
    QSlider* DetailSlider;
    QCheckBox* BlendedDetailBox;

    // The group's part of the settings of a render.
    void FillSettings(worldtuner::RenderSettings& s) const;
};

// The layer preview: the preview choice, the small preview, the vertical
// water slider, the description and "Big Preview". The window draws it.
class TPreviewPanel : public QWidget {
    Q_OBJECT
  public:
    explicit TPreviewPanel(QWidget* parent = nullptr);

    QComboBox* PreviewChoice;
    PreviewImage* TerraPreview1;
    QSlider* WaterSlider;
    QLabel* PreviewDescription;
    QCheckBox* BigPreview;
};

// The file list with "Up", "Down" and "Delete" over it, and the terrain
// list with "Load Dir" under it.
class TFileListsPanel : public QWidget {
    Q_OBJECT
  public:
    explicit TFileListsPanel(QWidget* parent = nullptr);

    QLabel* DragLabel;
    QPushButton* UpButton;
    QPushButton* DownButton;
    QPushButton* DeleteButton;
    tTGFileView* TerraFiles1;
    QLabel* TerrainFilesLabel;
    tTGFileView* TerrainFiles;
    QPushButton* LoadDirButton;
};

} // namespace worldtuner::ui
