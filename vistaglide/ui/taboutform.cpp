/*
 * Builds the about box, a frameless dialog holding a painted picture, the version text, a short
 * note and an Ok button. ShowAbout disables the program's other windows through the session and
 * centres the box on the primary screen; it returns at once, so disabling the windows is what
 * keeps them from taking input. Ok and Escape (through reject) both go through OkButtonClick,
 * which enables the windows again, reports the box's frame to the session and hides the box. A
 * left click on the picture opens the help index.
 */
#include "ui/taboutform.h"

#include "common/qt/fontpolicy.h"
#include "common/qt/qtprompter.h"
#include "model/version.h"
#include "ui/session.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vistaglide::ui {

namespace {
// A flight over hills at dusk, with the camera path drawn in.
QPixmap aboutPicture() {
    // The picture is a fixed 320 by 180 pixmap, and every coordinate below is in its pixels.
    const int w = 320, h = 180;
    QPixmap pm(w, h);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(10, 20, 60));
    sky.setColorAt(0.6, QColor(200, 110, 60));
    sky.setColorAt(1, QColor(250, 200, 120));
    // The gradient covers the whole pixmap, which is needed because a newly made QPixmap has
    // undefined contents.
    p.fillRect(0, 0, w, h, sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 230, 150));
    p.drawEllipse(QPointF(230, 112), 18, 18);
    // Each ridge is a filled shape running from the bottom-left corner along the sum of two sines
    // sampled every 4 pixels, then down the right edge; the weights 0.6 and 0.4 add to 1, so the
    // ridge stays within base ± amp, for example between y 103 and 147 for the first ridge.
    auto hills = [&](QColor c, int base, int amp, double phase) {
        QPainterPath path(QPointF(0, h));
        for (int x = 0; x <= w; x += 4)
            path.lineTo(
                x, base - amp * (0.6 * std::sin(x / 37.0 + phase) + 0.4 * std::sin(x / 13.0 + 2 * phase)));
        path.lineTo(w, h);
        path.closeSubpath();
        p.setBrush(c);
        p.drawPath(path);
    };
    // Painted back to front, so each nearer, darker and lower ridge covers the foot of the one
    // before it.
    hills(QColor(70, 60, 90), 125, 22, 0.3);
    hills(QColor(40, 45, 60), 150, 16, 1.7);
    hills(QColor(15, 20, 30), 172, 10, 2.9);
    p.setPen(QPen(QColor(255, 255, 0), 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    QPainterPath flight(QPointF(20, 150));
    flight.cubicTo(90, 60, 170, 150, 300, 70);
    p.drawPath(flight);
    p.setPen(Qt::black);
    p.setBrush(QColor(0, 255, 0));
    p.drawEllipse(QPointF(20, 150), 4, 4);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(300, 70), 4, 4);
    p.setPen(Qt::white);
    p.setFont(common::layoutFont("Tahoma", 28, true));
    p.drawText(QRect(0, 10, w, 40), Qt::AlignHCenter, "Vistaglide");
    return pm;
}
} // namespace

// WA_QuitOnClose is off so that hiding or closing the box never counts as the last window closing
// and ending the application.
TAboutForm::TAboutForm(Session& s) : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), s_(s) {
    setObjectName("AboutForm");
    setWindowTitle("About Vistaglide");
    setAttribute(Qt::WA_QuitOnClose, false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(12, 12, 12, 12);
    Picture = new QLabel(this);
    Picture->setObjectName("Picture");
    Picture->setPixmap(aboutPicture());
    Picture->setCursor(Qt::PointingHandCursor);
    Picture->setToolTip("Open the Vistaglide pages");
    Picture->installEventFilter(this);
    v->addWidget(Picture, 0, Qt::AlignHCenter);
    VersionLabel = new QLabel(common::qs(VersionText()), this);
    VersionLabel->setObjectName("VersionLabel");
    VersionLabel->setFont(common::layoutFont("Tahoma", 13, true));
    v->addWidget(VersionLabel, 0, Qt::AlignHCenter);
    auto* note = new QLabel("Camera paths over Terragen terrains", this);
    note->setFont(common::layoutFont("Tahoma", 11));
    v->addWidget(note, 0, Qt::AlignHCenter);
    OkButton = new QPushButton("Ok", this);
    OkButton->setObjectName("OkButton");
    OkButton->setDefault(true);
    v->addWidget(OkButton, 0, Qt::AlignHCenter);
    connect(OkButton, &QPushButton::clicked, this, &TAboutForm::OkButtonClick);
    adjustSize();
    // Fixes the box at the size its layout asked for, so it cannot be resized.
    setFixedSize(sizeHint());
}

void TAboutForm::ShowAbout() {
    s_.EnableForms(false);
    if (const QScreen* sc = QGuiApplication::primaryScreen())
        move(sc->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
    activateWindow();
}

void TAboutForm::OkButtonClick() {
    s_.EnableForms(true);
    // Only a box that was showing reports its frame, so a press made just afterwards where the box
    // was is given to the box and not to the window under it.
    if (isVisible()) s_.DialogClosed(frameGeometry());
    hide();
}

// Escape comes here, and it takes the same path as Ok instead of the base reject, so the windows
// are enabled again.
void TAboutForm::reject() {
    OkButtonClick();
}

void TAboutForm::PictureClick() {
    s_.ShowHelp("index.html");
}

bool TAboutForm::eventFilter(QObject* o, QEvent* e) {
    // Acts on the release of the left button; returning true keeps the label from handling that
    // event as well.
    if (o == Picture && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        PictureClick();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

} // namespace vistaglide::ui
