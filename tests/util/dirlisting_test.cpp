// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// A directory listing that fails part way reports the system's reason instead of ending as if
// the directory held no more entries.
#include "util/findfiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The descriptor folder of a process that has ended: it still opens while the process runs,
// and reading it afterwards fails with ENOENT.
TEST(DirectoryListing, ReadFailureAfterOpeningIsTheSystemsError) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    const std::string folder = "/proc/" + std::to_string(child) + "/fd";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_GE(fd, 0) << folder;
    int visited = 0;
    EXPECT_EQ(ForEachDirectoryEntry(fd,
                                    [&](std::string_view, TDirEntryKind) {
                                        ++visited;
                                        return true;
                                    }),
              ENOENT);
    EXPECT_EQ(visited, 0);
    ::close(fd);
}

} // namespace
