// The window tests' main(): see qtmain.h.
#include "common/testing/qtmain.h"

#include "common/qt/fontpolicy.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#ifdef SUITE_TEST_HAVE_X11
// Last: the X headers define names (None, Bool) that others use.
#include <X11/Xlib.h>
#endif

namespace {

bool g_onDisplay = false;

// A display named in DISPLAY that really answers.
bool displayAnswers() {
#ifdef SUITE_TEST_HAVE_X11
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) return false;
    Display* x = XOpenDisplay(nullptr);
    if (!x) return false;
    XCloseDisplay(x);
    return true;
#else
    return false;
#endif
}

} // namespace

namespace suitetest {

bool onDisplay() {
    return g_onDisplay;
}

} // namespace suitetest

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Tests registered to draw (SUITE_TEST_DISPLAY=1) go to the display when
    // one answers; everything else, and the reading of the test list at
    // build time, runs offscreen.
    const char* wantsDisplay = std::getenv("SUITE_TEST_DISPLAY");
    if (wantsDisplay && std::string_view(wantsDisplay) == "1" && displayAnswers()) {
        g_onDisplay = true;
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    common::applyFontPolicy(app);
    return RUN_ALL_TESTS();
}
