// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Helpers of the end-to-end tests of unattended runs: verification lists written by the
// program's own core, and the dialog entries a run leaves on standard error or in its log.
#include <string>
#include <vector>

// Calculates the named files against `baseDir` and saves the list (CP1251 texts given as
// UTF-8). Returns the creation date as the summaries show it.
std::string WriteList(const std::string& vrfPath, const std::vector<std::string>& names,
                      const std::string& description, const std::string& baseDir = "/");

// One dialog as logged: the caption word (СООБЩЕНИЕ, ОШИБКА, ...) and the text, UTF-8 with
// "\n" line breaks. `complete` is false when the entry does not end with its empty line.
struct DialogEntry {
    std::string caption;
    std::string text;
    bool complete = true;
};

// Splits standard error of a headless run (UTF-8, LF) into its dialog entries; anything
// before the first head line is returned as an entry with an empty caption.
std::vector<DialogEntry> StderrEntries(const std::string& err);
// The same for a log file's bytes (CP1251, CR LF); `crLfOnly` is false when a line ends
// in a bare LF.
std::vector<DialogEntry> LogEntries(const std::string& log, bool* crLfOnly = nullptr);
