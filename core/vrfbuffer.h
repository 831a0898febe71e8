// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Buffered byte-level reading and writing of a verification file, the errors they throw, and
// the limits and message helpers the list formats share. Internal to core.
#include "core/hashvalue.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kCrLf = "\r\n";
inline constexpr size_t kVrfBufferSize = 64 * 1024;
// The longest line of a list other than its description, and the longest file name: far
// beyond any path the system opens (PATH_MAX), so that no real list is refused, while a
// damaged file (a run of zero bytes, say) is not taken into memory as one endless line.
inline constexpr size_t kMaxFieldLength = 64 * 1024;

// A message from a printf format, cut at 512 bytes.
std::string FormatVrfText(const char* format, auto... args) {
    char buffer[512];
    const int length = std::snprintf(buffer, sizeof buffer, format, args...);
    return std::string(buffer, static_cast<size_t>(std::max(length, 0)));
}

// "Ошибка записи в файл <name>", with the reason on a second line, as the read errors show it.
std::string WriteErrorText(const std::string& fileName, std::string_view reason);

// A verification file that cannot be read as one; the text says why.
class EReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
// Writing a verification file failed; the text says why.
class EWriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Buffered reading from an open file descriptor (not owned). Memory follows what the file
// really holds: a long line or value is measured first and then allocated once, at its size.
class TFileInput {
  public:
    explicit TFileInput(int fd);
    // Reads up to `size` bytes; fewer only at the end of the file. Throws EReadError when
    // the system reports a read error.
    size_t Read(char* data, size_t size);
    // The next line without its LF or CR LF; false when the file has no more bytes. A line
    // longer than `maxLength` bytes throws EReadError and is not kept.
    bool ReadLine(std::string& line, size_t maxLength = SIZE_MAX);
    // How many of the next `wanted` bytes the file holds, without consuming them; nullopt
    // when that cannot be known without reading them (a file that cannot go back).
    std::optional<uint64_t> Available(uint64_t wanted);
    // Starts again from the beginning of the file.
    void Rewind();

  private:
    bool Fill();
    // The bytes from the current position to the next LF (`toLf`) or to the end of the file,
    // counted no further than `limit`; read ahead and given back, so that the next read
    // starts where it did. nullopt when the file cannot go back.
    std::optional<uint64_t> Measure(uint64_t limit, bool toLf);

    int Fd;
    std::vector<char> Buffer;
    size_t Pos = 0;
    size_t Len = 0;
    bool Eof = false;
    uint64_t LineNumber = 0; // of the last line read, from 1
};

// Buffered writing to an open file descriptor (not owned), which can hash the bytes as they
// go out. Throws EWriteError.
class TFileOutput {
  public:
    explicit TFileOutput(int fd);
    // An output that writes nowhere: its bytes are only hashed, once hashing is started.
    static TFileOutput Nowhere() { return TFileOutput(); }

    void Write(std::string_view data);
    void WriteLine(std::string_view line); // the line and CR LF
    void Flush();
    // Every byte written from now on is hashed as well.
    void StartHash();
    // Flushes and ends the hashing: the value of the bytes written since StartHash into
    // `hash`. False when the digest engine failed (or hashing was never started): `hash` is
    // then left as it was.
    bool EndHash(THashValue& hash);

  private:
    TFileOutput();
    void WriteOut(std::string_view data);

    std::optional<int> Fd; // none: written nowhere
    std::string Buffer;
    std::optional<THashStream> Hash;
};
