// The one QApplication of the common Qt tests (made by their main).
#pragma once
#include <QApplication>

namespace suitetest {

inline QApplication& qtApp() {
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

} // namespace suitetest
