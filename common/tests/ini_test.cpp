#include "common/ini.h"

#include "common/fileio.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace common;

TEST(IniFile, ReadsWithPlatformSemantics) {
    IniFile ini = IniFile::fromBytes("; comment\r\n[Main]\r\n Name = Some Value  \r\nname=second\r\n"
                                     "Flag=2\r\nOff=0\r\nReal=2.5\r\nBadReal=2,5\r\nHex=$1F\r\nHex2=0x10\r\n"
                                     "[main]\r\nName=other section\r\n");
    EXPECT_EQ(ini.readString("MAIN", "NAME", "x"), "Some Value"); // case-insensitive, first match, trimmed
    EXPECT_TRUE(ini.readBool("Main", "Flag", false));
    EXPECT_FALSE(ini.readBool("Main", "Off", true));
    EXPECT_TRUE(ini.readBool("Main", "Missing", true));
    EXPECT_DOUBLE_EQ(ini.readDouble("Main", "Real", 0), 2.5);
    EXPECT_DOUBLE_EQ(ini.readDouble("Main", "BadReal", 7), 7);
    EXPECT_EQ(ini.readInt("Main", "Name", 9), 9);
    EXPECT_EQ(ini.readInt("Main", "Hex", 0), 31);
    EXPECT_EQ(ini.readInt("Main", "Hex2", 0), 16);
    EXPECT_EQ(ini.readString("Nope", "Name", "def"), "def");
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Main", "main"}));
}

TEST(IniFile, WritesInPlaceAppendsAndKeepsOrder) {
    IniFile ini = IniFile::fromBytes("; top\n[A]\nx=1\ny=2\n\n[B]\nz=3\n");
    ini.writeInt("a", "Y", 20);       // replaced in place, original key spelling kept
    ini.writeString("A", "w", "new"); // appended to its section before the blank line
    ini.writeBool("C", "flag", true); // new section at the end
    ini.writeDouble("B", "r", 0.1);
    EXPECT_EQ(ini.toBytes(), "; top\n[A]\nx=1\ny=20\nw=new\n\n[B]\nz=3\nr=0.1\n[C]\nflag=1\n");
    ini.deleteKey("A", "x");
    ini.eraseSection("b");
    EXPECT_EQ(ini.toBytes(), "; top\n[A]\ny=20\nw=new\n\n[C]\nflag=1\n");
}

TEST(IniFile, LookupsStayRightAfterEveryEdit) {
    // The lookups go through an index: after each kind of edit the first
    // match (without regard to case) must still be the one found.
    IniFile ini = IniFile::fromBytes("[S]\nk=1\nK=2\n\n[s]\nk=3\n[T]\nk=4\n");
    EXPECT_EQ(ini.readInt("s", "K", 0), 1);
    ini.deleteKey("S", "k");
    EXPECT_EQ(ini.readInt("S", "k", 0), 2); // the second spelling comes forward
    ini.writeInt("S", "new", 5);            // inserted before the blank line: later lines move
    EXPECT_EQ(ini.readInt("S", "new", 0), 5);
    EXPECT_EQ(ini.readInt("S", "k", 0), 2);
    ini.eraseSection("S");
    EXPECT_EQ(ini.readInt("S", "k", 0), 3); // the second section of the name
    EXPECT_EQ(ini.readInt("T", "k", 0), 4);
    ini.writeInt("U", "a", 6);
    ini.writeInt("u", "A", 7);
    EXPECT_EQ(ini.readInt("U", "a", 0), 7);
    ini.clear();
    EXPECT_FALSE(ini.hasSection("T"));
    ini.writeInt("T", "k", 8);
    EXPECT_EQ(ini.readInt("t", "K", 0), 8);

    // Many sections of many keys read one by one.
    std::string text;
    for (int s = 0; s < 2000; ++s) {
        text += "[P" + std::to_string(s) + "]\n";
        for (int k = 0; k < 20; ++k)
            text += "Param" + std::to_string(k) + "=" + std::to_string(s * 100 + k) + "\n";
    }
    IniFile big = IniFile::fromBytes(text);
    std::int64_t sum = 0;
    for (int s = 0; s < 2000; ++s)
        for (int k = 0; k < 20; ++k)
            sum += big.readInt("p" + std::to_string(s), "PARAM" + std::to_string(k), 0);
    EXPECT_EQ(sum, 20LL * 100 * (1999 * 2000 / 2) + 2000LL * (19 * 20 / 2));
}

TEST(IniFile, NewDocumentsAreUtf8WithCrLf) {
    IniFile ini;
    ini.writeString("S", "k", "\xC3\xA4");
    EXPECT_EQ(ini.toBytes(), "[S]\r\nk=\xC3\xA4\r\n");
}

TEST(IniFile, KeepsTheEncodingItWasReadIn) {
    IniFile ini = IniFile::fromBytes("[S]\r\nk=\xE4\r\n"); // Windows-1252 a-umlaut
    EXPECT_EQ(ini.encoding(), TextEncoding::Windows1252);
    EXPECT_EQ(ini.readString("S", "k"), "\xC3\xA4");
    ini.writeString("S", "j", "\xC3\xB6");
    EXPECT_EQ(ini.toBytes(), "[S]\r\nk=\xE4\r\nj=\xF6\r\n");
}

TEST(IniFile, FilesLoadAndSave) {
    // A folder of its own: runs of the suite side by side share the system's temporary folder.
    std::string tmpl = (std::filesystem::temp_directory_path() / "ini_testXXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const std::filesystem::path dir = tmpl;
    std::string path = (dir / "t.ini").string();
    IniFile ini;
    std::string err;
    ASSERT_TRUE(ini.load(path, &err)) << "a missing file is an empty document";
    ini.writeDouble("S", "v", 1.25);
    ASSERT_TRUE(ini.save(path, &err)) << err;
    IniFile back;
    ASSERT_TRUE(back.load(path, &err));
    EXPECT_DOUBLE_EQ(back.readDouble("S", "v", 0), 1.25);
    EXPECT_FALSE(back.save((dir / "no" / "such" / "dir.ini").string(), &err));
    EXPECT_NE(err.find("dir.ini"), std::string::npos) << err;
    EXPECT_FALSE(back.load(dir.string(), &err)) << "a folder is not an INI file";
    std::filesystem::remove_all(dir);
}
