// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// A link of root's own that leads to a name in another user's folder, where that user has put
// his own link to a root-only file: each link on the way is judged, so the save, the log entry
// and the emptying of the log are all refused and the root-only file stays as it was. Needs
// root (to hand a folder and a link to another user); skipped otherwise.
#include "app/startup.h"
#include "core/verlist.h"
#include "tests/util/temp_dir.h"
#include "ui/dialogs/hooks.h"
#include "util/files.h"
#include "util/log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

constexpr uid_t kOtherUser = 65534; // nobody

TEST(LinkChain, APlantedLinkFurtherAlongIsRefusedLikeTheFirst) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant a link as another user";
    TempDir dir;
    const std::string shared = dir / "shared";
    const std::string mine = dir / "mine";
    const std::string victim = dir / "secret";
    MakeDir(shared);
    ASSERT_EQ(::chown(shared.c_str(), kOtherUser, kOtherUser), 0);
    MakeDir(mine);
    MakeFile(victim, "root's own data\n");
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    for (const char* name : {"list.vrf", "run.log"}) {
        const std::string planted = shared + "/" + name;
        MakeSymlink(victim, planted);
        ASSERT_EQ(::lchown(planted.c_str(), kOtherUser, kOtherUser), 0);
        MakeSymlink(planted, mine + "/" + name); // root's own, in root's own folder
    }
    std::vector<std::string> errors;
    MessageHooks hooks;
    hooks.showErr = [&errors](const std::string& text) { errors.push_back(text); };
    SetMessageHooks(hooks);

    TVerItemList list("/p/");
    EXPECT_THROW(list.Write(mine + "/list.vrf"), EFileError);
    EXPECT_THROW(LogMsg(mine + "/run.log", "caption", "text"), EFileError);
    TRunOptions options;
    options.LogEnabled = true;
    options.LogFileName = mine + "/run.log";
    options.ClearLog = true;
    std::string failed;
    EXPECT_FALSE(PrepareLogFile(options, failed));
    EXPECT_EQ(failed, mine + "/run.log");
    SetMessageHooks({});

    EXPECT_EQ(ReadAll(victim), "root's own data\n");
    struct stat st {};
    ASSERT_EQ(::lstat(victim.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

} // namespace
