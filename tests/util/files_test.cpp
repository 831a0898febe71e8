#include "util/files.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

TEST(AppendLine, CreatesThenAppendsLinesWithCrLf) {
    TempDir dir;
    const std::string file = dir / "list.vrf";
    ASSERT_TRUE(AppendLine(file, "first"));
    ASSERT_TRUE(AppendLine(file, ""));
    ASSERT_TRUE(AppendLine(file, "\xC0\xE1\xE2")); // CP1251 bytes are written as they are
    EXPECT_EQ(ReadAll(file), "first\r\n\r\n\xC0\xE1\xE2\r\n");
}

TEST(AppendLine, ConvertsCp1251FileNameForTheFileSystem) {
    TempDir dir;
    ASSERT_TRUE(AppendLine(dir / "\xF4\xE0\xE9\xEB.txt", "x")); // "файл.txt"
    EXPECT_EQ(ReadAll(dir / "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt"), "x\r\n");
}

TEST(AppendLine, FailsWithoutHanging) {
    TempDir dir;
    MakeDir(dir / "sub");
    MakeFifo(dir / "pipe");
    EXPECT_FALSE(AppendLine(dir / "missing/file.txt", "x"));
    EXPECT_FALSE(AppendLine(dir / "sub", "x"));  // a directory
    EXPECT_FALSE(AppendLine(dir / "pipe", "x")); // a FIFO nobody reads
    EXPECT_FALSE(AppendLine("", "x"));
}

TEST(FileQueries, TellFilesFromDirectories) {
    TempDir dir;
    MakeFile(dir / "\xD0\xB0.txt"); // "а.txt"
    MakeDir(dir / "sub");
    MakeSymlink(dir / "sub", dir / "dirlink");
    MakeSymlink(dir / "gone", dir / "dangling");

    EXPECT_TRUE(FileExists(dir / "\xE0.txt"));
    EXPECT_FALSE(DirectoryExists(dir / "\xE0.txt"));
    EXPECT_TRUE(DirectoryExists(dir / "sub"));
    EXPECT_FALSE(FileExists(dir / "sub"));
    EXPECT_TRUE(DirectoryExists(dir / "dirlink"));
    EXPECT_FALSE(FileExists(dir / "dirlink"));
    EXPECT_FALSE(FileExists(dir / "dangling"));
    EXPECT_FALSE(FileExists(dir / "missing"));
    EXPECT_FALSE(DirectoryExists(dir / "missing"));
}
