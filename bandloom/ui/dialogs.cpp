/*
 * Builds Bandloom's small windows in code at fixed pixel positions: a frame that shows one colour
 * and reports clicks, a slider dialog that returns one number, the start-up options dialog, the
 * info box, and a splash window that paints its own picture. Each dialog starts with built-in
 * captions, which setup or setTexts replace before it is shown. The slider dialog is driven by
 * setup and then run, and both reset its result, so a dialog closed without either button reports
 * -1. The splash picture and the program icon are painted from strata colours, not loaded from
 * files.
 */
#include "ui/dialogs.h"

#include "common/numtext.h"
#include "common/qt/fontpolicy.h"
#include "common/qt/qtprompter.h"
#include "common/suite_version.h"
#include "strata.h"
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>

namespace bandloom::ui {

namespace {
// Builds an opaque QColor from the red, green and blue parts of the colour only.
QColor qcolor(bandloom::Color c) {
    return QColor(bandloom::red(c), bandloom::green(c), bandloom::blue(c));
}

// Centres the widget on the primary screen's available area, using its current size; with no
// primary screen the widget keeps its position.
void centreOnScreen(QWidget* w) {
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        w->move(r.center() - QPoint(w->width() / 2, w->height() / 2));
    }
}
} // namespace

ColorPanel::ColorPanel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    // Without this, the Window colour that setColor puts into the palette would not paint the
    // frame's background.
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
    // Starts white, like color_'s default, so the field, the painted background and the tooltip
    // agree from the start.
    setColor(0xFFFFFF);
}

// Keeps the stored colour, the painted background and the hex tooltip from ColorToHex in step.
void ColorPanel::setColor(bandloom::Color c) {
    color_ = c;
    QPalette p = palette();
    p.setColor(QPalette::Window, qcolor(c));
    setPalette(p);
    setToolTip(QString::fromStdString(bandloom::ColorToHex(c)));
}

void ColorPanel::mousePressEvent(QMouseEvent* e) {
    // Emits on the press, not the release, after the base class has handled the event.
    QFrame::mousePressEvent(e);
    emit clicked();
}

// The three connections turn slider moves into the value label, and the buttons into result_
// followed by accept or reject.
TOKBottomDlg::TOKBottomDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("OKBottomDlg");
    setWindowTitle("Dialog");
    setFixedSize(313, 159);
    auto* bevel = new QFrame(this);
    bevel->setObjectName("Bevel1");
    bevel->setFrameShape(QFrame::StyledPanel);
    bevel->setGeometry(8, 8, 297, 105);
    lblText = new QLabel(this);
    lblText->setObjectName("lblText");
    lblText->setGeometry(16, 16, 265, 41);
    lblText->setWordWrap(true);
    lblText->setTextFormat(Qt::PlainText);
    lblText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tbValue = new QSlider(Qt::Horizontal, this);
    tbValue->setObjectName("tbValue");
    tbValue->setGeometry(16, 64, 225, 36);
    // A page step and tick interval of 1 make each click or key step move one unit; setup spreads
    // the ticks out for wide ranges.
    tbValue->setPageStep(1);
    tbValue->setTickPosition(QSlider::TicksBelow);
    tbValue->setTickInterval(1);
    lblValue = new QLabel(this);
    lblValue->setObjectName("lblValue");
    lblValue->setGeometry(244, 70, 53, 20);
    lblValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setGeometry(79, 124, 75, 25);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Abbrechen", this);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setGeometry(159, 124, 75, 25);
    connect(tbValue, &QSlider::valueChanged, this, [this] { updateValue(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // The result is parsed from the dot-form value text, not from the localised label, so it
        // is the shown value at two decimals: with divisor 100 and position 157, the text handed
        // over is "1.57".
        result_ = common::parseLenient(valueText().toStdString());
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        // Cancel stores -1, the value callers treat as no choice.
        result_ = -1;
        reject();
    });
}

// divisor_ is set before the slider moves, so the label written on the value change already uses
// it; setRange comes before setValue so the start position is not clamped to the previous range.
void TOKBottomDlg::setup(const QString& caption, const QString& text, const QString& ok,
                         const QString& cancel, int min, int max, int position, int divisor) {
    setWindowTitle(caption);
    lblText->setText(text);
    OKBtn->setText(ok);
    CancelBtn->setText(cancel);
    divisor_ = divisor < 1 ? 1 : divisor;
    tbValue->setRange(min, max);
    tbValue->setValue(position);
    // Wide ranges get about 25 tick steps: 1 to 300 gives 299 / 25 = 11 and 1 to 100 gives 3,
    // while 1 to 20 keeps a tick on every step.
    tbValue->setTickInterval(max - min > 50 ? (max - min) / 25 : 1);
    result_ = -1;
    // Needed when the new position equals the old one, because then valueChanged is not emitted
    // and the label would keep stale text.
    updateValue();
}

