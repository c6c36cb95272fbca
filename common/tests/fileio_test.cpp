#include "common/fileio.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Scratch {
    fs::path dir;
    Scratch() {
        char tmpl[] = "/tmp/fileio_testXXXXXX";
        dir = ::mkdtemp(tmpl);
    }
    ~Scratch() { fs::remove_all(dir); }
    std::string at(const char* name) const { return (dir / name).string(); }
    std::string text(const char* name) const {
        std::string s;
        common::readTextFile(at(name), s);
        return s;
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
};

} // namespace

TEST(WriteFileAtomic, ReplacesTheTargetOfALinkAndKeepsTheLink) {
    Scratch s;
    fs::create_directory(s.dir / "real");
    ASSERT_TRUE(common::writeFileAtomic(s.at("real/data.ini"), "old"));
    ::chmod(s.at("real/data.ini").c_str(), 0600);
    fs::create_symlink("real/data.ini", s.dir / "link.ini");     // relative link
    fs::create_symlink(s.dir / "link.ini", s.dir / "chain.ini"); // link to a link
    fs::create_symlink("real/new.ini", s.dir / "dangling.ini");  // target not there yet

    std::string error;
    ASSERT_TRUE(common::writeFileAtomic(s.at("chain.ini"), "new", &error)) << error;
    EXPECT_TRUE(fs::is_symlink(s.dir / "chain.ini"));
    EXPECT_TRUE(fs::is_symlink(s.dir / "link.ini"));
    EXPECT_EQ(s.text("real/data.ini"), "new");
    EXPECT_EQ(fs::status(s.dir / "real/data.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    ASSERT_TRUE(common::writeFileAtomic(s.at("dangling.ini"), "made", &error)) << error;
    EXPECT_TRUE(fs::is_symlink(s.dir / "dangling.ini"));
    EXPECT_EQ(s.text("real/new.ini"), "made");
    EXPECT_EQ(s.entries(), 4u); // real/, three links: no temporary files left
}

TEST(WriteFileAtomic, NeverReplacesWhatIsNotARegularFile) {
    Scratch s;
    ASSERT_EQ(::mkfifo(s.at("pipe").c_str(), 0600), 0);
    fs::create_directory(s.dir / "folder");
    fs::create_symlink("loop2", s.dir / "loop1");
    fs::create_symlink("loop1", s.dir / "loop2");
    for (const char* name : {"pipe", "folder", "loop1"}) {
        std::string error;
        EXPECT_FALSE(common::writeFileAtomic(s.at(name), "x", &error)) << name;
        EXPECT_NE(error.find(s.at(name)), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_fifo(s.dir / "pipe"));
    EXPECT_TRUE(fs::is_directory(s.dir / "folder"));
    EXPECT_TRUE(fs::is_empty(s.dir / "folder"));
    EXPECT_EQ(s.entries(), 4u);
}

TEST(MappedFile, MapsAFileAndWritesPiecesOfItBack) {
    Scratch s;
    // Bigger than a page, so that a piece starts and ends inside pages.
    std::string big;
    for (int i = 0; i < 20000; ++i)
        big += static_cast<char>('a' + i % 26);
    ASSERT_TRUE(common::writeFileAtomic(s.at("big"), big));
    common::MappedFile m;
    ASSERT_TRUE(m.open(s.at("big")));
    ASSERT_EQ(m.bytes().size(), big.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.bytes().data()), m.bytes().size()), big);

    // Pieces in memory and pieces copied from the mapped file, in order.
    const std::string head = "head", middle = "middle";
    auto mem = [](const std::string& t) {
        return common::WritePiece{{reinterpret_cast<const std::uint8_t*>(t.data()), t.size()}};
    };
    const common::WritePiece pieces[] = {mem(head), m.piece(m.bytes().subspan(4099, 9000)), mem(middle),
                                         m.piece(m.bytes().subspan(0, 3)), m.piece(m.bytes().last(1))};
    EXPECT_GE(pieces[1].file, 0);
    ASSERT_TRUE(common::writeFileAtomic(s.at("out"), std::span<const common::WritePiece>(pieces)));
    EXPECT_EQ(s.text("out"), head + big.substr(4099, 9000) + middle + big.substr(0, 3) + big.substr(19999));

    // Writing over the mapped file itself keeps what the mapping shows.
    const common::WritePiece again[] = {m.piece(m.bytes().subspan(26)), mem(head)};
    ASSERT_TRUE(common::writeFileAtomic(s.at("big"), std::span<const common::WritePiece>(again)));
    EXPECT_EQ(s.text("big"), big.substr(26) + head);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.bytes().data()), 26), big.substr(0, 26));
}

TEST(MappedFile, EmptyMissingAndUnmappableFiles) {
    Scratch s;
    common::MappedFile m;
    std::string err;
    EXPECT_FALSE(m.open(s.at("missing"), &err));
    EXPECT_EQ(err, "Cannot open file \"" + s.at("missing") + "\": No such file or directory");
    EXPECT_FALSE(m.open(s.dir.string(), &err));
    EXPECT_NE(err.find("Is a directory"), std::string::npos) << err;

    ASSERT_TRUE(common::writeFileAtomic(s.at("empty"), std::string_view()));
    ASSERT_TRUE(m.open(s.at("empty"), &err)) << err;
    EXPECT_TRUE(m.bytes().empty());

    // A pipe cannot be mapped: its bytes are read, once, through the
    // descriptor opened. Opening it a second time would wait for a writer
    // that is gone; should that happen, a last writer with nothing to say
    // ends the wait so that the test fails instead of hanging.
    ASSERT_EQ(::mkfifo(s.at("pipe").c_str(), 0600), 0);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::FILE* f = std::fopen(s.at("pipe").c_str(), "wb");
        std::fputs("through a pipe", f);
        std::fclose(f);
        for (int i = 0; i < 200 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) {
            const int fd = ::open(s.at("pipe").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        }
    });
    const bool opened = m.open(s.at("pipe"), &err);
    done = true;
    writer.join();
    ASSERT_TRUE(opened) << err;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.bytes().data()), m.bytes().size()),
              "through a pipe");
    EXPECT_LT(m.fd(), 0);
    common::MappedFile moved(std::move(m));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(moved.bytes().data()), moved.bytes().size()),
              "through a pipe");
}

