/*
 * Reads files, maps them into memory and replaces them atomically through POSIX calls, and works
 * out paths for the program's directory and its settings. FileReader wraps one read-only
 * descriptor and reads in loops that survive short reads and EINTR; readFile and readTextFile
 * build on it. MappedFile maps a regular file or, when mapping is impossible, holds bytes read
 * from the descriptor. Its piece() marks spans that lie inside the mapping with the descriptor and
 * an offset, so AtomicFileWriter can copy them between files in the kernel. AtomicFileWriter
 * writes to a temporary file beside the real target, with a 1 MiB buffer, and renames it over the
 * target only in commit(); discarding, or destroying the writer before commit, removes the
 * temporary file.
 */
#include "common/fileio.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace common {

namespace {
// A null error pointer drops the message, so every caller may pass null when it does not want a
// reason.
void setError(std::string* error, const std::string& what, const std::string& path, int err) {
    if (error) *error = what + " \"" + path + "\": " + std::strerror(err);
}
} // namespace

FileReader::~FileReader() {
    if (fd_ >= 0) ::close(fd_);
}

// Reopening first closes any earlier descriptor, and the path, size and regular flag are reset
// before the open, so a failed open leaves no stale size behind. Opening a directory read-only
// succeeds, so directories are refused afterwards with EISDIR. If fstat fails, the open still
// succeeds, with size 0 and not regular.
bool FileReader::open(const std::string& path, std::string* error) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    path_ = path;
    size_ = 0;
    regular_ = false;
    if (fd_ < 0) {
        setError(error, "Cannot open file", path, errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            setError(error, "Cannot open file", path, EISDIR);
            return false;
        }
        regular_ = S_ISREG(st.st_mode);
        // The size is only taken from regular files; pipes and devices report 0 and are read until
        // they end.
        if (regular_ && st.st_size > 0) size_ = static_cast<std::uint64_t>(st.st_size);
    }
    return true;
}

// Loops until n bytes have arrived or the file ends, retrying on EINTR. An early end is not an
// error here: got reports how many bytes came, and got < n means the file ended.
bool FileReader::read(void* dst, std::size_t n, std::size_t& got, std::string* error) {
    got = 0;
    auto* p = static_cast<std::uint8_t*>(dst);
    while (got < n) {
        const ssize_t r = ::read(fd_, p + got, n - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            setError(error, "Cannot read file", path_, errno);
            return false;
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

bool FileReader::readExact(void* dst, std::size_t n, std::string* error) {
    std::size_t got = 0;
    if (!read(dst, n, got, error)) return false;
    // read reports an early end only through got, so that case is turned into a failure with its
    // own message here.
    if (got < n) {
        if (error) *error = "Cannot read file \"" + path_ + "\": it ends early";
        return false;
    }
    return true;
}

bool readFile(const std::string& path, Bytes& out, std::string* error) {
    FileReader f;
    if (!f.open(path, error)) return false;
    Bytes data;
    // Reserving the stat size avoids regrowth. A file that grows while it is read is still read
    // whole, because insert grows the vector past the reservation.
    if (f.size() > 0) data.reserve(static_cast<std::size_t>(f.size()));
    std::uint8_t buf[1 << 16];
    for (;;) {
        std::size_t n = 0;
        if (!f.read(buf, sizeof buf, n, error)) return false;
        data.insert(data.end(), buf, buf + n);
        // FileReader::read is only short at the end of the file, so a short read ends the loop. A
        // file of exactly 64 KiB needs one more pass, which returns 0 bytes.
        if (n < sizeof buf) break;
    }
    out = std::move(data);
    return true;
}

bool readTextFile(const std::string& path, std::string& out, std::string* error) {
    Bytes b;
    if (!readFile(path, b, error)) return false;
    out.assign(b.begin(), b.end());
    return true;
}

// Follows symbolic links from path, up to 40 hops, to the file that a replacement must land on, so
// that a rename over it keeps the link. A path that does not exist yet is itself the target. A
// directory gives EISDIR, any other non-regular kind EINVAL, and a chain longer than 40 hops
// ELOOP.
bool replaceTarget(const std::string& path, std::string& target, int* err) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                if (err) *err = errno;
                return false;
            }
            target = p; // a new file
            return true;
        }
        if (S_ISREG(st.st_mode)) {
            target = p;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (err) *err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return false;
        }
        char buf[4096];
        // readlink does not add a terminator, so n alone gives the length. One byte of the buffer
        // is left unused, and an empty result is refused with EINVAL.
        ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
        if (n <= 0) {
            if (err) *err = n < 0 ? errno : EINVAL;
            return false;
        }
        std::string link(buf, static_cast<std::size_t>(n));
        // A relative link is taken against the directory of the link. For example, "a/b" pointing
        // to "c" becomes "a/c". A link in the current directory, whose path has no slash, is kept
        // as written.
        if (link[0] != '/') {
            auto slash = p.rfind('/');
            if (slash != std::string::npos) link = p.substr(0, slash + 1) + link;
        }
        p = link;
    }
    if (err) *err = ELOOP;
    return false;
}

