#include "common/qt/helppages.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace common {

QString helpFolder(const QString& programDir, const QString& program) {
    const QDir dir(programDir);
    const QString beside = QDir::cleanPath(dir.filePath(program + "-help"));
    const QString installed = QDir::cleanPath(dir.filePath("../share/doc/" + program));
    if (!QFileInfo(beside).isDir() && QFileInfo(installed).isDir()) return installed;
    return beside;
}

bool openHelpPage(Prompter& prompter, const std::string& title, const QString& folder, const QString& page,
                  const std::function<bool(const QUrl&)>& open) {
    const QString file = QDir(folder).filePath(page);
    if (!QFileInfo(file).isFile()) {
        prompter.message(title, "The help page " + file.toStdString() + " was not found.", Icon::Warning);
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(file);
    const bool shown = open ? open(url) : QDesktopServices::openUrl(url);
    if (!shown) {
        prompter.message(title,
                         "No web browser could be started to show the help. Open " + file.toStdString() +
                             " in a browser to read it.",
                         Icon::Warning);
    }
    return shown;
}

} // namespace common
