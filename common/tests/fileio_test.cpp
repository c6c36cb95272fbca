#include "common/fileio.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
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