// Divisor 1 gives a whole number; any other divisor gives value / divisor with two decimals and a
// dot, e.g. 200 / 100 as "2.00".
QString TOKBottomDlg::valueText() const {
    if (divisor_ == 1) return QString::fromStdString(common::formatInt(tbValue->value()));
    return common::fixedText(static_cast<double>(tbValue->value()) / divisor_, 2);
}

void TOKBottomDlg::updateValue() {
    QString t = valueText();
    // Only the displayed copy is localised; valueText keeps the dot form that the OK handler
    // parses.
    lblValue->setText(t.replace('.', QLocale().decimalPoint()));
}

double TOKBottomDlg::run() {
    // Resetting here makes Escape or the title bar's close button, which reject without the Cancel
    // handler, return -1 rather than an earlier result.
    result_ = -1;
    centreOnScreen(this);
    // exec blocks in a local event loop until accept or reject.
    exec();
    return result_;
}

// Both radio buttons are children of one group box, so Qt makes them exclusive; the buttons only
// accept or reject, and the caller reads selected() afterwards.
TfrmOptions::TfrmOptions(QWidget* parent) : QDialog(parent) {
    setObjectName("frmOptions");
    setWindowTitle("Optionen");
    setFixedSize(233, 127);
    rgStartColors = new QGroupBox("Programmstart", this);
    rgStartColors->setObjectName("rgStartColors");
    rgStartColors->setGeometry(8, 8, 217, 73);
    rbRandom = new QRadioButton("Zufallsfarben", rgStartColors);
    rbRandom->setGeometry(12, 22, 195, 20);
    rbLast = new QRadioButton("Letze Farbpalette laden", rgStartColors);
    rbLast->setGeometry(12, 46, 195, 20);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setGeometry(40, 92, 75, 25);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Abbrechen", this);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setGeometry(120, 92, 75, 25);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmOptions::setTexts(const QString& caption, const QString& group, const QString& first,
                           const QString& second, const QString& ok, const QString& cancel) {
    setWindowTitle(caption);
    rgStartColors->setTitle(group);
    rbRandom->setText(first);
    rbLast->setText(second);
    OKBtn->setText(ok);
    CancelBtn->setText(cancel);
}

// Index 1 checks the last-palette button; 0 and any other value check the random-colours button.
void TfrmOptions::setSelected(int index) {
    (index == 1 ? rbLast : rbRandom)->setChecked(true);
}
// Maps the checked button back to 1 or 0, the numbers setSelected takes.
int TfrmOptions::selected() const {
    return rbLast->isChecked() ? 1 : 0;
}

