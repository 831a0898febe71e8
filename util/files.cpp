#include "util/files.h"

#include "util/cp1251.h"
#include "util/paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<std::string> SystemPath(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    return Cp1251ToUtf8(path);
}

TFd OpenWithoutBlocking(const std::string& utf8Path, int flags, mode_t mode) {
    return TFd(::open(utf8Path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode));
}

bool ResumeBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags != -1 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1;
}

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
    TFd fd = OpenWithoutBlocking(Cp1251ToUtf8(fileName), O_WRONLY | O_APPEND | O_CREAT);
    if (fd.Get() < 0) {
        return false;
    }
    // One write of the whole line keeps the line in one piece in the file.
    const bool written = WriteAll(fd.Get(), line + "\r\n");
    // A failed close can mean the data never reached the file (say, on a full network disk).
    const bool closed = fd.Close();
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
    struct stat dir {};
    if (::stat(OpenableDirectoryOf(utf8Path).c_str(), &dir) != 0) {
        return false;
    }
    const bool othersMayWrite =
        (dir.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (dir.st_uid != ::geteuid() && dir.st_uid != 0);
    return !othersMayWrite;
}
