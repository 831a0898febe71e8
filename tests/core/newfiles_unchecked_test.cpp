// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Where the search for new files cannot look, it says so: folders it could not read completely,
// folders that changed while it looked, entries resolved against the working directory, and
// new files whose full path is longer than the system takes.
#include "core/newfiles.h"

#include "tests/util/ansi.h"
#include "tests/util/temp_dir.h"
#include "util/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

constexpr uid_t kNobody = 65534;

// Lets a test act when a folder has been opened and is about to be read.
class TFolderHook : public TNewFilesObserver {
  public:
    void FolderStarting(int ordinal, int, const std::string&) override {
        if (OnFolder)
            OnFolder(ordinal);
    }
    std::function<void(int)> OnFolder;
};

// The result as lines: "new <list name>", "unrepresentable <path>", "unchecked <path> (<reason>)".
Lines Summary(const TNewFilesResult& result) {
    Lines lines;
    for (const TNewFile& file : result.Files)
        lines.push_back("new " + Utf8(file.ListName));
    for (const TSysPath& path : result.Unrepresentable)
        lines.push_back("unrepresentable " + std::string(path.View()));
    for (const TUncheckedFolder& folder : result.Unchecked)
        lines.push_back("unchecked " + Utf8(folder.Path) + " (" + Utf8(folder.Reason) + ")");
    return lines;
}

std::string Reason(int error) {
    return Utf8(SystemErrorText(error));
}
const std::string kChanged = "изменилась во время поиска";

// Runs `search` as a user who neither owns the test's files nor may bypass their modes: in a
// child process as nobody when the test runs as the superuser, else in this process.
Lines SearchAsAnotherUser(const std::function<Lines()>& search) {
    if (::geteuid() != 0)
        return search();
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {"pipe failed"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string out;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            out = "cannot become nobody\n";
        } else {
            for (const std::string& line : search())
                out += line + "\n";
        }
        const bool written = WriteAll(pipeFds[1], out);
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    Lines lines;
    for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(out.substr(start, end - start));
    return lines;
}

class NewFilesUncheckedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Another user may pass through, as through any folder on the way to watched files.
        ASSERT_EQ(::chmod(Dir.path().c_str(), 0711), 0);
    }

    // Entries as UTF-8 texts; "@" stands for the temporary directory. `passed` marks each as
    // having passed a check (all of them when shorter).
    void List(const Lines& names, const std::vector<bool>& passed = {}) {
        for (size_t i = 0; i < names.size(); ++i) {
            auto item = std::make_unique<TVerItem>();
            const std::string& name = names[i];
            item->FileName = Ansi(name.starts_with('@') ? Dir.path() + name.substr(1) : name);
            item->Calculated = true;
            item->Checked = true;
            item->CheckPassed = i < passed.size() ? passed[i] : true;
            Entries.AddItem(std::move(item));
        }
    }

    Lines Search(TEntryStates states = TEntryStates::JustChecked) {
        return Summary(FindNewFiles(Entries, {}, Hook, states));
    }

    TempDir Dir;
    TVerItemList Entries{"/"};
    TFolderHook Hook;
};

// Runs in the working directory `dir` until it goes.
class TWorkingDirectory {
  public:
    explicit TWorkingDirectory(const std::string& dir) : Previous(::open(".", O_PATH)) {
        EXPECT_EQ(::chdir(dir.c_str()), 0) << dir;
    }
    ~TWorkingDirectory() {
        EXPECT_EQ(::fchdir(Previous), 0);
        ::close(Previous);
    }
    TWorkingDirectory(const TWorkingDirectory&) = delete;
    TWorkingDirectory& operator=(const TWorkingDirectory&) = delete;

  private:
    int Previous;
};

