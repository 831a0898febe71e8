#include "util/log.h"

#include "util/cp1251.h"
#include "util/datetime.h"
#include "util/files.h"
#include "util/text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
const char kCrLf[] = "\r\n";

std::string headLine(const std::string& caption) {
    return DateTimeToStr(Now()) + "  " + AnsiUpperCase(caption) + kCrLf;
}

// Appends the bytes to the log file, creating it when it does not exist.
void appendToLog(const std::string& fileName, const std::string& bytes) {
    const std::string path = Cp1251ToUtf8(fileName);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        throw EFileError("Cannot open log file " + path + ": " + std::strerror(errno));
    if (!WriteAll(fd, bytes)) {
        const int error = errno;
        ::close(fd);
        throw EFileError("Cannot write log file " + path + ": " + std::strerror(error));
    }
    if (::close(fd) != 0)
        throw EFileError("Cannot close log file " + path + ": " + std::strerror(errno));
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
