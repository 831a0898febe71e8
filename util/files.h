#pragma once
// Small file operations shared by the core and the window.
#include "util/ansitext.h"
#include "util/fd.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// The beginnings of the messages about a file that cannot be used; the file's name follows.
inline constexpr std::string_view kCannotOpenFile = Cp1251Text<"Не удается открыть файл ">;
inline constexpr std::string_view kCannotCreateFile = Cp1251Text<"Не удается создать файл ">;
inline constexpr std::string_view kFileReadError = Cp1251Text<"Ошибка чтения из файла ">;
inline constexpr std::string_view kFileWriteError = Cp1251Text<"Ошибка записи в файл ">;
// Why a name that must be a regular file cannot be used.
inline constexpr std::string_view kNotRegularFile = Cp1251Text<"Не является обычным файлом">;

// A file that cannot be opened, created or written where the program passes the failure on.
class EFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The file-system (UTF-8) name of a CP1251 path; none when the path holds a zero byte, which
// would cut the name short and so name another file.
std::optional<std::string> SystemPath(std::string_view path);

// Opens the file (UTF-8 path) with `flags` plus O_CLOEXEC and O_NONBLOCK: a FIFO with nobody
// at its other end then fails at once (or reads as empty) instead of holding the program.
// The descriptor is -1, with errno set, when the file cannot be opened. Reads and writes of
// a regular file do not block anyway; what must wait for a slow reader calls ResumeBlocking.
TFd OpenWithoutBlocking(const std::string& utf8Path, int flags, mode_t mode = 0666);
// Clears O_NONBLOCK on an open descriptor; false with errno set when it cannot.
bool ResumeBlocking(int fd);

// Writes all of `data`, resuming after short writes and interruptions; false with errno set.
bool WriteAll(int fd, std::string_view data);

// The system's text for an errno value, as a CP1251 text for messages.
std::string SystemErrorText(int error);

// Appends the line and CR LF to the file (CP1251 path), creating it if needed.
bool AppendLine(const std::string& fileName, const std::string& line);

// False for a symbolic link (UTF-8 path, the last component) that another user may have
// planted: one the running user does not own, standing in a folder that another user may
// write. Writing through such a link would let that user choose which file the program
// overwrites. Anything that is not a link, and a missing path, is true.
bool TrustedLink(const std::string& utf8Path);

// File-system queries on CP1251 names.
bool FileExists(const std::string& fileName);     // any non-directory entry
bool DirectoryExists(const std::string& dirName); // a directory (links followed)
