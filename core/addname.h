// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Names of files being added to a verification list. Texts are CP1251.
#include <string>
#include <string_view>

// The relative name of `path` under `baseDir`: "." followed by the rest of the path after
// the base directory's text, so that the base directory followed by the name without its
// dot gives the path back. File names distinguish case, so the base directory must begin
// the path exactly. Empty when it does not, or when nothing follows it.
std::string RelativeName(std::string_view path, std::string_view baseDir);

// The full name of the open verification file: the name itself when it has a directory
// part, otherwise the program's directory (ending in "/") followed by the name. An empty
// name (a list never saved) stays empty.
std::string VrfFullName(const std::string& vrfFileName, const std::string& programDir);

// True when both paths name the same file once made absolute and normalised (".", "..",
// doubled "/" and symbolic links resolved as far as they exist). An empty path names no file.
bool SameFilePath(const std::string& a, const std::string& b);
