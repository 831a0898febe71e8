// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "tests/e2e/lists.h"
#include "tests/util/run_list.h"

#include "tests/util/date_text.h"

#include "core/verlist.h"
#include "tests/util/ansi.h"

#include <gtest/gtest.h>

#include <memory>

// Builds the list with the program's own core, so its values and file format are those the program
// itself writes; each name and the description go through Ansi before they reach the list.
std::string WriteList(const std::string& vrfPath, const std::vector<std::string>& names,
                      const std::string& description, const std::string& baseDir) {
    TVerItemList list("/");
    list.BaseDir = baseDir;
    list.Description = Ansi(description);
    for (const std::string& name : names) {
        auto item = std::make_unique<TVerItem>();
        item->FileName = Ansi(name);
        list.AddItem(std::move(item));
    }
    // The items are calculated before Write, so the saved list carries their values; a named file
    // that cannot be read shows up as an ErrorCount above zero.
    CalcWholeList(list);
    EXPECT_EQ(list.ErrorCount, 0) << "a listed file is missing";
    EXPECT_TRUE(list.Write(Ansi(vrfPath)));
    return DateTimeToStr(list.CreationDate);
}

std::vector<DialogEntry> StderrEntries(const std::string& err) {
    std::vector<DialogEntry> entries;
    size_t pos = 0;
    while (pos < err.size()) {
        size_t end = err.find('\n', pos);
        if (end == std::string::npos)
            end = err.size();
        const std::string line = err.substr(pos, end - pos);
        // A head line: the date and time, three blanks and a caption without blanks.
        const size_t date = DateTimeLength(line);
        const std::string caption =
            date > 0 && line.compare(date, 3, "   ") == 0 ? line.substr(date + 3) : std::string();
        if (!caption.empty() && caption.find(' ') == std::string::npos) {
            entries.push_back({caption, "", true});
        } else {
            if (entries.empty())
                entries.push_back({"", "", true});
            entries.back().text += line + "\n";
        }
        // An input ending in "\n" stops here without an extra empty line; a last line without one
        // still gets "\n" added.
        pos = end + 1;
    }
    // Each entry's text ends with its own line end and the empty line that closes it.
    for (DialogEntry& entry : entries) {
        // For example "a\n\n" becomes "a", while "a\n" keeps its text and is marked incomplete.
        if (entry.text.size() >= 2 && entry.text.ends_with("\n\n"))
            entry.text.resize(entry.text.size() - 2);
        else
            entry.complete = false;
    }
    return entries;
}

std::vector<DialogEntry> LogEntries(const std::string& log, bool* crLfOnly) {
    std::string text = Utf8(log);
    bool onlyCrLf = true;
    std::string lf;
    for (size_t i = 0; i < text.size(); ++i) {
        // A CR directly before an LF is dropped, a lone CR is kept, and an LF without a CR before
        // it clears onlyCrLf.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            onlyCrLf = false;
        lf += text[i];
    }
    if (crLfOnly != nullptr)
        *crLfOnly = onlyCrLf;
    return StderrEntries(lf);
}
