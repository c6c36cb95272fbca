// "Image Save Location": the folder and the base name of the pictures that
// a script or a movie produces.
#pragma once
#include "common/prompter.h"

#include <QDialog>
#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

namespace routely::ui {

class FolderLists;

class baseform : public QDialog {
    Q_OBJECT
  public:
    // `scriptPath`: the folder "Same Path as Script File" moves to; the
    // button is disabled when `allowSamePath` is false.
    baseform(const std::string& scriptPath, const std::string& defaultSavePath, bool allowSamePath,
             common::Prompter& prompter, QWidget* parent = nullptr);
    // Folder + separator + base name once "&Ok" accepted the dialog.
    std::string result() const { return result_; }
    FolderLists* lists() const { return lists_; }

    static std::optional<std::string> choose(QWidget* parent, const std::string& scriptPath,
                                             const std::string& defaultSavePath, bool allowSamePath,
                                             common::Prompter& prompter);

  private:
    void okClicked();

    common::Prompter& prompter_;
    std::string result_;
    FolderLists* lists_ = nullptr;
    QLineEdit* Text1 = nullptr;
};

} // namespace routely::ui
