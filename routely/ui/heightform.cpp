/*
 * Shows the engine's height profile in a child picture and turns clicks and Up/Down keys on it
 * into point selection and height changes in the engine. GraphPicture only paints img_ and
 * forwards input to its friend heightform. heightform repaints img_ through paintHeightGraph
 * whenever the picture is resized or the window is shown, and places the picture, the close button
 * and the topmost box by hand in resizeEvent.
 */
#include "heightform.h"
#include "common/qt/imageview.h"

#include "routely/mapview.h"
#include "routely/routely.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace routely::ui {

class GraphPicture : public QWidget {
  public:
    explicit GraphPicture(heightform& owner) : QWidget(&owner), owner_(owner) {
        setObjectName("Picture1");
        setFocusPolicy(Qt::StrongFocus);
        // With an opaque paint event Qt clears nothing first, so paintEvent must cover every
        // pixel, hence the white fill while no graph is drawn.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const common::Image32& img = owner_.img_;
        if (img.empty()) {
            p.fillRect(rect(), Qt::white);
            return;
        }
        p.drawImage(0, 0, common::imageView(img));
    }
    void mousePressEvent(QMouseEvent* e) override {
        setFocus(Qt::MouseFocusReason);
        owner_.pictureClicked(e->position().x());
    }
    void keyPressEvent(QKeyEvent* e) override {
        // Holding any one of Shift, Ctrl or Alt makes the step a big one.
        const bool big = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)
            owner_.pictureKey(e->key(), big);
        else
            QWidget::keyPressEvent(e);
    }
    void resizeEvent(QResizeEvent*) override { owner_.redraw(); }

  private:
    heightform& owner_;
};

namespace {
// Twips of the classic desktop: 15 to a pixel.
int twips(int t) {
    // Integer division drops the remainder: 20 twips give 1 pixel.
    return t / 15;
}
} // namespace

heightform::heightform(Routely& engine, QWidget* parent) : QWidget(parent, Qt::Window), r_(engine) {
    setObjectName("heightform");
    setWindowTitle("Height Graph");
    Picture1 = new GraphPicture(*this);
    Command1 = new QPushButton("Close Window", this);
    Command1->setObjectName("Command1");
    Check1 = new QCheckBox("Always on Top", this);
    Check1->setObjectName("Check1");
    Check1->setChecked(true);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    connect(Command1, &QPushButton::clicked, this, [this] {
        hide();
        emit closedByButton();
    });
    connect(Check1, &QCheckBox::toggled, this, &heightform::setTopmost);
    // At its smallest the button and the box still stand side by side.
    setMinimumSize(std::max(160, Command1->sizeHint().width() + Check1->sizeHint().width() + 3 * 4 + 8), 100);
    // The start size of 4170 x 2490 twips is 278 x 166 pixels. The minimum set above still holds:
    // a 90 wide button and a 100 wide box give max(160, 90 + 100 + 12 + 8) = 210.
    resize(twips(4170), twips(2490));
}

QWidget* heightform::picture() const {
    return Picture1;
}

void heightform::resizeEvent(QResizeEvent*) {
    // The picture fills the window above the button; the box sits at the right.
    const int margin = 4;
    const QSize b = Command1->sizeHint();
    const QSize c = Check1->sizeHint();
    const int rowH = std::max(b.height(), c.height());
    // For example, a 300 x 200 window with a 24 high row puts the row at y 172 and gives the
    // picture 292 x 164, with 4 pixels to spare on each side.
    const int bottom = height() - margin - rowH;
    Picture1->setGeometry(margin, margin, std::max(1, width() - 2 * margin),
                          std::max(1, bottom - 2 * margin));
    Command1->setGeometry(margin, bottom, b.width(), rowH);
    Check1->setGeometry(width() - margin - c.width(), bottom, c.width(), rowH);
}

void heightform::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    redraw(); // the path may have changed while the window was hidden
}

void heightform::closeEvent(QCloseEvent* e) {
    // Closing the frame reports the same signal as the button, so the owner's menu check is
    // cleared either way.
    e->accept();
    emit closedByButton();
}

void heightform::redraw() {
    const QSize s = Picture1->size();
    // The image is reallocated only when the picture's size has changed; otherwise the graph is
    // painted into the same buffer.
    if (img_.width != s.width() || img_.height != s.height()) img_ = common::Image32(s.width(), s.height());
    paintHeightGraph(img_, r_);
    Picture1->update();
}

QSize heightform::resetSize() {
    return {twips(4170), twips(2490)};
}

void heightform::reset(const QPoint& frameAt) {
    Check1->setChecked(false);
    resize(resetSize());
    move(frameAt);
}

void heightform::pictureClicked(double x) {
    // Clicks are ignored without terrain or while the engine animates. A negative index means no
    // point lies under x, and the engine numbers its points from 1.
    if (!r_.terrainLoaded || r_.animating) return;
    const int index = heightGraphListIndex(r_, Picture1->width(), x);
    if (index < 0) return;
    r_.selectPoint(index + 1);
}

void heightform::pictureKey(int key, bool big) {
    r_.heightGraphKey(key == Qt::Key_Up, big);
}

void heightform::setTopmost(bool on) {
    const bool visible = isVisible();
    // Changing window flags hides a shown window, so it is shown again when it was visible before.
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible) show();
}

} // namespace routely::ui
