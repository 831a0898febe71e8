// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The report of a verification list: its header data and every entry's name and hash, as
// lines with the attributes the preview shows them with. Texts are CP1251.
#include "core/verlist.h"

#include <functional>
#include <string>
#include <vector>

// One line of the report.
struct TReportLine {
    std::string Text;
    bool Bold = false;
    int PointSize = 10;

    bool operator==(const TReportLine&) const = default;
};

// The report being built: lines are appended at the current point size.
class TReport {
  public:
    static constexpr int kTitleSize = 12;
    static constexpr int kBodySize = 10;

    std::vector<TReportLine> Lines;

    void Clear() { Lines.clear(); }
    void SetSize(int pointSize) { CurrentSize = pointSize; }
    void AddLine(std::string text);
    // An empty line, the text in bold, an empty line.
    void AddHeading(const std::string& text);
    // The long text form of a hash value: two lines of 16 groups.
    void AddHash(const THashValue& hash);

  private:
    int CurrentSize = kBodySize;
};

// Called before each entry's block with the entry's ordinal (1-based) and the number of
// entries; it may let the window process its events and show progress. Returning false
// stops the report there: that entry and the rest are left out.
using TReportProgress = std::function<bool(int ordinal, int count)>;

// Builds the report of `list` into `report` (cleared first). `vrfFileName` is the list's
// verification file path (empty when never saved); the report names it without its
// directory. Returns false when `progress` interrupted the report; the lines built so far
// stay in `report`.
bool BuildReport(const TVerItemList& list, const std::string& vrfFileName, TReport& report,
                 const TReportProgress& progress = {});

// The saved form: every line followed by CR LF, attributes left out.
std::string ReportText(const TReport& report);

// Writes the saved form to the file (CP1251 name), replacing any previous content.
// Throws EFileError, whose text names the file and the reason, when it cannot be written.
void SaveReport(const TReport& report, const std::string& fileName);
