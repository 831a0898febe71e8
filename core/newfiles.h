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
    // Folder `ordinal` (from 0) of `folders` is read next; `path` is CP1251.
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

struct TNewFilesResult {
    std::vector<TNewFile> Files;              // sorted by ListName
    std::vector<std::string> Unrepresentable; // UTF-8 full paths of names CP1251 cannot hold
    bool Stopped = false;                     // the observer asked to stop; the rest is incomplete
};

// Searches the list's watched folders for new files.
// - An entry lies in the folder of its resolved path (TVerItem::ResolvePath against the
//   list's base directory), which is opened as the check opens the entry's file, so that
//   "./a.txt" and "<base>/a.txt", or a folder named through a link and by its own path, are
//   one folder with one file a.txt. Each folder is read once; one that cannot be opened (it
//   no longer exists) gives nothing. Entries whose resolved path is not absolute, or names
//   no file in a folder (ending in "/", "." or ".."), watch no folder.
// - A file is new when it is a regular file (symbolic links are never new), its name does not
//   begin with ".", no entry names it (names compared byte for byte within the folder), no
//   path in `excluded` (CP1251; the open list's file, the log) names it, and its full path is
//   within the system's limit. Subfolders are neither searched nor reported.
// - The list name is relative (RelativeName against the base directory, as the adding
//   command names files) when the first entry in list order lying in the file's folder is
//   relative, and the full path otherwise; that entry's way of writing the folder, without
//   "." segments and doubled "/", also begins Path.
TNewFilesResult FindNewFiles(const TVerItemList& list, const std::vector<std::string>& excluded,
                             TNewFilesObserver& observer);

// How many files or entries the search handles between two turns inside one folder.
int NewFilesTurnEvery();
