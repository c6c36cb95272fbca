// Checks that the texts of fixed-size controls fit the room they are given.
#pragma once
#include <string>
#include <vector>

class QWidget;

namespace suitetest {

// One line for every control under root (root included, shown or hidden) whose
// text needs more room than it has: labels, buttons, check and radio boxes,
// group box titles, tab rows (unless they scroll), drop-down lists and spin
// fields. Empty when every text fits.
std::vector<std::string> clippedTexts(const QWidget& root);

} // namespace suitetest
