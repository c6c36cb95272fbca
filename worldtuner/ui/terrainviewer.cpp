/*
 * Shows a terrain drawn from above in a PreviewImage inside a scroll area, with a CursorLayer
 * child over it that draws the chosen tool's cursor. Mouse moves on the picture set the layer's
 * position, and an event filter hides the cursor when the mouse leaves. The Tool menu's checkable
 * actions pick the cursor shape. ShowTerrain, ReplaceTerrain and ForgetTerrain set the terrain
 * pointer the drawing and saving use and enable the actions to match. Drawing goes through
 * SetSource with the current water level.
 */
#include "ui/terrainviewer.h"
#include "common/numtext.h"
#include "common/qt/qtprompter.h"
#include "tagfile/tagfile.h"
#include "terrain/terramap.h"
#include "ui/previewimage.h"

#include <QAction>
#include <QActionGroup>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolBar>

using common::qs;

namespace worldtuner::ui {

CursorLayer::CursorLayer(QWidget* parent) : QWidget(parent) {
    // Mouse events pass through the layer to the picture below, so PreviewImage still reports
    // mouse moves.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void CursorLayer::paintEvent(QPaintEvent*) {
    // An x below zero marks the mouse as outside the picture, as the event filter sets on Leave.
    if (pos.x() < 0 || tool == Pointer) return;
    QPainter p(this);
    const QColor teal(0, 128, 128);
    if (tool == Paint) {
        p.setPen(QPen(teal, 2));
        // The paint tool shows a circle of radius 5 around the mouse position.
        p.drawEllipse(pos, 5, 5);
    } else {
        p.setPen(QPen(teal, 1));
        // The rectangular-select tool shows a crosshair through the mouse position that spans the
        // whole layer.
        p.drawLine(0, pos.y(), width(), pos.y());
        p.drawLine(pos.x(), 0, pos.x(), height());
    }
}

TTerrainViewer::TTerrainViewer(common::Prompter& prompter, QWidget* parent)
    : QMainWindow(parent), prompter_(prompter) {
    setObjectName("TerrainViewer");
    setWindowTitle("Prototype for Terrain Editor");
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName("ScrollBox");
    TerraPreview = new PreviewImage(640, 640);
    TerraPreview->setObjectName("TerraPreview");
    Cursor = new CursorLayer(TerraPreview);
    // The layer is given the picture's fixed 640 by 640 size so that it covers all of it.
    Cursor->setGeometry(0, 0, 640, 640);
    ScrollBox->setWidget(TerraPreview);
    setCentralWidget(ScrollBox);
    TerraPreview->installEventFilter(this);
    connect(TerraPreview, &PreviewImage::mouseMoved, this, &TTerrainViewer::MouseOver);

    QMenu* file = menuBar()->addMenu("&File");
    for (const char* t : {"&New Terrain", "&Open...", "&Save"})
        file->addAction(t);
    SaveAsAction = file->addAction("Save &As...");
    SaveAsAction->setObjectName("SaveAsAction");
    connect(SaveAsAction, &QAction::triggered, this, &TTerrainViewer::SaveAsClick);
    QMenu* edit = menuBar()->addMenu("&Edit");
    for (const char* t : {"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste"})
        edit->addAction(t);
    QMenu* view = menuBar()->addMenu("&View");
    for (const char* t : {"&Zoom", "&Shadows", "&Units"})
        view->addAction(t);
    QMenu* select = menuBar()->addMenu("&Select");
    for (const char* t : {"Select &All", "Select &None", "&Masks", "&Features", "&Road"})
        select->addAction(t);
    QMenu* tool = menuBar()->addMenu("&Tool");
    // A QActionGroup is exclusive by default, so only one of the three tool actions is checked at
    // a time.
    Tools = new QActionGroup(this);
    PointerAction = tool->addAction("P&ointer");
    PointerAction->setObjectName("PointerAction");
    PaintAction = tool->addAction("&Paint");
    PaintAction->setObjectName("PaintAction");
    RectSelectAction = tool->addAction("&Rectangular Select");
    RectSelectAction->setObjectName("RectSelectAction");
    for (QAction* a : {PointerAction, PaintAction, RectSelectAction}) {
        a->setCheckable(true);
        Tools->addAction(a);
    }
    PointerAction->setChecked(true);
    tool->addSeparator();
    for (const char* t : {"Raise/&Lower", "&Modes", "S&hapes", "&Blur", "&Weight"})
        tool->addAction(t);
    QToolBar* bar = addToolBar("Tools");
    bar->addAction(PointerAction);
    bar->addAction(PaintAction);
    bar->addAction(RectSelectAction);
    // The cursor shape follows whichever tool action is checked, with Pointer as the fallback.
    connect(Tools, &QActionGroup::triggered, this, [this] {
        Cursor->tool = PaintAction->isChecked()        ? CursorLayer::Paint
                       : RectSelectAction->isChecked() ? CursorLayer::RectSelect
                                                       : CursorLayer::Pointer;
        Cursor->update();
    });
    updateTools();
    resize(700, 720);
}

void TTerrainViewer::updateTools() {
    // Without a terrain, the tool actions and Save As are disabled.
    for (QAction* a : {PointerAction, PaintAction, RectSelectAction, SaveAsAction})
        a->setEnabled(terrain_ != nullptr);
}

void TTerrainViewer::ShowTerrain(worldtuner::tMapTree* terrain) {
    terrain_ = terrain;
    updateTools();
    show();
    raise();
    DrawTerrain();
}

void TTerrainViewer::ReplaceTerrain(worldtuner::tMapTree* terrain) {
    terrain_ = terrain;
    updateTools();
    // A hidden viewer is not redrawn; ShowTerrain draws it when it opens.
    if (isVisible()) DrawTerrain();
}

void TTerrainViewer::ForgetTerrain() {
    terrain_ = nullptr;
    // Both the preview's data and the shown picture are cleared, so no trace of the old terrain
    // remains.
    worldtuner::ClearPreview(TerraPreview->Preview);
    TerraPreview->clearPicture();
    updateTools();
}

void TTerrainViewer::MouseOver(int x, int y) {
    Cursor->pos = QPoint(x, y);
    Cursor->update();
    setWindowTitle(TerraPreview->picture().isNull() ? QString("Not ready")
                                                    : "Ready " + qs(common::formatInt(x)));
}

bool TTerrainViewer::eventFilter(QObject* o, QEvent* e) {
    if (o == TerraPreview && e->type() == QEvent::Leave) {
        Cursor->pos = QPoint(-1, -1);
        Cursor->update();
    }
    return QMainWindow::eventFilter(o, e);
}

void TTerrainViewer::SaveAsClick() {
    if (!terrain_) return;
    common::FileDialog d;
    d.title = "Save As";
    d.filter = "Terrain files (*.ter)|*.ter|All files (*.*)|*.*";
    d.defaultExt = "ter";
    auto name = prompter_.saveFile(d);
    if (!name) return;
    try {
        // A copy: the open terrain keeps its name and has nothing new to save.
        worldtuner::WriteTerrainCopy(terrain_, worldtuner::kTerrainHeader,
                                     common::withDefaultExt(*name, "ter"));
    } catch (const std::exception& e) {
        // A write error is shown to the user and is not passed on.
        prompter_.message("Worldtuner", e.what(), common::Icon::Error);
    }
}

void TTerrainViewer::SetWaterLevel(float level) {
    // An unchanged level causes no redraw.
    if (level == waterLevel_) return;
    waterLevel_ = level;
    if (terrain_ && isVisible()) DrawTerrain();
}

void TTerrainViewer::DrawTerrain() {
    if (!terrain_) return;
    // The water level is set before SetSource so that the drawing uses it.
    TerraPreview->Preview.WaterLevel = waterLevel_;
    try {
        worldtuner::SetSource(TerraPreview->Preview, nullptr, terrain_);
    } catch (const std::exception& e) {
        prompter_.message("Worldtuner", e.what(), common::Icon::Error);
    }
}

} // namespace worldtuner::ui