// The check opens a relative path against the working directory; the search reads the same
// folders there and names their new files as the entries are written.
TEST_F(NewFilesUncheckedTest, RelativeBaseDirectoryWatchesFoldersOfTheWorkingDirectory) {
    MakeDir(Dir / "data");
    MakeDir(Dir / "data/sub");
    for (const char* file : {"data/a.txt", "data/sub/b.txt", "data/new.txt", "data/sub/new.txt"})
        MakeFile(Dir / file);
    struct Case {
        std::string WorkDir;
        std::string BaseDir;
        Lines Entries;
        Lines Expected;
    };
    const std::vector<Case> cases = {
        {"data", ".", {"./a.txt", "./sub/./b.txt"}, {"new ./new.txt", "new ./sub/new.txt"}},
        // The unlisted subfolder is new, with all it holds.
        {"",
         "data",
         {"./a.txt"},
         {"new ./new.txt", "new ./sub", "new ./sub/b.txt", "new ./sub/new.txt"}},
        // Written without a leading ".", an entry is a path of its own, as is its new file.
        {"data", ".", {"a.txt", "sub/b.txt"}, {"new new.txt", "new sub/new.txt"}},
    };
    for (const Case& test : cases) {
        TVerItemList list{"/"};
        list.BaseDir = test.BaseDir;
        for (const std::string& name : test.Entries) {
            auto item = std::make_unique<TVerItem>();
            item->FileName = name;
            list.AddItem(std::move(item));
        }
        const TWorkingDirectory cwd(Dir / test.WorkDir);
        EXPECT_EQ(Summary(FindNewFiles(list, {}, Hook)), test.Expected)
            << test.WorkDir << " " << test.BaseDir;
    }
}

// A folder whose files can be opened but which may not be listed: every file in it could be
// new, so it is unchecked; the other folder is searched as usual.
TEST_F(NewFilesUncheckedTest, FolderThatCannotBeListedIsUnchecked) {
    MakeDir(Dir / "open");
    MakeDir(Dir / "locked");
    for (const char* file : {"open/a.txt", "open/new.txt", "locked/b.txt", "locked/new.txt"})
        MakeFile(Dir / file);
    // Search permission alone: for nobody as for an owner without the read bit.
    ASSERT_EQ(::chmod((Dir / "locked").c_str(), 0311), 0);
    List({"@/open/a.txt", "@/locked/b.txt"});
    const Lines found = SearchAsAnotherUser([this] { return Search(); });
    ASSERT_EQ(::chmod((Dir / "locked").c_str(), 0755), 0);
    EXPECT_EQ(found, (Lines{"new " + Dir / "open/new.txt",
                            "unchecked " + Dir / "locked" + " (" + Reason(EACCES) + ")"}));
}

// Reading a folder can fail after it was opened: the folder of a process's descriptors,
// whose process ends meanwhile.
TEST_F(NewFilesUncheckedTest, FolderWhoseReadingFailsIsUncheckedWithTheSystemsReason) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    const std::string folder = "/proc/" + std::to_string(child) + "/fd";
    List({folder + "/0"}, {false});
    Hook.OnFolder = [child](int) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    };
    EXPECT_EQ(Search(), Lines{"unchecked " + folder + " (" + Reason(ENOENT) + ")"});
}

