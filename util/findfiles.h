// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
#include "util/fd.h"
#include "util/syspath.h"

#include <dirent.h>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Appends the full paths (CP1251) of the files under `directory` matching the ";"-separated
// masks. Depth first, subdirectories before the directory's own files, each listing sorted
// by name. Hidden directories are not entered, links to directories are not followed; only
// regular files and links to regular files are collected. `stop` is read before every entry
// and every mask; `turn` runs before every entry, where the caller lets its events run. Names that
// CP1251 cannot hold are skipped and, when `unrepresentable` is given, appended there as full
// paths. A folder whose matching files cannot be collected because their full paths would be longer
// than the system takes (PATH_MAX): every file in it and, when searching subdirectories, below
// it, counted as the search would have collected them.
struct TLongPathFolder {
    TSysPath Folder; // full path
    int Files = 0;
};

// Folders and files past the system's path limit are never collected; when `tooLong` is
// given, each such folder is appended there with the number of files left out.
void FindFiles(std::vector<std::string>& list, const std::string& directory,
               const std::string& masks, bool recurse, bool& stop,
               std::vector<TSysPath>* unrepresentable = nullptr,
               std::vector<TLongPathFolder>* tooLong = nullptr,
               const std::function<void()>& turn = {});

// "*" any run, "?" one character, ASCII letters ignoring case; "*.*" matches every name.
bool MatchesMask(std::string_view name, std::string_view mask);

// What one directory entry is, as the listing tells it: from the type the listing gives and,
// only where the file system leaves it unknown, from fstatat without following links.
enum class TDirEntryKind {
    Directory, // a real directory, never a link to one
    File,      // a regular file, never a link to one
    Link,      // a symbolic link, not followed
    Fifo,      // a named pipe
    Socket,    // a socket
    Device,    // a character or block device
    Other,     // an entry of another type, or one gone before it could be examined
};

// Receives one entry: its name (the file system's bytes; the view ends in a zero byte and
// lives until the call returns) and its kind. Returning false ends the listing.
using TDirEntryVisitor = std::function<bool(std::string_view name, TDirEntryKind kind)>;

// Reads the directory open on `dirFd` from its start, once, and hands every entry except "."
// and ".." to `visit` in the order the file system lists them. The descriptor stays open and
// the caller's. Returns 0 when the listing ended or `visit` ended it, else the system's error
// number: the directory cannot be read, or reading it failed part way (the entries read before
// were handed over).
int ForEachDirectoryEntry(int dirFd, const TDirEntryVisitor& visit);

// Reads a directory entry by entry, from its start, once, through a descriptor it owns; the
// descriptor also opens the entries (openat), so that the directory read is the one they lie
// in. Memory stays one stream's buffer whatever the directory's size.
class TDirectoryReader {
  public:
    // Takes `fd`, open on a directory for reading; Error() is the system's error number when
    // no stream could be made of it.
    explicit TDirectoryReader(TFd fd);
    ~TDirectoryReader();
    TDirectoryReader(const TDirectoryReader&) = delete;
    TDirectoryReader& operator=(const TDirectoryReader&) = delete;
    TDirectoryReader(TDirectoryReader&&) noexcept;
    TDirectoryReader& operator=(TDirectoryReader&&) noexcept;

    // The directory's descriptor; -1 when it is not open.
    int Fd() const;
    // 0, or the system's error number: the stream could not be made, or a read failed.
    int Error() const { return Failure; }
    // The next entry except "." and ".." (`name` ends in a zero byte and lives until the next
    // call); false at the end of the listing or after a failure, which Error() then tells.
    bool Next(std::string_view& name, TDirEntryKind& kind);

  private:
    DIR* Dir = nullptr;
    int Failure = 0;
};
