// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The unattended import through the real program (/i): a text list of names is read,
// calculated and saved beside it, as a scheduled job starts it (no display) and on a
// desktop (offscreen platform, /t1). Exit code, standard error, log and the files written.
#include "tests/e2e/lists.h"
#include "tests/e2e/locked_dir.h"
#include "tests/e2e/run_program.h"
#include "tests/util/ansi.h"
#include "tests/util/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class ImportRun : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDir(Dir / "data");
        MakeFile(Dir / "data/a.txt", "alpha");
        MakeFile(Dir / "data/b.txt", "beta");
        List = Dir / "files.txt";
        // The import list is CP1251 text, as every list the program reads.
        MakeFile(List, Ansi("ежедневный список\r\n") + Dir / "data/a.txt" + "\r\n" +
                           Dir / "data/b.txt" + "\r\n");
    }
    std::string Vrf() const { return List + ".vrf"; }

    TempDir Dir;
    std::string List;
};

TEST_F(ImportRun, AllFilesPresentWritesTheListReplacingAnOlderOne) {
    for (const Display display : {Display::None, Display::Offscreen}) {
        SCOPED_TRACE(display == Display::None ? "headless" : "display");
        MakeFile(Vrf(), "an older list");
        const ProgramRun run = RunProgram({"/i" + List, "/c", "/t1"}, display);
        EXPECT_EQ(run.exitCode, 0);
        if (display == Display::None) {
            EXPECT_EQ(run.err, "");
        }
        EXPECT_EQ(ReadAll(Vrf()).substr(0, 17), "ZORVEK QUELT 2.0 ");
        // The list checks out, and carries the description.
        const ProgramRun check = RunProgram({"/f" + Vrf(), "/v"});
        EXPECT_EQ(check.exitCode, 0);
        const auto entries = StderrEntries(check.err);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_NE(entries[0].text.find("Описание: ежедневный список\n"), std::string::npos);
    }
}

TEST_F(ImportRun, RelativeNamesUseTheBaseDirectoryOption) {
    MakeFile(List, "relative\n./a.txt\n./b.txt\n");
    EXPECT_EQ(RunProgram({"/i" + List, "/d" + Dir / "data"}).exitCode, 0);
    EXPECT_EQ(RunProgram({"/f" + Vrf(), "/v", "/c", "/d" + Dir / "data"}).exitCode, 0);
    std::filesystem::remove(Vrf());
    // Without /d the names are looked for beside the program: nothing is saved.
    EXPECT_EQ(RunProgram({"/i" + List}).exitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(Vrf()));
}

TEST_F(ImportRun, AMissingFileGivesTwoAndSavesNothing) {
    MakeFile(List, "d\r\n" + Dir / "data/a.txt" + "\r\n" + Dir / "data/gone.txt" + "\r\n");
    MakeFile(Vrf(), "an older list");
    const std::string log = Dir / "run.log";
    for (const Display display : {Display::None, Display::Offscreen}) {
        const ProgramRun run = RunProgram({"/i" + List, "/c", "/t1", "/l" + log}, display);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(ReadAll(Vrf()), "an older list");
    }
    // Each run logs the summary naming the missing file.
    const auto entries = LogEntries(ReadAll(log));
    ASSERT_EQ(entries.size(), 2u);
    for (const DialogEntry& entry : entries)
        EXPECT_NE(entry.text.find(Dir / "data/gone.txt" + " : файл не найден"), std::string::npos)
            << entry.text;
}

TEST_F(ImportRun, SaveIntoADirectoryThatCannotBeWrittenGivesFourAndKeepsTheOldList) {
    MakeFile(Vrf(), "an older list");
    TLockedDirectory locked(Dir.path());
    if (!locked.Locked())
        GTEST_SKIP() << "no way to make a directory read-only here";
    for (const Display display : {Display::None, Display::Offscreen}) {
        const ProgramRun run = RunProgram({"/i" + List, "/c", "/t1"}, display);
        EXPECT_EQ(run.exitCode, 4);
        EXPECT_EQ(ReadAll(Vrf()), "an older list");
    }
    // Without a display the reason is on standard error.
    const ProgramRun run = RunProgram({"/i" + List, "/c"});
    EXPECT_NE(run.err.find(Vrf()), std::string::npos) << run.err;
}

TEST_F(ImportRun, SaveOverADirectoryGivesFour) {
    MakeDir(Vrf());
    const ProgramRun run = RunProgram({"/i" + List});
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_NE(run.err.find(Vrf()), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::is_directory(Vrf()));
}

TEST_F(ImportRun, ImportListThatCannotBeReadGivesTwo) {
    // A socket exists, but no file can be opened on it.
    const std::string socketPath = Dir / "names.txt";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const ProgramRun run = RunProgram({"/i" + socketPath, "/c"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(socketPath), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(socketPath + ".vrf"));
    ::close(fd);
}

TEST_F(ImportRun, ImportTakesPrecedenceOverACheckAndEndsItsRunWithV) {
    const std::string other = Dir / "other.vrf";
    WriteList(other, {Dir / "data/a.txt"}, "другой");
    MakeFile(Dir / "data/a.txt", "changed"); // a check of other.vrf would fail
    // With /v the window stays hidden; the run ends after the import even without /c.
    for (const Display display : {Display::None, Display::Offscreen}) {
        const ProgramRun run = RunProgram({"/f" + other, "/v", "/i" + List}, display);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(std::filesystem::exists(Vrf()));
        std::filesystem::remove(Vrf());
    }
}

} // namespace
