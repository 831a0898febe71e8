// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The texts of a check of a whole list, formed from its report: the summary, the error lines
// and the result counters. The window and the unattended run both write these, so that every
// byte is the same wherever the check ran. Texts are CP1251.
#include "core/check.h"
#include "core/newfiles.h"
#include "core/verlist.h"
#include "util/ansitext.h"
#include "util/textsink.h"

#include <string>
#include <string_view>

// A line of a check's errors or of the found files: the name on its one line, then what is
// wrong with it ("<name> : <what>").
std::string CheckNameLine(const std::string& name, std::string_view what);
// "<name> : новый файл".
std::string NewFileLine(const std::string& name);
// A watched folder the search could not read completely: any file in it may be new.
std::string UncheckedFolderLine(const TUncheckedFolder& folder);

// The line the list's own hash adds to the errors: empty when it adds none.
std::string_view ListHashLine(const TCheckReport& report);

// The line the list's signature adds to the errors: "<list>.sig : подпись не найдена" or
// "<list> : подпись списка неверна"; empty when it adds none.
std::string SignatureLine(const TCheckReport& report);

// Every error line of the check in order: the list's signature, the failed entries, then the new
// files, the names CP1251 cannot hold and the folders that could not be searched, then the list's
// own hash. `list` and `report` must outlive the source.
TLineSource CheckErrorLines(const TVerItemList& list, const TCheckReport& report);

// The summary of the check: of a pass when the report passed, else the counts and the list
// with every error line under a head. `list`, `listFileName` and `report` must outlive the
// source.
TLineSource CheckSummaryLines(const TVerItemList& list, const std::string& listFileName,
                              const TCheckReport& report);

// The result counters of a check in the status line, as a format of two numbers.
inline constexpr std::string_view kCheckResultFormat =
    Cp1251Text<"Проверено файлов (%d) Ошибок (%d)">;
// kCheckResultFormat of the report's counts: "Проверено файлов (<checked>) Ошибок (<errors>)".
std::string CheckResultText(const TCheckReport& report);
