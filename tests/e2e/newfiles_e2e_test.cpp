// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// /n in unattended checks through the real program: what hides beside the listed files, a
// relative base directory, folders the search could not read, and names with control
// characters, which stay on their own line in the summary on standard error and in the log.
#include "tests/e2e/lists.h"
#include "tests/e2e/run_program.h"
#include "tests/util/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

class NewFilesRun : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDir(Dir / "data");
        MakeFile(Dir / "data/a.txt", "alpha");
        MakeFile(Dir / "data/b.txt", "beta");
    }

    void Write(const std::vector<std::string>& names, const std::string& baseDir = "/") {
        Vrf = Dir / "list.txt.vrf";
        Date = WriteList(Vrf, names, "новые файлы", baseDir);
    }

    std::string Failure(int files, int errors, const std::string& lines) const {
        return "Проверено файлов: " + std::to_string(files) +
               "\nЧисло ошибок, обнаруженных в результате проверки целостности : " +
               std::to_string(errors) + "\nИмя файла верификации: " + Vrf +
               "\nОписание: новые файлы\nДата создания: " + Date + "\n\n" + lines;
    }

    TempDir Dir;
    std::string Vrf;
    std::string Date;
};

// The dialogs with a caption; anything else a run writes (say, the toolkit's warnings) is not
// the program's.
std::vector<DialogEntry> Dialogs(const std::string& err) {
    std::vector<DialogEntry> dialogs;
    for (const DialogEntry& entry : StderrEntries(err))
        if (!entry.caption.empty())
            dialogs.push_back(entry);
    return dialogs;
}

