// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Small file operations shared by the core and the window.
#include "util/ansitext.h"
#include "util/fd.h"
#include "util/syspath.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// The beginnings of the messages about a file that cannot be used; the file's name follows.
inline constexpr std::string_view kCannotOpenFile = Cp1251Text<"Не удается открыть файл ">;
inline constexpr std::string_view kCannotCreateFile = Cp1251Text<"Не удается создать файл ">;
inline constexpr std::string_view kFileReadError = Cp1251Text<"Ошибка чтения из файла ">;
inline constexpr std::string_view kFileWriteError = Cp1251Text<"Ошибка записи в файл ">;
// Why a name that must be a regular file cannot be used.
inline constexpr std::string_view kNotRegularFile = Cp1251Text<"Не является обычным файлом">;

// A file that cannot be opened, created or written where the program passes the failure on.
class EFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Opens the file with `flags` plus O_CLOEXEC and O_NONBLOCK: a FIFO with nobody
// at its other end then fails at once (or reads as empty) instead of holding the program.
// The descriptor is -1, with errno set, when the file cannot be opened. Reads and writes of
// a regular file do not block anyway; what must wait for a slow reader calls ResumeBlocking.
TFd OpenWithoutBlocking(const TSysPath& path, int flags, mode_t mode = 0666);
// The same for a CP1251 name; a name holding a zero byte names no file: -1 with errno EINVAL.
TFd OpenNameWithoutBlocking(std::string_view cp1251Name, int flags, mode_t mode = 0666);
// Clears O_NONBLOCK on an open descriptor; false with errno set when it cannot.
bool ResumeBlocking(int fd);

// Writes all of `data`, resuming after short writes and interruptions; false with errno set.
bool WriteAll(int fd, std::string_view data);

// The system's text for an errno value, as a CP1251 text for messages.
std::string SystemErrorText(int error);

// Appends the line and CR LF to the file, creating it if needed; false with errno set.
bool AppendLine(const TSysPath& path, std::string_view line);

// A name inside a folder that is held open. What is decided about the name and what is done to
// it both go through the folder's descriptor, so that nobody can change in between which
// folder is meant; the name itself is opened without following a link (see Open).
struct TFolderEntry {
    TFd Folder;       // the folder, opened once
    std::string Name; // one name in it
    // The name is a link the kernel keeps for an open file (/proc/self/fd/2, which
    // /dev/stderr leads to): it cannot be swapped by anyone and must be followed to be used.
    bool KernelLink = false;

    // Opens the entry with `flags` plus O_CLOEXEC, O_NONBLOCK and O_NOFOLLOW (but for a
    // kernel link); -1 with errno set when it cannot.
    TFd Open(int flags, mode_t mode = 0666) const;
};

// What a write does with a symbolic link that leads nowhere: a save replaces the link itself,
// a log creates the file the link names.
enum class TDanglingLink { ReplaceLink, CreateTarget };

// The entry a write to `path` goes to; none, with errno set, when there is none. The
// path's folder is opened once and its last name looked at through it. A symbolic link there is
// followed only when trusted: owned by the running user, or standing in a folder that no other
// user may write. A link another user may have planted would choose which file the program
// writes: EACCES. Each link on the way is judged on the link that was opened, and followed by
// the text read from that same link.
std::optional<TFolderEntry> WritePlace(const TSysPath& path, TDanglingLink dangling);
// The same for a CP1251 name; a name holding a zero byte names no file: none, errno EINVAL.
std::optional<TFolderEntry> WritePlaceOfName(std::string_view cp1251Name, TDanglingLink dangling);

// The permission bits a new file gets: 0666 without the process's umask, read without
// changing the umask (which is shared by every thread of the process).
mode_t NewFileMode();

// File-system queries; none, the path of a name that names no file, is neither.
bool FileExists(const TSysPath& path);      // any non-directory entry
bool DirectoryExists(const TSysPath& path); // a directory (links followed)
bool FileExists(const std::optional<TSysPath>& path);
bool DirectoryExists(const std::optional<TSysPath>& path);
