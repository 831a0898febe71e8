// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "util/files.h"

#include "sys_path.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

TEST(AppendLine, CreatesThenAppendsLinesWithCrLf) {
    TempDir dir;
    const std::string file = dir / "list.vrf";
    ASSERT_TRUE(AppendLine(Sys(file), "first"));
    ASSERT_TRUE(AppendLine(Sys(file), ""));
    ASSERT_TRUE(AppendLine(Sys(file), "\xC0\xE1\xE2")); // CP1251 bytes are written as they are
    EXPECT_EQ(ReadAll(file), "first\r\n\r\n\xC0\xE1\xE2\r\n");
}

TEST(AppendLine, WritesToTheFileOfACp1251Name) {
    TempDir dir;
    ASSERT_TRUE(AppendLine(SysCp1251(dir / "\xF4\xE0\xE9\xEB.txt"), "x")); // "файл.txt"
    EXPECT_EQ(ReadAll(dir / "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt"), "x\r\n");
}

TEST(AppendLine, FailsWithoutHanging) {
    TempDir dir;
    MakeDir(dir / "sub");
    MakeFifo(dir / "pipe");
    EXPECT_FALSE(AppendLine(Sys(dir / "missing/file.txt"), "x"));
    EXPECT_FALSE(AppendLine(Sys(dir / "sub"), "x"));  // a directory
    EXPECT_FALSE(AppendLine(Sys(dir / "pipe"), "x")); // a FIFO nobody reads
    EXPECT_FALSE(AppendLine(TSysPath(), "x"));
}

TEST(FileQueries, TellFilesFromDirectories) {
    TempDir dir;
    MakeFile(dir / "\xD0\xB0.txt"); // "а.txt"
    MakeDir(dir / "sub");
    MakeSymlink(dir / "sub", dir / "dirlink");
    MakeSymlink(dir / "gone", dir / "dangling");

    EXPECT_TRUE(FileExists(SysCp1251(dir / "\xE0.txt")));
    EXPECT_FALSE(DirectoryExists(SysCp1251(dir / "\xE0.txt")));
    EXPECT_TRUE(DirectoryExists(Sys(dir / "sub")));
    EXPECT_FALSE(FileExists(Sys(dir / "sub")));
    EXPECT_TRUE(DirectoryExists(Sys(dir / "dirlink")));
    EXPECT_FALSE(FileExists(Sys(dir / "dirlink")));
    EXPECT_FALSE(FileExists(Sys(dir / "dangling")));
    EXPECT_FALSE(FileExists(Sys(dir / "missing")));
    EXPECT_FALSE(DirectoryExists(Sys(dir / "missing")));
    // The path of a name that names no file (a zero byte in it) is neither.
    const std::optional<TSysPath> none = TSysPath::FromCp1251(dir / std::string("sub\0x", 5));
    EXPECT_FALSE(FileExists(none));
    EXPECT_FALSE(DirectoryExists(none));
    EXPECT_TRUE(DirectoryExists(TSysPath::FromCp1251(dir / "sub")));
}

// A CP1251 name holding a zero byte names no file, though the name cut at the zero does:
// nothing is opened or written, and the reason is EINVAL.
TEST(NamedFiles, ANameWithAZeroByteIsRefusedNotCutShort) {
    TempDir dir;
    MakeFile(dir / "a");
    const std::string cut = dir / std::string("a\0b", 3);
    errno = 0;
    EXPECT_LT(OpenNameWithoutBlocking(cut, O_WRONLY | O_TRUNC).Get(), 0);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_FALSE(WritePlaceOfName(cut, TDanglingLink::ReplaceLink));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(ReadAll(dir / "a"), "x"); // not emptied
    // The same helpers open and place a plain CP1251 name as the path functions do.
    EXPECT_GE(OpenNameWithoutBlocking(dir / "\xE0.txt", O_WRONLY | O_CREAT).Get(), 0); // "а.txt"
    EXPECT_TRUE(FileExists(Sys(dir / "\xD0\xB0.txt")));
    const std::optional<TFolderEntry> place =
        WritePlaceOfName(dir / "\xE0.txt", TDanglingLink::ReplaceLink);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->Name, "\xD0\xB0.txt");
}

// A FIFO with nobody at its other end neither holds the open nor the program: reading finds
// it empty, writing fails at once. What is opened is closed in any child the program starts.
TEST(OpenWithoutBlocking, FifoWithoutPeerDoesNotHold) {
    TempDir dir;
    MakeFifo(dir / "pipe");
    const TFd reader = OpenWithoutBlocking(Sys(dir / "pipe"), O_RDONLY);
    ASSERT_GE(reader.Get(), 0);
    EXPECT_TRUE(::fcntl(reader.Get(), F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(::fcntl(reader.Get(), F_GETFL) & O_NONBLOCK);
    char byte = 0;
    EXPECT_LE(::read(reader.Get(), &byte, 1), 0);
    ASSERT_TRUE(ResumeBlocking(reader.Get()));
    EXPECT_FALSE(::fcntl(reader.Get(), F_GETFL) & O_NONBLOCK);

    MakeFifo(dir / "unread");
    const TFd writer = OpenWithoutBlocking(Sys(dir / "unread"), O_WRONLY);
    EXPECT_LT(writer.Get(), 0);
    EXPECT_EQ(errno, ENXIO);
}

TEST(OpenWithoutBlocking, CreatesWithTheModeGiven) {
    TempDir dir;
    const mode_t mask = ::umask(022);
    TFd fd = OpenWithoutBlocking(Sys(dir / "new.txt"), O_WRONLY | O_CREAT, 0640);
    ::umask(mask);
    ASSERT_GE(fd.Get(), 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd.Get(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(fd.Close());
}
