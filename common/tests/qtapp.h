// The one QApplication of the common Qt tests, made on first use.
#pragma once
#include <QApplication>

namespace suitetest {

inline QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "qtcommon_tests";
    static char* argv[] = {name, nullptr};
    static QApplication a(argc, argv);
    return a;
}

} // namespace suitetest
