// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Entries that appeared beside the listed ones: anything in a folder that holds at least one
// of the list's entries and that no entry names, and everything below such a folder that the
// list does not reach. Texts are CP1251.
#include "core/verlist.h"
#include "util/runoptions.h"
#include "util/syspath.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How the search reports to its caller and learns that it must stop. Every call comes on
// the thread that started the search.
class TNewFilesObserver {
  public:
    // Before every folder and every NewFilesTurnEvery() files or entries in between: the
    // caller lets its events run here.
    virtual void Turn() {}
    // Asked after every Turn: true ends the search, which then returns Stopped.
    virtual bool StopRequested() { return false; }
    // Folder `ordinal` (from 0) of `folders` has been opened and is read next; `path` is CP1251.
    virtual void FolderStarting(int ordinal, int folders, const std::string& path) {
        (void)ordinal;
        (void)folders;
        (void)path;
    }

  protected:
    ~TNewFilesObserver() = default;
};

// What a new entry is, as the folder's listing tells it; links are never followed.
enum class TNewFileKind : uint8_t {
    File,   // a regular file
    Link,   // a symbolic link
    Folder, // a folder (its own entries are reported as well)
    Fifo,   // a named pipe
    Socket, // a socket
    Device, // a character or block device
    Other,  // an entry of another type, or one gone before it could be examined
};

// The kind's keyword in reports: "file", "link", "folder", "fifo", "socket", "device", "other".
std::string_view NewFileKindKeyword(TNewFileKind kind);

struct TNewFile {
    std::string Path;     // the full path
    std::string ListName; // the name the entry would get in the list
    TNewFileKind Kind = TNewFileKind::File;
    // A regular file or a link leading to one: what the adding command adds.
    bool Addable = true;
};

// A watched folder that could not be searched completely: new files in it may be unknown.
struct TUncheckedFolder {
    std::string Path;   // CP1251, written as the new files in it would be
    std::string Reason; // CP1251: the system's reason, or that the folder changed meanwhile
};

struct TNewFilesResult {
    std::vector<TNewFile> Files;                    // sorted by ListName
    std::vector<TSysPath> Unrepresentable;          // full paths of names CP1251 cannot hold
    std::vector<TNewFileKind> UnrepresentableKinds; // the kind of each, in the same order
    std::vector<TUncheckedFolder> Unchecked;        // sorted by Path, each path once
    bool Stopped = false; // the observer asked to stop; the rest is incomplete
};

// What the entries' check states say about their folders now.
enum class TEntryStates {
    Stale,      // nothing: they may be old
    JustChecked // a check of all entries has just set them: an entry that passed it lies in
                // its folder now
};

// Searches the list's watched folders for new files.
// - An entry lies in the folder of its resolved path (TVerItem::ResolvePath against the
//   list's base directory), which is opened as the check opens the entry's file: a relative
//   path against the working directory, links followed. So "./a.txt" and "<base>/a.txt", or a
//   folder named through a link and by its own path, are one folder with one file a.txt. Each
//   folder is read once. Entries whose resolved path names no file in a folder (ending in
//   "/", "." or "..") watch no folder.
// - An entry of a watched folder is new when no entry of the list names it (names compared byte
//   for byte within the folder) and no path in `excluded` (CP1251: the open list's file, its
//   signature, the log, the reports) names it: hidden names, symbolic links (never followed),
//   FIFOs, sockets and devices as well as regular files.
// - A subfolder is searched through the descriptor of the folder it lies in (openat, links
//   refused), so that a folder swapped for a link is never entered. A subfolder that is itself
//   watched is read on its own. One on the way to a watched folder or to an excluded path is
//   not new, but what else lies in it is; so is a link through which an entry names its folder. Any
//   other subfolder is new, and so is everything in it, to any depth. A folder deeper than
//   NewFilesMaxDepth() below its watched folder is not entered and is unchecked. Full paths may be
//   longer than the system takes.
// - A watched folder that cannot be opened, listed or read to its end, or that is not the same
// folder
//   when it is read as when the entries were grouped or after it was read, is unchecked. One
//   that no longer exists (nor does a folder on its way) is not: its entries fail the check as
//   missing; unless, with JustChecked, one of its entries passed the check, which also makes a
//   folder unchecked whose listing lacks such an entry. A subfolder that cannot be opened or
//   read to its end is unchecked too.
// - The list name is relative (RelativeName against the base directory, as the adding
//   command names files) when the first entry in list order lying in the file's folder is
//   relative, and the full path otherwise; that entry's way of writing the folder, without
//   "." segments and doubled "/", also begins Path.
TNewFilesResult FindNewFiles(const TVerItemList& list, const std::vector<std::string>& excluded,
                             TNewFilesObserver& observer,
                             TEntryStates states = TEntryStates::Stale);

// The paths (CP1251) a run never reports as new, for `excluded`: the list's file `listFile`
// (full name), its signature beside it (the name with ".sig"), the log and the run's report
// files (/j, /m), whichever the options name.
std::vector<std::string> NeverNewFiles(const std::string& listFile, const TRunOptions& options);

// How many files or entries the search handles between two turns inside one folder.
int NewFilesTurnEvery();

// How many levels of subfolders below a watched folder the search enters: the descriptors it
// holds open and its memory stay bounded whatever the tree.
int NewFilesMaxDepth();
