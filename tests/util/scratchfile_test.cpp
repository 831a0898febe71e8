// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Replacing a file whole through a scratch file beside it: the target gets the new bytes and
// keeps its mode, a link another user planted is refused, and no scratch file stays behind,
// whether the replacement succeeded or failed.
#include "tests/util/ansi.h"
#include "util/scratchfile.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kOtherUser = 65534; // nobody

std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    DIR* listing = ::opendir(dir.c_str());
    EXPECT_NE(listing, nullptr);
    while (const dirent* entry = listing ? ::readdir(listing) : nullptr)
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            names.insert(entry->d_name);
    if (listing)
        ::closedir(listing);
    return names;
}

TEST(ReplaceFileWith, ReplacesTheBytesKeepsTheModeAndLeavesNoScratchFile) {
    TempDir dir;
    const std::string target = dir / "run.json";
    ASSERT_FALSE(ReplaceFileWith(target, "first\n"));
    EXPECT_EQ(ReadAll(target), "first\n");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_FALSE(ReplaceFileWith(target, "second\n"));
    EXPECT_EQ(ReadAll(target), "second\n");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"run.json"});
}

TEST(ReplaceFileWith, AFailureIsAMessageWithTheReasonAndLeavesNoScratchFile) {
    TempDir dir;
    MakeDir(dir / "taken");
    const auto failed = ReplaceFileWith(dir / "taken", "x");
    ASSERT_TRUE(failed);
    EXPECT_EQ(Utf8(*failed), "Не удается создать файл " + dir / "taken" + ": Is a directory");
    EXPECT_TRUE(ReplaceFileWith(dir / "no/such/folder/run.prom", "x"));
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"taken"});
}

// Root's nightly job writes its report into a folder another user may write: a link that user
// planted there would choose the file overwritten, so it is refused and its target stays.
TEST(ReplaceFileWith, RefusesALinkAnotherUserPlanted) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant a link as another user";
    TempDir dir;
    const std::string shared = dir / "shared";
    MakeDir(shared);
    ASSERT_EQ(::chown(shared.c_str(), kOtherUser, kOtherUser), 0);
    const std::string victim = dir / "secret";
    MakeFile(victim, "root's own data\n");
    const std::string link = shared + "/run.json";
    MakeSymlink(victim, link);
    ASSERT_EQ(::lchown(link.c_str(), kOtherUser, kOtherUser), 0);

    const auto failed = ReplaceFileWith(link, "{}\n");
    ASSERT_TRUE(failed);
    EXPECT_EQ(Utf8(*failed), "Не удается создать файл " + link + ": Permission denied");
    EXPECT_EQ(ReadAll(victim), "root's own data\n");
    EXPECT_EQ(Names(shared), std::set<std::string>{"run.json"});
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

} // namespace
