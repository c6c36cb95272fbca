#include "common/qt/qtprompter.h"
#include "qtapp.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Opens the real file dialog through the prompter and reports the filter it
// shows first; the dialog is cancelled as soon as it is up.
std::string shownFilter(const std::string& filter, int index) {
    suitetest::qtApp();
    QString shown = "(no dialog)";
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shown = d->selectedNameFilter();
            d->reject();
        }
    });
    poll.start(10);
    common::QtPrompter prompter(nullptr);
    common::FileDialog d;
    d.title = "Open";
    d.filter = filter;
    d.filterIndex = index;
    EXPECT_TRUE(prompter.openFiles(d).empty());
    return shown.toStdString();
}

TEST(QtPrompter, FileDialogStartsWithTheChosenFilter) {
    const std::string blanks = "Worlds (*.tgw)|*.tgw|Surfaces (*.srf)|*.srf|"
                               "Both (*.srf, *.tgw)|*.srf; *.tgw|All files (*.*)|*.*";
    EXPECT_EQ(shownFilter(blanks, 1), "Worlds (*.tgw)");
    EXPECT_EQ(shownFilter(blanks, 2), "Surfaces (*.srf)");
    // Patterns separated by "; " are shown with single blanks and still chosen.
    EXPECT_EQ(shownFilter(blanks, 3), "Both (*.srf *.tgw)");
    EXPECT_EQ(shownFilter(blanks, 4), "All files (*.*)");
    EXPECT_EQ(shownFilter("Terrains (*.ter; *.terrain)|*.ter;*.terrain|All Files (*.*)|*.*", 1),
              "Terrains (*.ter *.terrain)");
}

// Boxes and dialogs open over the window the user works in, not always over
// the main window: closing them must not bury that window under the main one.
TEST(QtPrompter, BoxesBelongToTheActiveWindow) {
    suitetest::qtApp();
    QWidget main, other;
    main.setWindowTitle("main");
    other.setWindowTitle("other");
    main.show();
    other.show();
    common::QtPrompter prompter(&main);
    QWidget* owner = nullptr;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            owner = box->parentWidget();
            if (auto* d = qobject_cast<QDialog*>(box)) d->reject();
        }
    });
    poll.start(10);
    const auto activate = [](QWidget* w) {
        w->activateWindow();
        return QTest::qWaitForWindowActive(w);
    };
    for (QWidget* active : {&other, &main}) {
        ASSERT_TRUE(activate(active)) << active->windowTitle().toStdString();
        owner = nullptr;
        prompter.message("t", "a message", common::Icon::Information);
        EXPECT_EQ(owner, active) << "message over " << active->windowTitle().toStdString();
        ASSERT_TRUE(activate(active)) << active->windowTitle().toStdString();
        owner = nullptr;
        common::FileDialog d;
        d.title = "Open";
        EXPECT_FALSE(prompter.openFile(d));
        EXPECT_EQ(owner, active) << "file dialog over " << active->windowTitle().toStdString();
    }
}

TEST(QtPrompter, AShortMessageKeepsItsTitleWhole) {
    suitetest::qtApp();
    common::QtPrompter prompter(nullptr);
    int width = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            width = d->width();
            d->reject();
        }
    });
    poll.start(10);
    const QString title = "Vistaglide";
    prompter.message(title.toStdString(), "Invalid Entry", common::Icon::Error);
    // Room for the title and the title bar's buttons of a usual window manager.
    EXPECT_GE(width, QFontMetrics(QApplication::font()).horizontalAdvance(title) * 5 / 4 + 140);
}

} // namespace
