// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "app/cmdline.h"
#include "app/startup.h"
#include "tests/util/ansi.h"
#include "tests/util/temp_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string kProgramDir = "/opt/quelt/bin/";

struct ErrorCase {
    std::vector<std::string> args;
    const char* message; // UTF-8
    int exitCode;
};

class CommandLineErrors : public ::testing::TestWithParam<ErrorCase> {};

// Only the first failing argument is reported: its error is returned and nothing after it is
// examined, so the message and exit code belong to that argument alone.
TEST_P(CommandLineErrors, FirstFailingArgumentGivesItsMessageAndExitCode) {
    const auto& c = GetParam();
    const TCommandLine result = ParseCommandLine(c.args, kProgramDir);
    ASSERT_TRUE(result.Error.has_value());
    EXPECT_EQ(Utf8(result.Error->Message), c.message);
    EXPECT_EQ(static_cast<int>(result.Error->ExitCode), c.exitCode);
}

// The order of arguments decides the result: /x before /fmissing.vrf gives code 3 for parameter 1,
// while the reverse gives the missing-file error with code 5, so /f checks its file as soon as it
// is read. /v without /f is judged only after all arguments. Bytes outside code page 1251 are
// shown as ? in the echoed argument.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineErrors,
    ::testing::Values(
        ErrorCase{{"/x"}, "Ошибка параметра 1: недопустимый параметр: /x", 3},
        ErrorCase{{"/X"}, "Ошибка параметра 1: недопустимый параметр: /X", 3},
        ErrorCase{{"/t0"}, "Ошибка параметра 1: значение должно быть больше 0", 3},
        ErrorCase{{"/t-5"}, "Ошибка параметра 1: значение должно быть больше 0", 3},
        ErrorCase{{"/t2147484"}, "Ошибка параметра 1: значение должно быть больше 0", 3},
        ErrorCase{{"/t"}, "Ошибка параметра 1: /t", 3},
        ErrorCase{{"/tabc"}, "Ошибка параметра 1: /tabc", 3},
        ErrorCase{{"/TABC"}, "Ошибка параметра 1: /TABC", 3},
        ErrorCase{{"/t5x"}, "Ошибка параметра 1: /t5x", 3},
        ErrorCase{{"/t+-5"}, "Ошибка параметра 1: /t+-5", 3},
        ErrorCase{{"/t99999999999"}, "Ошибка параметра 1: /t99999999999", 3},
        ErrorCase{{"list.vrf"}, "Ошибка параметра 1: list.vrf", 3},
        ErrorCase{{""}, "Ошибка параметра 1: ", 3},
        ErrorCase{{"/"}, "Ошибка параметра 1: значение не задано", 3},
        ErrorCase{{"/c", "/e", "/ы"}, "Ошибка параметра 3: недопустимый параметр: /ы", 3},
        ErrorCase{{"/x", "/fmissing.vrf"}, "Ошибка параметра 1: недопустимый параметр: /x", 3},
        ErrorCase{{"/fmissing.vrf", "/x"}, "Ошибка. Файл missing.vrf не найден", 5},
        ErrorCase{{"/f"}, "Ошибка. Файл  не найден", 5},
        ErrorCase{{"/imissing.txt"}, "Ошибка. Файл missing.txt не найден", 5},
        ErrorCase{{"/d/nonexistent"}, "Ошибка. Каталог /nonexistent не найден", 6},
        ErrorCase{{"/d"}, "Ошибка. Каталог  не найден", 6},
        ErrorCase{{"/v"}, "Ошибка. Не задан файл для проверки", 3},
        ErrorCase{{"/v", "/c", "/t5"}, "Ошибка. Не задан файл для проверки", 3},
        ErrorCase{
            {"/a\xE4\xB8\xAD"}, "Ошибка параметра 1: /a? (символы вне кодовой страницы 1251)", 3},
        ErrorCase{{"/f\xE4\xB8\xAD.vrf"},
                  "Ошибка параметра 1: /f?.vrf (символы вне кодовой страницы 1251)",
                  3}));

// With no switches the base folder is the program folder without its trailing slash, logging is
// off and the timeout is 0.
TEST(CommandLine, DefaultsComeFromTheProgramDirectory) {
    const TCommandLine result = ParseCommandLine({}, kProgramDir);
    EXPECT_FALSE(result.Error);
    EXPECT_EQ(result.Options.ProgramDir, kProgramDir);
    EXPECT_EQ(result.Options.BaseDirOption, "/opt/quelt/bin");
    EXPECT_FALSE(result.Options.LogEnabled);
    EXPECT_EQ(result.Options.TimeoutSeconds, 0);
}

