/*
 * Implements the Prompter interface with Qt dialogs and converts between the platform's filter
 * strings and Qt's, and between Image32 and QImage. Each message box, file dialog and folder
 * dialog is made on the heap with owner() as parent, run modally with exec(), then deleted through
 * a QPointer, which reads null if closing the owner destroyed the dialog during exec(). Message
 * boxes come from makeBox, which widens them so that the title fits. File dialogs share runDialog,
 * which turns a FileDialog's filter, index, extension, folder and name into dialog settings.
 */
#include "common/qt/qtprompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <QStringList>

namespace common {

namespace {
QMessageBox::Icon qtIcon(Icon i) {
    switch (i) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    // Icon::None breaks out of the switch and gets the plain box with no icon.
    return QMessageBox::NoIcon;
}
// A box as wide as its title needs, with room for the title bar's buttons,
// so a short text ("Invalid Entry") does not cut the title ("V...").
QMessageBox* makeBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                     QMessageBox::StandardButtons buttons, QWidget* owner) {
    auto* box = new QMessageBox(icon, title, text, buttons, owner);
    // Wanted width from the title's advance in the application font: a title 80 px wide asks for
    // 80 * 5 / 4 + 140 = 240 px.
    const int need = QFontMetrics(QApplication::font()).horizontalAdvance(title) * 5 / 4 + 140;
    // A zero-height spacer in a new last row spanning every column only sets a minimum width; a
    // box whose layout is not a grid keeps its own width.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
    return box;
}
} // namespace

QWidget* QtPrompter::owner() const {
    // A box belongs to the window the user works in, so that it opens over
    // that window and gives the focus back to it when it closes.
    if (QWidget* active = QApplication::activeWindow()) return active;
    // With no active window the box goes to parent_, and with a null parent_ it opens as a
    // top-level window.
    return parent_;
}

// The boxes live on the heap: a window that closes while its box is open
// takes the box with it, and the guard then reads null.
void QtPrompter::message(const std::string& title, const std::string& text, Icon icon) {
    QPointer<QMessageBox> box = makeBox(qtIcon(icon), qs(title), qs(text), QMessageBox::Ok, owner());
    box->exec();
    delete box.data();
}

Answer QtPrompter::ask(const std::string& title, const std::string& text, Buttons buttons, Icon icon) {
    // Enter presses Ok on Ok and OkCancel boxes and Yes otherwise; on a SaveDiscardCancel box Yes
    // is not a button, so no default is set there and Qt picks one.
    return askWithDefault(title, text, buttons, icon,
                          buttons == Buttons::Ok || buttons == Buttons::OkCancel ? Answer::Ok : Answer::Yes);
}

Answer QtPrompter::askWithDefault(const std::string& title, const std::string& text, Buttons buttons,
                                  Icon icon, Answer enterPresses) {
    QMessageBox::StandardButtons b;
    switch (buttons) {
    case Buttons::Ok:
        b = QMessageBox::Ok;
        break;
    case Buttons::OkCancel:
        b = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case Buttons::YesNo:
        b = QMessageBox::Yes | QMessageBox::No;
        break;
    case Buttons::YesNoCancel:
        b = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    case Buttons::SaveDiscardCancel:
        b = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
        break;
    }
    QPointer<QMessageBox> box = makeBox(qtIcon(icon), qs(title), qs(text), b, owner());
    // Answer::Cancel, and any answer not listed, selects the Cancel button.
    const QMessageBox::StandardButton enter = enterPresses == Answer::Ok    ? QMessageBox::Ok
                                              : enterPresses == Answer::Yes ? QMessageBox::Yes
                                              : enterPresses == Answer::No  ? QMessageBox::No
                                                                            : QMessageBox::Cancel;
    // A requested default that is not on the box is ignored: No on an OkCancel box leaves Qt's own
    // default.
    if (b.testFlag(enter)) box->setDefaultButton(enter);
    const int chosen = box->exec();
    delete box.data();
    // exec() returns the pressed StandardButton; Save counts as Yes and Discard as No, and any
    // other result, Escape included, reads as Cancel.
    switch (chosen) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
    case QMessageBox::Save:
        return Answer::Yes;
    case QMessageBox::No:
    case QMessageBox::Discard:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

// Splits at '|' and takes the pieces in pairs of description and patterns; a trailing unpaired
// piece is dropped, and an empty string gives an empty filter. "BMP (*.BMP)|*.BMP;*.DIB" gives
// "BMP (*.BMP *.DIB)": the text before '(' is kept and the bracket is rebuilt from the patterns.
QString qtFilter(const std::string& platformFilter) {
    QStringList parts = qs(platformFilter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        QString pat = parts[i + 1];
        // The dialog stores its filters with runs of blanks folded into one,
        // and picks the first filter only by that exact text.
        pat = pat.replace(';', ' ').simplified();
        // Show the patterns Qt matches on; keep the description as written.
        out << (desc.contains('(') ? desc.section('(', 0, 0).trimmed() + " (" + pat + ")"
                                   : desc + " (" + pat + ")");
    }
    return out.join(";;");
}

std::string withDefaultExt(const std::string& path, const std::string& ext) {
    // No extension to add, or no name to add it to: the path comes back as given.
    if (ext.empty() || path.empty()) return path;
    QFileInfo fi(qs(path));
    // Only the file name's suffix counts: "pic" with "bmp" gives "pic.bmp", while "my.pic" keeps
    // its suffix and is returned unchanged.
    if (!fi.suffix().isEmpty()) return path;
    return path + "." + ext;
}

// The chosen paths, or an empty list when the user cancels or the dialog was destroyed while it
// ran.
static QStringList runDialog(QWidget* parent, const FileDialog& d, bool save, bool several) {
    QPointer<QFileDialog> guard = new QFileDialog(parent, qs(d.title));
    QFileDialog& dlg = *guard;
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save      ? QFileDialog::AnyFile
                    : several ? QFileDialog::ExistingFiles
                              : QFileDialog::ExistingFile);
    // Lets the platform's own dialog be used where there is one.
    dlg.setOption(QFileDialog::DontUseNativeDialog, false);
    if (!d.filter.empty()) {
        QStringList filters = qtFilter(d.filter).split(";;");
        dlg.setNameFilters(filters);
        // filterIndex counts from 1; zero or an index past the list leaves the dialog on its first
        // filter.
        if (d.filterIndex >= 1 && d.filterIndex <= filters.size())
            dlg.selectNameFilter(filters[d.filterIndex - 1]);
    }
    if (!d.defaultExt.empty()) dlg.setDefaultSuffix(qs(d.defaultExt));
    if (!d.initialDir.empty()) dlg.setDirectory(qs(d.initialDir));
    if (!d.fileName.empty()) dlg.selectFile(qs(d.fileName));
    const bool accepted = dlg.exec() == QDialog::Accepted;
    // The guard is checked before dlg is touched again, since dlg refers to the dialog object
    // itself.
    if (!guard) return {};
    const QStringList chosen = accepted ? dlg.selectedFiles() : QStringList();
    delete guard.data();
    return chosen;
}

