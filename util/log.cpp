#include "util/log.h"

#include "util/cp1251.h"
#include "util/datetime.h"
#include "util/files.h"
#include "util/text.h"

#include <cerrno>
#include <fcntl.h>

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

// Appends the bytes to the log file, creating it when it does not exist. Opened without
// blocking, so that a FIFO nobody reads fails at once instead of holding the program;
// the writes then block as usual, so that a slow reader does not lose an entry.
void appendToLog(const std::string& fileName, const std::string& bytes) {
    const std::string path = Cp1251ToUtf8(fileName);
    // A link another user may have planted would choose the file this run appends to.
    if (!TrustedLink(path))
        throwLogError(kCannotOpenFile, fileName, EACCES);
    TFd fd = OpenWithoutBlocking(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd.Get() < 0)
        throwLogError(kCannotOpenFile, fileName, errno);
    if (!ResumeBlocking(fd.Get()) || !WriteAll(fd.Get(), bytes))
        throwLogError(kFileWriteError, fileName, errno);
    if (!fd.Close())
        throwLogError(kFileWriteError, fileName, errno);
}
} // namespace

std::string FormatLogEntry(const std::string& caption, const std::string& text) {
    return headLine(caption) + text + kCrLf + kCrLf;
}

std::string FormatLogListEntry(const std::string& caption, const std::vector<std::string>& lines) {
    std::string entry = headLine(caption);
    for (const auto& line : lines)
        entry += line + kCrLf;
    return entry + kCrLf;
}

void LogMsg(const std::string& fileName, const std::string& caption, const std::string& text) {
    appendToLog(fileName, FormatLogEntry(caption, text));
}

void LogMsgList(const std::string& fileName, const std::string& caption,
                const std::vector<std::string>& lines) {
    appendToLog(fileName, FormatLogListEntry(caption, lines));
}