// The watched folder is renamed away and something else put in its place, before the search
// opens it for reading or after it opened it: never a pass over a folder it did not read.
TEST_F(NewFilesUncheckedTest, FolderReplacedDuringTheSearchIsUnchecked) {
    struct Case {
        const char* Name;
        bool AfterOpening;  // replaced once opened, before being read
        bool ByLink;        // by a link to another folder instead of another folder
        bool OldFolderRead; // the folder opened before the exchange is read: its new file counts
    };
    const std::vector<Case> cases = {
        {"folder, before opening", false, false, false},
        {"link, before opening", false, true, false},
        {"folder, after opening", true, false, true},
        {"link, after opening", true, true, true},
    };
    for (const Case& test : cases) {
        const TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
        for (const char* folder : {"first", "watched", "decoy"})
            MakeDir(dir / folder);
        for (const char* file : {"first/a.txt", "watched/b.txt", "watched/new.txt", "decoy/b.txt"})
            MakeFile(dir / file);
        TVerItemList list{"/"};
        for (const char* name : {"/first/a.txt", "/watched/b.txt"}) {
            auto item = std::make_unique<TVerItem>();
            item->FileName = dir.path() + name;
            list.AddItem(std::move(item));
        }
        // The watched folder is the second one read.
        Hook.OnFolder = [&](int ordinal) {
            if (ordinal != (test.AfterOpening ? 1 : 0))
                return;
            std::filesystem::rename(dir / "watched", dir / "away");
            if (test.ByLink)
                MakeSymlink(dir / "decoy", dir / "watched");
            else
                std::filesystem::rename(dir / "decoy", dir / "watched");
        };
        Lines expected;
        if (test.OldFolderRead)
            expected.push_back("new " + dir / "watched/new.txt");
        expected.push_back("unchecked " + dir / "watched" + " (" + kChanged + ")");
        EXPECT_EQ(Summary(FindNewFiles(list, {}, Hook)), expected) << test.Name;
    }
}

// After a check: a folder that lacks an entry which has just passed, or that no longer exists
// while such an entry lay in it, is not the folder the check read. Without fresh check states,
// and for a folder gone with entries that failed, nothing is said.
TEST_F(NewFilesUncheckedTest, FolderNoLongerHoldingEntriesThatJustPassedIsUnchecked) {
    for (const char* folder : {"kept", "emptied", "gone", "failed"})
        MakeDir(Dir / folder);
    for (const char* file : {"kept/a.txt", "kept/b.txt", "emptied/c.txt"})
        MakeFile(Dir / file);
    List({"@/kept/a.txt", "@/kept/b.txt", "@/emptied/c.txt", "@/emptied/d.txt", "@/gone/e.txt",
          "@/failed/f.txt", "@/lost/g.txt"},
         {true, true, true, true, true, false, false});
    // Between the check and the search: d.txt leaves its folder, which stays, and so does the
    // folder gone with e.txt; failed/f.txt failed the check, and lost/ did not exist then.
    ASSERT_EQ(::rmdir((Dir / "gone").c_str()), 0);
    ASSERT_EQ(::rmdir((Dir / "failed").c_str()), 0);
    EXPECT_EQ(Search(), (Lines{"unchecked " + Dir / "emptied" + " (" + kChanged + ")",
                               "unchecked " + Dir / "gone" + " (" + Reason(ENOENT) + ")"}));
    EXPECT_EQ(Search(TEntryStates::Stale), Lines{});
}

// A new file whose full path passes the system's limit is still found: the folder is read
// through its descriptor, whatever the length of the names.
TEST_F(NewFilesUncheckedTest, NewFileWithAFullPathBeyondTheSystemsLimitIsFound) {
    // A folder of 3950 bytes, in segments of at most 200.
    constexpr size_t kFolderLength = 3950;
    std::string folder = Dir.path();
    while (folder.size() < kFolderLength) {
        folder += "/" + std::string(std::min<size_t>(200, kFolderLength - folder.size() - 1), 'd');
        MakeDir(folder);
    }
    MakeFile(folder + "/a.txt");
    const std::string longName(250, 'n');
    const int dirFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY);
    ASSERT_GE(dirFd, 0);
    const int fileFd = ::openat(dirFd, longName.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fileFd, 0);
    ::close(fileFd);
    ASSERT_GT(folder.size() + 1 + longName.size(), static_cast<size_t>(PATH_MAX));

    List({folder + "/a.txt"});
    EXPECT_EQ(Search(), Lines{"new " + folder + "/" + longName});
    // The temporary directory's removal goes by full paths, which this one passes.
    EXPECT_EQ(::unlinkat(dirFd, longName.c_str(), 0), 0);
    ::close(dirFd);
}

} // namespace
