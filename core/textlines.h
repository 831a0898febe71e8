// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Plain text lists of file names, one name per line, exchanged with other programs.
// Texts and file names are CP1251.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Splits a text into lines: a line ends at CR LF, at a lone CR or at a lone LF; a NUL
// character ends the text. Lines keep their blanks. A last line without a line end counts;
// the line end of the last line does not start another (empty) one.
std::vector<std::string> SplitTextLines(std::string_view text);

// Reads the file's lines as SplitTextLines does. Throws EFileError when the file cannot be
// opened or read (also for anything that is not a regular file).
std::vector<std::string> ReadTextLines(const std::string& fileName);

// Writes `count` names, each followed by CR LF, replacing the file's contents; no names
// give an empty file. Throws EFileError when the file cannot be created or written.
void WriteTextLines(const std::string& fileName, int count,
                    const std::function<const std::string&(int)>& lineAt);
