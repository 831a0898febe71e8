// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Saving a list: the new file's mode, set without touching the process's umask, and the
// clean-up of scratch files that killed saves left behind.
#include "core/verlist.h"
#include "tests/util/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Every change of the umask this process makes passes here, counted; the umask is shared by
// all threads, so a save that changes it, even for a moment, gives a file created meanwhile
// by another thread the wrong mode.
std::atomic<int> umaskCalls{0};
} // namespace

extern "C" mode_t umask(mode_t mask) noexcept {
    ++umaskCalls;
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(SaveMode, NewFileFollowsTheUmaskReplacedFileKeepsItsModeAndTheUmaskIsNeverTouched) {
    TempDir dir;
    TVerItemList list("/p/");
    const mode_t saved = ::umask(027);
    umaskCalls = 0;
    ASSERT_TRUE(list.Write(dir / "new.vrf"));
    EXPECT_EQ(ModeOf(dir / "new.vrf"), 0640u);

    MakeFile(dir / "old.vrf", "old");
    ASSERT_EQ(::chmod((dir / "old.vrf").c_str(), 0604), 0);
    ASSERT_TRUE(list.Write(dir / "old.vrf"));
    EXPECT_EQ(ModeOf(dir / "old.vrf"), 0604u);
    EXPECT_EQ(umaskCalls, 0) << "a save changed the process's umask";
    ::umask(saved);
}

// A process id that no process has: a child's, once it is reaped.
pid_t GonePid() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// A scratch file is removed only when its process is gone and it was last written over a day
// ago: a fresh one may belong to a live save in another pid namespace, whose process id
// means nothing here.
TEST(SaveScratchFiles, OnlyThoseOfGoneProcessesAndOverADayOldAreRemoved) {
    const std::string gone = std::to_string(GonePid());
    const std::string live = std::to_string(::getppid());
    constexpr time_t kHour = 60 * 60;
    const struct {
        std::string name;
        time_t age;
        bool removed;
    } cases[] = {
        {".quelt-" + gone + "-abcdefgh.tmp", 2 * 24 * kHour, true},
        {".quelt-" + gone + "-freshfil.tmp", 0, false},
        {".quelt-" + gone + "-lastdayx.tmp", 23 * kHour, false},
        {".quelt-" + live + "-abcdefgh.tmp", 2 * 24 * kHour, false},
        {"quelt-" + gone + "-abcdefgh.tmp", 2 * 24 * kHour, false}, // not a scratch name
    };
    TempDir dir;
    for (const auto& c : cases) {
        MakeFile(dir / c.name, "partial list");
        const timespec times[2] = {{::time(nullptr) - c.age, 0}, {::time(nullptr) - c.age, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir / c.name).c_str(), times, 0), 0);
    }
    TVerItemList list("/p/");
    ASSERT_TRUE(list.Write(dir / "a.vrf"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(::access((dir / c.name).c_str(), F_OK) != 0, c.removed);
    }
}

} // namespace
