// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "util/files.h"

#include "util/cp1251.h"
#include "util/paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

TFd OpenWithoutBlocking(const TSysPath& path, int flags, mode_t mode) {
    return TFd(::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode));
}

TFd OpenNameWithoutBlocking(std::string_view cp1251Name, int flags, mode_t mode) {
    const std::optional<TSysPath> path = TSysPath::FromCp1251(cp1251Name);
    if (!path) {
        errno = EINVAL;
        return TFd();
    }
    return OpenWithoutBlocking(*path, flags, mode);
}

bool ResumeBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags != -1 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

std::string SystemErrorText(int error) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may be in the user's language (UTF-8).
    return Utf8ToCp1251Lossy(strerror_r(error, buffer, sizeof buffer));
}

bool AppendLine(const TSysPath& path, std::string_view line) {
    TFd fd = OpenWithoutBlocking(path, O_WRONLY | O_APPEND | O_CREAT);
    if (fd.Get() < 0) {
        return false;
    }
    // One write of the whole line keeps the line in one piece in the file.
    const bool written = WriteAll(fd.Get(), std::string(line) + "\r\n");
    const int writeError = errno;
    // A failed close can mean the data never reached the file (say, on a full network disk).
    const bool closed = fd.Close();
    // The reason is the first failure's.
    if (!written)
        errno = writeError;
    return written && closed;
}

bool FileExists(const TSysPath& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const TSysPath& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::optional<TSysPath>& path) {
    return path && FileExists(*path);
}

bool DirectoryExists(const std::optional<TSysPath>& path) {
    return path && DirectoryExists(*path);
}

namespace {

// Links followed one after another before a write gives up, as many as the kernel follows.
constexpr int kMaxLinks = 40;

// The umask the process started with: what a new file's mode falls back on should the
// process's status not tell the current one. Read while the process is still one thread.
const mode_t kUmaskAtStart = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}();

// Opens a folder as the base of later calls. Readable where allowed, so that it can be listed
// and synced; else only as a place, which still serves openat, renameat and fstat.
TFd openFolder(int base, const std::string& path) {
    TFd fd(::openat(base, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0 && errno == EACCES)
        fd = TFd(::openat(base, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return fd;
}

bool othersMayWrite(int folder) {
    struct stat st {};
    if (::fstat(folder, &st) != 0)
        return true;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (st.st_uid != ::geteuid() && st.st_uid != 0);
}

bool onProcFs(int folder) {
    struct statfs fs {};
    return ::fstatfs(folder, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The entry `path` names, relative to `base`: its folder opened, its last name.
std::optional<TFolderEntry> entryOf(int base, std::string_view path) {
    std::string name = NameOf(path);
    if (name.empty() || name == "." || name == "..") {
        errno = path.empty() ? ENOENT : EISDIR;
        return std::nullopt;
    }
    TFd folder = openFolder(base, OpenableDirectoryOf(path));
    if (folder.Get() < 0)
        return std::nullopt;
    return TFolderEntry{std::move(folder), std::move(name)};
}

// The text of the link opened (O_PATH | O_NOFOLLOW) as `link`.
std::optional<std::string> linkText(int link) {
    std::string text(256, '\0');
    while (true) {
        const ssize_t got = ::readlinkat(link, "", text.data(), text.size());
        if (got < 0)
            return std::nullopt;
        if (static_cast<size_t>(got) < text.size()) {
            text.resize(static_cast<size_t>(got));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

} // namespace

TFd TFolderEntry::Open(int flags, mode_t mode) const {
    flags |= O_CLOEXEC | O_NONBLOCK | (KernelLink ? 0 : O_NOFOLLOW);
    return TFd(::openat(Folder.Get(), Name.c_str(), flags, mode));
}

std::optional<TFolderEntry> WritePlaceOfName(std::string_view cp1251Name, TDanglingLink dangling) {
    const std::optional<TSysPath> path = TSysPath::FromCp1251(cp1251Name);
    if (!path) {
        errno = EINVAL;
        return std::nullopt;
    }
    return WritePlace(*path, dangling);
}

std::optional<TFolderEntry> WritePlace(const TSysPath& path, TDanglingLink dangling) {
    std::optional<TFolderEntry> named = entryOf(AT_FDCWD, path.View());
    std::optional<TFolderEntry> reached; // where the links followed so far lead
    for (int links = 0; named; ++links) {
        TFolderEntry& current = reached ? *reached : *named;
        const bool replaceLink = reached && dangling == TDanglingLink::ReplaceLink;
        const TFd link(
            ::openat(current.Folder.Get(), current.Name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (link.Get() < 0 && errno == ENOENT) { // a new file: it is created there
            if (replaceLink)
                return named;
            return std::move(current);
        }
        if (link.Get() < 0 || ::fstat(link.Get(), &st) != 0)
            return std::nullopt;
        if (!S_ISLNK(st.st_mode))
            return std::move(current);
        if (st.st_uid != ::geteuid() && othersMayWrite(current.Folder.Get())) {
            errno = EACCES;
            return std::nullopt;
        }
        if (dangling == TDanglingLink::CreateTarget && onProcFs(current.Folder.Get())) {
            current.KernelLink = true;
            return std::move(current);
        }
        const std::optional<std::string> text = linkText(link.Get());
        if (!text)
            return std::nullopt;
        std::optional<TFolderEntry> next;
        if (links < kMaxLinks)
            next = entryOf(text->starts_with('/') ? AT_FDCWD : current.Folder.Get(), *text);
        else
            errno = ELOOP;
        if (!next) // the link leads nowhere
            return dangling == TDanglingLink::ReplaceLink ? std::move(named) : std::nullopt;
        reached = std::move(next);
    }
    return std::nullopt;
}

mode_t NewFileMode() {
    mode_t mask = kUmaskAtStart;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value) & 0777;
                break;
            }
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}
