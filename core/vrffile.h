// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The verification file: byte-level input and output, the values of the old tagged format,
// and the text form of the creation date. Texts are CP1251.
#include "core/hashvalue.h"
#include "util/ansitext.h"
#include "util/datetime.h"
#include "util/files.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The first 35 bytes of a verification file of the current format.
inline constexpr std::string_view kVrfHeader = Cp1251Text<"ZORVEK QUELT 2.0 Список верификации">;

// The 8 bytes of the date-time in memory order (least significant first), each as "XX ".
std::string DateToHexStr(TDateTime date);
// The reverse of DateToHexStr; 0 for a text that is not 8 hexadecimal bytes. Never fails.
TDateTime HexStrToDate(std::string_view text);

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

// Reads the values of the old tagged format. Every failure throws EReadError: a value of
// another kind, a text that the code page cannot hold, or the end of the file inside a
// value. A length never makes it reserve more memory than the file really holds.
class TTagReader {
  public:
    explicit TTagReader(TFileInput& input) : Input(input) {}
    // A text of at most `maxLength` bytes in the file; a longer one throws EReadError unread.
    std::string ReadText(uint64_t maxLength = UINT64_MAX);
    int32_t ReadInteger();
    bool ReadBoolean();
    TDateTime ReadDate();
    char ReadChar();

  private:
    uint8_t ReadByte();
    void ReadExact(void* data, size_t size);
    std::string ReadBytes(uint64_t size);
    int64_t ReadIntegerPayload(uint8_t tag);

    TFileInput& Input;
};

// Writes the values of the old tagged format, each in its shortest form.
class TTagWriter {
  public:
    explicit TTagWriter(TFileOutput& output) : Output(output) {}
    void WriteText(std::string_view text);
    void WriteInteger(int32_t value);
    void WriteBoolean(bool value);
    void WriteDate(TDateTime value);
    void WriteChar(char value);

  private:
    TFileOutput& Output;
};

// Tests stop a save at one of its steps ("created", "written", "before rename") to see what an
// interrupted save leaves behind. Empty restores the plain save.
void SetSaveStepHook(std::function<void(const char* step)> hook);
