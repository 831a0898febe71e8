// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The real program started with switches: exit codes, standard error and the log.
#include "quelt_version.h"
#include "tests/e2e/run_program.h"
#include "tests/util/ansi.h"
#include "tests/util/date_text.h"
#include "tests/util/temp_dir.h"

#include <gtest/gtest.h>

namespace {

// Standard error of a headless run holds each dialog as a log entry (UTF-8, LF): its head
// line is the date and time, three blanks and the caption.
bool BeginsWithErrorHead(const std::string& err) {
    const size_t date = DateTimeLength(err);
    return date > 0 && err.substr(date).starts_with("   ОШИБКА\n");
}

struct StartCase {
    std::vector<std::string> args;
    int exitCode;
    const char* message; // UTF-8 line expected on standard error
};

class HeadlessStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(HeadlessStart, WrongArgumentsEndWithTheirMessageAndCode) {
    const auto& c = GetParam();
    TempDir dir;
    const ProgramRun run = RunProgram(c.args, Display::None, dir.path());
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(BeginsWithErrorHead(run.err)) << run.err;
    EXPECT_EQ(run.err.substr(run.err.find('\n') + 1), std::string(c.message) + "\n\n");
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeadlessStart,
    ::testing::Values(StartCase{{"/x"}, 3, "Ошибка параметра 1: недопустимый параметр: /x"},
                      StartCase{{"/t0"}, 3, "Ошибка параметра 1: значение должно быть больше 0"},
                      StartCase{{"/tabc"}, 3, "Ошибка параметра 1: /tabc"},
                      StartCase{{"/"}, 3, "Ошибка параметра 1: значение не задано"},
                      StartCase{{"list.vrf"}, 3, "Ошибка параметра 1: list.vrf"},
                      StartCase{{"/fmissing.vrf"}, 5, "Ошибка. Файл missing.vrf не найден"},
                      StartCase{{"/d/nonexistent"}, 6, "Ошибка. Каталог /nonexistent не найден"},
                      StartCase{{"/v"}, 3, "Ошибка. Не задан файл для проверки"},
                      StartCase{{"/c", "/x", "/fmissing.vrf"},
                                3,
                                "Ошибка параметра 2: недопустимый параметр: /x"}));

// Without a display the window cannot open: nothing is done, and the line says so.
TEST(HeadlessStart, NoArgumentsStartsAndEndsWithZero) {
    const ProgramRun run = RunProgram({});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "quelt: без дисплея окно не открыть, ничего не сделано; "
                       "ключи запуска без окна: quelt --help\n");
}

TEST(HeadlessStart, VersionAndHelpGoToStandardOutput) {
    const ProgramRun version = RunProgram({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string(kQueltVersion) + "\n");
    const ProgramRun help = RunProgram({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("/f<файл>"), std::string::npos);
    EXPECT_NE(help.out.find("Коды завершения:"), std::string::npos);
}

TEST(StartLog, WrongArgumentLeavesExactlyOneEntryInCp1251) {
    TempDir dir;
    const ProgramRun run = RunProgram({"/l" + dir.path() + "/run.log", "/x"});
    EXPECT_EQ(run.exitCode, 3);
    const std::string log = ReadAll(dir / "run.log");
    const std::string expectedTail =
        Ansi("   ОШИБКА\r\nОшибка параметра 2: недопустимый параметр: /x\r\n\r\n");
    ASSERT_GE(log.size(), expectedTail.size());
    EXPECT_EQ(log.substr(log.size() - expectedTail.size()), expectedTail);
    const std::string head = log.substr(0, log.size() - expectedTail.size());
    EXPECT_TRUE(DateTimeLength(head) > 0 && DateTimeLength(head) == head.size()) << head;
}

TEST(StartLog, LogIsKeptOrClearedAtStart) {
    TempDir dir;
    MakeFile(dir / "run.log", "earlier\r\n");
    EXPECT_EQ(RunProgram({"/l" + dir.path() + "/run.log"}).exitCode, 0);
    EXPECT_EQ(ReadAll(dir / "run.log"), "earlier\r\n");
    EXPECT_EQ(RunProgram({"/l" + dir.path() + "/run.log", "/q"}).exitCode, 0);
    EXPECT_EQ(ReadAll(dir / "run.log"), "");
    // /q without /l touches nothing.
    MakeFile(dir / "run.log", "earlier\r\n");
    EXPECT_EQ(RunProgram({"/q"}).exitCode, 0);
    EXPECT_EQ(ReadAll(dir / "run.log"), "earlier\r\n");
}

TEST(StartLog, LogThatCannotBeCreatedIsAWarningAndCodeThree) {
    TempDir dir;
    const ProgramRun run = RunProgram({"/l" + dir.path() + "/missing/run.log"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(
        run.err.find("Ошибка открытия(создания) файла журнала: " + dir.path() + "/missing/run.log"),
        std::string::npos)
        << run.err;
}

TEST(StartLog, ArgumentErrorAfterAnUnwritableLogIsStillReported) {
    TempDir dir;
    const std::string log = dir.path() + "/нет/журнал.log";
    const ProgramRun run = RunProgram({"/l" + log, "/x"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("Ошибка параметра 2: недопустимый параметр: /x"), std::string::npos)
        << run.err;
    // The log's failure names the log as it was typed (UTF-8 on standard error).
    EXPECT_NE(run.err.find(log), std::string::npos) << run.err;
}

TEST(DisplayStart, TimeOutGivenEarlierClosesTheErrorDialogByItself) {
    const ProgramRun run = RunProgram({"/t1", "/x"}, Display::Offscreen);
    EXPECT_EQ(run.exitCode, 3);
}

} // namespace