MappedFile::~MappedFile() {
    close();
}

MappedFile::MappedFile(MappedFile&& other) noexcept {
    *this = std::move(other);
}

// A mapped source hands over its pointer unchanged. A source holding read bytes gets its pointer
// from this object's read_ after the move. The source is left with no descriptor and no mapping,
// so its destructor releases nothing.
MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        close();
        read_ = std::move(other.read_);
        data_ = other.mapped_ ? other.data_ : read_.data();
        size_ = other.size_;
        mapped_ = other.mapped_;
        fd_ = other.fd_;
        other.fd_ = -1;
        other.data_ = nullptr;
        other.size_ = 0;
        other.mapped_ = false;
    }
    return *this;
}

void MappedFile::close() {
    // munmap needs the mapped length, which is size_. For read bytes, clearing the vector is
    // enough.
    if (mapped_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    read_.clear();
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

// A span that lies wholly inside the mapping gets the descriptor and its offset, so a writer can
// copy it from file to file. For example, a span starting 4096 bytes into the mapping gets offset
// 4096. Spans from elsewhere, or from read bytes (which keep no descriptor), stay plain bytes.
WritePiece MappedFile::piece(std::span<const std::uint8_t> part) const {
    WritePiece p{part};
    if (fd_ >= 0 && part.data() >= data_ && part.data() + part.size() <= data_ + size_) {
        p.file = fd_;
        p.offset = static_cast<std::uint64_t>(part.data() - data_);
    }
    return p;
}

// Reads from the descriptor's current position to its end, retrying on EINTR; out is replaced only
// on success.
bool readRest(int fd, const std::string& path, Bytes& out, std::string* error) {
    Bytes data;
    std::uint8_t buf[1 << 16];
    for (;;) {
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            setError(error, "Cannot read file", path, errno);
            return false;
        }
        if (r == 0) break;
        data.insert(data.end(), buf, buf + r);
    }
    out = std::move(data);
    return true;
}

bool MappedFile::open(const std::string& path, std::string* error) {
    close();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setError(error, "Cannot open file", path, errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int e = errno;
        ::close(fd);
        setError(error, "Cannot read file", path, e);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        setError(error, "Cannot open file", path, EISDIR);
        return false;
    }
    // The bytes read from the descriptor instead of mapped.
    auto readInstead = [&] {
        // The descriptor is closed in both outcomes. A read file keeps no descriptor, so piece()
        // never ties its spans to a file.
        const bool read = readRest(fd, path, read_, error);
        ::close(fd);
        if (!read) return false;
        data_ = read_.data();
        size_ = read_.size();
        return true;
    };
    // Nothing to map (an empty file) or nothing mappable (a pipe, a device).
    if (!S_ISREG(st.st_mode) || st.st_size <= 0) return readInstead();
    const auto size = static_cast<std::size_t>(st.st_size);
    // A private read-only mapping of the whole file. The descriptor stays open in fd_ so that
    // piece() can hand it to copy_file_range.
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
        // A file system that cannot map files.
        return readInstead();
    }
    fd_ = fd;
    // Read from start to end, once.
    ::madvise(p, size, MADV_SEQUENTIAL);
    data_ = static_cast<const std::uint8_t*>(p);
    size_ = size;
    mapped_ = true;
    return true;
}

