// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Replacing a file whole: the new contents are completed in a scratch file beside the target,
// synced and renamed over it, so that a reader sees the old file or the new one and never a
// part. The verification list's save and the run's monitoring files both go this way.
#include "util/fd.h"
#include "util/files.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

// The scratch file that replaces a target: created beside it, removed on every way out until
// Commit renames it over the target.
class TScratchFile {
  public:
    // Looks at the target through its folder (held open by `target`, which must outlive this):
    // a folder, or a file the user may not write, cannot be replaced (Error). Otherwise removes
    // the abandoned scratch files there and creates the scratch file.
    explicit TScratchFile(const TFolderEntry& target);
    ~TScratchFile();
    TScratchFile(const TScratchFile&) = delete;
    TScratchFile& operator=(const TScratchFile&) = delete;

    // The errno value why the target cannot be replaced; 0 when the scratch file is ready.
    int Error() const { return Failure; }
    int Fd() const { return File.Get(); }
    // Gives the complete file the replaced file's owner and group where the process may set
    // them (root saving another user's file), then its mode; a new file gets the mode the
    // umask allows.
    void TakeOverMode();
    // Syncs and closes the file, renames it over the target and syncs the folder, so that the
    // rename itself reaches the disk. False with errno set; the target is then as it was.
    bool Commit();

  private:
    const TFolderEntry& Target;
    bool Exists = false; // a file (not a link leading nowhere) stands under the target's name
    struct stat Old {};
    int Failure = 0;
    std::string Name; // the scratch file's name in the folder while it is ours
    TFd File;
};

// Gives the file (CP1251 name) the contents `bytes` as a verification list's save does: the
// folder is opened once and everything goes through it, a link the running user may not trust
// is refused, an existing file keeps its owner and mode (a new one gets the mode the umask
// allows), and no scratch file remains on any way out. The CP1251 message with the system's
// reason when it fails; the old file is then as it was.
std::optional<std::string> ReplaceFileWith(const std::string& fileName, std::string_view bytes);
