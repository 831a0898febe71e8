// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The old tagged format of the verification file: its values and its reader and writer.
// Internal to core.
#include "core/vrfbuffer.h"
#include "util/datetime.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TVerItemList;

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

// Reads a list of the old format from the file's first byte: description, date, count, the
// entries and the list hash. `turn` runs before every entry. Throws EReadError.
void ReadOldFormat(TVerItemList& list, TFileInput& input, const std::function<void()>& turn);
// Writes the old format's values up to the list hash: description, date, count and the
// entries. Throws EWriteError.
void WriteOldFormatValues(const TVerItemList& list, TFileOutput& out);