TEST(AtomicFileWriter, WritesPiecesAndReplacesOnlyOnCommit) {
    Scratch s;
    ASSERT_TRUE(common::writeFileAtomic(s.at("out.bin"), "old"));
    // More than the writer gathers before it writes, in uneven pieces.
    std::string want;
    for (int i = 0; want.size() < (3u << 20); ++i)
        want += std::string(static_cast<std::size_t>(1 + i % 5000), static_cast<char>('a' + i % 26));
    {
        common::AtomicFileWriter w;
        std::string error;
        ASSERT_TRUE(w.open(s.at("out.bin"), &error)) << error;
        for (std::size_t at = 0; at < want.size(); at += 7777)
            ASSERT_TRUE(w.write(std::string_view(want).substr(at, 7777), &error)) << error;
        EXPECT_EQ(s.text("out.bin"), "old"); // not yet committed
        EXPECT_EQ(s.entries(), 2u);          // the target and the temporary file
        // Dropped without commit: the old file stays, the temporary one goes.
    }
    EXPECT_EQ(s.text("out.bin"), "old");
    EXPECT_EQ(s.entries(), 1u);

    common::AtomicFileWriter w;
    std::string error;
    ASSERT_TRUE(w.open(s.at("out.bin"), &error)) << error;
    for (std::size_t at = 0; at < want.size(); at += 7777)
        ASSERT_TRUE(w.write(std::string_view(want).substr(at, 7777), &error)) << error;
    ASSERT_TRUE(w.commit(&error)) << error;
    EXPECT_EQ(s.text("out.bin"), want);
    EXPECT_EQ(s.entries(), 1u);
    EXPECT_FALSE(w.write("more", &error)); // a committed writer takes nothing more
    EXPECT_NE(error.find(s.at("out.bin")), std::string::npos) << error;
}

// A file filled out of order: pieces placed at their offsets after a
// gathered write, read back and rewritten in place, then committed whole.
TEST(AtomicFileWriter, PlacesPiecesAtOffsetsAndReadsThemBack) {
    Scratch s;
    ASSERT_TRUE(common::writeFileAtomic(s.at("out.bin"), "old"));
    auto bytes = [](std::string_view t) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(t.data()), t.size());
    };
    common::AtomicFileWriter w;
    std::string error;
    ASSERT_TRUE(w.open(s.at("out.bin"), &error)) << error;
    ASSERT_TRUE(w.write("head", &error)) << error; // still gathered when the pieces below are placed
    ASSERT_TRUE(w.writeAt(12, bytes("tail"), &error)) << error;
    ASSERT_TRUE(w.writeAt(8, bytes("BBBB"), &error)) << error;
    ASSERT_TRUE(w.writeAt(4, bytes("aaaa"), &error)) << error;
    std::uint8_t back[8] = {};
    ASSERT_TRUE(w.readAt(4, back, &error)) << error;
    EXPECT_EQ(std::string(back, back + 8), "aaaaBBBB");
    for (std::uint8_t& b : back)
        b = static_cast<std::uint8_t>(b ^ 0x20);
    ASSERT_TRUE(w.writeAt(4, back, &error)) << error;
    EXPECT_EQ(s.text("out.bin"), "old");
    ASSERT_TRUE(w.commit(&error)) << error;
    EXPECT_EQ(s.text("out.bin"), "headAAAAbbbbtail");
    EXPECT_EQ(s.entries(), 1u);

    // Reading past what was written fails, names the file and leaves the old one.
    common::AtomicFileWriter past;
    ASSERT_TRUE(past.open(s.at("out.bin"), &error)) << error;
    ASSERT_TRUE(past.writeAt(0, bytes("short"), &error)) << error;
    std::uint8_t more[8];
    EXPECT_FALSE(past.readAt(2, more, &error));
    EXPECT_NE(error.find(s.at("out.bin")), std::string::npos) << error;
    EXPECT_FALSE(past.commit(&error));
    EXPECT_EQ(s.text("out.bin"), "headAAAAbbbbtail");
    EXPECT_EQ(s.entries(), 1u);
}

TEST(FileReader, ReadsPiecesAndNamesTheFileWhenItEndsEarly) {
    Scratch s;
    ASSERT_TRUE(common::writeFileAtomic(s.at("in.bin"), "0123456789"));
    common::FileReader r;
    std::string error;
    ASSERT_TRUE(r.open(s.at("in.bin"), &error)) << error;
    EXPECT_EQ(r.size(), 10u);
    char buf[8] = {};
    ASSERT_TRUE(r.readExact(buf, 4, &error)) << error;
    EXPECT_EQ(std::string(buf, 4), "0123");
    std::size_t got = 0;
    ASSERT_TRUE(r.read(buf, 8, got, &error));
    EXPECT_EQ(std::string(buf, got), "456789");
    EXPECT_FALSE(r.readExact(buf, 1, &error));
    EXPECT_NE(error.find(s.at("in.bin")), std::string::npos) << error;

    fs::create_directory(s.dir / "folder");
    for (const char* name : {"folder", "missing"}) {
        error.clear();
        EXPECT_FALSE(r.open(s.at(name), &error)) << name;
        EXPECT_NE(error.find(s.at(name)), std::string::npos) << error;
    }
}
