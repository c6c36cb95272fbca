// Help pages handed to the desktop's opener, with a stand-in opener on the PATH.
#include "common/qt/helppages.h"
#include "common/testing/files.h"
#include "common/testing/standinopener.h"
#include "qtapp.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Waits, handling events, until `done` holds or two minutes have passed:
// the opener is a program of its own, slow to start on a loaded machine.
template <class F> void waitFor(F done) {
    const QDeadlineTimer deadline(120000);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(20);
}

TEST(HelpPages, TheUserLearnsWhereThePageIsWhenNoProgramCanShowIt) {
    suitetest::qtApp();
    struct Case {
        int openerCode;
        bool told;
    };
    for (const Case c : {Case{3, true}, Case{4, true}, Case{0, false}}) {
        SCOPED_TRACE(c.openerCode);
        suitetest::TempDir dir;
        std::filesystem::create_directories(dir.file("help"));
        const std::string page = dir.file("help") + "/index.html";
        std::ofstream(page) << "<html></html>";
        suitetest::StandInOpener opener(dir, c.openerCode);
        common::ScriptedPrompter prompter;

        EXPECT_TRUE(
            common::openHelpPage(prompter, "Tool", QString::fromStdString(dir.file("help")), "index.html"));
        waitFor([&] { return !prompter.log.empty() || !opener.opened().empty(); });
        EXPECT_EQ(opener.opened(),
                  QUrl::fromLocalFile(QString::fromStdString(page)).toString().toStdString());
        if (c.told) {
            waitFor([&] { return !prompter.log.empty(); });
            ASSERT_EQ(prompter.log.size(), 1u);
            EXPECT_NE(prompter.log[0].text.find(page), std::string::npos) << prompter.log[0].text;
        } else {
            QTest::qWait(300);
            EXPECT_TRUE(prompter.log.empty());
        }
    }
}

} // namespace
