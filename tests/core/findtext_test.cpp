// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Finding the next row containing a text: direction, wrap-around, case mapping.
#include "core/findtext.h"
#include "tests/util/ansi.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

int Find(const std::vector<std::string>& rows, int current, const std::string& text, bool down,
         bool matchCase) {
    return FindNextRow(
        static_cast<int>(rows.size()), current, {text, down, matchCase},
        [&](int i) -> const std::string& { return rows.at(static_cast<size_t>(i)); });
}

TEST(FindNextRow, DirectionAndWrapAround) {
    const std::vector<std::string> rows{"/a/one",   "/a/TMP.txt", "/a/two",
                                        "/a/three", "/a/four",    "/a/tmp/five"};
    struct Case {
        int current;
        const char* text;
        bool down;
        bool matchCase;
        int expected;
    } const cases[] = {
        {3, "tmp", true, false, 5},   // the next match below the current row
        {5, "tmp", true, false, 1},   // past the end: wraps to the top
        {3, "tmp", false, false, 1},  // upward: the previous match
        {0, "tmp", false, false, 5},  // upward from row 0 wraps at once to the last row
        {3, "TMP", true, true, 1},    // match case: only the exact spelling
        {1, "TMP", true, true, 1},    // the only match is the current row: found again
        {3, "Tmp", true, true, -1},   // match case, no exact spelling
        {-1, "one", true, false, 0},  // no current row: the search starts at row 0
        {-1, "five", false, false, 5} // no current row, upward: starts at the last row
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Find(rows, c.current, c.text, c.down, c.matchCase), c.expected)
            << c.current << " " << c.text << " down=" << c.down << " case=" << c.matchCase;
    }
}

TEST(FindNextRow, ExaminesEveryRowOnceBeforeGivingUp) {
    const std::vector<std::string> rows{"r0", "r1", "r2", "r3"};
    for (bool down : {true, false}) {
        for (int current = 0; current < 4; ++current) {
            std::vector<int> seen;
            const int found =
                FindNextRow(4, current, {"x", down, false}, [&](int i) -> const std::string& {
                    seen.push_back(i);
                    return rows.at(static_cast<size_t>(i));
                });
            EXPECT_EQ(found, -1);
            // Starts beside the current row, reaches every row, never leaves the list.
            EXPECT_EQ(seen.front(), down ? (current + 1) % 4 : (current + 3) % 4);
            EXPECT_EQ(std::set<int>(seen.begin(), seen.end()), (std::set<int>{0, 1, 2, 3}));
        }
    }
}

TEST(FindNextRow, EmptyListOrEmptyTextFindsNothing) {
    EXPECT_EQ(Find({}, -1, "a", true, false), -1);
    EXPECT_EQ(Find({}, 0, "a", false, false), -1);
    EXPECT_EQ(Find({"a", "b"}, 0, "", true, false), -1);
    EXPECT_EQ(Find({"a", "b"}, 0, "", false, true), -1);
}

TEST(RowContains, IgnoresCaseOfLatinAndCyrillicUnlessAsked) {
    struct Case {
        const char* row;
        const char* text;
        bool matchCase;
        bool expected;
    } const cases[] = {
        {"/дом/Отчёт.TXT", "отчёт.txt", false, true}, {"/дом/Отчёт.TXT", "ОТЧЁТ", false, true},
        {"/дом/Отчёт.TXT", "отчёт", true, false},     {"/дом/Отчёт.TXT", "Отчёт", true, true},
        {"/дом/Отчёт.TXT", "отчет", false, false}, // е and ё are different letters
        {"/Ґанок/її", "ґАНОК/ЇЇ", false, true},       {"/a/b", "", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RowContains(Ansi(c.row), Ansi(c.text), c.matchCase), c.expected)
            << c.row << " / " << c.text;
    }
}

} // namespace
