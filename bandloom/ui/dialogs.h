// The small windows of Bandloom: the slider dialog, the options dialog, the
// info box, the splash window and the clickable colour panel.
#pragma once
#include "colors.h"
#include <QDialog>
#include <QFrame>
#include <QTimer>
#include <QWidget>

class QLabel;
class QSlider;
class QPushButton;
class QGroupBox;
class QRadioButton;
class QListWidget;

// A plain panel showing one colour; a click asks for another.
namespace bandloom::ui {

class ColorPanel : public QFrame {
    Q_OBJECT
  public:
    explicit ColorPanel(QWidget* parent = nullptr);
    bandloom::Color color() const { return color_; }
    void setColor(bandloom::Color c);

  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* e) override;

  private:
    bandloom::Color color_ = 0xFFFFFF;
};

// Asks for one value with a slider.
class TOKBottomDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TOKBottomDlg(QWidget* parent = nullptr);
    // Caption, explanation, button captions, range, start and divisor.
    void setup(const QString& caption, const QString& text, const QString& ok, const QString& cancel, int min,
               int max, int position, int divisor);
    // The value after OK, -1 after Cancel.
    double result() const { return result_; }
    // Runs the dialog and returns result().
    double run();

    QLabel* lblText;
    QSlider* tbValue;
    QLabel* lblValue;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

  private:
    void updateValue();
    QString valueText() const;
    int divisor_ = 1;
    double result_ = -1;
};

// Start-up palette option.
class TfrmOptions : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmOptions(QWidget* parent = nullptr);
    void setTexts(const QString& caption, const QString& group, const QString& first, const QString& second,
                  const QString& ok, const QString& cancel);
    void setSelected(int index);
    int selected() const;

    QGroupBox* rgStartColors;
    QRadioButton* rbRandom;
    QRadioButton* rbLast;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

class TfrmInfo : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmInfo(QWidget* parent = nullptr);
    void setTexts(const QString& info, const QString& thanksHeading, const QString& languageLabel,
                  const QString& author, const QString& ok);

    QLabel* lblInfo;
    QLabel* lblThanks;
    QListWidget* lstThanks;
    QLabel* lblLanguage;
    QLabel* lblAuthor;
    QPushButton* OKBtn;
};

// Borderless picture shown at start-up and from "?"; closes after three
// seconds or on a click.
class TfrmSplash : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmSplash(QWidget* parent = nullptr);
    void showSplash();
    static QPixmap picture();

  protected:
    void mousePressEvent(QMouseEvent* e) override;

  private:
    QLabel* image_;
    QTimer timer_;
};

// The program icon, drawn from a few strata bands.
QPixmap programIcon(int size);

} // namespace bandloom::ui