// /F, /D and /I check that their files and folders exist, so they are made in a temporary folder
// first. The values keep their case and, for /D, the trailing slash.
TEST(CommandLine, SwitchLettersIgnoreCaseAndValuesKeepIt) {
    TempDir dir;
    MakeDir(dir / "Data");
    MakeFile(dir / "Daily.VRF");
    MakeFile(dir / "List.txt");
    const TCommandLine result =
        ParseCommandLine({"/F" + dir.path() + "/Daily.VRF", "/D" + dir.path() + "/Data/",
                          "/I" + dir.path() + "/List.txt", "/L" + dir.path() + "/Run.Log", "/T30",
                          "/C", "/E", "/Quiet", "/V", "/N"},
                         kProgramDir);
    ASSERT_FALSE(result.Error);
    const TRunOptions& o = result.Options;
    EXPECT_EQ(o.CheckFileOption, dir.path() + "/Daily.VRF");
    EXPECT_EQ(o.BaseDirOption, dir.path() + "/Data/"); // taken unchanged
    EXPECT_EQ(o.ImportFileOption, dir.path() + "/List.txt");
    EXPECT_TRUE(o.LogEnabled);
    EXPECT_EQ(o.LogFileName, dir.path() + "/Run.Log");
    EXPECT_EQ(o.TimeoutSeconds, 30);
    EXPECT_TRUE(o.CloseAfterRun && o.ShowOnErrors && o.ClearLog && o.HiddenCheck &&
                o.ReportNewFiles);
}

// Parsing stops at /x, yet the options read before it stay set: the second /t replaced the first,
// and the relative /l value was joined to the given working directory /home/op.
TEST(CommandLine, LaterSwitchReplacesEarlierAndOptionsReadSoFarSurviveAnError) {
    const TCommandLine result = ParseCommandLine({"/t5", "/t7", "/lrun.log", "/x", "/t9"},
                                                 kProgramDir, TWorkingDir{"/home/op", {}});
    ASSERT_TRUE(result.Error);
    EXPECT_EQ(result.Options.TimeoutSeconds, 7); // /t9 was never examined
    EXPECT_TRUE(result.Options.LogEnabled);
    EXPECT_EQ(result.Options.LogFileName, "/home/op/run.log");
}

// Only the double-dash forms ask for help or the version, and they count even after another
// switch; -h is not treated as help.
TEST(CommandLine, HelpAndVersionAreRecognised) {
    EXPECT_EQ(ParseCommandLine({"--help"}, kProgramDir).Info, TInfoRequest::Help);
    EXPECT_EQ(ParseCommandLine({"/c", "--version"}, kProgramDir).Info, TInfoRequest::Version);
    EXPECT_EQ(ParseCommandLine({"-h"}, kProgramDir).Info, TInfoRequest::None);
}

// The exit codes section of --help, one entry per code with its continuation lines joined
// and blanks collapsed, so that a case may wrap at any word.
std::map<int, std::string> UsageExitCodes() {
    // The section runs from its heading to the first blank line. If no blank line follows, end is
    // npos, and substr then takes the rest of the text.
    const std::string usage = UsageText();
    const auto begin = usage.find("Коды завершения:\n");
    EXPECT_NE(begin, std::string::npos);
    const auto end = usage.find("\n\n", begin);
    std::istringstream section(usage.substr(begin, end - begin));
    std::map<int, std::string> codes;
    std::string line;
    std::getline(section, line); // the heading
    // Starts at -1, so text before the first numbered entry lands under -1 and makes the size
    // check in the test fail.
    int code = -1;
    while (std::getline(section, line)) {
        std::istringstream words(line);
        // A new entry starts when the third character is a digit, so codes are indented by two
        // spaces. A line without one continues the current code, and its words are appended to it.
        if (line.size() > 2 && std::isdigit(static_cast<unsigned char>(line[2])))
            words >> code;
        for (std::string word; words >> word;)
            codes[code] += (codes[code].empty() ? "" : " ") + word;
    }
    return codes;
}

