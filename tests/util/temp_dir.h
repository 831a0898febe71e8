// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// A fresh directory under the system's temporary directory, removed with its contents.
#include <string>

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Full path of a name relative to the directory.
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  private:
    std::string path_;
};

// Small file-system helpers for building test trees; each fails the test on error.
void MakeFile(const std::string& path, const std::string& contents = "x");
void MakeDir(const std::string& path);
void MakeSymlink(const std::string& target, const std::string& path);
void MakeFifo(const std::string& path);
// A socket file, bound and closed: it stays as an entry of its folder.
void MakeSocket(const std::string& path);
std::string ReadAll(const std::string& path);