// setTexts changes only the info, thanks heading, language label, author and OK texts; the title,
// product line, thanks list and licence notice stay as built here.
TfrmInfo::TfrmInfo(QWidget* parent) : QDialog(parent) {
    setObjectName("frmInfo");
    setWindowTitle("Bandloom Version 2");
    setFixedSize(298, 313);
    auto* icon = new QLabel(this);
    icon->setObjectName("imgIcon");
    icon->setGeometry(12, 12, 48, 48);
    icon->setPixmap(programIcon(48));
    auto* product = new QLabel("Bandloom Version 2.0", this);
    product->setObjectName("lblProduct");
    product->setGeometry(72, 14, 214, 24);
    product->setFont(common::layoutFont("MS Sans Serif", common::layoutPixelSize(11), true));
    lblInfo = new QLabel(this);
    lblInfo->setObjectName("lblInfo");
    lblInfo->setGeometry(72, 42, 214, 80);
    lblInfo->setWordWrap(true);
    lblInfo->setTextFormat(Qt::PlainText);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblThanks = new QLabel(this);
    lblThanks->setObjectName("lblThanks");
    lblThanks->setGeometry(12, 128, 274, 18);
    lstThanks = new QListWidget(this);
    lstThanks->setObjectName("lstThanks");
    lstThanks->setGeometry(12, 148, 274, 50);
    lstThanks->addItems({"everyone who sent strata and palettes", "the translators of the language files",
                         "the Terragen community"});
    auto* licence = new QLabel(QString::fromUtf8(common::kSuiteLicenceNotice), this);
    licence->setObjectName("lblLicence");
    licence->setGeometry(12, 200, 274, 28);
    licence->setWordWrap(true);
    licence->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblLanguage = new QLabel(this);
    lblLanguage->setObjectName("lblLanguage");
    lblLanguage->setGeometry(12, 230, 274, 18);
    lblAuthor = new QLabel(this);
    lblAuthor->setObjectName("lblAuthor");
    lblAuthor->setGeometry(24, 250, 262, 18);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setGeometry(111, 278, 75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmInfo::setTexts(const QString& info, const QString& thanksHeading, const QString& languageLabel,
                        const QString& author, const QString& ok) {
    lblInfo->setText(info);
    lblThanks->setText(thanksHeading);
    lblLanguage->setText(languageLabel);
    lblAuthor->setText(author);
    OKBtn->setText(ok);
}

// The 400 by 300 picture sits at (1, 1) in a 402 by 302 window, so the black styled background
// shows as a one-pixel border; WA_StyledBackground lets the style sheet paint a plain QWidget.
TfrmSplash::TfrmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName("frmSplash");
    setFixedSize(402, 302);
    setStyleSheet("#frmSplash { background: black; }");
    setAttribute(Qt::WA_StyledBackground);
    image_ = new QLabel(this);
    image_->setObjectName("imgSplash");
    image_->setGeometry(1, 1, 400, 300);
    image_->setPixmap(picture());
    // One 3000 ms shot closes the window, and showSplash restarts it each time the splash is
    // shown.
    timer_.setSingleShot(true);
    timer_.setInterval(3000);
    connect(&timer_, &QTimer::timeout, this, &QWidget::close);
}

// The timer starts last, so the full three seconds count from the moment the window is shown and
// raised.
void TfrmSplash::showSplash() {
    centreOnScreen(this);
    show();
    raise();
    timer_.start();
}

// Any click closes the window before the timer does.
void TfrmSplash::mousePressEvent(QMouseEvent*) {
    close();
}

// Uses a fixed seed, where the main window randomizes its generator, and paints row y of the
// strata as pixel line y, so the 300-row request matches the 300-line pixmap. Going by the main
// window's call, the figures after the height are width, repeat, hue, saturation and lightness,
// followed by the random-order and random-distance flags.
QPixmap TfrmSplash::picture() {
    // A gradient strata of warm rock colours as background, then the name.
    common::PlatformRandom rng(20020);
    bandloom::TBandloom engine(rng);
    engine.GenerateGradient(300, 1, 3, 2, 4, 6, false, true,
                            {bandloom::rgb(120, 60, 30), bandloom::rgb(226, 190, 140),
                             bandloom::rgb(170, 90, 50), bandloom::rgb(240, 225, 200),
                             bandloom::rgb(90, 60, 50)});
    QPixmap pm(400, 300);
    QPainter p(&pm);
    const auto& rows = engine.strata().rows;
    for (int y = 0; y < 300; ++y) {
        p.setPen(qcolor(rows[static_cast<std::size_t>(y)]));
        p.drawLine(0, y, 399, y);
    }
    // Antialiasing is switched on after the line loop, so it affects only the translucent strip
    // (alpha 110 of 255) and the text.
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 210, 400, 90), QColor(0, 0, 0, 110));
    p.setFont(common::layoutFont("Arial", common::layoutPixelSize(30), true));
    p.setPen(Qt::white);
    p.drawText(QRect(0, 212, 400, 50), Qt::AlignCenter, "Bandloom 2");
    p.setFont(common::layoutFont("Arial", common::layoutPixelSize(10)));
    p.drawText(QRect(0, 258, 400, 30), Qt::AlignCenter, "strata bitmaps for Terragen");
    return pm;
}

// Paints six bands, each size / 6 + 1 high so integer division leaves no gap: at size 32 they
// start at rows 0, 5, 10, 16, 21 and 26, are 6 high, and the last reaches row 31. The outline
// drawn at size - 1 keeps its right and bottom edges inside the pixmap.
QPixmap programIcon(int size) {
    QPixmap pm(size, size);
    QPainter p(&pm);
    const bandloom::Color bands[] = {bandloom::rgb(120, 60, 30), bandloom::rgb(226, 190, 140),
                                     bandloom::rgb(170, 90, 50), bandloom::rgb(240, 225, 200),
                                     bandloom::rgb(90, 60, 50),  bandloom::rgb(200, 140, 80)};
    for (int i = 0; i < 6; ++i)
        p.fillRect(0, i * size / 6, size, size / 6 + 1, qcolor(bands[i]));
    p.setPen(Qt::black);
    p.drawRect(0, 0, size - 1, size - 1);
    return pm;
}

} // namespace bandloom::ui
