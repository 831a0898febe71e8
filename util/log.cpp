#include "util/log.h"

#include "util/ansi.h"
#include "util/cp1251.h"
#include "util/datetime.h"
#include "util/files.h"
#include "util/text.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
const char kCrLf[] = "\r\n";

std::string headLine(const std::string& caption) {
    return DateTimeToStr(Now()) + "  " + AnsiUpperCase(caption) + kCrLf;
}

// The failure as the file layer reports it: a CP1251 text naming the file and the reason.
[[noreturn]] void throwLogError(const char* utf8Failure, const std::string& fileName, int error) {
    throw EFileError(Ansi(utf8Failure) + fileName + ": " + SystemErrorText(error));
}

// Appends the bytes to the log file, creating it when it does not exist. Opened without
// blocking, so that a FIFO nobody reads fails at once instead of holding the program;
// the writes then block as usual, so that a slow reader does not lose an entry.
void appendToLog(const std::string& fileName, const std::string& bytes) {
    const std::string path = Cp1251ToUtf8(fileName);
    // A link another user may have planted would choose the file this run appends to.
    if (!TrustedLink(path))
        throwLogError("Не удается открыть файл ", fileName, EACCES);
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0)
        throwLogError("Не удается открыть файл ", fileName, errno);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1 || !WriteAll(fd, bytes)) {
        const int error = errno;
        ::close(fd);
        throwLogError("Ошибка записи в файл ", fileName, error);
    }
    if (::close(fd) != 0)
        throwLogError("Ошибка записи в файл ", fileName, errno);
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
