// The height graph window: the height profile of the edited path over the
// ground, clicks that select a control point and keys that raise or lower
// the selected one.
#pragma once
#include "common/bmp.h"

#include <QWidget>

class QCheckBox;
class QPushButton;

namespace routely {
class Routely;
}

namespace routely::ui {

class GraphPicture;

class heightform : public QWidget {
    Q_OBJECT
  public:
    explicit heightform(routely::Routely& engine, QWidget* parent = nullptr);

    // Repaints the graph from the engine.
    void redraw();
    // Size 4170 x 2490 twips, the frame's top left corner at `frameAt`; not
    // topmost.
    void reset(const QPoint& frameAt);
    static QSize resetSize();
    const common::Image32& graph() const { return img_; }
    QWidget* picture() const;
    QCheckBox* alwaysOnTop() const { return Check1; }

  signals:
    // "Close Window": the window hid itself.
    void closedByButton();

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    friend class GraphPicture;
    void pictureClicked(double x);
    void pictureKey(int key, bool big);
    void setTopmost(bool on);

    routely::Routely& r_;
    common::Image32 img_;
    GraphPicture* Picture1 = nullptr;
    QPushButton* Command1 = nullptr;
    QCheckBox* Check1 = nullptr;
};

} // namespace routely::ui
