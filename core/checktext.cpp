// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "core/checktext.h"

#include "util/ansitext.h"
#include "util/cp1251.h"
#include "util/datetime.h"

std::string CheckNameLine(const std::string& name, std::string_view what) {
    return ShownName(name) + " : " + std::string(what);
}

std::string NewFileLine(const std::string& name) {
    return CheckNameLine(name, "новый файл"_cp);
}

std::string UncheckedFolderLine(const TUncheckedFolder& folder) {
    return CheckNameLine(folder.Path, "папка не проверена ("_cp + folder.Reason + ")");
}

std::string_view ListHashLine(const TCheckReport& report) {
    if (!report.ListHashJudged) {
        return {};
    }
    switch (report.ListHash) {
    case TListHashVerdict::NotComputed:
        return kMsgListHashError;
    case TListHashVerdict::Altered:
        return kMsgListAltered;
    default:
        return {};
    }
}

std::string SignatureLine(const TCheckReport& report) {
    switch (report.Signature) {
    case TSignatureVerdict::Missing:
        return CheckNameLine(SignatureFileOf(report.SignedListFile), "подпись не найдена"_cp);
    case TSignatureVerdict::Invalid:
        return CheckNameLine(report.SignedListFile, "подпись списка неверна"_cp);
    default:
        return {};
    }
}

TLineSource CheckErrorLines(const TVerItemList& list, const TCheckReport& report) {
    return [&list, &report](const TLineSink& line) {
        // The signature was judged first: a list that is not the signed one says so at the top.
        if (const std::string signature = SignatureLine(report); !signature.empty())
            line({signature});
        // The entry alone was kept: its name and message give its line now.
        for (const TEntryFailure& failure : report.Failures) {
            const TVerItem& item = list.Items(failure.Index);
            line({ShownName(item.FileName), " : ", item.CheckMessage.str()});
        }
        for (const TNewFile& file : report.NewFiles.Files)
            line({NewFileLine(file.ListName)});
        // A name CP1251 cannot hold is still a new file: named as far as CP1251 can show it,
        // so that such a name cannot slip past the check.
        for (const TSysPath& path : report.NewFiles.Unrepresentable)
            line({NewFileLine(path.ToCp1251Lossy())});
        // A folder that could not be searched may hide a new file: the check has not shown
        // there are none.
        for (const TUncheckedFolder& folder : report.NewFiles.Unchecked)
            line({UncheckedFolderLine(folder)});
        if (const std::string_view hashLine = ListHashLine(report); !hashLine.empty())
            line({hashLine});
    };
}

// The lines are formed while they are written: a check of a million failed files, or a list
// with a long description, never has its summary held as one text.
TLineSource CheckSummaryLines(const TVerItemList& list, const std::string& listFileName,
                              const TCheckReport& report) {
    return [&list, &listFileName, &report](const TLineSink& line) {
        const std::string checked = std::to_string(report.Checked);
        // A list never saved has no date; it is formatted like any other all the same.
        const std::string date = DateTimeToStr(list.CreationDate);
        const auto listLines = [&] {
            line({Cp1251Text<"Имя файла верификации: ">, listFileName});
            line({Cp1251Text<"Описание: ">, list.Description});
            line({Cp1251Text<"Дата создания: ">, date});
        };
        if (report.Passed()) {
            line({Cp1251Text<"Проверка целостности прошла успешно">});
            line({Cp1251Text<"Проверено файлов: ">, checked});
            listLines();
            return;
        }
        const std::string errors = std::to_string(report.Errors);
        line({Cp1251Text<"Проверено файлов: ">, checked});
        line({Cp1251Text<"Число ошибок, обнаруженных в результате проверки целостности : ">,
              errors});
        listLines();
        line({});
        CheckErrorLines(list, report)(line);
    };
}

std::string CheckResultText(const TCheckReport& report) {
    // Each "%d" of the format in turn: the checked entries, then the errors.
    const std::string numbers[] = {std::to_string(report.Checked), std::to_string(report.Errors)};
    std::string text;
    size_t next = 0;
    std::string_view rest = kCheckResultFormat;
    for (size_t at = rest.find("%d"); at != std::string_view::npos; at = rest.find("%d")) {
        text += rest.substr(0, at);
        text += numbers[next++];
        rest.remove_prefix(at + 2);
    }
    return text + std::string(rest);
}
