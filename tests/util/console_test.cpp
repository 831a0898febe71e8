// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Dialogs without anybody to answer them: the entry goes to the log the caller names, when
// logging is on, and to standard error; a question answers No; a log that cannot be written
// is reported only after standard error has the entry.
#include "tests/util/ansi.h"
#include "tests/util/date_text.h"
#include "tests/util/sys_path.h"
#include "tests/util/temp_dir.h"
#include "util/console.h"
#include "util/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

// Everything the action writes to standard error; `failed` tells whether it threw EFileError.
std::string StandardErrorOf(const std::function<void()>& action, bool* failed = nullptr) {
    TempDir dir;
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 2);
    ::close(file);
    try {
        action();
    } catch (const EFileError&) {
        if (failed != nullptr)
            *failed = true;
    }
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    return ReadAll(dir / "err");
}

TEST(Console, EachDialogIsLoggedAndWrittenAndAQuestionAnswersNo) {
    TempDir dir;
    const TConsoleLog log{true, dir / "run.log"};
    const std::string text = Ansi("Файл искажен\r\nвторая строка");
    const std::string lines[] = {Ansi("Строка 1"), "", Ansi("Строка 3")};
    bool answer = true;
    const std::string err = StandardErrorOf([&] {
        ConsoleShowMsg(text, log);
        ConsoleShowErrLines(
            [&](const TLineSink& line) {
                for (const std::string& each : lines)
                    line({each});
            },
            log);
        answer = ConsoleAskQuery(Ansi("Продолжить?"), log);
        ConsoleShowUnlogged(Ansi("Предупреждение"), "w");
    });
    EXPECT_FALSE(answer);
    const std::string entries = "   СООБЩЕНИЕ\nФайл искажен\nвторая строка\n\n"
                                "   ОШИБКА\nСтрока 1\n\nСтрока 3\n\n"
                                "   ЗАПРОС\nПродолжить?\n\n";
    EXPECT_EQ(WithoutDates(err), entries + "  ПРЕДУПРЕЖДЕНИЕ\nw\n\n");
    // The log has the same entries but the unlogged one, in CP1251 with CR LF.
    std::string logged = Ansi(entries);
    for (size_t at = logged.find('\n'); at != std::string::npos; at = logged.find('\n', at + 2))
        logged.insert(at, 1, '\r');
    EXPECT_EQ(WithoutDates(ReadAll(dir / "run.log")), logged);
}

TEST(Console, TheEntryReachesStandardErrorAlsoWhenTheLogFails) {
    TempDir dir;
    bool failed = false;
    const TConsoleLog unwritable{true, dir / "missing/run.log"};
    const std::string err = StandardErrorOf([&] { ConsoleShowErr("boom", unwritable); }, &failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(WithoutDates(err), "   ОШИБКА\nboom\n\n");
    // Logging off: nothing is written beside standard error.
    const TConsoleLog off{false, dir / "off.log"};
    EXPECT_EQ(WithoutDates(StandardErrorOf([&] { ConsoleShowErr("e", off); })), "   ОШИБКА\ne\n\n");
    EXPECT_FALSE(FileExists(Sys(dir / "off.log")));
}

} // namespace
