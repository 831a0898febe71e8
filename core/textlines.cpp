// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "core/textlines.h"

#include "core/vrffile.h"
#include "util/cp1251.h"
#include "util/fd.h"
#include "util/files.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kChunk = 256 * 1024;

[[noreturn]] void ThrowReadError(const std::string& fileName, const std::string& reason) {
    throw EFileError(std::string(kFileReadError) + fileName + ": " + reason);
}

[[noreturn]] void ThrowWriteError(const std::string& fileName, int error) {
    throw EFileError(std::string(kFileWriteError) + fileName + ": " + SystemErrorText(error));
}

void WriteOrThrow(int fd, std::string_view data, const std::string& fileName) {
    if (!WriteAll(fd, data)) {
        ThrowWriteError(fileName, errno);
    }
}

} // namespace

namespace {

// The largest list read: a file of names that size is already far beyond any real list, and
// reading on would only fill the memory (a pseudo file can be endless).
constexpr int64_t kMaxListBytes = int64_t{1} << 30;

// Splits a text fed in pieces into lines, as SplitTextLines describes; only the line being
// read is kept apart from the lines already split off.
class TLineSplitter {
  public:
    explicit TLineSplitter(std::vector<std::string>& lines) : Lines(lines) {}

    // Feeds the next bytes; false once a NUL has ended the text.
    bool Feed(std::string_view piece) {
        constexpr std::string_view kBreaks("\r\n\0", 3);
        size_t pos = 0;
        while (pos < piece.size()) {
            if (PendingCr) {
                PendingCr = false;
                if (piece[pos] == '\n') {
                    ++pos;
                    continue;
                }
            }
            const size_t end = piece.find_first_of(kBreaks, pos);
            if (end == std::string_view::npos) {
                Line.append(piece.substr(pos));
                return true;
            }
            Line.append(piece.substr(pos, end - pos));
            if (piece[end] == '\0') {
                return false;
            }
            Lines.push_back(std::move(Line));
            Line.clear();
            PendingCr = piece[end] == '\r';
            pos = end + 1;
        }
        return true;
    }

    // A last line without a line end counts.
    void Finish() {
        if (!Line.empty()) {
            Lines.push_back(std::move(Line));
            Line.clear();
        }
    }

  private:
    std::vector<std::string>& Lines;
    std::string Line;
    bool PendingCr = false;
};

} // namespace

std::vector<std::string> SplitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    TLineSplitter splitter(lines);
    splitter.Feed(text);
    splitter.Finish();
    return lines;
}

std::vector<std::string> ReadTextLines(const std::string& fileName) {
    // Without blocking, so that a FIFO without a writer cannot hold the program.
    const TFd fd = OpenNameWithoutBlocking(fileName, O_RDONLY);
    if (fd.Get() < 0) {
        throw EFileError(std::string(kCannotOpenFile) + fileName + ": " + SystemErrorText(errno));
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        ThrowReadError(fileName, SystemErrorText(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        ThrowReadError(fileName, std::string(kNotRegularFile));
    }
    if (st.st_size > kMaxListBytes) {
        ThrowReadError(fileName, SystemErrorText(EFBIG));
    }
    // Read piece by piece and split as it comes: the text is never held whole beside its lines.
    std::vector<std::string> lines;
    TLineSplitter splitter(lines);
    std::string chunk(kChunk, '\0');
    int64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd.Get(), chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowReadError(fileName, SystemErrorText(errno));
        }
        total += got;
        if (total > kMaxListBytes) {
            ThrowReadError(fileName, SystemErrorText(EFBIG));
        }
        if (got == 0 || !splitter.Feed(std::string_view(chunk.data(), static_cast<size_t>(got)))) {
            break;
        }
    }
    splitter.Finish();
    return lines;
}

void WriteTextLines(const std::string& fileName, int count,
                    const std::function<const std::string&(int)>& lineAt) {
    TFd fd = OpenNameWithoutBlocking(fileName, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd.Get() < 0) {
        throw EFileError(std::string(kCannotCreateFile) + fileName + ": " + SystemErrorText(errno));
    }
    std::string buffer;
    for (int i = 0; i < count; ++i) {
        buffer += lineAt(i);
        buffer += "\r\n";
        if (buffer.size() >= kChunk) {
            WriteOrThrow(fd.Get(), buffer, fileName);
            buffer.clear();
        }
    }
    WriteOrThrow(fd.Get(), buffer, fileName);
    if (!fd.Close()) {
        ThrowWriteError(fileName, errno);
    }
}
