#pragma once
// Files that appeared beside the listed ones: regular, non-hidden files lying directly in a
// folder that holds at least one of the list's entries, named by no entry. Texts are CP1251.
#include "core/verlist.h"

#include <string>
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

struct TNewFile {
    std::string Path;     // the full path
    std::string ListName; // the name the file would get in the list
};

// A watched folder that could not be searched completely: new files in it may be unknown.
struct TUncheckedFolder {
    std::string Path;   // CP1251, written as the new files in it would be
    std::string Reason; // CP1251: the system's reason, or that the folder changed meanwhile
};

struct TNewFilesResult {
    std::vector<TNewFile> Files;              // sorted by ListName
    std::vector<std::string> Unrepresentable; // UTF-8 full paths of names CP1251 cannot hold
    std::vector<TUncheckedFolder> Unchecked;  // sorted by Path, each path once
    bool Stopped = false;                     // the observer asked to stop; the rest is incomplete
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
// - A file is new when it is a regular file (symbolic links are never new), its name does not
//   begin with ".", no entry names it (names compared byte for byte within the folder), and no
//   path in `excluded` (CP1251; the open list's file, the log) names it. Its full path may be
//   longer than the system takes: the folder is read through its descriptor. Subfolders are
//   neither searched nor reported.
// - A folder that cannot be opened, listed or read to its end, or that is not the same folder
//   when it is read as when the entries were grouped or after it was read, is unchecked. One
//   that no longer exists (nor does a folder on its way) is not: its entries fail the check as
//   missing; unless, with JustChecked, one of its entries passed the check, which also makes a
//   folder unchecked whose listing lacks such an entry.
// - The list name is relative (RelativeName against the base directory, as the adding
//   command names files) when the first entry in list order lying in the file's folder is
//   relative, and the full path otherwise; that entry's way of writing the folder, without
//   "." segments and doubled "/", also begins Path.
TNewFilesResult FindNewFiles(const TVerItemList& list, const std::vector<std::string>& excluded,
                             TNewFilesObserver& observer,
                             TEntryStates states = TEntryStates::Stale);

// How many files or entries the search handles between two turns inside one folder.
int NewFilesTurnEvery();
