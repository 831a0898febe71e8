// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The file-system side of the search for new files: the parts of an entry's path, the
// identity and opening of folders, and the kinds of the entries read in them. Internal to
// core.
#include "core/newfiles.h"
#include "util/fd.h"
#include "util/findfiles.h"
#include "util/paths.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_set>

namespace NNewFiles {

// Hash and equality that let string views look up strings without building one.
struct TTextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TNameSet = std::unordered_set<std::string_view, TTextHash, std::equal_to<>>;

// The parts of a resolved entry; none when the path names no file in a folder: it holds a zero
// byte (it would name another file), or ends in "/", "." or "..". A relative path lies in a
// folder of the working directory ("" for the working directory itself).
std::optional<TPathParts> EntryParts(std::string_view path);

// A folder without "." segments and doubled "/", which name nothing else on Linux; ".." stays,
// since the system takes it after following links. A relative folder stays relative, and one
// written from "." keeps its leading "./", so that a base directory "." still begins it.
std::string CleanFolder(std::string_view folder);

bool IsAscii(std::string_view text);

struct TFolderId {
    dev_t Device = 0;
    ino_t Inode = 0;
    bool operator==(const TFolderId&) const = default;
};
struct TFolderIdHash {
    size_t operator()(const TFolderId& id) const {
        return std::hash<uint64_t>{}(static_cast<uint64_t>(id.Inode) * 0x9E3779B97F4A7C15ull ^
                                     static_cast<uint64_t>(id.Device));
    }
};
using TFolderIdSet = std::unordered_set<TFolderId, TFolderIdHash>;

// The identity of an open folder; none when the descriptor cannot be examined.
std::optional<TFolderId> IdOf(int fd);

TNewFileKind KindOf(TDirEntryKind kind);

// Whether the adding command would add the entry: a regular file, or a link that leads to one
// (the link is only examined, never opened).
bool IsAddable(int dirFd, const char* name, TDirEntryKind kind);

// The path the system takes for a folder's path: the empty path is the working directory.
const char* OpenablePath(const TSysPath& path);

// A folder opened as the check opens the files in it (a relative path against the working
// directory, links followed), with its identity; or the system's error number.
struct TOpenFolder {
    TFd Fd;
    TFolderId Id;
    int Error = 0;
};
// `access` is O_PATH to learn the identity alone (which needs no permission to list the
// folder) or O_RDONLY to list it.
TOpenFolder OpenFolder(const TSysPath& path, int access);

// The folder does not exist, or a folder on its way does not: no file in it can be opened.
bool IsGone(int error);

} // namespace NNewFiles
