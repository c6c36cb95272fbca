// The window tests' one main() (the suite_qttestmain library): it starts
// the QApplication with the programs' font policy, on the offscreen
// platform, or on the X display when the test draws through OpenGL and a
// display answers.
#pragma once

namespace suitetest {

// True when the tests run on an X display that answered at start; the
// OpenGL tests skip without one.
bool onDisplay();

} // namespace suitetest
