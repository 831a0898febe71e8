// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "core/findtext.h"

#include "util/text.h"

namespace {

// A row matches when it contains the (already case-mapped) needle.
class Matcher {
  public:
    Matcher(std::string_view text, bool matchCase)
        : matchCase_(matchCase), needle_(matchCase ? std::string(text) : AnsiUpperCase(text)) {}

    bool operator()(std::string_view row) const {
        if (needle_.empty()) {
            return false;
        }
        if (matchCase_) {
            return row.find(needle_) != std::string_view::npos;
        }
        return AnsiUpperCase(row).find(needle_) != std::string::npos;
    }

  private:
    bool matchCase_;
    std::string needle_;
};

// One step in the search direction; false when the list was already wrapped once.
bool Advance(int& i, int count, bool down, bool& wrapped) {
    i += down ? 1 : -1;
    if (i >= 0 && i < count) {
        return true;
    }
    if (wrapped) {
        return false;
    }
    wrapped = true;
    i = down ? 0 : count - 1;
    return true;
}

} // namespace

bool RowContains(std::string_view row, std::string_view text, bool matchCase) {
    return Matcher(text, matchCase)(row);
}

int FindNextRow(int count, int current, const TFindRequest& request,
                const std::function<const std::string&(int)>& rowText) {
    const Matcher matches(request.Text, request.MatchCase);
    int i = current;
    bool wrapped = false;
    while (Advance(i, count, request.Down, wrapped)) {
        if (i < 0 || i >= count) {
            return -1;
        }
        if (matches(rowText(i))) {
            return i;
        }
    }
    return -1;
}
