// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The unattended check run through the real program: a verification file opened with /f
// and checked with /v, as a scheduled job starts it (no display) and on a desktop (the
// offscreen platform, dialogs closed by their time-out). Exit code, standard error and log.
#include "tests/e2e/lists.h"
#include "tests/e2e/run_program.h"
#include "tests/util/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class CheckRun : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDir(Dir / "data");
        MakeFile(Dir / "data/a.txt", "alpha");
        MakeFile(Dir / "data/b.txt", "");
        Vrf = Dir / "daily.vrf";
        Date = WriteList(Vrf, {Dir / "data/a.txt", Dir / "data/b.txt"}, "ежедневная проверка");
    }

    std::string Success(int files = 2) const {
        return "Проверка целостности прошла успешно\nПроверено файлов: " + std::to_string(files) +
               "\nИмя файла верификации: " + Vrf +
               "\nОписание: ежедневная проверка\nДата создания: " + Date;
    }
    std::string Failure(int files, int errors, const std::string& lines) const {
        return "Проверено файлов: " + std::to_string(files) +
               "\nЧисло ошибок, обнаруженных в результате проверки целостности : " +
               std::to_string(errors) + "\nИмя файла верификации: " + Vrf +
               "\nОписание: ежедневная проверка\nДата создания: " + Date + "\n\n" + lines;
    }
    std::string Altered() const { return Dir / "data/a.txt" + " : файл искажен"; }

    TempDir Dir;
    std::string Vrf;
    std::string Date;
};

// One expected dialog, or none.
void ExpectOneEntry(const std::vector<DialogEntry>& entries, const char* caption,
                    const std::string& text) {
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].caption, caption);
    EXPECT_EQ(entries[0].text, text);
    EXPECT_TRUE(entries[0].complete);
}

TEST_F(CheckRun, IntactListPassesWithTheSuccessSummaryUnlessOnlyErrorsAreShown) {
    for (const auto& extra : std::vector<std::vector<std::string>>{{}, {"/c"}, {"/t5"}}) {
        std::vector<std::string> args{"/f" + Vrf, "/v"};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProgramRun run = RunProgram(args);
        EXPECT_EQ(run.exitCode, 0);
        ExpectOneEntry(StderrEntries(run.err), "СООБЩЕНИЕ", Success());
    }
    for (const auto& extra : std::vector<std::vector<std::string>>{{}, {"/c"}}) {
        std::vector<std::string> args{"/f" + Vrf, "/v", "/e"};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProgramRun run = RunProgram(args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(CheckRun, ChangedFileFailsWithTheFailureSummaryUnlessTheRunEndsAtOnce) {
    MakeFile(Dir / "data/a.txt", "alphA");
    const std::string summary = Failure(2, 1, Altered());
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"/f" + Vrf, "/v"},
                                               {"/f" + Vrf, "/v", "/e"},
                                               {"/e", "/v", "/f" + Vrf, "/c", "/t30"}}) {
        const ProgramRun run = RunProgram(args);
        EXPECT_EQ(run.exitCode, 1);
        ExpectOneEntry(StderrEntries(run.err), "ОШИБКА", summary);
    }
    // Without /e a hidden check with /c ends at once, with or without a time-out; with /e,
    // /c without a time-out ends it before the summary.
    for (const auto& args : std::vector<std::vector<std::string>>{{"/f" + Vrf, "/v", "/c"},
                                                                  {"/f" + Vrf, "/v", "/c", "/t30"},
                                                                  {"/f" + Vrf, "/v", "/e", "/c"}}) {
        const ProgramRun run = RunProgram(args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "");
    }
}

