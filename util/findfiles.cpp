// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "util/findfiles.h"

#include "util/cp1251.h"
#include "util/fd.h"
#include "util/paths.h"
#include "util/scopeexit.h"
#include "util/text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

struct Entry {
    std::string name;   // CP1251, or the file system's bytes when not representable
    bool representable; // false: CP1251 cannot hold the name
    TDirEntryKind kind; // never Link: a link to a regular file is File, any other link Other
};

bool IsHidden(const Entry& entry) {
    return entry.name.front() == '.';
}

TDirEntryKind KindOfMode(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return TDirEntryKind::Directory;
    case S_IFREG:
        return TDirEntryKind::File;
    case S_IFLNK:
        return TDirEntryKind::Link;
    case S_IFIFO:
        return TDirEntryKind::Fifo;
    case S_IFSOCK:
        return TDirEntryKind::Socket;
    case S_IFCHR:
    case S_IFBLK:
        return TDirEntryKind::Device;
    default:
        return TDirEntryKind::Other;
    }
}

// The entry's kind from its listed type; only an unknown type costs a look at the entry.
TDirEntryKind KindOfEntry(int dirFd, const dirent& ent) {
    switch (ent.d_type) {
    case DT_DIR:
        return TDirEntryKind::Directory;
    case DT_REG:
        return TDirEntryKind::File;
    case DT_LNK:
        return TDirEntryKind::Link;
    case DT_FIFO:
        return TDirEntryKind::Fifo;
    case DT_SOCK:
        return TDirEntryKind::Socket;
    case DT_CHR:
    case DT_BLK:
        return TDirEntryKind::Device;
    case DT_UNKNOWN: { // some file systems do not report the type
        struct stat st {};
        return ::fstatat(dirFd, ent.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? KindOfMode(st.st_mode)
                                                                           : TDirEntryKind::Other;
    }
    default:
        return TDirEntryKind::Other;
    }
}

// A link counts as a file only when it leads to a regular file.
TDirEntryKind Resolved(int dirFd, const char* name, TDirEntryKind kind) {
    if (kind != TDirEntryKind::Link) {
        return kind;
    }
    struct stat st {};
    return ::fstatat(dirFd, name, &st, 0) == 0 && S_ISREG(st.st_mode) ? TDirEntryKind::File
                                                                      : TDirEntryKind::Other;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The directory stream of an open directory descriptor, which then owns it; none for -1.
DirHandle StreamOf(TFd fd) {
    if (fd.Get() < 0) {
        return nullptr;
    }
    DirHandle dir(::fdopendir(fd.Get()));
    if (dir) {
        fd.Release();
    }
    return dir;
}

// Opens a directory; below the starting directory a link is refused, so a directory
// swapped for a link after it was listed is still never followed.
DirHandle OpenDirectory(const TSysPath& path, bool followLink) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    return StreamOf(TFd(::open(path.c_str(), flags)));
}

// The entries of an open directory without "." and "..", sorted by name in byte order. The
// listing is read once and then serves the subdirectory pass and every mask.
std::vector<Entry> ReadEntries(const DirHandle& dir) {
    std::vector<Entry> entries;
    if (!dir) {
        return entries;
    }
    const int fd = ::dirfd(dir.get());
    ForEachDirectoryEntry(fd, [&](std::string_view name, TDirEntryKind kind) {
        std::optional<std::string> cpName = Utf8ToCp1251(name);
        const bool representable = cpName.has_value();
        entries.push_back({representable ? std::move(*cpName) : std::string(name), representable,
                           Resolved(fd, name.data(), kind)});
        return true;
    });
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

std::vector<Entry> ReadDirectory(const TSysPath& path, bool followLink) {
    return ReadEntries(OpenDirectory(path, followLink));
}

// A subdirectory opened through its parent's descriptor: it works whatever the length of the
// full path. Links are refused.
DirHandle OpenSubdirectory(const DirHandle& parent, const std::string& rawName) {
    if (!parent) {
        return nullptr;
    }
    return StreamOf(TFd(::openat(::dirfd(parent.get()), rawName.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW)));
}

// The longest full path the system takes, without its terminating zero.
constexpr size_t kMaxPath = PATH_MAX - 1;

char32_t Unit(char c) {
    return static_cast<unsigned char>(c);
}
char32_t Unit(char32_t c) {
    return c;
}
char32_t FoldAscii(char32_t c) {
    return (c >= U'A' && c <= U'Z') ? c + (U'a' - U'A') : c;
}

// "*" any run, "?" one character, letters compared ignoring ASCII case. Works on CP1251
// bytes and, for names CP1251 cannot hold, on Unicode characters.
template <typename Char>
bool WildcardMatch(std::basic_string_view<Char> name, std::basic_string_view<Char> mask) {
    constexpr size_t none = std::basic_string_view<Char>::npos;
    size_t n = 0;
    size_t m = 0;
    size_t starMask = none; // the last "*" seen, to retry with it taking one more character
    size_t starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && Unit(mask[m]) == U'*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (Unit(mask[m]) == U'?' ||
                                       FoldAscii(Unit(mask[m])) == FoldAscii(Unit(name[n])))) {
            ++m;
            ++n;
        } else if (starMask != none) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && Unit(mask[m]) == U'*') {
        ++m;
    }
    return m == mask.size();
}

