// Temporary folders and whole-file reads and writes for the tests.
#pragma once
#include "common/bytes.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace suitetest {

// A fresh empty folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
  public:
    explicit TempDir(std::string_view prefix = "suite-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The path of `name` inside the folder.
    std::string file(std::string_view name) const { return (dir_ / name).string(); }
    // The folder itself.
    const std::filesystem::path& dir() const { return dir_; }
    std::string str() const { return dir_.string(); }

  private:
    std::filesystem::path dir_;
};

// Whole-file helpers. Reads of a missing file give an empty result; writes
// replace the file and report whether every byte went out.
std::string readText(const std::string& path);
common::Bytes readBytes(const std::string& path);
bool writeText(const std::string& path, std::string_view text);
bool writeBytes(const std::string& path, const common::Bytes& data);

} // namespace suitetest
