// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "util/findfiles.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace {

using Names = std::vector<std::string>;

class FindFilesTest : public ::testing::Test {
  protected:
    // The collected paths relative to the temporary directory.
    Names Find(const std::string& masks, bool recurse = true, const std::string& sub = "",
               const std::function<void()>& turn = {}) {
        bool stop = false;
        Names list;
        FindFiles(list, sub.empty() ? dir_.path() : dir_ / sub, masks, recurse, stop, nullptr,
                  nullptr, turn);
        return Relative(list);
    }

    Names Collect(const std::string& directory, const std::string& masks, bool recurse,
                  bool& stop) {
        Names list;
        FindFiles(list, directory, masks, recurse, stop);
        return list;
    }

    Names Relative(const Names& paths) const {
        Names out;
        const std::string prefix = dir_.path() + "/";
        for (const std::string& path : paths) {
            EXPECT_EQ(path.rfind(prefix, 0), 0u) << path;
            out.push_back(path.substr(prefix.size()));
        }
        return out;
    }

    TempDir dir_;
};

TEST_F(FindFilesTest, SubdirectoriesFirstDepthFirstEachListingSorted) {
    MakeFile(dir_ / "y.dll");
    MakeFile(dir_ / "x.exe");
    MakeFile(dir_ / "b.txt");
    MakeDir(dir_ / "s");
    MakeFile(dir_ / "s/z.exe");
    MakeDir(dir_ / "s/deep");
    MakeFile(dir_ / "s/deep/q.dll");
    MakeDir(dir_ / "B"); // byte order: "B" before "s"
    MakeFile(dir_ / "B/w.exe");

    EXPECT_EQ(Find("*.exe;*.dll"), (Names{"B/w.exe", "s/deep/q.dll", "s/z.exe", "x.exe", "y.dll"}));
    EXPECT_EQ(Find("*.exe;*.dll", false), (Names{"x.exe", "y.dll"}));
    EXPECT_EQ(Find("*.dll;*.exe", false), (Names{"y.dll", "x.exe"})); // mask by mask
}

TEST_F(FindFilesTest, TrailingSlashGivesTheSamePaths) {
    MakeDir(dir_ / "s");
    MakeFile(dir_ / "s/z.exe");
    MakeFile(dir_ / "x.exe");
    bool stop = false;
    const Names expected{dir_ / "s/z.exe", dir_ / "x.exe"};
    EXPECT_EQ(Collect(dir_.path(), "*.exe", true, stop), expected);
    EXPECT_EQ(Collect(dir_.path() + "/", "*.exe", true, stop), expected);
}

// A two-character directory keeps its slash; the separator is then not doubled.
TEST_F(FindFilesTest, ShortRelativeDirectoryWithSlashIsNotJoinedTwice) {
    MakeDir(dir_ / "s");
    MakeFile(dir_ / "s/z.exe");
    char* previous = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    bool stop = false;
    const Names found = Collect("s/", "*.exe", true, stop);
    EXPECT_EQ(::chdir(previous), 0);
    ::free(previous);
    EXPECT_EQ(found, (Names{"s/z.exe"}));
}

TEST_F(FindFilesTest, MaskLists) {
    MakeFile(dir_ / "x.exe");
    MakeFile(dir_ / "y.dll");
    MakeFile(dir_ / "noext");
    MakeFile(dir_ / "README.TXT");
    const std::pair<std::string, Names> cases[] = {
        {"*.exe;;*.dll", {"x.exe"}}, // an empty mask ends the list
        {"  ;*.exe", {}},
        {"*.exe;", {"x.exe"}},
        {" *.dll ; *.exe ", {"y.dll", "x.exe"}},
        {"*.exe;x.*", {"x.exe", "x.exe"}}, // two masks, two entries
        {"*.*", {"README.TXT", "noext", "x.exe", "y.dll"}},
        {"*", {"README.TXT", "noext", "x.exe", "y.dll"}},
        {"*.EXE;readme.txt", {"x.exe", "README.TXT"}},
        {"?.dll;no???", {"y.dll", "noext"}},
        {"*.ex", {}},
        {"", {}},
    };
    for (const auto& [masks, expected] : cases) {
        EXPECT_EQ(Find(masks, false), expected) << '"' << masks << '"';
    }
}

