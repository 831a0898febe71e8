// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Plain text lists of file names: line splitting, reading and writing.
#include "core/textlines.h"
#include "tests/util/temp_dir.h"
#include "util/files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

struct SplitCase {
    std::string text;
    Lines lines;
};

class SplitLines : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLines, EndsLinesAtCrLfCrOrLfAndStopsAtNul) {
    EXPECT_EQ(SplitTextLines(GetParam().text), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Table, SplitLines,
                         ::testing::Values(SplitCase{"", {}}, SplitCase{"\r\n", {""}},
                                           SplitCase{"a\r\nb\r\n", {"a", "b"}},
                                           SplitCase{"a\rb\nc", {"a", "b", "c"}},
                                           // CR LF is one line end, LF CR two.
                                           SplitCase{"a\n\rb", {"a", "", "b"}},
                                           SplitCase{"a\r\n\r\nb\r", {"a", "", "b"}},
                                           // Blanks and tabs belong to the name.
                                           SplitCase{" a \t\r\n  \r\n", {" a \t", "  "}},
                                           SplitCase{std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
                                           SplitCase{std::string("\0a", 2), {}},
                                           // CP1251 bytes pass unchanged.
                                           SplitCase{"/\xE4\xE0\xED\xED\xFB\xE5.txt",
                                                     {"/\xE4\xE0\xED\xED\xFB\xE5.txt"}}));

TEST(TextLines, WrittenListReadsBackAndEndsEveryLineWithCrLf) {
    TempDir dir;
    const Lines names{"/data/a.txt", "./sub/b.txt", " spaced ", "/\xE4\xE0.txt"};
    WriteTextLines(dir / "list.txt", static_cast<int>(names.size()),
                   [&](int i) -> const std::string& { return names[static_cast<size_t>(i)]; });
    EXPECT_EQ(ReadAll(dir / "list.txt"),
              "/data/a.txt\r\n./sub/b.txt\r\n spaced \r\n/\xE4\xE0.txt\r\n");
    EXPECT_EQ(ReadTextLines(dir / "list.txt"), names);
}

TEST(TextLines, NoNamesReplaceOldContentsWithAnEmptyFile) {
    TempDir dir;
    MakeFile(dir / "list.txt", "old contents that are longer\r\n");
    WriteTextLines(dir / "list.txt", 0, [](int) -> const std::string& { std::abort(); });
    EXPECT_EQ(ReadAll(dir / "list.txt"), "");
    EXPECT_EQ(ReadTextLines(dir / "list.txt"), Lines{});
}

TEST(TextLines, LargeListIsWrittenWhole) {
    TempDir dir;
    const std::string name(100, 'n');
    WriteTextLines(dir / "list.txt", 50000, [&](int) -> const std::string& { return name; });
    EXPECT_EQ(ReadTextLines(dir / "list.txt"), Lines(50000, name));
}

// A file is read piece by piece: line ends (also a CR LF) and a NUL that fall on the border of
// two pieces split the text exactly as the whole text would be split.
TEST(TextLines, ReadingInPiecesSplitsLikeTheWholeText) {
    TempDir dir;
    constexpr size_t kPiece = 256 * 1024;
    for (const std::string& border :
         {std::string("\r\n"), std::string("\r\r"), std::string("\n\r"), std::string("x\0y")}) {
        std::string text(kPiece - 1, 'a');
        text += border;
        text += std::string(10, 'b') + "\r\n" + std::string(kPiece, 'c');
        MakeFile(dir / "list.txt", text);
        EXPECT_EQ(ReadTextLines(dir / "list.txt"), SplitTextLines(text));
    }
}

// A list over 1 GiB is refused before it is read.
TEST(TextLines, ListOverOneGibibyteIsRefusedUnread) {
    TempDir dir;
    const std::string path = dir / "huge.txt";
    MakeFile(path, "");
    ASSERT_EQ(::truncate(path.c_str(), (off_t{1} << 30) + 1), 0);
    try {
        ReadTextLines(path);
        ADD_FAILURE() << "read";
    } catch (const EFileError& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
}

TEST(TextLines, FilesThatCannotBeReadOrWrittenThrow) {
    TempDir dir;
    MakeDir(dir / "sub");
    MakeFifo(dir / "fifo");
    EXPECT_THROW(ReadTextLines(dir / "missing.txt"), EFileError);
    EXPECT_THROW(ReadTextLines(dir / "sub"), EFileError);
    EXPECT_THROW(ReadTextLines(dir / "fifo"), EFileError);
    const std::string name = "a";
    const auto one = [&](int) -> const std::string& { return name; };
    EXPECT_THROW(WriteTextLines(dir / "missing/list.txt", 1, one), EFileError);
    EXPECT_THROW(WriteTextLines(dir / "sub", 1, one), EFileError);
    EXPECT_THROW(WriteTextLines(dir / "fifo", 1, one), EFileError);
}

} // namespace
