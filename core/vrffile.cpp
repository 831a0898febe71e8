// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Reading and writing verification files: the reader is chosen by the file's header, the
// writers put out the list in its format.
#include "core/vrffile.h"

#include "core/hashvalue.h"
#include "core/verlist.h"
#include "core/vrfbuffer.h"
#include "core/vrfcurrent.h"
#include "core/vrfold.h"
#include "core/vrfsave.h"
#include "util/ansitext.h"
#include "util/fd.h"
#include "util/files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kHeaderReadError =
    Cp1251Text<"Ошибка чтения заголовка файла верификации">;

// Reads the rest of a list file, from just after its format's header. Throws EReadError.
using TFormatReader = void (*)(TVerItemList& list, TFileInput& input,
                               const std::function<void()>& turn);

struct TListFormat {
    std::string_view Header; // the file's first bytes; empty for a format without a header
    bool NewFormat;          // TVerItemList::NewFormat of a list read in it
    TFormatReader Read;
};

// The formats a list file is read in, tried in this order: the first whose header the file
// begins with reads it. A later version of the format adds its header and reader here.
constexpr std::array kListFormats{
    TListFormat{kVrfHeader, true, ReadCurrentFormat},
    // No header: its values begin at the file's first byte.
    TListFormat{{}, false, ReadOldFormat},
};

constexpr size_t kLongestHeader = std::max_element(kListFormats.begin(), kListFormats.end(),
                                                   [](const TListFormat& a, const TListFormat& b) {
                                                       return a.Header.size() < b.Header.size();
                                                   })
                                      ->Header.size();

// The format of a file that begins with `start` (its first kLongestHeader bytes, or all of a
// shorter file).
const TListFormat& FormatOf(std::string_view start) {
    for (const TListFormat& format : kListFormats) {
        if (start.starts_with(format.Header)) {
            return format;
        }
    }
    return kListFormats.back();
}

// Opens a file for writing from its start, creating it when needed. Without blocking, so that
// a FIFO without a reader fails at once instead of hanging.
TFd OpenForWriting(const std::string& fileName) {
    TFd fd = OpenWithoutBlocking(SysPathOrThrow(fileName, kCannotCreateFile),
                                 O_WRONLY | O_CREAT | O_TRUNC);
    if (fd.Get() < 0) {
        throw EFileError(std::string(kCannotCreateFile) + fileName + ": " + SystemErrorText(errno));
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw EFileError(std::string(kCannotCreateFile) + fileName + ": " +
                         std::string(kNotRegularFile));
    }
    return fd;
}

} // namespace

TStatus TVerItemList::Read(const std::string& fileName, const std::function<void()>& turn) {
    NewFormat = false;
    // Without blocking, so that a FIFO without a writer does not hold the program.
    const TFd fd = OpenWithoutBlocking(SysPathOrThrow(fileName, kCannotOpenFile), O_RDONLY);
    if (fd.Get() < 0) {
        throw EFileError(std::string(kCannotOpenFile) + fileName + ": " + SystemErrorText(errno));
    }
    TFileInput input(fd.Get());

    char start[kLongestHeader];
    size_t got = 0;
    try {
        struct stat st {};
        if (::fstat(fd.Get(), &st) != 0) {
            throw EReadError(SystemErrorText(errno));
        }
        // A directory's own read error says best what is wrong with it.
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
            throw EReadError(std::string(kNotRegularFile));
        }
        got = input.Read(start, sizeof start);
    } catch (const EReadError& e) {
        return TStatus::Error(std::string(kHeaderReadError) + std::string(kCrLf) + e.what());
    }
    const TListFormat& format = FormatOf(std::string_view(start, got));
    NewFormat = format.NewFormat;

    try {
        // The reader starts just after the header; a file read past it, or one without a
        // header, starts again from its beginning (which a pipe cannot do: that fails with the
        // system's reason).
        if (format.Header.empty() || got != format.Header.size()) {
            input.Rewind();
            char header[kLongestHeader];
            input.Read(header, format.Header.size());
        }
        format.Read(*this, input, turn);
    } catch (const EReadError& e) {
        // Not a verification file, a damaged one, or a read error: the entries read so far
        // stay.
        return TStatus::Error(std::string(kFileReadError) + fileName + std::string(kCrLf) +
                              e.what());
    } catch (const EConvertError& e) {
        // A hash word that is not hexadecimal.
        return TStatus::Error(std::string(kFileReadError) + fileName + std::string(kCrLf) +
                              e.what());
    } catch (const std::bad_alloc&) {
        // More than the memory the process may have: the file is not read, as after a read
        // error, and the system's reason says why.
        return TStatus::Error(std::string(kFileReadError) + fileName + std::string(kCrLf) +
                              SystemErrorText(ENOMEM));
    }
    ListHashCalculated = true;
    return {};
}

TStatus TVerItemList::WriteNewFormat(const std::string& fileName,
                                     const std::function<void()>& turn) {
    TFd fd = OpenForWriting(fileName);
    try {
        TFileOutput out(fd.Get());
        WriteCurrentFormat(*this, out, turn);
        out.Flush();
    } catch (const EWriteError& e) {
        return TStatus::Error(WriteErrorText(fileName, e.what()));
    }
    if (!fd.Close()) {
        return TStatus::Error(WriteErrorText(fileName, SystemErrorText(errno)));
    }
    return {};
}

TStatus TVerItemList::AppendListHash(const std::string& fileName) {
    const std::optional<TSysPath> path = TSysPath::FromCp1251(fileName);
    if (!path) {
        return TStatus::Error(WriteErrorText(fileName, SystemErrorText(EINVAL)));
    }
    if (!AppendLine(*path, HashLine(ListHash))) {
        return TStatus::Error(WriteErrorText(fileName, SystemErrorText(errno)));
    }
    return {};
}

void TVerItemList::WriteHashedPart(TFileOutput& out, const std::function<void()>& turn) const {
    if (NewFormat) {
        WriteCurrentFormat(*this, out, turn);
    } else {
        WriteOldFormatValues(*this, out);
    }
}

// A file that cannot be created fails with its reason like a write that fails.
TStatus TVerItemList::WriteOldFormat(const std::string& fileName) {
    try {
        TFd fd = OpenForWriting(fileName);
        TFileOutput out(fd.Get());
        WriteOldFormatValues(*this, out);
        out.Flush();
        if (!fd.Close()) {
            throw EWriteError(SystemErrorText(errno));
        }
    } catch (const EWriteError& e) {
        return TStatus::Error(WriteErrorText(fileName, e.what()));
    } catch (const EFileError& e) {
        return TStatus::Error(WriteErrorText(fileName, e.what()));
    }
    return {};
}

TStatus TVerItemList::Write(const std::string& fileName, const std::function<void()>& turn) {
    CreationDate = Now();
    TStatus status = SaveReplacing(fileName, [&](TFileOutput& out) {
        out.StartHash();
        WriteCurrentFormat(*this, out, turn);
        // The list's own hash covers the bytes written so far, hashed as they went out.
        if (!out.EndHash(ListHash)) {
            throw EWriteError(std::string(kMsgListHashError));
        }
        out.WriteLine(HashLine(ListHash));
    });
    if (status) {
        ListHashCalculated = true;
    }
    return status;
}