// Runs the program as nobody when the test runs as the superuser, else as the test's user.
// Empty when the program cannot be started as nobody.
std::optional<ProgramRun> RunAsAnotherUser(const std::vector<std::string>& args) {
    if (::geteuid() != 0)
        return RunProgram(args);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        int code = -1;
        std::string err;
        try {
            if (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
                const ProgramRun run = RunProgram(args);
                code = run.exitCode;
                err = run.err;
            }
        } catch (const std::exception&) {
        }
        const std::string out = std::to_string(code) + "\n" + err;
        const bool written =
            ::write(pipeFds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    const size_t line = out.find('\n');
    if (line == std::string::npos || out.starts_with("-1\n"))
        return std::nullopt;
    ProgramRun run;
    run.exitCode = std::stoi(out.substr(0, line));
    run.err = out.substr(line + 1);
    return run;
}

// A hidden file, a link, a pipe and a new subfolder with what it holds are all reported, the
// JSON report naming each one's kind; the list's own file, its signature, the log and the
// run's reports, all lying among the watched files, never are, also once they exist.
TEST_F(NewFilesRun, WhatHidesIsReportedAndTheRunsOwnFilesNeverAre) {
    Vrf = Dir / "data/daily.vrf";
    Date = WriteList(Vrf, {Dir / "data/a.txt", Dir / "data/b.txt"}, "новые файлы");
    MakeFile(Vrf + ".sig", std::string(64, 's'));
    MakeFile(Dir / "data/.hidden", "hidden");
    MakeSymlink("a.txt", Dir / "data/link");
    MakeFifo(Dir / "data/pipe");
    MakeDir(Dir / "data/sub");
    MakeFile(Dir / "data/sub/inner.txt", "inner");
    const std::vector<std::string> args{"/f" + Vrf,
                                        "/v",
                                        "/e",
                                        "/n",
                                        "/l" + Dir / "data/quelt.log",
                                        "/j" + Dir / "data/report.json",
                                        "/m" + Dir / "data/quelt.prom"};
    const std::string data = Dir / "data/";
    const std::map<std::string, std::string> kinds{{data + ".hidden", "file"},
                                                   {data + "link", "link"},
                                                   {data + "pipe", "fifo"},
                                                   {data + "sub", "folder"},
                                                   {data + "sub/inner.txt", "file"}};
    std::string lines;
    for (const auto& [path, kind] : kinds)
        lines += (lines.empty() ? "" : "\n") + path + " : новый файл";
    for (int pass = 0; pass < 2; ++pass) {
        const ProgramRun run = RunProgram(args);
        EXPECT_EQ(run.exitCode, 1) << pass;
        const std::vector<DialogEntry> dialogs = Dialogs(run.err);
        ASSERT_EQ(dialogs.size(), 1u) << run.err;
        EXPECT_EQ(dialogs[0].text, Failure(2, 5, lines)) << pass;

        const nlohmann::json json = nlohmann::json::parse(ReadAll(Dir / "data/report.json"));
        std::map<std::string, std::string> reported;
        for (const nlohmann::json& failure : json["failures"]) {
            EXPECT_EQ(failure["outcome"], "new");
            reported[failure["path"]] = failure["kind"];
        }
        EXPECT_EQ(reported, kinds) << pass;
    }
}

// A relative base directory is taken against the working directory, where the check opens
// the entries, and the search reads the same folder.
TEST_F(NewFilesRun, RelativeBaseDirectoryIsSearchedWhereTheEntriesAreChecked) {
    Write({"./a.txt", "./b.txt"}, Dir / "data");
    const std::vector<std::string> args{"/f../list.txt.vrf", "/d.", "/v", "/e", "/n"};
    const ProgramRun intact = RunProgram(args, Display::None, Dir / "data");
    EXPECT_EQ(intact.exitCode, 0) << intact.err;

    MakeFile(Dir / "data/new.txt", "dropped");
    const ProgramRun run = RunProgram(args, Display::None, Dir / "data");
    EXPECT_EQ(run.exitCode, 1);
    const std::vector<DialogEntry> dialogs = Dialogs(run.err);
    ASSERT_EQ(dialogs.size(), 1u) << run.err;
    EXPECT_EQ(dialogs[0].caption, "ОШИБКА");
    EXPECT_TRUE(dialogs[0].text.ends_with("\n\n./new.txt : новый файл")) << dialogs[0].text;
}

// A folder whose files can be read but which may not be listed fails a check with /n: what
// lies in it is unknown. The entries themselves still pass.
TEST_F(NewFilesRun, FolderThatCannotBeListedFailsTheCheck) {
    Write({Dir / "data/a.txt", Dir / "data/b.txt"});
    ASSERT_EQ(::chmod(Dir.path().c_str(), 0711), 0);
    ASSERT_EQ(::chmod((Dir / "data").c_str(), 0311), 0);
    const std::optional<ProgramRun> without = RunAsAnotherUser({"/f" + Vrf, "/v", "/e"});
    const std::optional<ProgramRun> run = RunAsAnotherUser({"/f" + Vrf, "/v", "/e", "/n"});
    ASSERT_EQ(::chmod((Dir / "data").c_str(), 0755), 0);
    if (!without || !run)
        GTEST_SKIP() << "the program cannot be started as nobody here";
    EXPECT_EQ(without->exitCode, 0) << without->err;
    EXPECT_EQ(run->exitCode, 1);
    const std::vector<DialogEntry> dialogs = Dialogs(run->err);
    ASSERT_EQ(dialogs.size(), 1u) << run->err;
    EXPECT_EQ(
        dialogs[0].text,
        Failure(2, 1, Dir / "data" + " : папка не проверена (" + std::strerror(EACCES) + ")"));
}

// CR, LF and TAB in a missing entry's name and in a new file's name show as "?": the summary
// keeps one line per failure, and no name can add a line of its own to the log. (A list
// cannot store a name with LF; one with CR it can.)
TEST_F(NewFilesRun, ControlCharactersInNamesCannotForgeLines) {
    const std::string missing = Dir / "data/c\r\tX\x1b FORGED ERROR";
    MakeFile(missing, "gamma");
    Write({Dir / "data/a.txt", Dir / "data/b.txt", missing});
    ASSERT_EQ(::unlink(missing.c_str()), 0);
    MakeFile(Dir / "data/n\nFORGED ERROR", "dropped");
    const std::string log = Dir / "run.log";

    const ProgramRun run = RunProgram({"/f" + Vrf, "/v", "/e", "/n", "/l" + log});
    EXPECT_EQ(run.exitCode, 1);
    const std::string summary = Failure(3, 2,
                                        Dir / "data/c??X? FORGED ERROR : файл не найден\n" +
                                            Dir / "data/n?FORGED ERROR : новый файл");
    const std::vector<DialogEntry> dialogs = Dialogs(run.err);
    ASSERT_EQ(dialogs.size(), 1u) << run.err;
    EXPECT_EQ(dialogs[0].text, summary);
    bool crLfOnly = false;
    const std::vector<DialogEntry> logged = LogEntries(ReadAll(log), &crLfOnly);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].text, summary);
    EXPECT_TRUE(crLfOnly);
}

} // namespace