// A log on a full disk: the failure summary is still on standard error, the log's own
// failure after it, and the exit code is the check's. Needs a small file system of its own
// (mounting one needs root); skipped otherwise.
TEST_F(CheckRun, FullLogDiskKeepsTheFailureSummaryOnStandardError) {
    const std::string disk = Dir / "disk";
    MakeDir(disk);
    if (std::system(("mount -t tmpfs -o size=4k tmpfs '" + disk + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no small file system can be mounted here";
    const std::string log = disk + "/run.log";
    MakeFile(log, "");
    // Fills the disk: nothing more can be written to the log.
    EXPECT_NE(std::system(("head -c 65536 /dev/zero > '" + disk + "/filler' 2>/dev/null").c_str()),
              0);
    MakeFile(Dir / "data/a.txt", "alphA");
    const ProgramRun run = RunProgram({"/f" + Vrf, "/v", "/e", "/l" + log});
    EXPECT_EQ(std::system(("umount '" + disk + "'").c_str()), 0);
    EXPECT_EQ(run.exitCode, 1);
    const std::vector<DialogEntry> entries = StderrEntries(run.err);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].caption, "ОШИБКА");
    EXPECT_TRUE(entries[0].text.starts_with(Failure(2, 1, Altered()))) << run.err;
    const size_t summary = run.err.find(Altered());
    const size_t logFailure = run.err.find("Ошибка записи в файл " + log);
    ASSERT_NE(logFailure, std::string::npos) << run.err;
    EXPECT_GT(logFailure, summary) << "the log's failure follows the message it could not keep";
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << "standard error uses LF only";
}

TEST_F(CheckRun, MissingFileAndDamagedListAreFailures) {
    ASSERT_EQ(::unlink((Dir / "data/b.txt").c_str()), 0);
    ProgramRun run = RunProgram({"/f" + Vrf, "/v"});
    EXPECT_EQ(run.exitCode, 1);
    ExpectOneEntry(StderrEntries(run.err), "ОШИБКА",
                   Failure(2, 1, Dir / "data/b.txt" + " : файл не найден"));

    // Files intact, but the list's own hash no longer matches its contents.
    MakeFile(Dir / "data/b.txt", "");
    std::string vrf = ReadAll(Vrf);
    const size_t description = vrf.find("\r\n", vrf.find("\r\n") + 1) + 2;
    vrf[description] = '#';
    MakeFile(Vrf, vrf);
    run = RunProgram({"/f" + Vrf, "/v"});
    EXPECT_EQ(run.exitCode, 1);
    const auto entries = StderrEntries(run.err);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].text.ends_with("\n\nФайл верификации искажен")) << entries[0].text;
}

TEST_F(CheckRun, RelativeNamesAreResolvedAgainstTheBaseDirectoryOption) {
    MakeFile(Dir / "data/c.txt", "gamma");
    const std::string relative = Dir / "relative.vrf";
    WriteList(relative, {"./c.txt"}, "относительные", Dir / "data");
    EXPECT_EQ(RunProgram({"/f" + relative, "/v", "/c", "/d" + Dir / "data"}).exitCode, 0);
    // Without /d the base directory is the program's own, where c.txt is not.
    const ProgramRun run = RunProgram({"/f" + relative, "/v"});
    EXPECT_EQ(run.exitCode, 1);
    const auto entries = StderrEntries(run.err);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].text.ends_with("\n\n./c.txt : файл не найден")) << entries[0].text;
}

TEST_F(CheckRun, LogHoldsExactlyTheDialogsOfTheRun) {
    const std::string log = Dir / "run.log";
    // A pass: one entry, also with /c.
    EXPECT_EQ(RunProgram({"/f" + Vrf, "/v", "/l" + log, "/c"}).exitCode, 0);
    bool crLf = false;
    ExpectOneEntry(LogEntries(ReadAll(log), &crLf), "СООБЩЕНИЕ", Success());
    EXPECT_TRUE(crLf);
    // /e: a pass adds nothing.
    EXPECT_EQ(RunProgram({"/f" + Vrf, "/v", "/e", "/l" + log}).exitCode, 0);
    EXPECT_EQ(LogEntries(ReadAll(log)).size(), 1u);
    // /q empties the log first; a failure leaves its summary, none with /c.
    MakeFile(Dir / "data/a.txt", "changed");
    EXPECT_EQ(RunProgram({"/f" + Vrf, "/v", "/l" + log, "/q"}).exitCode, 1);
    ExpectOneEntry(LogEntries(ReadAll(log)), "ОШИБКА", Failure(2, 1, Altered()));
    EXPECT_EQ(RunProgram({"/f" + Vrf, "/v", "/c", "/l" + log, "/q"}).exitCode, 1);
    EXPECT_EQ(ReadAll(log), "");
}

