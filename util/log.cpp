// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "util/log.h"

#include "util/cp1251.h"
#include "util/datetime.h"
#include "util/files.h"
#include "util/text.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <pthread.h>

namespace {
const char kCrLf[] = "\r\n";

std::string headLine(const std::string& caption) {
    return DateTimeToStr(Now()) + "  " + AnsiUpperCase(caption) + kCrLf;
}

// The failure as the file layer reports it: a CP1251 text naming the file and the reason.
[[noreturn]] void throwLogError(std::string_view failure, const std::string& fileName, int error) {
    std::string text(failure);
    text += fileName;
    text += ": ";
    text += SystemErrorText(error);
    throw EFileError(text);
}

// The signals that end a program politely (kill, Ctrl+C, a closed terminal). Held while a log
// entry is appended, so that an entry is never cut short, and acted on once it is whole.
constexpr int kHeldSignals[] = {SIGTERM, SIGINT, SIGHUP};
std::atomic<int> entriesBeingAppended{0};
std::atomic<int> deferredSignal{0};

// Ends the process by the signal, as it would have ended without the handler below.
void endBySignal(int signal) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal);
}

// The appending thread blocks the signals, but the kernel may hand a signal for the process to
// any other thread: there it is kept for the appending thread, which acts on it when done.
extern "C" void deferWhileAppending(int signal) {
    deferredSignal.store(signal);
    if (entriesBeingAppended.load() == 0)
        endBySignal(signal);
}

// Installs the handler for each signal that would end the process as it stands; a signal
// the process ignores (say, SIGHUP under nohup) or handles itself is left as it is.
void installDeferringHandlers() {
    for (const int signal : kHeldSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
            current.sa_handler != SIG_DFL)
            continue;
        struct sigaction deferring {};
        deferring.sa_handler = &deferWhileAppending;
        deferring.sa_flags = SA_RESTART;
        sigemptyset(&deferring.sa_mask);
        for (const int held : kHeldSignals)
            sigaddset(&deferring.sa_mask, held);
        ::sigaction(signal, &deferring, nullptr);
    }
}

// Holds the signals for its lifetime; a signal that came meanwhile ends the process when the
// last entry being appended is whole.
class TSignalsHeld {
  public:
    TSignalsHeld() {
        static std::once_flag installed;
        std::call_once(installed, &installDeferringHandlers);
        entriesBeingAppended.fetch_add(1);
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : kHeldSignals)
            sigaddset(&held, signal);
        ::pthread_sigmask(SIG_BLOCK, &held, &Saved);
    }
    ~TSignalsHeld() {
        // A signal sent to this thread meanwhile is handed to the handler here, and kept.
        ::pthread_sigmask(SIG_SETMASK, &Saved, nullptr);
        if (entriesBeingAppended.fetch_sub(1) == 1) {
            if (const int signal = deferredSignal.exchange(0))
                endBySignal(signal);
        }
    }
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;

  private:
    sigset_t Saved{};
};

// An entry larger than this goes to the file in several writes; a smaller one in one write,
// which keeps it whole between the entries of other programs appending to the same log.
constexpr size_t kLogWriteSize = 1024 * 1024;

// Collects an entry's pieces and writes them to the log in large writes.
class TLogWriter {
  public:
    explicit TLogWriter(int fd) : Fd(fd) {}
    // False when the system refused a write (errno says why).
    bool Write(std::string_view piece) {
        if (Pending.size() + piece.size() <= kLogWriteSize) {
            Pending += piece;
            return true;
        }
        // A piece too large for the buffer is written as it is, after what came before it.
        if (!Flush())
            return false;
        if (piece.size() >= kLogWriteSize)
            return WriteAll(Fd, piece);
        Pending = piece;
        return true;
    }
    bool Flush() {
        const bool written = Pending.empty() || WriteAll(Fd, Pending);
        Pending.clear();
        return written;
    }

  private:
    int Fd;
    std::string Pending;
};

// Appends the entry that `entry` writes to the log file, creating it when it does not exist.
// Opened without blocking, so that a FIFO nobody reads fails at once instead of holding the
// program; the writes then block as usual, so that a slow reader does not lose an entry.
void appendToLog(const std::string& fileName,
                 const std::function<void(const TTextSink& out)>& entry) {
    const TSignalsHeld held;
    // A link another user may have planted would choose the file this run appends to: the
    // file is decided once, and opened through the folder that was looked at.
    const std::optional<TFolderEntry> log = WritePlaceOfName(fileName, TDanglingLink::CreateTarget);
    if (!log)
        throwLogError(kCannotOpenFile, fileName, errno);
    TFd fd = log->Open(O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd.Get() < 0)
        throwLogError(kCannotOpenFile, fileName, errno);
    if (!ResumeBlocking(fd.Get()))
        throwLogError(kFileWriteError, fileName, errno);
    TLogWriter writer(fd.Get());
    int error = 0; // of the first write that failed; the rest of the entry is not written
    entry([&](std::string_view piece) {
        if (error == 0 && !writer.Write(piece))
            error = errno;
    });
    if (error == 0 && !writer.Flush())
        error = errno;
    if (error != 0)
        throwLogError(kFileWriteError, fileName, error);
    if (!fd.Close())
        throwLogError(kFileWriteError, fileName, errno);
}
} // namespace

void WriteLogEntry(const std::string& caption, std::string_view text, const TTextSink& out) {
    out(headLine(caption));
    out(text);
    out(kCrLf);
    out(kCrLf);
}

void WriteLogListEntry(const std::string& caption, const TLineSource& lines, const TTextSink& out) {
    out(headLine(caption));
    lines([&](TLine line) {
        for (const std::string_view piece : line)
            out(piece);
        out(kCrLf);
    });
    out(kCrLf);
}

std::string FormatLogEntry(const std::string& caption, const std::string& text) {
    std::string entry;
    WriteLogEntry(caption, text, [&](std::string_view piece) { entry += piece; });
    return entry;
}

std::string FormatLogListEntry(const std::string& caption, const std::vector<std::string>& lines) {
    std::string entry;
    WriteLogListEntry(caption, LinesOf(lines), [&](std::string_view piece) { entry += piece; });
    return entry;
}

void LogMsg(const std::string& fileName, const std::string& caption, const std::string& text) {
    appendToLog(fileName, [&](const TTextSink& out) { WriteLogEntry(caption, text, out); });
}

void LogMsgList(const std::string& fileName, const std::string& caption,
                const std::vector<std::string>& lines) {
    LogMsgLines(fileName, caption, LinesOf(lines));
}

void LogMsgLines(const std::string& fileName, const std::string& caption,
                 const TLineSource& lines) {
    appendToLog(fileName, [&](const TTextSink& out) { WriteLogListEntry(caption, lines, out); });
}
