// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Paths split at their last "/" and joined again. One rule for every caller: a bare name
// (a path without "/") has no directory part, and the empty directory stands for the current
// one, so JoinPath(DirectoryOf(p), NameOf(p)) gives p back. Works on CP1251 and UTF-8 paths
// alike ("/" is the same byte in both).
#include <string>
#include <string_view>

// Both parts at once, as views into `path` (which must outlive them), for loops over many paths.
struct TPathParts {
    std::string_view Directory; // as DirectoryOf
    std::string_view Name;      // as NameOf
};
TPathParts SplitPath(std::string_view path);

// The directory part without its trailing "/": "/a/b" -> "/a", "/x" -> "/", "a/b/" -> "a/b",
// a bare name -> "".
std::string DirectoryOf(std::string_view path);
// DirectoryOf, with "." for a bare name: a directory that can be opened, listed or synced.
std::string OpenableDirectoryOf(std::string_view path);
// The name part, after the last "/": "/a/b" -> "b", "a" -> "a", "a/b/" -> "".
std::string NameOf(std::string_view path);
// The name inside `dir`: "" + n -> n, "/" + n -> "/n", "a" + n and "a/" + n -> "a/n".
// JoinPath(dir, "") is the directory written with its trailing "/" ("" stays "").
std::string JoinPath(std::string_view dir, std::string_view name);

// `path` taken against `workingDir` (an absolute directory without links, as getcwd gives it):
// an absolute path comes back unchanged. Of a relative one, "." and empty steps are left out,
// and each leading ".." takes a name off the working directory (it has no links, so that is
// where ".." leads); a later ".." stays, as it may follow a link. A trailing "/" stays after a
// name: "sub/" -> "<dir>/sub/", while "." and "./" give the working directory itself.
std::string AbsolutePath(std::string_view path, std::string_view workingDir);
