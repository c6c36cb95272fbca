/*
 * Exercises the test helpers. TempDir makes a distinct, empty folder per object and removes it
 * with its contents when destroyed. The file helpers write and read text and bytes unchanged.
 * runProgram starts a program without a shell, feeds it input, keeps its output and error streams
 * apart and reports an exit code. TerrainBuilder lays its chunks out one after another in call
 * order.
 */
#include "common/testing/files.h"
#include "common/testing/process.h"
#include "common/testing/terrainbuilder.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace suitetest;

TEST(TestSupport, TempDirIsFreshAndRemoved) {
    std::filesystem::path kept;
    {
        TempDir a("support"), b("support");
        EXPECT_NE(a.dir(), b.dir());
        EXPECT_TRUE(std::filesystem::is_directory(a.dir()));
        EXPECT_TRUE(std::filesystem::is_empty(a.dir()));
        // file() only joins the name to the folder; it does not create anything.
        EXPECT_EQ(a.file("x.txt"), (a.dir() / "x.txt").string());
        ASSERT_TRUE(writeText(a.file("x.txt"), "one\r\ntwo"));
        ASSERT_TRUE(writeBytes(a.file("y.bin"), {0, 1, 255}));
        EXPECT_EQ(readText(a.file("x.txt")), "one\r\ntwo");
        EXPECT_EQ(readBytes(a.file("y.bin")), (common::Bytes{0, 1, 255}));
        // A missing file reads as an empty string rather than failing.
        EXPECT_EQ(readText(a.file("missing")), "");
        // Writing fails when the subfolder is missing, so writeText does not create parent
        // folders.
        EXPECT_FALSE(writeText(a.file("no/dir/z.txt"), "z"));
        kept = a.dir();
    }
    // The path is kept past the block so the removal done by the destructor can be checked.
    EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(TestSupport, RunProgramTakesArgumentsLiterally) {
    // Shell characters reach the program as they stand.
    RunResult r = runProgram("/bin/echo", {"a b", "$HOME", "'q'", ";", "|"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "a b $HOME 'q' ; |\n");
    EXPECT_EQ(r.err, "");
}

TEST(TestSupport, RunProgramFeedsInputAndKeepsStreamsApart) {
    RunOptions o;
    // cat copies as it reads, so getting all 200001 bytes back shows that feeding the input and
    // collecting the output do not wait on each other.
    o.input = std::string(200000, 'x') + "\n"; // more than a pipe holds
    RunResult r = runProgram("/bin/cat", {}, o);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, *o.input);

    // The complaint about the missing file reaches err and leaves out empty.
    r = runProgram("/bin/cat", {"/no/such/file"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("/no/such/file"), std::string::npos);

    // A program that cannot be started reports exit code 127.
    EXPECT_EQ(runProgram("/no/such/program", {}).exitCode, 127);
}

TEST(TestSupport, RunProgramFolderAndEnvironment) {
    TempDir d;
    RunOptions o;
    o.workingDir = d.str();
    o.env["SUPPORT_TEST_VALUE"] = "v=1";
    RunResult r = runProgram("/usr/bin/env", {}, o);
    // The newlines on both sides require the variable to stand on a line of its own with its value
    // exactly "v=1".
    EXPECT_NE(r.out.find("\nSUPPORT_TEST_VALUE=v=1\n"), std::string::npos);
    r = runProgram("/bin/pwd", {"-P"}, o);
    // pwd -P prints the path with symbolic links resolved, so it is compared with the canonical
    // form of the folder.
    EXPECT_EQ(r.out, std::filesystem::canonical(d.dir()).string() + "\n");
}

TEST(TestSupport, BinDirFollowsTheEnvironment) {
    EXPECT_FALSE(binDir().empty());
    EXPECT_EQ(programPath("tool"), binDir() + "/tool");
}

TEST(TestSupport, TerrainBuilderWritesChunksInOrder) {
    const common::Bytes b = TerrainBuilder()
                                .size(2)
                                .xpts(3)
                                .ypts(3)
                                .scal(30, 30, 30)
                                .crad(6370)
                                .crvm(0)
                                .altw(64, -1, {1, 2, 3})
                                .eof()
                                .bytes();
    // Header 16, then SIZE, XPTS and YPTS at 8 each, SCAL 16, CRAD and CRVM 8 each, the ALTW tag
    // with its two 16-bit fields 8, three 16-bit heights 6, 2 bytes of padding and EOF 4: 92
    // bytes.
    ASSERT_EQ(b.size(), 16u + 8 + 8 + 8 + 16 + 8 + 8 + 8 + 6 + 2 + 4);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 20), "TERRAGENTERRAIN SIZE");
    EXPECT_EQ(b[20], 2);
    EXPECT_EQ(std::string(b.begin() + 40, b.begin() + 44), "SCAL");
    EXPECT_EQ(std::string(b.begin() + 56, b.begin() + 60), "CRAD");
    EXPECT_EQ(std::string(b.begin() + 72, b.begin() + 76), "ALTW");
    // The second ALTW field, -1, is stored as the two's-complement value 0xFFFF.
    EXPECT_EQ(common::loadLE16(b.data() + 78), 0xFFFF);
    EXPECT_EQ(common::loadLE16(b.data() + 84), 3);
    // The two zero bytes after the odd count of heights bring EOF to offset 88, a multiple of
    // four.
    EXPECT_EQ(b[86], 0);
    EXPECT_EQ(b[87], 0);
    EXPECT_EQ(std::string(b.end() - 4, b.end()), "EOF ");
}
