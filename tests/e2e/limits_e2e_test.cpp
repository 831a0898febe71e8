// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The real program where resources are scarce: an intact list passes an unattended check
// wherever $TMPDIR points, without creating anything there, and imports and checks run under a
// small stack limit.
#include "tests/e2e/lists.h"
#include "tests/e2e/locked_dir.h"
#include "tests/e2e/run_program.h"
#include "tests/util/ansi.h"
#include "tests/util/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Sets an environment variable for a scope; the programs started meanwhile inherit it.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : Name(name) {
        if (const char* old = std::getenv(name); old != nullptr) {
            Old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (Old) {
            ::setenv(Name, Old->c_str(), 1);
        } else {
            ::unsetenv(Name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* Name;
    std::optional<std::string> Old;
};

// Lowers this process's soft stack limit for a scope. A program started meanwhile inherits it,
// for its main thread and as the default stack of the threads it starts.
class StackLimit {
  public:
    explicit StackLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_STACK, &Old);
        rlimit limit = Old;
        limit.rlim_cur = bytes;
        Set = ::setrlimit(RLIMIT_STACK, &limit) == 0;
    }
    ~StackLimit() { ::setrlimit(RLIMIT_STACK, &Old); }
    StackLimit(const StackLimit&) = delete;
    StackLimit& operator=(const StackLimit&) = delete;
    bool Set = false;

  private:
    rlimit Old{};
};

// A small file system mounted on a directory and filled to its last byte, where the system
// allows this process to mount one.
class FullFileSystem {
  public:
    explicit FullFileSystem(std::string dir) : Dir(std::move(dir)) {
        Mounted = ::mount("tmpfs", Dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k") == 0;
        if (Mounted) {
            const int fd = ::open((Dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            const std::string block(4096, 'f');
            while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
            }
            ::close(fd);
        }
    }
    ~FullFileSystem() {
        if (Mounted) {
            ::umount2(Dir.c_str(), MNT_DETACH);
        }
    }
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;
    bool Full() const {
        const int fd = ::open((Dir + "/probe").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const bool full = fd >= 0 && ::write(fd, "x", 1) < 0 && errno == ENOSPC;
        ::close(fd);
        ::unlink((Dir + "/probe").c_str());
        return Mounted && full;
    }

  private:
    std::string Dir;
    bool Mounted = false;
};

// The names created in a directory (files, links, folders, also renamed into it) while the
// watch is held.
class CreationWatch {
  public:
    explicit CreationWatch(const std::string& dir) : Fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(inotify_add_watch(Fd, dir.c_str(), IN_CREATE | IN_MOVED_TO), 0) << dir;
    }
    ~CreationWatch() { ::close(Fd); }
    CreationWatch(const CreationWatch&) = delete;
    CreationWatch& operator=(const CreationWatch&) = delete;

    std::vector<std::string> Created() const {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        ssize_t got;
        while ((got = ::read(Fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                names.emplace_back(event->len > 0 ? event->name : "");
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

  private:
    int Fd;
};

void Note(const char* text) {
    std::printf("[   NOTE   ] %s\n", text);
}

class ScarceRun : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDir(Dir / "data");
        MakeFile(Dir / "data/a.txt", "alpha");
        MakeFile(Dir / "data/b.txt", "");
        Vrf = Dir / "daily.vrf";
        WriteList(Vrf, {Dir / "data/a.txt", Dir / "data/b.txt"}, "ежедневная проверка");
        MakeDir(Tmp / "locked");
        MakeDir(Tmp / "full");
        MakeDir(Tmp / "watched");
    }

    // A check that must pass silently.
    void ExpectPasses(const std::string& why) const {
        const ProgramRun run = RunProgram({"/f" + Vrf, "/v", "/e"});
        EXPECT_EQ(run.exitCode, 0) << why;
        EXPECT_EQ(run.err, "") << why;
    }

    TempDir Dir;
    TempDir Tmp;
    std::string Vrf;
};

// The list's own hash needs no temporary folder: one that is missing, not a place for files at
// all, unwritable or full changes nothing, and a writable one is left untouched.
TEST_F(ScarceRun, IntactListPassesWhateverTheTemporaryFolder) {
    // The toolkit keeps its runtime folder in $TMPDIR when the session names none; a session's
    // own one keeps that apart from what the program writes.
    MakeDir(Tmp / "runtime");
    ::chmod((Tmp / "runtime").c_str(), 0700);
    const ScopedEnv runtime("XDG_RUNTIME_DIR", Tmp / "runtime");
    for (const char* tmpdir : {"/nonexistent", "/proc"}) {
        const ScopedEnv env("TMPDIR", tmpdir);
        ExpectPasses(tmpdir);
    }
    {
        const TLockedDirectory locked(Tmp / "locked");
        if (locked.Locked()) {
            const ScopedEnv env("TMPDIR", Tmp / "locked");
            ExpectPasses("unwritable");
        } else {
            Note("no folder can be made unwritable here; that case is left out");
        }
    }
    {
        const FullFileSystem full(Tmp / "full");
        if (full.Full()) {
            const ScopedEnv env("TMPDIR", Tmp / "full");
            ExpectPasses("full");
        } else {
            Note("no full file system can be made here; that case is left out");
        }
    }
    const CreationWatch watch(Tmp / "watched");
    const ScopedEnv env("TMPDIR", Tmp / "watched");
    ExpectPasses("writable");
    EXPECT_EQ(watch.Created(), std::vector<std::string>{});
}

// A stack limit of 256 KiB is enough for an import of no files, an import of some and their
// check (the program's main thread and the threads it starts get stacks of that size).
TEST_F(ScarceRun, ImportAndCheckRunUnderASmallStackLimit) {
    MakeFile(Dir / "empty.txt", Ansi("пустой список\r\n"));
    MakeFile(Dir / "files.txt",
             Ansi("два файла\r\n") + Dir / "data/a.txt" + "\r\n" + Dir / "data/b.txt" + "\r\n");
    const StackLimit limit(256 * 1024);
    ASSERT_TRUE(limit.Set);
    const ProgramRun empty = RunProgram({"/i" + Dir / "empty.txt", "/c"});
    EXPECT_EQ(empty.exitCode, 0) << empty.err;
    const ProgramRun import = RunProgram({"/i" + Dir / "files.txt", "/c"});
    EXPECT_EQ(import.exitCode, 0) << import.err;
    const ProgramRun check = RunProgram({"/f" + Dir / "files.txt.vrf", "/v", "/e"});
    EXPECT_EQ(check.exitCode, 0) << check.err;
}

} // namespace
