// Small helpers shared by the Reliefbench tests.
#pragma once
#include "common/bytes.h"
#include "heightfield.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace rbtest {

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
  public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "reliefbench-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

inline void writeBytes(const std::string& path, const common::Bytes& b) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline common::Bytes readBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return common::Bytes(std::istreambuf_iterator<char>(f), {});
}

// A height pattern that differs at every point and uses both bytes.
inline std::uint16_t pattern(int x, int y) {
    return static_cast<std::uint16_t>(x * 251 + y * 7919 + 3);
}

inline void fill(reliefbench::Heightfield& hf, std::uint16_t (*f)(int, int)) {
    for (int x = 0; x < reliefbench::kGrid; ++x)
        for (int y = 0; y < reliefbench::kGrid; ++y)
            hf.setHeight(x, y, f(x, y));
    hf.maxmin();
}

} // namespace rbtest
