// Help pages handed to the desktop's opener, with a stand-in opener on the PATH.
#include "common/qt/helppages.h"
#include "common/testing/files.h"
#include "qtapp.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Puts an `xdg-open` first on the PATH that records the address it was given and ends with
// `code`, as the real one ends with 3 when no program on the machine can show the page.
class StandInOpener {
  public:
    StandInOpener(const suitetest::TempDir& dir, int code) : oldPath_(std::getenv("PATH")) {
        const std::string bin = dir.file("bin");
        std::filesystem::create_directories(bin);
        record_ = dir.file("opened.txt");
        {
            std::ofstream script(bin + "/xdg-open");
            script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record_ << "'\nexit " << code << "\n";
        }
        std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
        setenv("PATH", (bin + ":" + oldPath_).c_str(), 1);
    }
    ~StandInOpener() { setenv("PATH", oldPath_.c_str(), 1); }
    // The address the opener was started with; empty until it ran.
    std::string opened() const {
        std::ifstream in(record_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::string oldPath_;
    std::string record_;
};

// Waits, handling events, until `done` holds or two seconds have passed.
template <class F> void waitFor(F done) {
    const QDeadlineTimer deadline(2000);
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
        StandInOpener opener(dir, c.openerCode);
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