std::optional<std::string> QtPrompter::openFile(const FileDialog& d) {
    QStringList f = runDialog(owner(), d, false, false);
    if (f.isEmpty()) return std::nullopt;
    // The single-file modes give at most one path; only the first is used.
    return ss(f.front());
}
std::optional<std::string> QtPrompter::saveFile(const FileDialog& d) {
    QStringList f = runDialog(owner(), d, true, false);
    if (f.isEmpty()) return std::nullopt;
    return ss(f.front());
}
std::vector<std::string> QtPrompter::openFiles(const FileDialog& d) {
    std::vector<std::string> out;
    // A cancelled dialog gives an empty vector.
    for (const QString& f : runDialog(owner(), d, false, true))
        out.push_back(ss(f));
    return out;
}

std::optional<std::string> QtPrompter::input(const std::string& title, const std::string& prompt,
                                             const std::string& def) {
    bool ok = false;
    QString v = QInputDialog::getText(owner(), qs(title), qs(prompt), QLineEdit::Normal, qs(def), &ok);
    // ok stays false when the user cancels, so an empty entry the user accepted still comes back
    // as an empty string, not nullopt.
    if (!ok) return std::nullopt;
    return ss(v);
}

std::optional<std::string> QtPrompter::chooseFolder(const std::string& title, const std::string& initialDir) {
    QPointer<QFileDialog> guard = new QFileDialog(owner(), qs(title));
    QFileDialog& dlg = *guard;
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    if (!initialDir.empty()) dlg.setDirectory(qs(initialDir));
    const bool accepted = dlg.exec() == QDialog::Accepted;
    // Same guard as runDialog: a dialog destroyed with its owner counts as cancelled.
    if (!guard) return std::nullopt;
    const QStringList chosen = accepted ? dlg.selectedFiles() : QStringList();
    delete guard.data();
    if (chosen.isEmpty()) return std::nullopt;
    return ss(chosen.front());
}

QImage toQImage(const Image32& img) {
    if (img.empty()) return {};
    QImage q(img.width, img.height, QImage::Format_RGB32);
    for (int y = 0; y < img.height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(q.scanLine(y));
        for (int x = 0; x < img.width; ++x)
            line[x] = img.at(x, y) | 0xFF000000u;
    }
    return q;
}

Image32 fromQImage(const QImage& src) {
    if (src.isNull()) return {};
    // Any source format is converted to RGB32 first, so each scan line holds 32-bit words and
    // alpha is dropped.
    QImage q = src.convertToFormat(QImage::Format_RGB32);
    Image32 img(q.width(), q.height());
    for (int y = 0; y < q.height(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(q.constScanLine(y));
        for (int x = 0; x < q.width(); ++x)
            img.at(x, y) = line[x] | 0xFF000000u;
    }
    return img;
}

} // namespace common