// "*.*" is the all-files mask: it also matches a name without a dot.
bool IsAllFilesMask(std::string_view mask) {
    return mask == "*.*";
}

bool EntryMatches(const Entry& entry, std::string_view mask) {
    if (entry.representable) {
        return MatchesMask(entry.name, mask);
    }
    if (IsAllFilesMask(mask)) {
        return true;
    }
    std::u32string unicodeMask;
    for (char c : mask) {
        unicodeMask += Cp1251ToUnicode(static_cast<unsigned char>(c));
    }
    return WildcardMatch<char32_t>(Utf8ToUnicodeLossy(entry.name), unicodeMask);
}

// One search over a tree; the members are the arguments every directory shares.
class Search {
  public:
    Search(std::vector<std::string>& list, const std::string& masks, bool recurse, bool& stop,
           std::vector<TSysPath>* unrepresentable, std::vector<TLongPathFolder>* tooLong,
           const std::function<void()>& turn)
        : list_(list), masks_(SplitMasks(masks)), recurse_(recurse), stop_(stop),
          unrepresentable_(unrepresentable), tooLong_(tooLong), turn_(turn) {}

    void Run(const std::string& directory, bool isStart) {
        const std::string dir = ExcludeTrailingSlash(directory);
        const std::optional<TSysPath> sysDir = TSysPath::FromCp1251(dir);
        if (!sysDir) { // a name with a zero byte names no folder
            return;
        }
        std::vector<Entry> entries = ReadDirectory(*sysDir, isStart);
        SearchSubdirectories(dir, *sysDir, entries);
        CollectFiles(dir, *sysDir, entries);
    }

  private:
    // The ";"-separated masks, blanks trimmed; an empty mask ends the list.
    static std::vector<std::string> SplitMasks(std::string masks) {
        std::vector<std::string> split;
        for (std::string mask = TrimSpaces(TextBefore(masks, ";")); !mask.empty();
             masks = TextAfter(masks, ";"), mask = TrimSpaces(TextBefore(masks, ";"))) {
            split.push_back(mask);
        }
        return split;
    }

    // True when the entry's full path would pass the system's limit. A CP1251 character takes
    // at most three bytes in UTF-8, so most names need no conversion to tell.
    static bool PastPathLimit(const TSysPath& dir, const Entry& entry) {
        if (dir.View().size() + 1 + 3 * entry.name.size() <= kMaxPath) {
            return false;
        }
        return JoinPath(dir.View(), RawName(entry)).size() > kMaxPath;
    }

    static std::string RawName(const Entry& entry) {
        return entry.representable ? Cp1251ToUtf8(entry.name) : entry.name;
    }

    // Subdirectories first, depth first; hidden ones and links are not entered.
    void SearchSubdirectories(const std::string& dir, const TSysPath& sysDir,
                              const std::vector<Entry>& entries) {
        for (const Entry& entry : entries) {
            if (stop_) {
                return;
            }
            if (IsHidden(entry)) {
                continue;
            }
            Turn();
            if (!recurse_ || entry.kind != TDirEntryKind::Directory) {
                continue;
            }
            if (PastPathLimit(sysDir, entry)) {
                ReportTooLong(sysDir, RawName(entry));
            } else if (entry.representable) {
                Run(JoinPath(dir, entry.name), false);
            } else {
                Report(sysDir, entry.name);
            }
        }
    }

    // A subdirectory past the path limit: its files, and those below it when searching
    // subdirectories, are counted through descriptors and reported as left out.
    void ReportTooLong(const TSysPath& sysDir, const std::string& rawName) {
        if (tooLong_ == nullptr) {
            return;
        }
        const DirHandle parent = OpenDirectory(sysDir, true);
        const int files = CountFiles(OpenSubdirectory(parent, rawName));
        if (files > 0) {
            tooLong_->push_back({TSysPath::FromSystem(JoinPath(sysDir.View(), rawName)), files});
        }
    }

    int CountFiles(const DirHandle& dir) {
        const std::vector<Entry> entries = ReadEntries(dir);
        int files = CountMatching(entries);
        for (const Entry& entry : entries) {
            if (stop_) {
                break;
            }
            if (recurse_ && entry.kind == TDirEntryKind::Directory && !IsHidden(entry)) {
                Turn();
                files += CountFiles(OpenSubdirectory(dir, RawName(entry)));
            }
        }
        return files;
    }

    // The files of a listing that the masks would collect, each once.
    int CountMatching(const std::vector<Entry>& entries) const {
        int files = 0;
        for (const Entry& entry : entries) {
            if (entry.kind != TDirEntryKind::File) {
                continue;
            }
            if (std::any_of(masks_.begin(), masks_.end(), [&entry](const std::string& mask) {
                    return EntryMatches(entry, mask);
                })) {
                ++files;
            }
        }
        return files;
    }

    // Then the directory's own files, mask by mask; a file matching two masks is added
    // twice. An empty mask ends the mask list.
    void CollectFiles(const std::string& dir, const TSysPath& sysDir,
                      const std::vector<Entry>& entries) {
        std::vector<bool> reported(entries.size(), false);
        int tooLongHere = 0; // files whose full path would pass the limit
        const TScopeExit reportTooLong([&] {
            if (tooLongHere > 0 && tooLong_ != nullptr) {
                tooLong_->push_back({sysDir, tooLongHere});
            }
        });
        for (const std::string& mask : masks_) {
            for (size_t i = 0; i < entries.size(); ++i) {
                if (stop_) {
                    return;
                }
                const Entry& entry = entries[i];
                if (!EntryMatches(entry, mask)) {
                    continue;
                }
                Turn();
                if (entry.kind != TDirEntryKind::File) {
                    continue;
                }
                if (PastPathLimit(sysDir, entry)) {
                    if (!reported[i]) {
                        reported[i] = true;
                        ++tooLongHere;
                    }
                } else if (entry.representable) {
                    list_.push_back(JoinPath(dir, entry.name));
                } else if (!reported[i]) {
                    reported[i] = true;
                    Report(sysDir, entry.name);
                }
            }
        }
    }

    void Report(const TSysPath& sysDir, const std::string& rawName) {
        if (unrepresentable_ != nullptr) {
            unrepresentable_->push_back(TSysPath::FromSystem(JoinPath(sysDir.View(), rawName)));
        }
    }

    std::vector<std::string>& list_;
    const std::vector<std::string> masks_; // a copy: events run during the search must not
                                           // change it
    bool recurse_;
    bool& stop_;
    std::vector<TSysPath>* unrepresentable_;
    std::vector<TLongPathFolder>* tooLong_;
    const std::function<void()>& turn_;

    void Turn() const {
        if (turn_) {
            turn_();
        }
    }
};

} // namespace

int ForEachDirectoryEntry(int dirFd, const TDirEntryVisitor& visit) {
    // A stream of its own on a duplicate, so that closing it leaves the caller's descriptor
    // open; the duplicate shares the read position, which the reader sets to the start.
    TDirectoryReader reader(TFd(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0)));
    std::string_view name;
    TDirEntryKind kind{};
    while (reader.Next(name, kind)) {
        if (!visit(name, kind)) {
            return 0;
        }
    }
    return reader.Error();
}

TDirectoryReader::TDirectoryReader(TFd fd) {
    if (fd.Get() < 0) {
        Failure = errno != 0 ? errno : EBADF; // why the descriptor could not be had
        return;
    }
    Dir = ::fdopendir(fd.Get());
    if (Dir == nullptr) {
        Failure = errno;
        return;
    }
    fd.Release();
    ::rewinddir(Dir);
}

TDirectoryReader::~TDirectoryReader() {
    if (Dir != nullptr) {
        ::closedir(Dir);
    }
}

TDirectoryReader::TDirectoryReader(TDirectoryReader&& other) noexcept
    : Dir(std::exchange(other.Dir, nullptr)), Failure(other.Failure) {}

TDirectoryReader& TDirectoryReader::operator=(TDirectoryReader&& other) noexcept {
    if (this != &other) {
        if (Dir != nullptr) {
            ::closedir(Dir);
        }
        Dir = std::exchange(other.Dir, nullptr);
        Failure = other.Failure;
    }
    return *this;
}

int TDirectoryReader::Fd() const {
    return Dir != nullptr ? ::dirfd(Dir) : -1;
}

bool TDirectoryReader::Next(std::string_view& name, TDirEntryKind& kind) {
    if (Dir == nullptr || Failure != 0) {
        return false;
    }
    while (true) {
        errno = 0; // the end of the listing and a failure both return null
        const dirent* ent = ::readdir(Dir);
        if (ent == nullptr) {
            Failure = errno;
            return false;
        }
        name = ent->d_name;
        if (name != "." && name != "..") {
            kind = KindOfEntry(::dirfd(Dir), *ent);
            return true;
        }
    }
}

bool MatchesMask(std::string_view name, std::string_view mask) {
    return IsAllFilesMask(mask) || WildcardMatch<char>(name, mask);
}

void FindFiles(std::vector<std::string>& list, const std::string& directory,
               const std::string& masks, bool recurse, bool& stop,
               std::vector<TSysPath>* unrepresentable, std::vector<TLongPathFolder>* tooLong,
               const std::function<void()>& turn) {
    stop = false;
    Search(list, masks, recurse, stop, unrepresentable, tooLong, turn).Run(directory, true);
}