// Every case of the README's exit-code table, as --help words it.
TEST(Usage, ListsTheCasesOfEveryExitCode) {
    // Each phrase is searched for as a substring of its code's joined text, so --help may word a
    // case at greater length.
    const std::map<int, std::vector<std::string>> expected = {
        {0,
         {"обычное завершение", "проверка без оператора прошла",
          "импорт без оператора рассчитан и сохранён"}},
        {1,
         {"проверка без оператора нашла ошибки", "новые файлы считаются ошибками",
          "её файл /f не удалось прочитать"}},
        {2,
         {"импорт без оператора", "хэш хотя бы одного файла не рассчитан",
          "запись не называет файла (пустая строка)", "список импорта не удалось прочитать",
          "список не сохраняется"}},
        {3,
         {"неверный аргумент", "/v без /f", "файл журнала не удаётся создать или очистить",
          "модуль окна (пакет quelt) не установлен или не загружается"}},
        {4, {"импорт без оператора", "сохранить или подписать (/s) список не удалось"}},
        {5, {"файл, названный в /f или /i, не существует"}},
        {6, {"каталог, названный в /d, не существует"}},
    };
    const std::map<int, std::string> codes = UsageExitCodes();
    // Equal sizes mean --help lists no code beyond these seven, including a stray -1 entry.
    ASSERT_EQ(codes.size(), expected.size());
    for (const auto& [code, cases] : expected) {
        ASSERT_TRUE(codes.count(code)) << "exit code " << code << " is not listed";
        for (const auto& text : cases)
            EXPECT_NE(codes.at(code).find(text), std::string::npos)
                << "exit code " << code << " lacks \"" << text << "\": " << codes.at(code);
    }
}

// Preparing the default log names quelt.log in the program folder but leaves the file uncreated.
TEST(LogPreparation, DefaultLogIsNotCreatedUntilTheFirstEntry) {
    TempDir dir;
    TRunOptions options = DefaultRunOptions(dir.path() + "/");
    options.LogEnabled = true;
    std::string failed;
    ASSERT_TRUE(PrepareLogFile(options, failed));
    EXPECT_EQ(options.LogFileName, dir.path() + "/quelt.log");
    struct stat st {};
    EXPECT_NE(stat((dir / "quelt.log").c_str(), &st), 0);
}

// A named log is created empty when missing and kept as it is when present. With ClearLog set it
// is emptied.
TEST(LogPreparation, NamedLogIsCreatedKeptOrEmptied) {
    TempDir dir;
    TRunOptions options = DefaultRunOptions(dir.path() + "/");
    options.LogEnabled = true;
    options.LogFileName = dir / "run.log";
    std::string failed;
    ASSERT_TRUE(PrepareLogFile(options, failed));
    EXPECT_EQ(ReadAll(dir / "run.log"), "");

    MakeFile(dir / "run.log", "earlier entries\r\n");
    ASSERT_TRUE(PrepareLogFile(options, failed));
    EXPECT_EQ(ReadAll(dir / "run.log"), "earlier entries\r\n");

    options.ClearLog = true;
    ASSERT_TRUE(PrepareLogFile(options, failed));
    EXPECT_EQ(ReadAll(dir / "run.log"), "");
}

// Runs `action` where `dir` cannot be written: as another user when the tests run as root
// (who may write anywhere), else with the directory made read-only for the time of it.
bool InUnwritableDirectory(const std::string& dir, const std::function<bool()>& action) {
    // Not root: removing write permission from the folder is enough. Mode 0755 is restored
    // afterwards so the temporary folder can still be removed.
    if (::geteuid() != 0) {
        EXPECT_EQ(::chmod(dir.c_str(), 0555), 0);
        const bool result = action();
        EXPECT_EQ(::chmod(dir.c_str(), 0755), 0);
        return result;
    }
    // Root ignores permission bits, so the action runs in a child process that drops to uid and
    // gid 65534. setgid must come before setuid, because once setuid succeeds the process may no
    // longer change its group.
    const pid_t child = ::fork();
    if (child == 0) {
        const uid_t nobody = 65534;
        ::_exit(::setgid(nobody) == 0 && ::setuid(nobody) == 0 && action() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The file is writable by anyone but its folder is not, so the other user cannot delete or replace
// the log. ClearLog must then truncate it in place.
TEST(LogPreparation, LogThatCannotBeDeletedIsEmptiedInPlace) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    MakeFile(dir / "run.log", "earlier entries\r\n");
    ASSERT_EQ(::chmod((dir / "run.log").c_str(), 0666), 0);
    TRunOptions options = DefaultRunOptions(dir.path() + "/");
    options.LogEnabled = true;
    options.ClearLog = true;
    options.LogFileName = dir / "run.log";
    EXPECT_TRUE(InUnwritableDirectory(dir.path(), [&options] {
        std::string failed;
        return PrepareLogFile(options, failed);
    }));
    EXPECT_EQ(ReadAll(dir / "run.log"), "");
}

// On failure, failed holds the log path that could not be prepared.
TEST(LogPreparation, LogInMissingDirectoryFails) {
    TempDir dir;
    TRunOptions options = DefaultRunOptions(dir.path() + "/");
    options.LogEnabled = true;
    options.LogFileName = dir / "no/such/run.log";
    std::string failed;
    EXPECT_FALSE(PrepareLogFile(options, failed));
    EXPECT_EQ(failed, dir / "no/such/run.log");
}

} // namespace
