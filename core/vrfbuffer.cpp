// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Buffered reading and writing of a verification file.
#include "core/vrfbuffer.h"

#include "util/ansitext.h"
#include "util/files.h"
#include "util/scopeexit.h"
#include "util/text.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr std::string_view kLineTooLong = Cp1251Text<"Строка %llu длиннее %llu байт">;

} // namespace

std::string WriteErrorText(const std::string& fileName, std::string_view reason) {
    std::string text = std::string(kFileWriteError) + fileName;
    text += kCrLf;
    text += reason;
    return text;
}

TFileInput::TFileInput(int fd) : Fd(fd), Buffer(kVrfBufferSize) {}

bool TFileInput::Fill() {
    if (Eof) {
        return false;
    }
    while (true) {
        const ssize_t got = ::read(Fd, Buffer.data(), Buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw EReadError(SystemErrorText(errno));
        }
        Pos = 0;
        Len = static_cast<size_t>(got);
        Eof = got == 0;
        return !Eof;
    }
}

size_t TFileInput::Read(char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        if (Pos == Len && !Fill()) {
            break;
        }
        const size_t part = std::min(size - done, Len - Pos);
        std::memcpy(data + done, Buffer.data() + Pos, part);
        Pos += part;
        done += part;
    }
    return done;
}

std::optional<uint64_t> TFileInput::Measure(uint64_t limit, bool toLf) {
    uint64_t count = 0;
    // Counts the bytes of one piece; true once the measure is complete.
    const auto take = [&](const char* data, size_t size) {
        const void* lf = toLf ? std::memchr(data, '\n', size) : nullptr;
        count += lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - data) : size;
        return lf != nullptr || count >= limit;
    };
    if (take(Buffer.data() + Pos, Len - Pos) || Eof) {
        return std::min(count, limit);
    }
    const off_t back = ::lseek(Fd, 0, SEEK_CUR);
    if (back < 0) {
        return std::nullopt;
    }
    std::vector<char> chunk(kVrfBufferSize);
    while (true) {
        const ssize_t got = ::read(Fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw EReadError(SystemErrorText(errno));
        }
        if (got == 0 || take(chunk.data(), static_cast<size_t>(got))) {
            break;
        }
    }
    if (::lseek(Fd, back, SEEK_SET) != back) {
        throw EReadError(SystemErrorText(errno));
    }
    return std::min(count, limit);
}

std::optional<uint64_t> TFileInput::Available(uint64_t wanted) {
    if (wanted <= Len - Pos) {
        return wanted;
    }
    return Measure(wanted, false);
}

bool TFileInput::ReadLine(std::string& line, size_t maxLength) {
    line.clear();
    if (Pos == Len && !Fill()) {
        return false;
    }
    ++LineNumber;
    const auto tooLong = [&] {
        return EReadError(FormatVrfText(kLineTooLong.data(),
                                        static_cast<unsigned long long>(LineNumber),
                                        static_cast<unsigned long long>(maxLength)));
    };
    // The bytes before the LF may be one more than the line: the CR of a CR LF.
    const uint64_t bytesAtMost = maxLength == SIZE_MAX ? UINT64_MAX : uint64_t{maxLength} + 1;
    if (std::memchr(Buffer.data() + Pos, '\n', Len - Pos) == nullptr) {
        // The line goes on past the buffer: measured first, so that it is allocated once at
        // its size instead of growing to up to twice that, and refused unread when too long.
        const uint64_t limit = bytesAtMost == UINT64_MAX ? UINT64_MAX : bytesAtMost + 1;
        if (const std::optional<uint64_t> length = Measure(limit, true)) {
            if (*length > bytesAtMost) {
                throw tooLong();
            }
            line.reserve(static_cast<size_t>(*length));
        }
    }
    while (Pos < Len || Fill()) {
        const char* start = Buffer.data() + Pos;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', Len - Pos));
        const size_t part = lf != nullptr ? static_cast<size_t>(lf - start) : Len - Pos;
        if (part > bytesAtMost - line.size()) {
            throw tooLong();
        }
        line.append(start, part);
        Pos += part;
        if (lf != nullptr) {
            ++Pos;
            break;
        }
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line.size() > maxLength) {
        throw tooLong();
    }
    return true;
}

void TFileInput::Rewind() {
    if (::lseek(Fd, 0, SEEK_SET) != 0) {
        throw EReadError(SystemErrorText(errno));
    }
    Pos = Len = 0;
    Eof = false;
    LineNumber = 0;
}

TFileOutput::TFileOutput(int fd) : Fd(fd) {
    Buffer.reserve(kVrfBufferSize);
}

TFileOutput::TFileOutput() {
    Buffer.reserve(kVrfBufferSize);
}

void TFileOutput::Write(std::string_view data) {
    if (data.size() >= kVrfBufferSize) {
        // A long text (a large description) goes out as it is rather than through a copy.
        Flush();
        WriteOut(data);
        return;
    }
    Buffer.append(data);
    if (Buffer.size() >= kVrfBufferSize) {
        Flush();
    }
}

void TFileOutput::WriteLine(std::string_view line) {
    Write(line);
    Write(kCrLf);
}

void TFileOutput::StartHash() {
    Flush();
    Hash.emplace();
}

bool TFileOutput::EndHash(THashValue& hash) {
    Flush();
    const bool done = Hash && Hash->Final(hash);
    Hash.reset();
    return done;
}

void TFileOutput::Flush() {
    // Emptied also when the write fails.
    const TScopeExit empty([this] { Buffer.clear(); });
    WriteOut(Buffer);
}

// Hashes the bytes when hashing is on, then writes them unless the output goes nowhere.
void TFileOutput::WriteOut(std::string_view rest) {
    if (Hash) {
        Hash->Update(rest);
    }
    if (!Fd) {
        return;
    }
    while (!rest.empty()) {
        const ssize_t written = ::write(*Fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw EWriteError(SystemErrorText(written < 0 ? errno : EIO));
        }
        rest.remove_prefix(static_cast<size_t>(written));
    }
}
