#include "util/log.h"

#include "util/cp1251.h"
#include "util/datetime.h"
#include "util/files.h"
#include "util/text.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>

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
    const std::string path = Cp1251ToUtf8(fileName);
    // A link another user may have planted would choose the file this run appends to.
    if (!TrustedLink(path))
        throwLogError(kCannotOpenFile, fileName, EACCES);
    TFd fd = OpenWithoutBlocking(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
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
