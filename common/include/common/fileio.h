// Whole-file reads and writes with error texts that name the file.
#pragma once
#include "common/bytes.h"
#include <string>
#include <string_view>

namespace common {

// Reads the whole file. On failure returns false and sets *error to a text
// such as: Cannot open file "x.ter": No such file or directory
bool readFile(const std::string& path, Bytes& out, std::string* error = nullptr);
bool readTextFile(const std::string& path, std::string& out, std::string* error = nullptr);

// Writes the whole file through a temporary file in the same folder that is
// renamed over the target at the end, so a failed write never leaves a
// half-written or truncated file behind. A symbolic link is followed: its
// target is replaced and the link kept. Something that is not a regular
// file (a device, a pipe, a folder) is never replaced.
bool writeFileAtomic(const std::string& path, std::span<const std::uint8_t> data,
                     std::string* error = nullptr);
bool writeFileAtomic(const std::string& path, std::string_view data, std::string* error = nullptr);

// The file that writing `path` replaces: `path` itself, or the final target
// when it is a symbolic link (which need not exist yet). False, with *err set,
// when that names an existing thing other than a regular file, or a link
// chain that does not end.
bool replaceTarget(const std::string& path, std::string& target, int* err = nullptr);

bool fileExists(const std::string& path);
bool directoryExists(const std::string& path);

// The platform's path separator, for joining paths.
inline constexpr char kPathSeparator = '/';
std::string joinPath(std::string_view dir, std::string_view name);

// Settings files that live beside the program: the file in `programDir`
// when it exists there (portable install), else the same name in the XDG
// config directory ($XDG_CONFIG_HOME or ~/.config)/terragen-suite.
std::string settingsPath(const std::string& programDir, const std::string& fileName);
// The folder of the running executable (from /proc/self/exe), or "." if unknown.
std::string programDir();

} // namespace common