TEST_F(FindFilesTest, HiddenFilesCollectedHiddenDirectoriesNotEntered) {
    MakeFile(dir_ / ".profile.exe");
    MakeDir(dir_ / ".cache");
    MakeFile(dir_ / ".cache/in.exe");
    EXPECT_EQ(Find("*.exe"), (Names{".profile.exe"}));
}

TEST_F(FindFilesTest, OnlyRegularFilesAndLinksToThemAreCollected) {
    MakeDir(dir_ / "s");
    MakeFile(dir_ / "s/a.dat");
    MakeSymlink(dir_.path(), dir_ / "s/loop"); // back to the top: must not be followed
    MakeSymlink("a.dat", dir_ / "s/link.dat");
    MakeSymlink("gone.dat", dir_ / "s/dangling.dat");
    MakeSymlink("self.dat", dir_ / "s/self.dat"); // a link loop
    MakeFifo(dir_ / "s/pipe.dat");
    MakeSymlink("pipe.dat", dir_ / "s/pipelink.dat");
    MakeDir(dir_ / "s/folder.dat");
    EXPECT_EQ(Find("*"), (Names{"s/a.dat", "s/link.dat"}));
}

TEST_F(FindFilesTest, MissingDirectoryAddsNothing) {
    EXPECT_EQ(Find("*.*", true, "missing"), Names{});
}

TEST_F(FindFilesTest, StopSetWhileInsideSubdirectoryEndsTheWholeSearch) {
    MakeDir(dir_ / "a");
    MakeFile(dir_ / "a/1.txt");
    MakeFile(dir_ / "a/2.txt");
    MakeDir(dir_ / "b");
    MakeFile(dir_ / "b/3.txt");
    MakeFile(dir_ / "top.txt");

    Names list;
    bool stop = true; // left over from an earlier interruption: the search resets it
    int events = 0;
    FindFiles(list, dir_.path(), "*.txt;*.*", true, stop, nullptr, nullptr, [&] {
        ++events;
        if (list.size() == 1) {
            stop = true; // as the operator's interruption would, during the event step
        }
    });
    EXPECT_TRUE(stop);
    // The entry whose event step set the flag is finished; nothing after it is examined,
    // neither the next mask here nor the rest of the tree.
    EXPECT_EQ(Relative(list), (Names{"a/1.txt", "a/2.txt"}));
    EXPECT_GT(events, 0);
}

TEST_F(FindFilesTest, EventsRunBeforeEveryExaminedEntry) {
    MakeFile(dir_ / "a.txt");
    MakeFile(dir_ / "b.txt");
    MakeFile(dir_ / ".hidden"); // not examined by the subdirectory pass, no match
    int events = 0;
    EXPECT_EQ(Find("*.txt", false, "", [&] { ++events; }), (Names{"a.txt", "b.txt"}));
    EXPECT_EQ(events, 4); // two in the subdirectory pass, two matches
}

