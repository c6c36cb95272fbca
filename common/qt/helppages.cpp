#include "common/qt/helppages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

namespace common {

namespace {

// How long after its start a failure of the opener still means that the page was never shown.
// xdg-open stays until the program it started ends (a browser may run for hours), and that
// program's own exit code says nothing about the help any more.
constexpr qint64 kOpenerVerdictMs = 60000;

void tellNoBrowser(Prompter& prompter, const std::string& title, const QString& file) {
    prompter.message(title,
                     "No web browser could be started to show the help. Open " + file.toStdString() +
                         " in a browser to read it.",
                     Icon::Warning);
}

// Hands `url` to xdg-open, the desktop's own opener, without waiting for it. The user is told
// when it cannot be started, or when it ends with a failure (it does when no program on the
// machine can show the page). The process is not parented: leaving the program must not end
// the browser that shows the help.
void openWithDesktop(Prompter& prompter, const std::string& title, const QString& file, const QUrl& url) {
    auto* opener = new QProcess;
    auto* clock = new QElapsedTimer;
    opener->setProgram("xdg-open");
    opener->setArguments({url.toString()});
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    auto done = [opener, clock] {
        delete clock;
        opener->deleteLater();
    };
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [&prompter, title, file, opener, done](QProcess::ProcessError e) {
                         if (e != QProcess::FailedToStart) return;
                         tellNoBrowser(prompter, title, file);
                         done();
                     });
    QObject::connect(opener, &QProcess::finished, opener,
                     [&prompter, title, file, clock, done](int code, QProcess::ExitStatus status) {
                         if ((status != QProcess::NormalExit || code != 0) &&
                             clock->elapsed() < kOpenerVerdictMs)
                             tellNoBrowser(prompter, title, file);
                         done();
                     });
    clock->start();
    opener->start();
}

} // namespace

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
    if (!open) {
        openWithDesktop(prompter, title, file, url);
        return true;
    }
    const bool shown = open(url);
    if (!shown) tellNoBrowser(prompter, title, file);
    return shown;
}

} // namespace common
