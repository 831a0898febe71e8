#include "util/files.h"

#include "util/cp1251.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

std::string SystemErrorText(int error) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may be in the user's language (UTF-8).
    return Utf8ToCp1251Lossy(strerror_r(error, buffer, sizeof buffer));
}

bool AppendLine(const std::string& fileName, const std::string& line) {
    const std::string path = Cp1251ToUtf8(fileName);
    // Non-blocking open: a FIFO without a reader fails at once instead of hanging.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        return false;
    }
    // One write of the whole line keeps the line in one piece in the file.
    const bool written = WriteAll(fd, line + "\r\n");
    // A failed close can mean the data never reached the file (say, on a full network disk).
    const bool closed = ::close(fd) == 0;
    return written && closed;
}

bool FileExists(const std::string& fileName) {
    struct stat st {};
    return ::stat(Cp1251ToUtf8(fileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& dirName) {
    struct stat st {};
    return ::stat(Cp1251ToUtf8(dirName).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool TrustedLink(const std::string& utf8Path) {
    struct stat link {};
    if (::lstat(utf8Path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) ||
        link.st_uid == ::geteuid()) {
        return true;
    }
    const size_t slash = utf8Path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : utf8Path.substr(0, slash);
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) {
        return false;
    }
    const bool othersMayWrite =
        (dir.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (dir.st_uid != ::geteuid() && dir.st_uid != 0);
    return !othersMayWrite;
}