namespace {
// Writes gather in a buffer of 1 MiB before each write call.
constexpr std::size_t kWriteBuffer = 1 << 20;
} // namespace

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

// Removing the temporary file undoes an unfinished write. After commit, fd_ is -1, so this returns
// at once and the renamed file stays.
void AtomicFileWriter::discard() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(tmp_.c_str());
    fd_ = -1;
}

// The temporary name is the target plus a mkstemp suffix, so it sits in the target's directory and
// the final rename stays within one file system. The target is resolved through links first, so
// writing to a link replaces the file it points to.
bool AtomicFileWriter::open(const std::string& givenPath, std::string* error) {
    discard();
    given_ = givenPath;
    if (int e = 0; !replaceTarget(givenPath, target_, &e)) {
        setError(error, "Cannot write file", givenPath, e);
        return false;
    }
    std::string tmp = target_ + ".tmpXXXXXX";
    // mkstemp rewrites its template in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        setError(error, "Cannot create file", givenPath, errno);
        return false;
    }
    fd_ = fd;
    tmp_ = name.data();
    // Keep the permissions of an existing file; new files get the usual 0666 & ~umask.
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        // umask can only be read by setting it, so the old mask is restored at once. For example,
        // a mask of 022 gives new files 0644.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    buf_.clear();
    return true;
}

// Writes the whole buffer, looping over short writes. A failure discards the temporary file, so
// every later write or commit fails with EBADF.
bool AtomicFileWriter::flush(std::string* error) {
    std::size_t done = 0;
    while (done < buf_.size()) {
        ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            setError(error, "Cannot write file", given_, errno);
            discard();
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    buf_.clear();
    return true;
}

bool AtomicFileWriter::write(std::span<const std::uint8_t> data, std::string* error) {
    if (fd_ < 0) {
        setError(error, "Cannot write file", given_, EBADF);
        return false;
    }
    // Small pieces are gathered; the buffer never grows past its size.
    while (!data.empty()) {
        if (buf_.capacity() < kWriteBuffer) buf_.reserve(kWriteBuffer);
        // Takes only what fits in the remaining room. For example, with 1,000,000 of 1,048,576
        // bytes buffered and 100,000 given, 48,576 go in and the buffer is flushed; the other
        // 51,424 start the next buffer.
        const std::size_t take = std::min(data.size(), kWriteBuffer - buf_.size());
        buf_.insert(buf_.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(take));
        data = data.subspan(take);
        if (buf_.size() == kWriteBuffer && !flush(error)) return false;
    }
    return true;
}

bool AtomicFileWriter::write(std::string_view data, std::string* error) {
    return write(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()),
        error);
}

bool AtomicFileWriter::commit(std::string* error) {
    if (fd_ < 0) {
        setError(error, "Cannot write file", given_, EBADF);
        return false;
    }
    if (!flush(error)) return false;
    const int fd = fd_;
    // fd_ is cleared before close, so the destructor's discard neither closes the descriptor twice
    // nor unlinks the file after the rename. On failure, each branch removes the temporary file
    // itself.
    fd_ = -1;
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(tmp_.c_str());
        setError(error, "Cannot write file", given_, e);
        return false;
    }
    // rename replaces the target in one step, so readers see either the old file or the complete
    // new one.
    if (::rename(tmp_.c_str(), target_.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp_.c_str());
        setError(error, "Cannot write file", given_, e);
        return false;
    }
    return true;
}

