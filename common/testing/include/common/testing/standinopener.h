// A stand-in for xdg-open, the desktop's opener, first on the PATH while it lives: it records the
// address it was given and ends with a chosen exit code (the real one ends with 3 when no program
// on the machine can show the page, and with 4 when the program it started failed).
#pragma once
#include "common/testing/files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace suitetest {

class StandInOpener {
  public:
    StandInOpener(const TempDir& dir, int exitCode) {
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        const std::string bin = dir.file("stand-in-bin");
        std::filesystem::create_directories(bin);
        record_ = dir.file("stand-in-opened.txt");
        {
            std::ofstream script(bin + "/xdg-open");
            script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record_ << "'\nexit " << exitCode << "\n";
        }
        std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
        setenv("PATH", (bin + ":" + oldPath_).c_str(), 1);
    }
    ~StandInOpener() { setenv("PATH", oldPath_.c_str(), 1); }
    StandInOpener(const StandInOpener&) = delete;
    StandInOpener& operator=(const StandInOpener&) = delete;

    // The address the opener was started with; empty until it ran.
    std::string opened() const {
        std::ifstream in(record_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::string oldPath_;
    std::string record_;
};

} // namespace suitetest
