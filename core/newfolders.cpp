// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The file-system side of the search for new files.
#include "core/newfolders.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace NNewFiles {

// A zero byte is refused before the path is split; a Name of "", "." or ".." names no file inside
// a folder, so such an entry watches none.
std::optional<TPathParts> EntryParts(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const TPathParts parts = SplitPath(path);
    if (parts.Name.empty() || parts.Name == "." || parts.Name == "..") {
        return std::nullopt;
    }
    return parts;
}

// Segments are taken between slashes and only empty and "." ones are dropped; "./a//./b" gives
// "./a/b", "a/./b" gives "a/b", "/x/./y/" gives "/x/y".
std::string CleanFolder(std::string_view folder) {
    const bool absolute = folder.starts_with('/');
    std::string clean(folder == "." || folder.starts_with("./") ? "." : "");
    clean.reserve(folder.size());
    size_t start = 0;
    while (start < folder.size()) {
        size_t end = folder.find('/', start);
        if (end == std::string_view::npos) {
            end = folder.size();
        }
        const std::string_view segment = folder.substr(start, end - start);
        if (!segment.empty() && segment != ".") {
            // A slash goes before each kept segment except the first of a relative folder without
            // "./", so an absolute folder gets its leading slash this way.
            if (absolute || !clean.empty()) {
                clean += '/';
            }
            clean += segment;
        }
        start = end + 1;
    }
    // An absolute folder left empty was only slashes and "." segments, as in "/" or "/./": that is
    // the root.
    return absolute && clean.empty() ? std::string(1, '/') : clean;
}

// True for the empty text as well, since no byte has its high bit set.
bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The pair of device and inode identifies the folder the descriptor holds, whatever path reached
// it.
std::optional<TFolderId> IdOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return std::nullopt;
    }
    return TFolderId{st.st_dev, st.st_ino};
}

// Other, and any value the cases do not name, leaves the switch and ends at the last return.
TNewFileKind KindOf(TDirEntryKind kind) {
    switch (kind) {
    case TDirEntryKind::Directory:
        return TNewFileKind::Folder;
    case TDirEntryKind::File:
        return TNewFileKind::File;
    case TDirEntryKind::Link:
        return TNewFileKind::Link;
    case TDirEntryKind::Fifo:
        return TNewFileKind::Fifo;
    case TDirEntryKind::Socket:
        return TNewFileKind::Socket;
    case TDirEntryKind::Device:
        return TNewFileKind::Device;
    case TDirEntryKind::Other:
        break;
    }
    return TNewFileKind::Other;
}

// A folder, FIFO, socket, device or other entry is never addable; fstatat with flags 0 follows a
// link, so a dangling link or one to a non-regular file is not addable.
bool IsAddable(int dirFd, const char* name, TDirEntryKind kind) {
    if (kind == TDirEntryKind::File) {
        return true;
    }
    struct stat st {};
    return kind == TDirEntryKind::Link && ::fstatat(dirFd, name, &st, 0) == 0 &&
           S_ISREG(st.st_mode);
}

const char* OpenablePath(const TSysPath& path) {
    return path.empty() ? "." : path.c_str();
}

// O_DIRECTORY makes a path naming no folder fail; fstat on the descriptor takes the identity of
// what was opened. On failure Error holds errno from open or fstat, the descriptor is closed and
// Id stays default.
TOpenFolder OpenFolder(const TSysPath& path, int access) {
    TOpenFolder folder{TFd(::open(OpenablePath(path), access | O_DIRECTORY | O_CLOEXEC)), {}};
    struct stat st {};
    if (folder.Fd.Get() < 0 || ::fstat(folder.Fd.Get(), &st) != 0) {
        folder.Error = errno;
        folder.Fd.Close();
        return folder;
    }
    folder.Id = {st.st_dev, st.st_ino};
    return folder;
}

// ENOTDIR also covers a component on the way that is not a folder.
bool IsGone(int error) {
    return error == ENOENT || error == ENOTDIR;
}

} // namespace NNewFiles
