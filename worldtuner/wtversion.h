// The program's version text: its own release number with the suite's
// version beside it, the same in the window's caption and for --version.
#pragma once
#include <string>

namespace worldtuner {

inline constexpr const char* kProgramRelease = "0.41";

// "<name> 0.41 (version <suite>)"; without a suite version, "<name> 0.41".
inline std::string VersionText(const std::string& name, const std::string& suiteVersion) {
    std::string s = name + " " + kProgramRelease;
    if (!suiteVersion.empty()) s += " (version " + suiteVersion + ")";
    return s;
}

} // namespace worldtuner