bool AtomicFileWriter::write(const WritePiece& piece, std::string* error) {
    // Plain pieces go through the buffer. A piece tied to a file flushes the buffer first, so the
    // copied bytes land after everything written before.
    if (piece.file < 0) return write(piece.bytes, error);
    if (fd_ < 0) {
        setError(error, "Cannot write file", given_, EBADF);
        return false;
    }
    if (!flush(error)) return false;
    // The kernel copies between the files; anything it leaves (it cannot
    // copy across file systems on older systems) is written as bytes.
    std::span<const std::uint8_t> data = piece.bytes;
    std::size_t done = 0;
    auto from = static_cast<loff_t>(piece.offset);
    while (done < data.size()) {
        // With a null output offset, the copy writes at the writer's file position and moves it,
        // while from advances through the source. A return of 0 (the source ended) or any error
        // stops the copy, and the rest is written from the piece's bytes.
        ssize_t n = ::copy_file_range(piece.file, &from, fd_, nullptr, data.size() - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return write(data.subspan(done), error);
}

// Overwrites bytes at a given offset, flushing first so that buffered bytes are already in place.
// pwrite leaves the file position alone, so later appends continue where they were. A zero-byte
// write counts as EIO.
bool AtomicFileWriter::writeAt(std::uint64_t offset, std::span<const std::uint8_t> data, std::string* error) {
    if (fd_ < 0) {
        setError(error, "Cannot write file", given_, EBADF);
        return false;
    }
    if (!flush(error)) return false;
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n =
            ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            setError(error, "Cannot write file", given_, n < 0 ? errno : EIO);
            discard();
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads back what was written, flushing first so that buffered bytes are in the file. Like a
// failed write, a failed read discards the temporary file.
bool AtomicFileWriter::readAt(std::uint64_t offset, std::span<std::uint8_t> out, std::string* error) {
    if (fd_ < 0) {
        setError(error, "Cannot read file", given_, EBADF);
        return false;
    }
    if (!flush(error)) return false;
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n =
            ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Past what was written is an error too: there is nothing to read back.
            setError(error, "Cannot read file", given_, n < 0 ? errno : EIO);
            discard();
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Pieces are written in order. On any failure it returns early, and the writer's destructor
// removes the temporary file.
bool writeFileAtomic(const std::string& path, std::span<const WritePiece> pieces, std::string* error) {
    AtomicFileWriter w;
    if (!w.open(path, error)) return false;
    for (const WritePiece& piece : pieces)
        if (!w.write(piece, error)) return false;
    return w.commit(error);
}

bool writeFileAtomic(const std::string& path, std::span<const std::uint8_t> data, std::string* error) {
    AtomicFileWriter w;
    return w.open(path, error) && w.write(data, error) && w.commit(error);
}

bool writeFileAtomic(const std::string& path, std::string_view data, std::string* error) {
    return writeFileAtomic(
        path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()),
        error);
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool directoryExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Adds one separator only when dir does not already end in one. An empty dir gives name alone, so
// the result is relative.
std::string joinPath(std::string_view dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    std::string out(dir);
    if (out.back() != kPathSeparator) out += kPathSeparator;
    out += name;
    return out;
}

// The executable's directory, read from /proc/self/exe. It is "." when the link cannot be read and
// "/" for a program at the root.
std::string programDir() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, static_cast<std::size_t>(n));
    auto slash = p.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
}

// A settings file beside dir wins if it exists. Otherwise the file goes in the suite's own folder
// under XDG_CONFIG_HOME, if that is an absolute path, or else under HOME/.config. The mkdir
// results are not checked, since the folders usually exist already. With neither variable set, the
// path beside dir is returned even though no file is there.
std::string settingsPath(const std::string& dir, const std::string& fileName) {
    std::string beside = joinPath(dir, fileName);
    if (fileExists(beside)) return beside;
    std::string base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') {
        base = x;
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        base = joinPath(h, ".config");
    } else {
        return beside;
    }
    std::string folder = joinPath(base, "terragen-suite");
    ::mkdir(base.c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    return joinPath(folder, fileName);
}

} // namespace common
