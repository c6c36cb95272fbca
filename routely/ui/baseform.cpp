/*
 * Asks for the folder and the base filename of rendered images. The folder comes from a
 * FolderLists widget, which can start in the default save folder or jump to the script's folder,
 * and the name comes from a box that starts as "frame". Ok joins the two into result_ and accepts,
 * and choose() runs the dialog modally and gives nothing when it is cancelled.
 */
#include "baseform.h"

#include "common/fileio.h"
#include "pathform.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace routely::ui {

baseform::baseform(const std::string& scriptPath, const std::string& defaultSavePath, bool allowSamePath,
                   common::Prompter& prompter, QWidget* parent)
    : QDialog(parent), prompter_(prompter) {
    setObjectName("baseform");
    setWindowTitle("Image Save Location");
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel("Choose the folder for the rendered images:", this);
    label->setObjectName("Label1");
    layout->addWidget(label);
    lists_ = new FolderLists(prompter, this);
    // Starts in the default save folder when there is one.
    if (!defaultSavePath.empty()) lists_->setFolder(QString::fromStdString(defaultSavePath));
    layout->addWidget(lists_, 1);
    auto* same = new QPushButton("Same Path as   Script File", this);
    same->setObjectName("Command3");
    // With allowSamePath false the button is still shown but greyed out, so the folder can only be
    // picked from the lists.
    same->setEnabled(allowSamePath);
    layout->addWidget(same);
    auto* nameRow = new QHBoxLayout;
    auto* nameLabel = new QLabel("Base filename:", this);
    nameLabel->setObjectName("Label2");
    Text1 = new QLineEdit("frame", this);
    Text1->setObjectName("Text1");
    nameLabel->setBuddy(Text1);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(Text1, 1);
    layout->addLayout(nameRow);
    QPushButton* ok = nullptr;
    layout->addLayout(okCancelRow(this, "&Cancel", &ok));
    // The script's folder is worked out once, here; a relative script path is resolved against the
    // current directory.
    const QString scriptFolder = QFileInfo(QString::fromStdString(scriptPath)).absolutePath();
    connect(same, &QPushButton::clicked, this, [this, scriptFolder] { lists_->setFolder(scriptFolder); });
    connect(ok, &QPushButton::clicked, this, &baseform::okClicked);
}

void baseform::okClicked() {
    const std::string name = Text1->text().toStdString();
    // An empty name shows the error and keeps the dialog open, with result_ untouched.
    if (name.empty()) {
        prompter_.message("Error", "Please enter a base filename first.", common::Icon::Error);
        return;
    }
    // The folder is given native separators before the name is joined to it, and result_ is only
    // set on this accepted path.
    result_ = common::joinPath(QDir::toNativeSeparators(lists_->folder()).toStdString(), name);
    accept();
}

std::optional<std::string> baseform::choose(QWidget* parent, const std::string& scriptPath,
                                            const std::string& defaultSavePath, bool allowSamePath,
                                            common::Prompter& prompter) {
    baseform f(scriptPath, defaultSavePath, allowSamePath, prompter, parent);
    // Any ending but Accepted, a closed frame included, gives nullopt.
    if (f.exec() != QDialog::Accepted) return std::nullopt;
    return f.result();
}

} // namespace routely::ui
