/*
 * A top-level window holding one PreviewImage over a status bar with a size grip. The picture
 * stays square, between 60 and 800 pixels a side. resizeEvent snaps every new size back to that
 * square plus the bar's height and tells OnResized only when the side really changes. closeEvent
 * tells OnClosed.
 */
#include "ui/previewwindow.h"
#include "ui/previewimage.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

namespace worldtuner::ui {

namespace {
constexpr int kMinSide = 60;
}

TPreviewWindow::TPreviewWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("PreviewWindow");
    setWindowTitle("PreviewWindow");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    TerraPreview = new PreviewImage(kMaxSide, kMaxSide, this);
    TerraPreview->setObjectName("TerraPreview");
    TerraPreview->setMinimumSize(kMinSide, kMinSide);
    TerraPreview->setMaximumSize(kMaxSide, kMaxSide);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(true);
    v->addWidget(TerraPreview, 1);
    v->addWidget(StatusBar1);
    resize(kMaxSide, kMaxSide + StatusBar1->sizeHint().height());
}

int TPreviewWindow::Side() const {
    return side_;
}

void TPreviewWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The picture stays square: a new size is cut to the smaller of its
    // width and height, and to at most 800.
    const int bar = StatusBar1->sizeHint().height();
    // For a window of 700 by 520 with a 20-pixel bar, the side is min(700, 500) = 500, and the
    // window is set to 500 by 520.
    const int side = std::clamp(std::min(e->size().width(), e->size().height() - bar), kMinSide, kMaxSide);
    // This resize raises a second resizeEvent, which finds the size already square and stops.
    if (e->size() != QSize(side, side + bar)) resize(side, side + bar);
    if (side != side_) {
        side_ = side;
        // The side is already stored when the nested event runs, so OnResized is told only once
        // per real change.
        if (OnResized) OnResized();
    }
}

void TPreviewWindow::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    if (OnClosed) OnClosed();
}

} // namespace worldtuner::ui
