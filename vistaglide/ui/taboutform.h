// The about box: a picture, the version text and "Ok".
#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

namespace vistaglide::ui {
class Session;

class TAboutForm : public QDialog {
    Q_OBJECT
  public:
    explicit TAboutForm(Session& s);
    // Shows the box with every other window disabled.
    void ShowAbout();
    void OkButtonClick();
    void PictureClick();

    QLabel* Picture = nullptr;
    QLabel* VersionLabel = nullptr;
    QPushButton* OkButton = nullptr;

  protected:
    void reject() override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    Session& s_;
};

} // namespace vistaglide::ui
