// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The program's dialogs where nobody can answer them: each one is appended to the log when
// logging is on and written to standard error, in the shape of a log entry, as UTF-8 with LF
// line ends. A question is answered No. Texts are CP1251; the log settings are the caller's.
#include "util/ansitext.h"
#include "util/textsink.h"

#include <string>
#include <string_view>

// The program's title, which heads a failure no command caught.
inline constexpr std::string_view kProgramTitle = Cp1251Text<"Контроль целостности файлов">;

// The captions of the program's own dialogs; each begins with a blank, as the log shows it.
inline constexpr std::string_view kCaptionMessage = Cp1251Text<" Сообщение">;
inline constexpr std::string_view kCaptionError = Cp1251Text<" Ошибка">;
inline constexpr std::string_view kCaptionQuery = Cp1251Text<" Запрос">;

// Where dialogs are logged: nowhere unless Enabled; FileName is the log file (CP1251).
struct TConsoleLog {
    bool Enabled = false;
    std::string FileName;
};

// Appends one dialog to the log when logging is on. Throws EFileError when the log cannot be
// written.
void LogDialog(std::string_view caption, const TLineSource& lines, const TConsoleLog& log);

// One dialog: logged first, then written to standard error. A failure of the log is thrown
// only after the entry was written, so that the dialog's message is never lost with the log.
void ConsoleDialog(std::string_view caption, const TLineSource& lines, const TConsoleLog& log);

void ConsoleShowMsg(const std::string& text, const TConsoleLog& log);
void ConsoleShowErr(const std::string& text, const TConsoleLog& log);
void ConsoleShowMsgLines(const TLineSource& lines, const TConsoleLog& log);
void ConsoleShowErrLines(const TLineSource& lines, const TConsoleLog& log);
// Writes the question as any dialog; nobody answers, so the answer is No (false).
bool ConsoleAskQuery(const std::string& text, const TConsoleLog& log);

// An entry that is never logged (a warning, a failure no command caught): the head line with
// `caption` as given, and the text, on standard error only.
void ConsoleShowUnlogged(const std::string& caption, const std::string& text);

// Writes a whole entry, CP1251 with any line ends, to standard error as UTF-8 with LF.
void WriteToStandardError(std::string_view entry);

// A text as the single line of an entry, whatever line ends it holds (the text must outlive
// the source).
TLineSource TextLine(const std::string& text);
