// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Finding the next row of a list whose text contains a search text.
#include <functional>
#include <string>
#include <string_view>

struct TFindRequest {
    std::string Text; // CP1251
    bool Down = true;
    bool MatchCase = false;
};

// True when `row` contains `text`: exactly with matchCase, otherwise ignoring the case of
// Latin and Cyrillic letters. An empty text is contained in no row.
bool RowContains(std::string_view row, std::string_view text, bool matchCase);

// The index of the next matching row, or -1 when no row matches. The search starts with the
// row after (or, upward, before) `current`, runs to the end (or the start), wraps once and
// runs through the whole list again, so `current` itself is examined only after the wrap.
// `current` may be -1 (no current row).
int FindNextRow(int count, int current, const TFindRequest& request,
                const std::function<const std::string&(int)>& rowText);
