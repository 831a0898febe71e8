// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "util/console.h"

#include "util/cp1251.h"
#include "util/log.h"

#include <cstdio>
#include <exception>

namespace {

// Writes CP1251 text to standard error as UTF-8 with LF line ends, a piece at a time: a CR
// that ends one piece is held until the next piece shows whether an LF follows it.
class TStandardErrorWriter {
  public:
    TStandardErrorWriter() = default;
    TStandardErrorWriter(const TStandardErrorWriter&) = delete;
    TStandardErrorWriter& operator=(const TStandardErrorWriter&) = delete;
    ~TStandardErrorWriter() {
        if (PendingCr)
            std::fputc('\r', stderr);
        std::fflush(stderr);
    }

    void Write(std::string_view cp1251) {
        while (!cp1251.empty()) {
            if (PendingCr && cp1251.front() != '\n')
                std::fputc('\r', stderr);
            PendingCr = false;
            const size_t cr = cp1251.find('\r');
            WriteUtf8(cp1251.substr(0, cr));
            if (cr == std::string_view::npos)
                return;
            PendingCr = true;
            cp1251.remove_prefix(cr + 1);
        }
    }

  private:
    // Converted in slices, so that a long text is never held twice (CP1251 is one byte a
    // character and may be cut anywhere).
    static void WriteUtf8(std::string_view cp1251) {
        constexpr size_t kSlice = 64 * 1024;
        for (size_t at = 0; at < cp1251.size(); at += kSlice) {
            const std::string text = Cp1251ToUtf8(cp1251.substr(at, kSlice));
            std::fwrite(text.data(), 1, text.size(), stderr);
        }
    }

    bool PendingCr = false;
};

} // namespace

void WriteToStandardError(std::string_view entry) {
    TStandardErrorWriter writer;
    writer.Write(entry);
}

TLineSource TextLine(const std::string& text) {
    return [&text](const TLineSink& line) { line({text}); };
}

void LogDialog(std::string_view caption, const TLineSource& lines, const TConsoleLog& log) {
    if (log.Enabled)
        LogMsgLines(log.FileName, std::string(caption), lines);
}

void ConsoleDialog(std::string_view caption, const TLineSource& lines, const TConsoleLog& log) {
    std::exception_ptr logFailure;
    try {
        LogDialog(caption, lines, log);
    } catch (...) {
        logFailure = std::current_exception();
    }
    {
        // The entry is formed as it is written: a long summary is never held whole.
        TStandardErrorWriter err;
        WriteLogListEntry(std::string(caption), lines,
                          [&err](std::string_view piece) { err.Write(piece); });
    }
    if (logFailure)
        std::rethrow_exception(logFailure);
}

void ConsoleShowMsg(const std::string& text, const TConsoleLog& log) {
    ConsoleDialog(kCaptionMessage, TextLine(text), log);
}

void ConsoleShowErr(const std::string& text, const TConsoleLog& log) {
    ConsoleDialog(kCaptionError, TextLine(text), log);
}

void ConsoleShowMsgLines(const TLineSource& lines, const TConsoleLog& log) {
    ConsoleDialog(kCaptionMessage, lines, log);
}

void ConsoleShowErrLines(const TLineSource& lines, const TConsoleLog& log) {
    ConsoleDialog(kCaptionError, lines, log);
}

bool ConsoleAskQuery(const std::string& text, const TConsoleLog& log) {
    ConsoleDialog(kCaptionQuery, TextLine(text), log);
    return false;
}

void ConsoleShowUnlogged(const std::string& caption, const std::string& text) {
    WriteToStandardError(FormatLogEntry(caption, text));
}
