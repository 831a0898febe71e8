// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// A file-system path as the system takes it: bytes, UTF-8 in practice. The program's texts,
// file names in lists and messages among them, are CP1251; a path is a different type, made
// and read back only by the named conversions below, so that a text cannot reach a system call
// unconverted, nor a path a message.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class TSysPath {
  public:
    // The empty path, which names no file.
    TSysPath() = default;

    // The path of a CP1251 name; none when the name holds a zero byte, which would cut the
    // path short and so name another file.
    static std::optional<TSysPath> FromCp1251(std::string_view cp1251);
    // The bytes as the system gave them (the command line, a directory listing, the working
    // directory, a file dialog), taken as they are.
    static TSysPath FromSystem(std::string bytes);

    // The same as FromCp1251 into this path, whose room is reused; false (and the path
    // unspecified) where FromCp1251 gives none.
    bool AssignCp1251(std::string_view cp1251);

    // The CP1251 name of the path; none when it is not valid UTF-8 or holds a character
    // CP1251 cannot hold.
    std::optional<std::string> ToCp1251() const;
    // For naming the path in a message: every byte without a CP1251 form, and every control
    // character, becomes "?".
    std::string ToCp1251Lossy() const;

    // For system calls: the bytes, followed by a zero byte.
    const char* c_str() const { return Bytes.c_str(); }
    std::string_view View() const { return Bytes; }
    bool empty() const { return Bytes.empty(); }

    friend bool operator==(const TSysPath&, const TSysPath&) = default;

  private:
    explicit TSysPath(std::string bytes) : Bytes(std::move(bytes)) {}

    std::string Bytes;
};
