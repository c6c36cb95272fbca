/*
 * A non-modal progress dialog driven by the session's workers. ShowFor records the worker kind,
 * sets the caption and resets the gauge and label. Progress and label updates count only when
 * their kind matches the recorded one, and CloseDialog resets the kind to None and hides the
 * dialog. Cancel and Escape only ask the runner to cancel; the close box is refused.
 */
#include "ui/tprogressform.h"

#include "ui/session.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vistaglide::ui {

// The title bar has no close box, and the dialog does not block the other windows.
TProgressForm::TProgressForm(Session& s) : QDialog(nullptr), s_(s) {
    setObjectName("ProgressForm");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setAttribute(Qt::WA_QuitOnClose, false);
    setModal(false);
    auto* lay = new QVBoxLayout(this);
    ProgressGauge = new QProgressBar(this);
    ProgressGauge->setObjectName("ProgressGauge");
    ProgressGauge->setRange(0, 100);
    ProgressGauge->setTextVisible(false);
    ProgressGauge->setStyleSheet("QProgressBar::chunk { background-color: #0000ff; }");
    ProgressGauge->setMinimumWidth(300);
    ProgressLabel = new QLabel(this);
    ProgressLabel->setObjectName("ProgressLabel");
    ProgressLabel->setMinimumWidth(300);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    connect(CancelButton, &QPushButton::clicked, this, &TProgressForm::CancelButtonClick);
    lay->addWidget(ProgressGauge);
    lay->addWidget(ProgressLabel);
    lay->addWidget(CancelButton, 0, Qt::AlignHCenter);
    // The caption starts as the ScaleBitmap worker's; ShowFor replaces it.
    setWindowTitle(WorkerCaption(WorkerKind::ScaleBitmap));
    adjustSize();
    setFixedSize(sizeHint());
}

void TProgressForm::ShowFor(WorkerKind kind) {
    shown_ = kind;
    setWindowTitle(WorkerCaption(kind));
    ProgressGauge->setValue(0);
    ProgressLabel->clear();
    // A dialog that is already showing keeps its position when shown for another worker.
    const bool wasVisible = isVisible();
    show();
    // Centred on the screen every time it comes up (once shown, a move places
    // the frame, so it is done after show()).
    if (!wasVisible)
        if (const QScreen* sc = QGuiApplication::primaryScreen())
            move(sc->availableGeometry().center() -
                 QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    raise();
}

void TProgressForm::CloseDialog() {
    // Cleared first, so updates arriving late from the finished worker are ignored.
    shown_ = WorkerKind::None;
    if (isVisible()) s_.DialogClosed(frameGeometry());
    hide();
}

void TProgressForm::WorkerProgress(WorkerKind kind, int value) {
    if (kind != shown_) return;
    // Values are clamped, so 120 shows as 100 and -5 as 0.
    ProgressGauge->setValue(std::clamp(value, 0, 100));
}

void TProgressForm::WorkerLabel(WorkerKind kind, const QString& text) {
    if (kind != shown_) return;
    ProgressLabel->setText(text);
}

void TProgressForm::CancelButtonClick() {
    // Only requests cancellation; the dialog stays up until CloseDialog.
    s_.runner.cancel();
}

void TProgressForm::closeEvent(QCloseEvent* e) {
    // Only the worker's end closes the dialog.
    e->ignore();
}

void TProgressForm::keyPressEvent(QKeyEvent* e) {
    // Escape would hide the dialog while its worker runs.
    if (e->key() == Qt::Key_Escape) {
        CancelButtonClick();
        return;
    }
    // Every other key gets the default dialog handling.
    QDialog::keyPressEvent(e);
}

} // namespace vistaglide::ui