// /n: a file dropped beside the listed ones fails the check as one more error; the list and
// the log lying in that folder are never new, and without /n nothing changes.
TEST_F(CheckRun, NewFilesBesideTheListedOnesFailTheCheckOnlyWithN) {
    const std::string log = Dir / "data/run.log";
    const std::string vrf = Dir / "data/daily.vrf";
    std::filesystem::rename(Vrf, vrf);
    Vrf = vrf;
    EXPECT_EQ(RunProgram({"/f" + Vrf, "/v", "/n", "/l" + log, "/q"}).exitCode, 0) << "intact";
    ExpectOneEntry(LogEntries(ReadAll(log)), "СООБЩЕНИЕ", Success());

    // The log lies among the watched files and is never new; a hidden file, a new subfolder and
    // what it holds are.
    MakeFile(Dir / "data/new.txt", "dropped");
    MakeFile(Dir / "data/.hidden", "hidden");
    MakeDir(Dir / "data/sub");
    MakeFile(Dir / "data/sub/deeper.txt", "deeper");
    std::string newLines;
    for (const char* name : {".hidden", "new.txt", "sub", "sub/deeper.txt"}) {
        newLines += '\n';
        newLines.append(Dir / (std::string("data/") + name)).append(" : новый файл");
    }
    EXPECT_EQ(RunProgram({"/f" + Vrf, "/v", "/n", "/l" + log, "/q"}).exitCode, 1);
    ExpectOneEntry(LogEntries(ReadAll(log)), "ОШИБКА", Failure(2, 4, newLines.substr(1)));

    const ProgramRun without = RunProgram({"/f" + Vrf, "/v", "/l" + log, "/q"});
    EXPECT_EQ(without.exitCode, 0);
    ExpectOneEntry(LogEntries(ReadAll(log)), "СООБЩЕНИЕ", Success());

    // An altered file and the new ones: every line, one error each, entries first.
    MakeFile(Dir / "data/a.txt", "changed");
    EXPECT_EQ(RunProgram({"/f" + Vrf, "/v", "/n", "/l" + log, "/q"}).exitCode, 1);
    ExpectOneEntry(LogEntries(ReadAll(log)), "ОШИБКА", Failure(2, 5, Altered() + newLines));
}

// Opening a list is the window's: without a display nothing is checked, and the line says so.
TEST_F(CheckRun, OpeningWithoutCheckingEndsWithZero) {
    MakeFile(Dir / "data/a.txt", "changed");
    const ProgramRun run = RunProgram({"/f" + Vrf, "/c"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "quelt: без дисплея окно не открыть, ничего не сделано; "
                       "ключи запуска без окна: quelt --help\n");
}

TEST_F(CheckRun, ListThatCannotBeReadIsReportedAndFailsTheCheck) {
    // A socket exists but no file can be opened on it, not even by the superuser.
    const std::string socketPath = Dir / "list.vrf";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    ProgramRun run = RunProgram({"/f" + socketPath, "/v", "/e"});
    EXPECT_EQ(run.exitCode, 1);
    auto entries = StderrEntries(run.err);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].caption, "ОШИБКА");
    EXPECT_NE(entries[0].text.find(socketPath), std::string::npos) << entries[0].text;
    // Only opened: the error is shown and the window starts without a list.
    run = RunProgram({"/f" + socketPath});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(StderrEntries(run.err).size(), 1u);
    ::close(fd);
}

// With a display the dialogs are real; the time-out closes them and /c ends the run.
TEST_F(CheckRun, WithADisplayTheTimeOutClosesTheSummaryAndTheRunEnds) {
    const std::string log = Dir / "run.log";
    EXPECT_EQ(RunProgram({"/f" + Vrf, "/v", "/t1", "/l" + log}, Display::Offscreen).exitCode, 0);
    ExpectOneEntry(LogEntries(ReadAll(log)), "СООБЩЕНИЕ", Success());

    // /e with a failure: the summary is shown, then the window; the end timer closes both.
    MakeFile(Dir / "data/a.txt", "changed");
    const ProgramRun run =
        RunProgram({"/f" + Vrf, "/v", "/e", "/c", "/t1", "/l" + log, "/q"}, Display::Offscreen);
    EXPECT_EQ(run.exitCode, 1);
    ExpectOneEntry(LogEntries(ReadAll(log)), "ОШИБКА", Failure(2, 1, Altered()));
}

} // namespace
