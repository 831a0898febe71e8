// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "util/files.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A FIFO with nobody at its other end neither holds the open nor the program: reading finds
// it empty, writing fails at once. What is opened is closed in any child the program starts.
TEST(OpenWithoutBlocking, FifoWithoutPeerDoesNotHold) {
    TempDir dir;
    MakeFifo(dir / "pipe");
    const TFd reader = OpenWithoutBlocking(dir / "pipe", O_RDONLY);
    ASSERT_GE(reader.Get(), 0);
    EXPECT_TRUE(::fcntl(reader.Get(), F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(::fcntl(reader.Get(), F_GETFL) & O_NONBLOCK);
    char byte = 0;
    EXPECT_LE(::read(reader.Get(), &byte, 1), 0);
    ASSERT_TRUE(ResumeBlocking(reader.Get()));
    EXPECT_FALSE(::fcntl(reader.Get(), F_GETFL) & O_NONBLOCK);

    MakeFifo(dir / "unread");
    const TFd writer = OpenWithoutBlocking(dir / "unread", O_WRONLY);
    EXPECT_LT(writer.Get(), 0);
    EXPECT_EQ(errno, ENXIO);
}

TEST(OpenWithoutBlocking, CreatesWithTheModeGiven) {
    TempDir dir;
    const mode_t mask = ::umask(022);
    TFd fd = OpenWithoutBlocking(dir / "new.txt", O_WRONLY | O_CREAT, 0640);
    ::umask(mask);
    ASSERT_GE(fd.Get(), 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd.Get(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(fd.Close());
}

// A zero byte would cut the name short, so it names no file at all.
TEST(SystemPath, ConvertsOrRefusesAZeroByte) {
    EXPECT_EQ(SystemPath("/tmp/\xF4\xE0\xE9\xEB"), "/tmp/\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB");
    EXPECT_EQ(SystemPath(""), "");
    EXPECT_EQ(SystemPath(std::string("/tmp/a\0b", 8)), std::nullopt);
}
