// "Select Path": a drive list and a folder list for choosing a folder, and
// the same pair as a piece of other dialogs.
#pragma once
#include "common/prompter.h"

#include <QDialog>
#include <QWidget>
#include <optional>
#include <string>

class QBoxLayout;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace routely::ui {

// A drive list over a folder list: double-clicking a folder opens it.
class FolderLists : public QWidget {
    Q_OBJECT
  public:
    FolderLists(common::Prompter& prompter, QWidget* parent = nullptr);
    QString folder() const { return folder_; }
    // Shows `path`; false (and nothing changed) when it cannot be read.
    bool setFolder(const QString& path);

  private:
    void driveChosen(int index);
    void fill();

    common::Prompter& prompter_;
    QString folder_;
    QComboBox* Drive1 = nullptr;
    QListWidget* Dir1 = nullptr;
    QLabel* current_ = nullptr;
};

// The "&Ok" (Command1) and cancel (Command2) buttons at the right of a row;
// cancel rejects the dialog, "&Ok" is the caller's to connect.
QBoxLayout* okCancelRow(QDialog* d, const QString& cancelCaption, QPushButton** ok);

class pathform : public QDialog {
    Q_OBJECT
  public:
    pathform(const QString& text, common::Prompter& prompter, QWidget* parent = nullptr);
    FolderLists* lists() const { return lists_; }
    // Shows the dialog modally; the chosen folder, or nothing on "Cancel".
    static std::optional<std::string> choose(QWidget* parent, const std::string& text,
                                             common::Prompter& prompter);

  private:
    FolderLists* lists_ = nullptr;
};

} // namespace routely::ui