TEST_F(FindFilesTest, NamesCp1251CannotHoldAreSkippedAndReported) {
    MakeFile(dir_ / "\xD1\x84.txt");     // "ф.txt": representable
    MakeFile(dir_ / "bad\xFF.txt");      // not UTF-8
    MakeFile(dir_ / "\xE4\xB8\xAD.txt"); // a Chinese letter
    MakeFile(dir_ / "\xE4\xB8\xAD.dat"); // not matched: not reported
    MakeDir(dir_ / "\xE4\xB8\xAD");
    MakeFile(dir_ / "\xE4\xB8\xAD/in.txt");
    MakeDir(dir_ / ".\xE4\xB8\xAD"); // hidden: never entered, so not reported

    Names list;
    std::vector<TSysPath> unrepresentable;
    bool stop = false;
    FindFiles(list, dir_.path(), "*.txt;?.txt", true, stop, &unrepresentable);
    // The representable name arrives as CP1251, twice as it matches both masks.
    EXPECT_EQ(Relative(list), (Names{"\xF4.txt", "\xF4.txt"}));
    Names skipped;
    for (const TSysPath& path : unrepresentable)
        skipped.emplace_back(path.View());
    EXPECT_EQ(Relative(skipped), (Names{"\xE4\xB8\xAD", "bad\xFF.txt", "\xE4\xB8\xAD.txt"}));

    list.clear();
    FindFiles(list, dir_.path(), "*.txt", true, stop); // no report list: only skipped
    EXPECT_EQ(Relative(list), (Names{"\xF4.txt"}));
}

TEST_F(FindFilesTest, DirectoryEntriesListedWithTheirKindsWithoutFollowingLinks) {
    MakeFile(dir_ / "file");
    MakeDir(dir_ / "folder");
    MakeFile(dir_ / ".hidden");
    MakeSymlink("file", dir_ / "link");
    MakeSymlink("folder", dir_ / "dirlink");
    MakeSymlink("gone", dir_ / "dangling");
    MakeFifo(dir_ / "pipe");
    MakeSocket(dir_ / "sock");
    const std::map<std::string, TDirEntryKind> expected = {
        {"file", TDirEntryKind::File},    {"folder", TDirEntryKind::Directory},
        {".hidden", TDirEntryKind::File}, {"link", TDirEntryKind::Link},
        {"dirlink", TDirEntryKind::Link}, {"dangling", TDirEntryKind::Link},
        {"pipe", TDirEntryKind::Fifo},    {"sock", TDirEntryKind::Socket},
    };
    const int fd = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Twice on one descriptor: each listing starts from the beginning and leaves it open.
    for (int pass = 0; pass < 2; ++pass) {
        std::map<std::string, TDirEntryKind> listed;
        EXPECT_EQ(ForEachDirectoryEntry(fd,
                                        [&](std::string_view name, TDirEntryKind kind) {
                                            EXPECT_EQ(name.data()[name.size()], '\0');
                                            listed.emplace(name, kind);
                                            return true;
                                        }),
                  0);
        EXPECT_EQ(listed, expected) << pass;
    }
    int visited = 0;
    EXPECT_EQ(
        ForEachDirectoryEntry(fd, [&](std::string_view, TDirEntryKind) { return ++visited < 3; }),
        0);
    EXPECT_EQ(visited, 3);
    ::close(fd);
    EXPECT_EQ(ForEachDirectoryEntry(-1, [](std::string_view, TDirEntryKind) { return true; }),
              EBADF);
}

} // namespace

TEST(MatchesMask, Wildcards) {
    struct Case {
        std::string name, mask;
        bool matches;
    };
    const Case cases[] = {
        {"abc", "a*c", true},
        {"ac", "a*c", true},
        {"abxc", "a?c", false},
        {"abc", "a?c", true},
        {"", "*", true},
        {"", "?", false},
        {"noext", "*.*", true},
        {"a.b.c", "*.*", true},
        {".hidden", "*", true},
        {"ABC.TXT", "*.txt", true},
        {"abc", "ab", false},
        {"ab", "abc", false},
        {"x.exe", "x.*", true},
        {"x", "x.*", false},
        {"abcbc", "*bc", true},
        {"abcbd", "*bc", false},
        {"a.tar.gz", "*.gz", true},
        {"ab", "a**b", true},
        {"mississippi", "m*iss*ppi", true},
        {"\xC0.txt", "\xE0.txt", false}, // only ASCII letters ignore case
        {"\xC0.txt", "?.txt", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " / " << c.mask;
    }
}
