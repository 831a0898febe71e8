// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// A directory that refuses new files for the life of a guard, also to the superuser.
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// Makes a directory refuse new files for the life of the guard: by its mode, or for the
// superuser, whom modes do not stop, by the immutable attribute where the file system has
// it. `Locked()` is false when neither works here.
class TLockedDirectory {
  public:
    explicit TLockedDirectory(std::string dir) : Dir(std::move(dir)) {
        ::chmod(Dir.c_str(), 0555);
        if (!Writable())
            return;
        Immutable = std::system(("chattr +i '" + Dir + "' 2>/dev/null").c_str()) == 0;
    }
    ~TLockedDirectory() {
        if (Immutable) [[maybe_unused]]
            const int ignored = std::system(("chattr -i '" + Dir + "' 2>/dev/null").c_str());
        ::chmod(Dir.c_str(), 0755);
    }
    TLockedDirectory(const TLockedDirectory&) = delete;
    TLockedDirectory& operator=(const TLockedDirectory&) = delete;
    bool Locked() const { return !Writable(); }

  private:
    bool Writable() const {
        const std::string probe = Dir + "/.probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
        ::unlink(probe.c_str());
        return true;
    }

    std::string Dir;
    bool Immutable = false;
};
