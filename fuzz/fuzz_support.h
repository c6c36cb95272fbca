// Helpers for the libFuzzer targets: readers that take a file name get the
// input written to a file in a temporary folder of their own, removed when
// the fuzzer ends; nothing is written anywhere else.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fuzzsupport {

// The fuzzer's temporary folder, made on first use.
inline const std::string& tempFolder() {
    // Never destroyed: the exit handler that removes the folder runs after
    // the destructors of function statics made before it.
    static const std::string* folder = [] {
        const char* base = std::getenv("TMPDIR");
        auto* pattern = new std::string(std::string(base && *base ? base : "/tmp") + "/suite-fuzz-XXXXXX");
        if (!mkdtemp(pattern->data())) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*folder, ec);
        });
        return pattern;
    }();
    return *folder;
}

// Writes the input to `name` inside the temporary folder; returns its path.
inline std::string writeInput(const std::uint8_t* data, std::size_t size, const std::string& name) {
    const std::string path = tempFolder() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace fuzzsupport
