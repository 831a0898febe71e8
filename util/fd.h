// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Owns a file descriptor: closed when the owner goes, or earlier by Close.
#include <unistd.h>

#include <utility>

class TFd {
  public:
    explicit TFd(int fd = -1) : Fd(fd) {}
    ~TFd() { Close(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    TFd(TFd&& other) noexcept : Fd(std::exchange(other.Fd, -1)) {}
    TFd& operator=(TFd&& other) noexcept {
        if (this != &other) {
            Close();
            Fd = std::exchange(other.Fd, -1);
        }
        return *this;
    }
    int Get() const { return Fd; }
    // Hands the descriptor over to another owner (say, a directory stream) without closing it.
    int Release() { return std::exchange(Fd, -1); }
    // Closes now, so that a failed close (written data that may be lost) can be reported:
    // false then, with errno saying why. Closing what is closed is true.
    bool Close() {
        const int fd = std::exchange(Fd, -1);
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int Fd;
};
