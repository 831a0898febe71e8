// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "core/hashvalue.h"

#include "hash/hash.h"
#include "util/ansitext.h"
#include "util/files.h"
#include "util/paths.h"
#include "util/text.h"

#include <cerrno>
#include <optional>
#include <sys/stat.h>

namespace {

constexpr std::string_view kHashDelimiters = " \r\n";
constexpr size_t kMaxWordInMessage = 40;
constexpr std::string_view kNotHex =
    Cp1251Text<"Неверное шестнадцатеричное число в значении Хэш-функции: ">;

bool IsHiddenName(const TSysPath& path) {
    return SplitPath(path.View()).Name.starts_with('.');
}

[[noreturn]] void ThrowNotHex(const std::string& word) {
    std::string shown =
        word.size() > kMaxWordInMessage ? word.substr(0, kMaxWordInMessage) + "..." : word;
    std::string text(kNotHex);
    text += '\'';
    text += shown;
    text += '\'';
    throw EConvertError(text);
}

// The low 8 bits of a hexadecimal word of any length; only its last two digits count,
// so a long word cannot overflow.
uint8_t ParseHexByte(const std::string& word) {
    unsigned value = 0;
    for (char c : word) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            ThrowNotHex(word);
        }
        value = ((value << 4) | static_cast<unsigned>(digit)) & 0xFFu;
    }
    return static_cast<uint8_t>(value);
}

} // namespace

TFileProbe ProbeFile(const TSysPath& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        return {};
    }
    TFileProbe probe;
    probe.Exists = !S_ISDIR(st.st_mode);
    if (S_ISREG(st.st_mode) && !IsHiddenName(path)) {
        probe.SizeOf = static_cast<int64_t>(st.st_size);
    }
    return probe;
}

int64_t FileSizeOf(const TSysPath& path) {
    return ProbeFile(path).SizeOf;
}

bool CalcFileHash(const TSysPath& path, THashValue& hash) {
    const TFileResult result = HashFileOf(path);
    if (result.Outcome != TFileResult::TOutcome::Hashed) {
        return false;
    }
    hash = result.Hash;
    return true;
}

namespace {

// The hashing library's progress, passed on; the size comes with the first report.
struct TProgressRelay {
    THashProgress& Progress;
    bool Started = false;
    uint64_t Done = 0;
};

int RelayProgress(void* context, uint64_t bytesDone, uint64_t fileSize) {
    auto& relay = *static_cast<TProgressRelay*>(context);
    if (!relay.Started) {
        relay.Started = true;
        relay.Progress.Start(static_cast<int64_t>(fileSize));
    }
    relay.Done = bytesDone;
    return relay.Progress.Report(bytesDone) ? 1 : 0;
}

class TNoProgress final : public THashProgress {
  public:
    bool Report(uint64_t) override { return false; }
};

TFileResult Outcome(TFileResult::TOutcome outcome, int error = 0) {
    return {.Outcome = outcome, .Hash = {}, .Error = error};
}

TFileResult EmptyFileResult() {
    TFileResult result{.Outcome = TFileResult::TOutcome::Hashed};
    result.Hash.fill(0xFF);
    return result;
}

// What a file the library could not open or refused is: not found (missing, or a directory),
// else a failure. An empty file that cannot be read fails too: the empty-file value says that
// reading the file gave no byte.
TFileResult UnopenedFileResult(const TSysPath& path, int error) {
    return ProbeFile(path).Exists ? Outcome(TFileResult::TOutcome::Failed, error)
                                  : Outcome(TFileResult::TOutcome::NotFound);
}

} // namespace

// The library is asked first and the file examined only when it refuses: most files open, and
// one path look-up per file is a good part of checking many small ones.
TFileResult HashFileOf(const TSysPath& path, THashProgress& progress) {
    if (path.empty()) {
        return Outcome(TFileResult::TOutcome::NotFound);
    }
    TProgressRelay relay{progress};
    TFileResult result;
    const int16_t code = HashFileProgress(path.c_str(), result.Hash.data(), &RelayProgress, &relay);
    // The library leaves the reason of an open or read failure in errno.
    const int error = errno;
    switch (code) {
    case HASH_OK:
        // A regular file that read as empty and is not hidden has the fixed value of an empty
        // file.
        if (relay.Done == 0 && !IsHiddenName(path)) {
            return EmptyFileResult();
        }
        result.Outcome = TFileResult::TOutcome::Hashed;
        return result;
    case HASH_STOPPED:
        return Outcome(TFileResult::TOutcome::Stopped);
    case HASH_ERR_OPEN:
        return UnopenedFileResult(path, error);
    case HASH_ERR_NOT_REGULAR:
        return UnopenedFileResult(path, 0);
    case HASH_ERR_READ:
        return Outcome(TFileResult::TOutcome::Failed, error);
    case HASH_ERR_REPLACED: // another file took the name while it was opened: none is hashed
    default:
        return Outcome(TFileResult::TOutcome::Failed);
    }
}

TFileResult HashFileOf(const TSysPath& path) {
    TNoProgress progress;
    return HashFileOf(path, progress);
}

TFileResult HashEntryFile(std::string_view cp1251Path, THashProgress& progress) {
    // The path's room is taken from the thread's buffer and given back after: a file hashed
    // meanwhile on this thread (the caller's events run during progress reports) finds the
    // buffer empty and cannot change the name this call still uses.
    thread_local TSysPath buffer;
    TSysPath path = std::move(buffer);
    TFileResult result = path.AssignCp1251(cp1251Path) ? HashFileOf(path, progress)
                                                       : Outcome(TFileResult::TOutcome::NotFound);
    buffer = std::move(path);
    return result;
}

TFileResult HashEntryFile(std::string_view cp1251Path) {
    TNoProgress progress;
    return HashEntryFile(cp1251Path, progress);
}

THashStream::THashStream() : Stream(HashStreamNew()) {}

void THashStream::Update(std::string_view bytes) {
    // A failure sticks in the stream, and Final reports it.
    (void)HashStreamUpdate(Stream.get(), bytes.data(), bytes.size());
}

bool THashStream::Final(THashValue& hash) {
    return HashStreamFinal(Stream.get(), hash.data()) == HASH_OK;
}

void THashStream::TFree::operator()(HashStream* stream) const {
    HashStreamFree(stream);
}

void ClearHash(THashValue& hash) {
    hash.fill(0);
}

bool SameHash(const THashValue& a, const THashValue& b) {
    return a == b;
}

std::string HashToStr(const THashValue& hash) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(98);
    for (size_t i = 0; i < hash.size(); ++i) {
        if (i == 16) {
            text += "\r\n";
        }
        text += kDigits[hash[i] >> 4];
        text += kDigits[hash[i] & 0x0F];
        text += ' ';
    }
    return text;
}

void StrToHash(const std::string& text, THashValue& hash) {
    ClearHash(hash);
    if (WordCount(text, kHashDelimiters) != static_cast<int>(hash.size())) {
        return;
    }
    THashValue parsed{};
    for (size_t i = 0; i < parsed.size(); ++i) {
        parsed[i] = ParseHexByte(ExtractWord(static_cast<int>(i) + 1, text, kHashDelimiters));
    }
    hash = parsed;
}
