/*
 * Test file helpers: TempDir makes a unique folder with mkdtemp and removes it with its contents
 * when it ends, and the read and write functions handle whole files in binary mode.
 */
#include "common/testing/files.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace suitetest {

TempDir::TempDir(std::string_view prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the six X's in place and creates the folder; on failure the constructor
    // throws, so no TempDir exists without its folder.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary folder from " + tmpl);
    dir_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is left behind.
    std::filesystem::remove_all(dir_, ec);
}

std::string readText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // A missing or unreadable file gives an empty string, not an error.
    return std::string(std::istreambuf_iterator<char>(f), {});
}

common::Bytes readBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return common::Bytes(std::istreambuf_iterator<char>(f), {});
}

bool writeText(const std::string& path, std::string_view text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
    f.close();
    // Closing first flushes the buffer, so the returned state also covers errors found at close.
    return static_cast<bool>(f);
}

bool writeBytes(const std::string& path, const common::Bytes& data) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    f.close();
    return static_cast<bool>(f);
}

} // namespace suitetest
