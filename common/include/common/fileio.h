// Whole-file and piecewise reads and writes with error texts that name the
// file.
#pragma once
#include "common/bytes.h"
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// Reads the whole file. On failure returns false and sets *error to a text
// such as: Cannot open file "x.ter": No such file or directory
bool readFile(const std::string& path, Bytes& out, std::string* error = nullptr);
// Reads what is left of the open descriptor `fd` (of the file `path`, for
// the error text) to its end. A pipe's bytes can be read only once, through
// the descriptor that was opened: opening the path again would wait for a
// writer that is gone.
bool readRest(int fd, const std::string& path, Bytes& out, std::string* error = nullptr);
bool readTextFile(const std::string& path, std::string& out, std::string* error = nullptr);

// A piece of a file to write: bytes in memory, or, with `file` set, the same
// bytes as they lie in that open file at `offset` (copied from file to file
// without passing through memory where the system can).
struct WritePiece {
    std::span<const std::uint8_t> bytes;
    int file = -1;
    std::uint64_t offset = 0;
};

// A file's bytes mapped read-only into memory: a big file is read without
// being copied, its pages come from the page cache as they are touched.
class MappedFile {
  public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;

    // Maps the file. On failure returns false with an error text that names
    // it, as readFile does. An empty file maps to no bytes.
    bool open(const std::string& path, std::string* error = nullptr);
    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    // The open file of a mapping (-1 for a file that was read), and the
    // piece to write for a part of its bytes.
    int fd() const { return fd_; }
    WritePiece piece(std::span<const std::uint8_t> part) const;

  private:
    void close();
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    int fd_ = -1;
    Bytes read_; // the bytes of a file that cannot be mapped
};

// Writes the whole file through a temporary file in the same folder that is
// renamed over the target at the end, so a failed write never leaves a
// half-written or truncated file behind. A symbolic link is followed: its
// target is replaced and the link kept. Something that is not a regular
// file (a device, a pipe, a folder) is never replaced.
bool writeFileAtomic(const std::string& path, std::span<const std::uint8_t> data,
                     std::string* error = nullptr);
bool writeFileAtomic(const std::string& path, std::string_view data, std::string* error = nullptr);
// The same for a file made of several pieces, written one after the other
// (large data is written from where it lies instead of being gathered first).
bool writeFileAtomic(const std::string& path, std::span<const WritePiece> pieces,
                     std::string* error = nullptr);

// The file that writing `path` replaces: `path` itself, or the final target
// when it is a symbolic link (which need not exist yet). False, with *err set,
// when that names an existing thing other than a regular file, or a link
// chain that does not end.
bool replaceTarget(const std::string& path, std::string& target, int* err = nullptr);

// Reads a file piece by piece, so that a big file never needs to be held
// whole. Error texts are those of readFile.
class FileReader {
  public:
    FileReader() = default;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    ~FileReader();
    // Refuses a folder.
    bool open(const std::string& path, std::string* error = nullptr);
    // The length when it was opened (0 for something that is not a regular
    // file, such as a pipe).
    std::uint64_t size() const { return size_; }
    bool regular() const { return regular_; }
    // Reads up to n bytes into dst; fewer only at the end of the file.
    // Returns false on a read error.
    bool read(void* dst, std::size_t n, std::size_t& got, std::string* error = nullptr);
    // Reads exactly n bytes; false on a read error or when the file ends
    // first.
    bool readExact(void* dst, std::size_t n, std::string* error = nullptr);

  private:
    int fd_ = -1;
    std::string path_;
    std::uint64_t size_ = 0;
    bool regular_ = false;
};

// Writes a file piece by piece through a temporary file in the same folder,
// renamed over the target only by commit(): a write that fails or is never
// committed leaves the old file as it was and no temporary file behind.
// Links and permissions are treated as by writeFileAtomic.
class AtomicFileWriter {
  public:
    AtomicFileWriter() = default;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter(); // discards an uncommitted file
    bool open(const std::string& path, std::string* error = nullptr);
    bool write(std::span<const std::uint8_t> data, std::string* error = nullptr);
    bool write(std::string_view data, std::string* error = nullptr);
    // A piece that names its source file is copied file to file when it can.
    bool write(const WritePiece& piece, std::string* error = nullptr);
    // For files not written front to back: bytes placed at `offset` (the
    // file grows as needed) and bytes read back from what was written.
    // Neither moves where write() goes on.
    bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> data, std::string* error = nullptr);
    bool readAt(std::uint64_t offset, std::span<std::uint8_t> out, std::string* error = nullptr);
    bool commit(std::string* error = nullptr);

  private:
    bool flush(std::string* error);
    void discard();
    int fd_ = -1;
    std::string given_, target_, tmp_;
    Bytes buf_;
};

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
