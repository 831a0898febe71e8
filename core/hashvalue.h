// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Hash values of files: computing one through the hashing library, their text forms,
// clearing and comparing. Texts are CP1251.
#include "util/syspath.h"

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct HashStream;

// The 32-byte hash value of one file; 32 zero bytes means "no value".
using THashValue = std::array<uint8_t, 32>;

// A text that should hold a number but does not.
class EConvertError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Size in bytes of a regular file that is not hidden (its name does not begin with
// "."); -1 for anything else, and for a path that does not exist.
int64_t FileSizeOf(const TSysPath& path);

// The hash value of one file into `hash`: HashFileOf's, when it hashed the file. On failure
// returns false and leaves `hash` as it was.
bool CalcFileHash(const TSysPath& path, THashValue& hash);

// What FileExists and FileSizeOf say of a path, found with one look-up. Hashing asks it only
// when the hashing library refuses a file, to tell a missing file from a failing one.
struct TFileProbe {
    bool Exists = false; // an entry that is not a directory (links followed)
    int64_t SizeOf = -1; // FileSizeOf
};
TFileProbe ProbeFile(const TSysPath& path);

// Told how far the hash of one file has come; may be asked from any thread.
class THashProgress {
  public:
    // The file's size when it was opened, once it was found (before any Report).
    virtual void Start(int64_t sizeOf) { (void)sizeOf; }
    // Bytes hashed so far; true asks the hashing to stop.
    virtual bool Report(uint64_t bytesDone) = 0;

  protected:
    ~THashProgress() = default;
};

// What looking up and hashing one entry's file gave.
struct TFileResult {
    enum class TOutcome { NotFound, Failed, Hashed, Stopped };
    TOutcome Outcome = TOutcome::Failed;
    THashValue Hash{}; // meaningful when Hashed
    int Error = 0;     // for Failed: the system's error number where it gave one, else 0
};

// Looks the file up as the integrity checks do (a directory is not found) and hashes it,
// reporting to `progress`. A file that reads as empty and is not hidden has the fixed value of
// 32 bytes 0xFF. Files of the kernel's pseudo file systems (/proc and the like) fail, and the
// empty path is not found. Thread-safe: the run engine's workers call it side by side.
TFileResult HashFileOf(const TSysPath& path, THashProgress& progress);
// The same without progress.
TFileResult HashFileOf(const TSysPath& path);
// HashFileOf for an entry's resolved path (CP1251); a path that names no file (one holding a
// zero byte) is not found. The path is converted into a buffer each thread keeps: no
// allocation per file.
TFileResult HashEntryFile(std::string_view cp1251Path, THashProgress& progress);
TFileResult HashEntryFile(std::string_view cp1251Path);

// The hash value of bytes given piece by piece, however they are split: plain SHA-256, with no
// special value for no bytes at all.
class THashStream {
  public:
    THashStream();
    void Update(std::string_view bytes);
    // The value of every byte given into `hash`, which ends the stream. False when the digest
    // engine failed at any point (out of memory and the like): `hash` is then left as it was.
    bool Final(THashValue& hash);

  private:
    struct TFree {
        void operator()(HashStream* stream) const;
    };
    std::unique_ptr<HashStream, TFree> Stream;
};

void ClearHash(THashValue& hash);
bool SameHash(const THashValue& a, const THashValue& b);

// The long text form: 32 groups "XX " with CR LF before the 17th group (98 characters).
std::string HashToStr(const THashValue& hash);

// Parses 32 hexadecimal words separated by blanks, CR and LF into `hash`, each keeping
// its low 8 bits. Another number of words gives all zero bytes. A word that is not
// hexadecimal throws EConvertError (and `hash` is then all zero).
void StrToHash(const std::string& text, THashValue& hash);
