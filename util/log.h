// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
#include "util/textsink.h"

#include <string>
#include <string_view>
#include <vector>

// One log entry per dialog: head line "<date time>  <CAPTION>", the text, an empty line.
// Throws EFileError when the log file cannot be opened or written.
void LogMsg(const std::string& fileName, const std::string& caption, const std::string& text);
void LogMsgList(const std::string& fileName, const std::string& caption,
                const std::vector<std::string>& lines);
// The entry of a text given as lines is the entry of those lines joined by CR LF; the lines
// go to the file as they are formed.
void LogMsgLines(const std::string& fileName, const std::string& caption, const TLineSource& lines);
// The head line and body of an entry, as written to the log (CP1251, CR LF).
std::string FormatLogEntry(const std::string& caption, const std::string& text);
std::string FormatLogListEntry(const std::string& caption, const std::vector<std::string>& lines);
// The same bytes, handed to `out` a piece at a time.
void WriteLogEntry(const std::string& caption, std::string_view text, const TTextSink& out);
void WriteLogListEntry(const std::string& caption, const TLineSource& lines, const TTextSink& out);
