#pragma once
// Replacing a file whole: the new contents are completed in a scratch file beside the target,
// synced and renamed over it, so that a reader sees the old file or the new one and never a
// part. The verification list's save and the run's monitoring files both go this way.
#include "util/fd.h"

#include <optional>
#include <string>
#include <string_view>

// Removes from the folder the scratch files of saves that were killed part way: their process
// no longer exists and they have not been written to for over a day.
void RemoveAbandonedScratchFiles(int folder);

// Creates a new file with a unique name in the folder, readable only by its owner until it
// is complete, and names it in `name`. Its descriptor is -1, with errno set, when no such file
// can be created.
TFd CreateSibling(int folder, std::string& name);

// Gives the file (CP1251 name) the contents `bytes` as a verification list's save does: the
// folder is opened once and everything goes through it, a link the running user may not trust
// is refused, an existing file keeps its owner and mode (a new one gets the mode the umask
// allows), and no scratch file remains on any way out. The CP1251 message with the system's
// reason when it fails; the old file is then as it was.
std::optional<std::string> ReplaceFileWith(const std::string& fileName, std::string_view bytes);
