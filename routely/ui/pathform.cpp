/*
 * Builds a folder picker out of a drive combo box, a label with the current folder and a list of
 * that folder's sub-folders. FolderLists keeps the folder in folder_ and refills both lists
 * through fill() each time setFolder accepts a path. pathform puts that widget into a modal dialog
 * with a prompt and an Ok/Cancel row from okCancelRow, and choose returns the folder shown when Ok
 * closes it.
 */
#include "pathform.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace routely::ui {

// The drives are read once, here, and the lists start at the process's current directory.
FolderLists::FolderLists(common::Prompter& prompter, QWidget* parent) : QWidget(parent), prompter_(prompter) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Drive1 = new QComboBox(this);
    Drive1->setObjectName("Drive1");
    for (const QFileInfo& d : QDir::drives())
        Drive1->addItem(QDir::toNativeSeparators(d.absoluteFilePath()));
    current_ = new QLabel(this);
    current_->setObjectName("CurrentFolder");
    current_->setWordWrap(true);
    Dir1 = new QListWidget(this);
    Dir1->setObjectName("Dir1");
    Dir1->setMinimumSize(260, 180);
    layout->addWidget(Drive1);
    layout->addWidget(current_);
    layout->addWidget(Dir1, 1);
    connect(Drive1, &QComboBox::activated, this, &FolderLists::driveChosen);
    // Each item keeps the name to open in Qt::UserRole, so ".." resolves against folder_ like any
    // sub-folder and setFolder's cleanPath folds it away, e.g. "C:/a/b" with ".." becomes "C:/a".
    connect(Dir1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const QString name = item->data(Qt::UserRole).toString();
        setFolder(QDir(folder_).absoluteFilePath(name));
    });
    setFolder(QDir::currentPath());
}

bool FolderLists::setFolder(const QString& path) {
    QDir d(path);
    // On any of these failures folder_ and both lists stay as they were.
    if (path.isEmpty() || !d.exists() || !d.isReadable()) return false;
    folder_ = QDir::cleanPath(d.absolutePath());
    fill();
    return true;
}

void FolderLists::driveChosen(int index) {
    const QString before = folder_;
    // An unreadable drive, such as an empty disc drive, gets a message; the earlier folder is then
    // set again so the combo box's selection goes back to that folder's drive.
    if (!setFolder(Drive1->itemText(index))) {
        prompter_.message("Error", "Error reading from drive!", common::Icon::Error);
        setFolder(before);
    }
}

void FolderLists::fill() {
    current_->setText(QDir::toNativeSeparators(folder_));
    Dir1->clear();
    QDir d(folder_);
    // A root has no parent, so it gets no ".." entry.
    if (!d.isRoot()) {
        auto* up = new QListWidgetItem("..", Dir1);
        up->setData(Qt::UserRole, "..");
    }
    for (const QString& name :
         d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        auto* item = new QListWidgetItem(name, Dir1);
        item->setData(Qt::UserRole, name);
    }
    // Keep the drive list on the drive of the folder.
    for (int i = 0; i < Drive1->count(); ++i)
        if (QDir::toNativeSeparators(folder_).startsWith(Drive1->itemText(i))) Drive1->setCurrentIndex(i);
}

pathform::pathform(const QString& text, common::Prompter& prompter, QWidget* parent) : QDialog(parent) {
    setObjectName("pathform");
    setWindowTitle("Select Path");
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    label->setObjectName("Label1");
    label->setWordWrap(true);
    label->setMinimumWidth(320);
    layout->addWidget(label);
    lists_ = new FolderLists(prompter, this);
    layout->addWidget(lists_, 1);
    auto* hint = new QLabel("(Double-click to choose a directory, then click Ok.)", this);
    hint->setObjectName("Label2");
    layout->addWidget(hint);
    QPushButton* ok = nullptr;
    // okCancelRow sets ok before the connect below uses it; Cancel is already wired to reject
    // there.
    layout->addLayout(okCancelRow(this, "Cancel", &ok));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// The buttons are parented to d, but the returned layout has no parent until the caller adds it.
QBoxLayout* okCancelRow(QDialog* d, const QString& cancelCaption, QPushButton** ok) {
    auto* buttons = new QHBoxLayout;
    *ok = new QPushButton("&Ok", d);
    (*ok)->setObjectName("Command1");
    auto* cancel = new QPushButton(cancelCaption, d);
    cancel->setObjectName("Command2");
    buttons->addStretch(1);
    buttons->addWidget(*ok);
    buttons->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    return buttons;
}

std::optional<std::string> pathform::choose(QWidget* parent, const std::string& text,
                                            common::Prompter& prompter) {
    pathform f(QString::fromStdString(text), prompter, parent);
    // Closing the dialog any other way than Ok, title bar included, also gives nothing.
    if (f.exec() != QDialog::Accepted) return std::nullopt;
    return QDir::toNativeSeparators(f.lists()->folder()).toStdString();
}

} // namespace routely::ui
