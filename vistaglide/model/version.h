// The program's version as --version and the About box show it: its own
// version text and, beside it, the version of the package it comes in.
#pragma once
#include "common/suite_version.h"
#include <string>

namespace vistaglide {

inline constexpr const char* kProgramVersion = "v2.1.4 Beta";

inline std::string VersionText() {
    return std::string(kProgramVersion) + " (landscape-toolkit " + common::kSuiteVersion + ")";
}

} // namespace vistaglide
