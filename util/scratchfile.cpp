// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "util/scratchfile.h"

#include "util/cp1251.h"
#include "util/files.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A save's scratch file is named ".quelt-<process id>-<random>.tmp", so that a later save can
// tell the scratch files of saves whose process is gone (killed part way) from those of saves
// still running.
constexpr std::string_view kScratchPrefix = ".quelt-";
constexpr std::string_view kScratchSuffix = ".tmp";

// The process id in a scratch file's name, or 0 for any other name.
pid_t ScratchOwner(std::string_view name) {
    if (!name.starts_with(kScratchPrefix) || !name.ends_with(kScratchSuffix)) {
        return 0;
    }
    name.remove_prefix(kScratchPrefix.size());
    const size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9) {
        return 0;
    }
    pid_t pid = 0;
    for (const char c : name.substr(0, dash)) {
        if (c < '0' || c > '9') {
            return 0;
        }
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

// A scratch file younger than this is left alone even when its process seems gone: a save
// running in another pid namespace (a container) shows a process id that means nothing here.
constexpr time_t kAbandonedAfterSeconds = 24 * 60 * 60;

// Removes from the folder the scratch files of saves that were killed part way: their process
// no longer exists and they have not been written to for over a day.
void RemoveAbandonedScratchFiles(int folder) {
    TFd listed(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listed.Get() < 0) {
        return;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(listed.Get()), &::closedir);
    if (!listing) {
        return;
    }
    listed.Release(); // the listing owns it now
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(listing.get())) {
        const pid_t owner = ScratchOwner(entry->d_name);
        if (owner <= 0 || owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH) {
            continue;
        }
        struct stat st {};
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && now - st.st_mtime > kAbandonedAfterSeconds) {
            ::unlinkat(folder, entry->d_name, 0);
        }
    }
}

// Creates a new file with a unique name in the folder, readable only by its owner until it
// is complete, and names it in `name`. Its descriptor is -1, with errno set, when no such file
// can be created.
TFd CreateSibling(int folder, std::string& name) {
    static std::mt19937 random{std::random_device{}()};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = kScratchPrefix;
        name += std::to_string(::getpid());
        name += '-';
        for (int i = 0; i < 8; ++i) {
            name += kLetters[random() % (sizeof kLetters - 1)];
        }
        name += kScratchSuffix;
        TFd fd(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0600));
        if (fd.Get() >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return TFd();
}

} // namespace

TScratchFile::TScratchFile(const TFolderEntry& target) : Target(target) {
    const int folder = Target.Folder.Get();
    Exists = ::fstatat(folder, Target.Name.c_str(), &Old, AT_SYMLINK_NOFOLLOW) == 0 &&
             !S_ISLNK(Old.st_mode); // a link that leads nowhere is replaced as if it were not there
    if (Exists && S_ISDIR(Old.st_mode)) {
        Failure = EISDIR;
        return;
    }
    // Renaming would replace a file the user may not write.
    if (Exists && ::faccessat(folder, Target.Name.c_str(), W_OK, 0) != 0) {
        Failure = errno;
        return;
    }
    RemoveAbandonedScratchFiles(folder);
    File = CreateSibling(folder, Name);
    if (File.Get() < 0) {
        Failure = errno;
        Name.clear(); // not ours: an existing file, or none at all
    }
}

TScratchFile::~TScratchFile() {
    if (!Name.empty()) {
        ::unlinkat(Target.Folder.Get(), Name.c_str(), 0);
    }
}

void TScratchFile::TakeOverMode() {
    if (Exists) {
        (void)!::fchown(File.Get(), Old.st_uid, Old.st_gid);
    }
    ::fchmod(File.Get(), Exists ? Old.st_mode & 07777 : NewFileMode());
}

bool TScratchFile::Commit() {
    const int folder = Target.Folder.Get();
    if (::fsync(File.Get()) != 0 || !File.Close() ||
        ::renameat(folder, Name.c_str(), folder, Target.Name.c_str()) != 0) {
        return false;
    }
    Name.clear();
    ::fsync(folder); // the rename itself reaches the disk
    return true;
}

std::optional<std::string> ReplaceFileWith(const std::string& fileName, std::string_view bytes) {
    const auto failed = [&fileName](std::string_view head, int error) {
        return std::string(head) + fileName + ": " + SystemErrorText(error);
    };
    // The target is decided once; its folder stays open for every later step.
    const std::optional<TFolderEntry> target =
        WritePlaceOfName(fileName, TDanglingLink::ReplaceLink);
    if (!target) {
        return failed(kCannotCreateFile, errno);
    }
    TScratchFile scratch(*target);
    if (scratch.Error() != 0) {
        return failed(kCannotCreateFile, scratch.Error());
    }
    if (!WriteAll(scratch.Fd(), bytes)) {
        return failed(kFileWriteError, errno);
    }
    scratch.TakeOverMode();
    if (!scratch.Commit()) {
        return failed(kFileWriteError, errno);
    }
    return std::nullopt;
}
