// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "core/report.h"

#include "util/ansitext.h"
#include "util/cp1251.h"
#include "util/files.h"
#include "util/paths.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>

namespace {

// The report's fixed texts.
constexpr std::string_view kTitle = Cp1251Text<"     КОНТРОЛЬ ЦЕЛОСТНОСТИ ФАЙЛОВ">;
// The leading spaces indent this line as the title's are.
constexpr std::string_view kVrfName = Cp1251Text<"     Имя файла верификации: ">;
constexpr std::string_view kDescription = Cp1251Text<"Описание:">;
constexpr std::string_view kCreationDate = Cp1251Text<"Дата и время создания:">;
constexpr std::string_view kFileCount = Cp1251Text<"Число контролируемых файлов:">;
constexpr std::string_view kListHash = Cp1251Text<"Значение хэш-функции на список верификации:">;
constexpr std::string_view kNotCalculated = Cp1251Text<"Не рассчитано">;
constexpr std::string_view kFileList = Cp1251Text<"Список контролируемых файлов:">;
constexpr std::string_view kItemName = Cp1251Text<"Имя = ">;
constexpr std::string_view kItemHash = Cp1251Text<"Хэш =">;
// The entry's own wording differs from the list's ("Не рассчитано") and is kept so.
constexpr std::string_view kItemNotCalculated = Cp1251Text<"Хэш = Не расчитан">;
// SaveReport follows it with the file name, ": " and the system's reason.
constexpr std::string_view kCannotWrite = Cp1251Text<"Не удается записать файл ">;

std::string Joined(std::string_view head, std::string_view tail) {
    std::string text(head);
    text += tail;
    return text;
}

// SetSize only affects lines added afterwards, as each line records CurrentSize when appended: the
// title and file name are at kTitleSize, every later line, item blocks included, at kBodySize.
void AddHeader(const TVerItemList& list, const std::string& vrfFileName, TReport& report) {
    report.SetSize(TReport::kTitleSize);
    report.AddLine(std::string(kTitle));
    report.AddLine(Joined(kVrfName, NameOf(vrfFileName)));
    report.SetSize(TReport::kBodySize);
    report.AddHeading(std::string(kDescription));
    report.AddLine(list.Description);
    report.AddHeading(std::string(kCreationDate));
    report.AddLine(DateTimeToStr(list.CreationDate));
    report.AddHeading(std::string(kFileCount));
    report.AddLine(std::to_string(list.Count()));
    report.AddHeading(std::string(kListHash));
    if (list.ListHashCalculated) {
        report.AddHash(list.ListHash);
    } else {
        report.AddLine(std::string(kNotCalculated));
    }
    report.AddHeading(std::string(kFileList));
}

// A calculated entry takes five lines (name, hash label, two hash lines, blank), an uncalculated
// one three; the blank line separates blocks.
void AddItemBlock(const TVerItem& item, TReport& report) {
    report.AddLine(Joined(kItemName, item.FileName));
    if (item.Calculated) {
        report.AddLine(std::string(kItemHash));
        report.AddHash(item.Hash);
    } else {
        report.AddLine(std::string(kItemNotCalculated));
    }
    report.AddLine({});
}

} // namespace

void TReport::AddLine(std::string text) {
    Lines.push_back({std::move(text), false, CurrentSize});
}

// The blank lines around the bold text take the current size as well.
void TReport::AddHeading(const std::string& text) {
    AddLine({});
    Lines.push_back({text, true, CurrentSize});
    AddLine({});
}

// HashToStr's text is split at its CR LF into the two report lines.
void TReport::AddHash(const THashValue& hash) {
    const std::string text = HashToStr(hash);
    const size_t lineBreak = text.find("\r\n");
    AddLine(text.substr(0, lineBreak));
    AddLine(text.substr(lineBreak + 2));
}

// With count 3 and progress returning false at (2, 3), the header and the first entry's block
// remain and false is returned.
bool BuildReport(const TVerItemList& list, const std::string& vrfFileName, TReport& report,
                 const TReportProgress& progress) {
    report.Clear();
    AddHeader(list, vrfFileName, report);
    const int count = list.Count();
    for (int i = 0; i < count; ++i) {
        // An empty progress function is never called, so every entry is added.
        if (progress && !progress(i + 1, count)) {
            return false;
        }
        AddItemBlock(list.Items(i), report);
    }
    return true;
}

// The last line gets its CR LF too; an empty report gives an empty text.
std::string ReportText(const TReport& report) {
    std::string text;
    for (const TReportLine& line : report.Lines) {
        text += line.Text;
        text += "\r\n";
    }
    return text;
}

void SaveReport(const TReport& report, const std::string& fileName) {
    // Without blocking: a FIFO without a reader fails at once instead of hanging.
    TFd fd = OpenNameWithoutBlocking(fileName, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd.Get() < 0) {
        throw EFileError(Joined(kCannotWrite, fileName) + ": " + SystemErrorText(errno));
    }
    const bool written = WriteAll(fd.Get(), ReportText(report));
    // errno is kept here because Close may change it.
    const int writeError = errno;
    // A failed close can mean the data never reached the file (say, on a full network disk).
    const bool closed = fd.Close();
    // A failed write names its own error even when close failed too; otherwise errno is the one
    // left by the failed close.
    if (!written || !closed) {
        throw EFileError(Joined(kCannotWrite, fileName) + ": " +
                         SystemErrorText(written ? errno : writeError));
    }
}
