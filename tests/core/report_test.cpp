// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The report of a verification list: its lines, their attributes, interruption and the
// saved text form.
#include "core/report.h"

#include "tests/util/ansi.h"
#include "tests/util/temp_dir.h"
#include "util/files.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Byte i of the hash is first + i, wrapping past 255, so a first of 0xA0 gives A0, A1, A2 and so
// on, and each test hash differs and is easy to spot in the expected file.
THashValue HashFrom(uint8_t first) {
    THashValue hash{};
    for (size_t i = 0; i < hash.size(); ++i) {
        hash[i] = static_cast<uint8_t>(first + i);
    }
    return hash;
}

// The hash is set only for a calculated entry, so a never calculated one keeps its
// zero-initialised hash.
std::unique_ptr<TVerItem> Item(const std::string& name, bool calculated, uint8_t first = 0) {
    auto item = std::make_unique<TVerItem>();
    item->FileName = name;
    item->Calculated = calculated;
    if (calculated) {
        item->Hash = HashFrom(first);
    }
    return item;
}

// The list of the expected report file: a saved list with its own hash, one entry
// calculated and one never calculated.
void FillExample(TVerItemList& list) {
    list.Description = Ansi("Файлы сервера");
    list.CreationDate = 46000.75; // 09.12.2025 18:00:00
    list.ListHash = HashFrom(0x00);
    list.ListHashCalculated = true;
    list.AddItem(Item(Ansi("/srv/данные/a.exe"), true, 0xA0));
    list.AddItem(Item("./sub/b.txt", false));
}

// Only the text of each report line is kept, so comparisons ignore point size and boldness.
std::vector<std::string> Texts(const TReport& report) {
    std::vector<std::string> texts;
    for (const TReportLine& line : report.Lines) {
        texts.push_back(line.Text);
    }
    return texts;
}

TEST(Report, SavedExampleMatchesTheExpectedFileByteForByte) {
    TVerItemList list("/opt/quelt/");
    FillExample(list);
    TReport report;
    ASSERT_TRUE(BuildReport(list, Ansi("/home/оператор/пример.vrf"), report));
    // The line count is checked before saving, so that a wrong count fails here and not as a byte
    // difference in the file comparison.
    ASSERT_EQ(report.Lines.size(), 30u);

    TempDir dir;
    const std::string saved = dir / "report.txt";
    SaveReport(report, saved);
    // The saved file must equal the stored example exactly, line endings and encoding included.
    EXPECT_EQ(ReadAll(saved), ReadAll(QUELT_TEST_DATA "/report_example.txt"));
}

TEST(Report, TitleIsLargerAndOnlyHeadingsAreBold) {
    TVerItemList list("/opt/quelt/");
    FillExample(list);
    TReport report;
    BuildReport(list, "/a/b.vrf", report);
    const std::vector<size_t> headings{3, 7, 11, 15, 20}; // 0-based line numbers
    for (size_t i = 0; i < report.Lines.size(); ++i) {
        const TReportLine& line = report.Lines[i];
        // The first two report lines, the title and the verification file's name, are 12 point and
        // every other line is 10.
        EXPECT_EQ(line.PointSize, i < 2 ? 12 : 10) << "line " << i;
        const bool heading = std::find(headings.begin(), headings.end(), i) != headings.end();
        EXPECT_EQ(line.Bold, heading) << "line " << i;
    }
}

TEST(Report, EmptyListNeverSaved) {
    TVerItemList list("/opt/quelt/");
    TReport report;
    int calls = 0;
    // The comma expression counts the call and still returns true; with no entries the callback is
    // never called and the build reports completion.
    EXPECT_TRUE(BuildReport(list, "", report, [&](int, int) { return ++calls, true; }));
    EXPECT_EQ(calls, 0);
    // With no creation date set, the date prints as 30.12.1899; the count is 0 and the list's hash
    // shows as not calculated.
    const std::vector<std::string> expected{
        Ansi("     КОНТРОЛЬ ЦЕЛОСТНОСТИ ФАЙЛОВ"),
        Ansi("     Имя файла верификации: "),
        "",
        Ansi("Описание:"),
        "",
        "",
        "",
        Ansi("Дата и время создания:"),
        "",
        "30.12.1899",
        "",
        Ansi("Число контролируемых файлов:"),
        "",
        "0",
        "",
        Ansi("Значение хэш-функции на список верификации:"),
        "",
        Ansi("Не рассчитано"),
        "",
        Ansi("Список контролируемых файлов:"),
        "",
    };
    EXPECT_EQ(Texts(report), expected);
}

TEST(Report, InterruptionKeepsTheBlocksBuiltSoFar) {
    TVerItemList list("/opt/quelt/");
    list.AddItem(Item("/a", true, 1));
    list.AddItem(Item("/b", false));
    list.AddItem(Item("/c", false));
    TReport report;
    std::vector<std::pair<int, int>> calls;
    // The callback gets the 1-based ordinal and the entry count; it allows ordinal 1 and refuses
    // ordinal 2, so only the block of /a is built before the build stops.
    const bool complete = BuildReport(list, "/x.vrf", report, [&](int ordinal, int count) {
        calls.emplace_back(ordinal, count);
        return ordinal < 2;
    });
    EXPECT_FALSE(complete);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}}));
    // The header (21 lines) and the first block (name, "Хэш =", two hash lines, empty).
    const std::vector<std::string> texts = Texts(report);
    ASSERT_EQ(texts.size(), 26u);
    // Index 13 holds the number of controlled files.
    EXPECT_EQ(texts[13], "3"); // the count is the list's, not the report's
    EXPECT_EQ(texts[21], Ansi("Имя = /a"));
    EXPECT_EQ(texts[25], "");

    // A new report starts afresh and runs to the end.
    EXPECT_TRUE(BuildReport(list, "/x.vrf", report));
    // 21 header lines, 5 for the calculated /a, and 3 each for the never calculated /b and /c.
    EXPECT_EQ(report.Lines.size(), 21u + 5 + 3 + 3);
    EXPECT_EQ(report.Lines.back().Text, "");
    EXPECT_EQ(report.Lines[report.Lines.size() - 2].Text, Ansi("Хэш = Не расчитан"));
}

TEST(Report, SavingReplacesTheFileAndReportsWhatCannotBeWritten) {
    TempDir dir;
    TReport report;
    report.AddLine("x");
    const std::string file = dir / "old.txt";
    // The old content is longer than the new, so leftover bytes would show if saving did not
    // truncate.
    MakeFile(file, "a much longer previous content\r\n");
    SaveReport(report, file);
    // Each report line is written with a CRLF ending.
    EXPECT_EQ(ReadAll(file), "x\r\n");

    MakeDir(dir / "sub");
    // A directory and a path inside a missing directory both must fail with EFileError, and the
    // message must name the path.
    for (const std::string& bad : {dir / "sub", dir / "missing/r.txt"}) {
        try {
            SaveReport(report, bad);
            // Reached only when saving threw nothing.
            ADD_FAILURE() << "no error for " << bad;
        } catch (const EFileError& error) {
            EXPECT_NE(std::string(error.what()).find(bad), std::string::npos) << error.what();
        }
    }
}

} // namespace
