// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Links that another user planted where a root run writes: the list saved by an import and
// the log. The run fails with its exit code and the link's target stays byte for byte as it
// was; a link of the running user's own still works. Needs root (to hand links and folders to
// another user); skipped otherwise.
#include "tests/e2e/run_program.h"
#include "tests/util/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

constexpr uid_t kOtherUser = 65534; // nobody

class PlantedLinks : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to plant links as another user";
        // The other user's folder, where root's nightly job imports and logs.
        Folder = Dir / "shared";
        MakeDir(Folder);
        ASSERT_EQ(::chown(Folder.c_str(), kOtherUser, kOtherUser), 0);
        MakeFile(Folder + "/a.txt", "alpha");
        MakeFile(Folder + "/daily.txt", "Nightly\r\n" + Folder + "/a.txt\r\n");
        // A file only root may read and write.
        Victim = Dir / "secret";
        MakeFile(Victim, "root's own data\n");
        ASSERT_EQ(::chmod(Victim.c_str(), 0600), 0);
    }
    // A link to the victim owned by the other user, as if that user had made it.
    void Plant(const std::string& link) {
        ASSERT_EQ(::symlink(Victim.c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), kOtherUser, kOtherUser), 0);
    }

    TempDir Dir;
    std::string Folder;
    std::string Victim;
};

TEST_F(PlantedLinks, AsTheSavedListTheImportFailsWithFourAndTheTargetStays) {
    Plant(Folder + "/daily.txt.vrf");
    const ProgramRun run = RunProgram({"/i" + Folder + "/daily.txt", "/c"});
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_EQ(ReadAll(Victim), "root's own data\n");
}

TEST_F(PlantedLinks, AsTheLogTheRunFailsWithThreeAndTheTargetStays) {
    Plant(Folder + "/run.log");
    for (const bool clear : {false, true}) {
        std::vector<std::string> args{"/c", "/l" + Folder + "/run.log"};
        if (clear)
            args.push_back("/q");
        const ProgramRun run = RunProgram(args);
        EXPECT_EQ(run.exitCode, 3) << run.err;
        EXPECT_EQ(ReadAll(Victim), "root's own data\n");
        struct stat st {};
        ASSERT_EQ(::lstat((Folder + "/run.log").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link itself stays";
    }
}

// A link of root's own is followed as before: the linked file gets the list, the link stays.
TEST_F(PlantedLinks, TheRunningUsersOwnLinkStillWorks) {
    const std::string own = Dir / "lists";
    MakeDir(own);
    MakeFile(own + "/target.vrf", "old");
    ASSERT_EQ(::symlink((own + "/target.vrf").c_str(), (Folder + "/daily.txt.vrf").c_str()), 0);
    const ProgramRun run = RunProgram({"/i" + Folder + "/daily.txt", "/c"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(ReadAll(own + "/target.vrf"), "old");
    struct stat st {};
    ASSERT_EQ(::lstat((Folder + "/daily.txt.vrf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// /q empties a log in place and never deletes: a character device stays one (made for the test,
// never the real /dev/null), a FIFO is refused.
TEST(LogClearing, ADeviceStaysADeviceAndAFifoIsRefused) {
    TempDir dir;
    const std::string device = dir / "null";
    if (::geteuid() != 0 || ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "needs root to make a device node";
    const ProgramRun cleared = RunProgram({"/l" + device, "/q", "/c"});
    EXPECT_EQ(cleared.exitCode, 0) << cleared.err;
    struct stat st {};
    ASSERT_EQ(::lstat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    MakeFifo(dir / "fifo");
    const ProgramRun fifo = RunProgram({"/l" + dir / "fifo", "/q", "/c"});
    EXPECT_EQ(fifo.exitCode, 3) << fifo.err;
    ASSERT_EQ(::lstat((dir / "fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace
