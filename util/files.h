#pragma once
// Small file operations shared by the core and the window.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A file that cannot be opened, created or written where the program passes the failure on.
class EFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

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
