// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "util/paths.h"

#include <gtest/gtest.h>

// Every split gives the path back when joined again.
TEST(Paths, SplitAndJoinAgain) {
    struct TCase {
        std::string Path, Directory, Openable, Name;
    };
    const TCase cases[] = {
        {"name.vrf", "", ".", "name.vrf"}, // a bare name
        {"/x", "/", "/", "x"},             // in the root
        {"/", "/", "/", ""},
        {"/srv/lists/", "/srv/lists", "/srv/lists", ""}, // a trailing "/"
        {"/srv/lists/daily.vrf", "/srv/lists", "/srv/lists", "daily.vrf"},
        {"lists/daily.vrf", "lists", "lists", "daily.vrf"},
        {"./.hidden", ".", ".", ".hidden"},
        {"", "", ".", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(DirectoryOf(c.Path), c.Directory);
        EXPECT_EQ(OpenableDirectoryOf(c.Path), c.Openable);
        EXPECT_EQ(NameOf(c.Path), c.Name);
        EXPECT_EQ(JoinPath(DirectoryOf(c.Path), NameOf(c.Path)), c.Path);
    }
}

TEST(Paths, JoinAddsOneSeparatorWhereNeeded) {
    EXPECT_EQ(JoinPath("/srv", "a.vrf"), "/srv/a.vrf");
    EXPECT_EQ(JoinPath("/srv/", "a.vrf"), "/srv/a.vrf");
    EXPECT_EQ(JoinPath("/", "a.vrf"), "/a.vrf");
    EXPECT_EQ(JoinPath("", "a.vrf"), "a.vrf");
    // An empty name writes the directory with its trailing "/".
    EXPECT_EQ(JoinPath("/usr/bin", ""), "/usr/bin/");
    EXPECT_EQ(JoinPath(".", ""), "./");
    EXPECT_EQ(JoinPath("", ""), "");
}

// A relative path goes below the working directory: "." and empty steps left out, leading
// ".." taken off the directory, a later ".." kept (it may follow a link).
TEST(Paths, AbsolutePathTakesARelativeOneAgainstTheWorkingDirectory) {
    struct TCase {
        std::string Path, Expected;
    };
    const TCase cases[] = {
        {"list.vrf", "/home/op/list.vrf"},
        {"./sub/a.txt", "/home/op/sub/a.txt"},
        {".//sub/./a.txt", "/home/op/sub/a.txt"},
        {"../x.vrf", "/home/x.vrf"},
        {"../../../../x.vrf", "/x.vrf"},
        {"link/../x.vrf", "/home/op/link/../x.vrf"},
        {".", "/home/op"},
        {"./", "/home/op"},
        {"..", "/home"},
        {"sub/", "/home/op/sub/"},
        {"/srv/Lists/", "/srv/Lists/"}, // absolute: unchanged
        {"/srv/./x", "/srv/./x"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(AbsolutePath(c.Path, "/home/op"), c.Expected) << c.Path;
    }
    EXPECT_EQ(AbsolutePath("a", "/"), "/a");
    EXPECT_EQ(AbsolutePath("..", "/"), "/");
}
