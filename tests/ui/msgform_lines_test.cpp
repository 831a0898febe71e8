// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Dialogs whose text is given as lines: without a display they go to standard error and the log
// as they are formed, byte for byte as the whole text would have gone.
#include "tests/util/ansi.h"
#include "tests/util/date_text.h"
#include "tests/util/temp_dir.h"
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/msgform.h"
#include "util/log.h"
#include "util/runoptions.h"
#include "util/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A line as the pieces it is handed over in.
using Pieces = std::vector<std::string>;

TLineSource SourceOf(const std::vector<Pieces>& lines) {
    return [&lines](const TLineSink& line) {
        for (const Pieces& pieces : lines) {
            switch (pieces.size()) {
            case 0:
                line({});
                break;
            case 1:
                line({pieces[0]});
                break;
            case 2:
                line({pieces[0], pieces[1]});
                break;
            default:
                line({pieces[0], pieces[1], pieces[2]});
                break;
            }
        }
    };
}

std::vector<std::string> Joined(const std::vector<Pieces>& lines) {
    std::vector<std::string> joined;
    for (const Pieces& pieces : lines) {
        std::string& text = joined.emplace_back();
        for (const std::string& piece : pieces)
            text += piece;
    }
    return joined;
}

// Everything the action writes to standard error.
std::string StandardErrorOf(const std::function<void()>& action) {
    TempDir dir;
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 2);
    ::close(file);
    action();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    return ReadAll(dir / "err");
}

class MsgFormLinesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallMessageHooks({.LogEnabled = true, .LogFileName = Log()});
        SetHeadless(true);
    }
    void TearDown() override {
        SetHeadless(false);
        SetDialogSettings({});
    }
    std::string Log() const { return Dir / "run.log"; }

    TempDir Dir;
};

TEST_F(MsgFormLinesTest, HeadlessLinesAreWrittenAsTheWholeTextWouldBe) {
    const std::string large(1536 * 1024, 'x'); // more than the log takes in one write
    const std::vector<std::vector<Pieces>> cases{
        {{Ansi("Проверено файлов: "), "3"}, {Ansi("Описание: "), Ansi("опись")}},
        // A CR at the end of a piece, before a line end or another piece.
        {{"a\r"}, {"b", "\r", "\nc"}, {"\r", "\r"}},
        {{}, {""}, {"\r\n"}, {}},
        {{"head", large, "tail"}, {large}},
    };
    for (const std::vector<Pieces>& lines : cases) {
        const std::vector<std::string> joined = Joined(lines);
        std::string text;
        for (size_t i = 0; i < joined.size(); ++i)
            text += (i == 0 ? "" : "\r\n") + joined[i];
        struct Kind {
            std::function<void()> show;
            std::string entry; // the entry of the whole text
        };
        const Kind kinds[] = {
            {[&] { ShowErrLines(SourceOf(lines)); }, FormatLogListEntry(Ansi(" Ошибка"), joined)},
            {[&] { ShowMsgLines(SourceOf(lines)); }, FormatLogEntry(Ansi(" Сообщение"), text)},
        };
        for (const Kind& kind : kinds) {
            ::unlink(Log().c_str());
            const std::string err = StandardErrorOf(kind.show);
            const std::string expected = WithoutDates(kind.entry);
            EXPECT_TRUE(WithoutDates(ReadAll(Log())) == expected)
                << "the log differs for " << Utf8(joined.front().substr(0, 20));
            EXPECT_TRUE(WithoutDates(err) ==
                        WithoutDates(ReplaceStr(Utf8(kind.entry), "\r\n", "\n")))
                << "standard error differs for " << Utf8(joined.front().substr(0, 20));
        }
    }
}

} // namespace
