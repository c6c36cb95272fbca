// The window programs' Prompter: message boxes, questions and file dialogs.
#pragma once
#include "common/bmp.h"
#include "common/numtext.h"
#include "common/prompter.h"
#include <QImage>
#include <QString>

class QWidget;

namespace common {

class QtPrompter : public Prompter {
  public:
    explicit QtPrompter(QWidget* parent) : parent_(parent) {}
    void setParent(QWidget* p) { parent_ = p; }

    void message(const std::string& title, const std::string& text, Icon icon) override;
    Answer ask(const std::string& title, const std::string& text, Buttons buttons, Icon icon) override;
    Answer askWithDefault(const std::string& title, const std::string& text, Buttons buttons, Icon icon,
                          Answer enterPresses) override;
    std::optional<std::string> openFile(const FileDialog& d) override;
    std::optional<std::string> saveFile(const FileDialog& d) override;
    std::vector<std::string> openFiles(const FileDialog& d) override;
    std::optional<std::string> input(const std::string& title, const std::string& prompt,
                                     const std::string& def) override;
    std::optional<std::string> chooseFolder(const std::string& title, const std::string& initialDir) override;

  private:
    // The active window of the program, else the parent.
    QWidget* owner() const;
    QWidget* parent_;
};

// "BMP Files (*.BMP)|*.BMP|All Files (*.*)|*.*" -> "BMP Files (*.BMP);;All Files (*.*)"
// Patterns are matched without regard to case on this platform's dialogs.
QString qtFilter(const std::string& platformFilter);
// Adds the default extension when the name has none.
std::string withDefaultExt(const std::string& path, const std::string& ext);

QImage toQImage(const Image32& img);
Image32 fromQImage(const QImage& img);

inline QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
// A number with a fixed count of decimals, as formatFixed writes it.
inline QString fixedText(double v, int decimals) {
    return qs(formatFixed(v, decimals));
}
inline std::string ss(const QString& s) {
    return s.toStdString();
}

} // namespace common
