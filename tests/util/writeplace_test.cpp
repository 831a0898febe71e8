// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Where a write goes when the name it is given is a symbolic link of the running user's own:
// followed link by link; a link that leads nowhere is replaced by a save, created through by a
// log. A link the kernel keeps for an open file (/dev/stderr leads to one) still works.
#include "util/files.h"
#include "util/log.h"

#include "sys_path.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Which entry of the test folder a write would go to, told by its inode; "new <name>" for one
// not there yet.
std::string Reached(const std::optional<TFolderEntry>& place, const std::string& dir) {
    if (!place)
        return "error";
    struct stat at {};
    if (::fstatat(place->Folder.Get(), place->Name.c_str(), &at, AT_SYMLINK_NOFOLLOW) != 0)
        return "new " + place->Name;
    for (const char* name : {"sub/file", "first", "second", "dangling", "loop"}) {
        struct stat st {};
        if (::lstat((dir + "/" + name).c_str(), &st) == 0 && st.st_ino == at.st_ino)
            return name;
    }
    return "elsewhere";
}

TEST(WritePlace, FollowsOwnLinksOneByOneAndTreatsOneThatLeadsNowhereByTheWrite) {
    TempDir dir;
    MakeDir(dir / "sub");
    MakeFile(dir / "sub/file", "x");
    MakeSymlink("sub/file", dir / "second"); // relative to the link's own folder
    MakeSymlink(dir / "second", dir / "first");
    MakeSymlink("missing", dir / "dangling");
    MakeSymlink("loop", dir / "loop");
    const struct {
        std::string name;
        std::string save; // TDanglingLink::ReplaceLink
        std::string log;  // TDanglingLink::CreateTarget
    } cases[] = {
        {"first", "sub/file", "sub/file"},
        {"dangling", "dangling", "new missing"},
        {"loop", "loop", "error"},
        {"absent", "new absent", "new absent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Reached(WritePlace(Sys(dir / c.name), TDanglingLink::ReplaceLink), dir.path()),
                  c.save);
        EXPECT_EQ(Reached(WritePlace(Sys(dir / c.name), TDanglingLink::CreateTarget), dir.path()),
                  c.log);
    }
}

TEST(WritePlace, ALogThroughTheKernelsLinkToAnOpenPipeReachesThePipe) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    LogMsg("/proc/self/fd/" + std::to_string(pipeEnds[1]), "caption", "text");
    ::close(pipeEnds[1]);
    char buffer[256];
    const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
    ::close(pipeEnds[0]);
    ASSERT_GT(got, 0);
    EXPECT_NE(std::string(buffer, static_cast<size_t>(got)).find("CAPTION\r\ntext\r\n\r\n"),
              std::string::npos);
}

} // namespace
