#include "core/newfiles.h"

#include "core/addname.h"
#include "util/cp1251.h"
#include "util/fd.h"
#include "util/findfiles.h"
#include "util/paths.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr int kTurnEvery = 1024;
// The longest full path the system takes, without its terminating zero.
constexpr size_t kMaxPath = PATH_MAX - 1;

// Hash and equality that let string views look up strings without building one.
struct TTextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TNameSet = std::unordered_set<std::string_view, TTextHash, std::equal_to<>>;

// The parts of a resolved entry; none when the path names no file in a folder: it is not
// absolute, holds a zero byte (it would name another file), or ends in "/", "." or "..".
std::optional<TPathParts> EntryParts(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const TPathParts parts = SplitPath(path);
    if (parts.Name.empty() || parts.Name == "." || parts.Name == "..") {
        return std::nullopt;
    }
    return parts;
}

// An absolute folder without "." segments and doubled "/", which name nothing else on
// Linux; ".." stays, since the system takes it after following links.
std::string CleanFolder(std::string_view folder) {
    std::string clean;
    clean.reserve(folder.size());
    size_t start = 0;
    while (start < folder.size()) {
        size_t end = folder.find('/', start);
        if (end == std::string_view::npos) {
            end = folder.size();
        }
        const std::string_view segment = folder.substr(start, end - start);
        if (!segment.empty() && segment != ".") {
            clean += '/';
            clean += segment;
        }
        start = end + 1;
    }
    return clean.empty() ? std::string(1, '/') : clean;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

struct TFolderId {
    dev_t Device = 0;
    ino_t Inode = 0;
    bool operator==(const TFolderId&) const = default;
};
struct TFolderIdHash {
    size_t operator()(const TFolderId& id) const {
        return std::hash<uint64_t>{}(static_cast<uint64_t>(id.Inode) * 0x9E3779B97F4A7C15ull ^
                                     static_cast<uint64_t>(id.Device));
    }
};

// The folder opened as the check opens the files in it (links followed), with its identity.
struct TOpenFolder {
    TFd Fd;
    TFolderId Id;
};
std::optional<TOpenFolder> OpenFolder(const std::string& utf8Path) {
    TFd fd(::open(utf8Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0) {
        return std::nullopt;
    }
    return TOpenFolder{std::move(fd), {st.st_dev, st.st_ino}};
}

// One folder as the entries write it; several texts may name one folder.
struct TFolderText {
    std::string_view Text; // CP1251, viewing the first entry's resolved path
    bool Relative = false; // the first entry writing it this way is relative
    int Folder = -1;       // index in the watched folders; -1 when it cannot be opened
};

// One watched folder, read once.
struct TFolder {
    std::string Path;     // CP1251, as the first entry in list order lying in it writes it
    std::string Utf8Path; // the same, as the file system takes it
    TFolderId Id;
    bool Relative = false; // that entry is relative
    TNameSet Names;        // UTF-8 names of the files the entries and excluded paths name
};

class TSearch {
  public:
    TSearch(const TVerItemList& list, TNewFilesObserver& observer)
        : List(list), Observer(observer) {}

    TNewFilesResult Run(const std::vector<std::string>& excluded) {
        if (GroupEntries() && OpenFolders() && CollectNames()) {
            Exclude(excluded);
            ReadFolders();
        }
        std::sort(Result.Files.begin(), Result.Files.end(),
                  [](const TNewFile& a, const TNewFile& b) { return a.ListName < b.ListName; });
        std::sort(Result.Unrepresentable.begin(), Result.Unrepresentable.end());
        return std::move(Result);
    }

  private:
    // One turn; false when the observer asks to stop, which the result then says.
    bool Turn() {
        Observer.Turn();
        Result.Stopped = Observer.StopRequested();
        return !Result.Stopped;
    }
    // Counts one unit of work and turns after every kTurnEvery.
    bool Step() { return ++Steps % kTurnEvery != 0 || Turn(); }

    // Every entry's resolved path split into its folder's text and its name, the texts kept
    // once each in the order of their first entries.
    bool GroupEntries() {
        std::unordered_map<std::string_view, int, TTextHash, std::equal_to<>> textIndex;
        std::string resolved;
        int lastText = -1; // entries of one folder mostly follow each other
        Entries.reserve(static_cast<size_t>(List.Count()));
        for (int i = 0; i < List.Count(); ++i) {
            if (!Step()) {
                return false;
            }
            const std::string& fileName = List.Strings(i);
            const bool relative = !fileName.empty() && fileName.front() == '.';
            // Resolved as TVerItem::ResolvePath does, into one buffer.
            std::string_view path = fileName;
            if (relative) {
                resolved.assign(List.BaseDir);
                resolved.append(fileName, 1);
                path = resolved;
            }
            const std::optional<TPathParts> split = EntryParts(path);
            if (!split) {
                continue;
            }
            if (lastText < 0 || Texts[static_cast<size_t>(lastText)].Text != split->Directory) {
                auto found = textIndex.find(split->Directory);
                if (found == textIndex.end()) {
                    const std::string_view text = Keep(split->Directory);
                    found = textIndex.emplace(text, static_cast<int>(Texts.size())).first;
                    Texts.push_back({text, relative});
                }
                lastText = found->second;
            }
            Entries.push_back({lastText, EntryName(fileName, split->Name)});
        }
        return true;
    }

    // Each folder text opened once; texts naming one folder share it, and the first of them,
    // whose first entry comes first in the list, decides how the folder is written.
    bool OpenFolders() {
        for (TFolderText& text : Texts) {
            if (!Turn()) {
                return false;
            }
            const std::optional<TOpenFolder> open = OpenFolder(Cp1251ToUtf8(text.Text));
            if (!open) {
                continue;
            }
            const auto [found, added] =
                FolderOfId.emplace(open->Id, static_cast<int>(Folders.size()));
            if (added) {
                TFolder& folder = Folders.emplace_back();
                folder.Path = CleanFolder(text.Text);
                // The relative name must stay the base directory's text followed by the rest.
                if (text.Relative && !folder.Path.starts_with(List.BaseDir)) {
                    folder.Path = text.Text;
                }
                folder.Utf8Path = Cp1251ToUtf8(folder.Path);
                folder.Id = open->Id;
                folder.Relative = text.Relative;
            }
            text.Folder = found->second;
        }
        return true;
    }

    bool CollectNames() {
        for (const TEntryName& entry : Entries) {
            if (!Step()) {
                return false;
            }
            const int folder = Texts[static_cast<size_t>(entry.Text)].Folder;
            if (folder >= 0) {
                Folders[static_cast<size_t>(folder)].Names.insert(entry.Name);
            }
        }
        return true;
    }

    // An excluded path counts as written and as its links lead, so that a log named through
    // a link is not reported where it really lies.
    void Exclude(const std::vector<std::string>& excluded) {
        for (const std::string& path : excluded) {
            const std::string utf8Path = Cp1251ToUtf8(path);
            ExcludeUtf8(utf8Path);
            if (const std::unique_ptr<char, decltype(&std::free)> real(
                    ::realpath(utf8Path.c_str(), nullptr), &std::free);
                real) {
                ExcludeUtf8(real.get());
            }
        }
    }

    void ExcludeUtf8(std::string_view utf8Path) {
        const std::optional<TOpenFolder> open = OpenFolder(OpenableDirectoryOf(utf8Path));
        if (!open) {
            return;
        }
        if (const auto found = FolderOfId.find(open->Id); found != FolderOfId.end()) {
            Folders[static_cast<size_t>(found->second)].Names.insert(Keep(NameOf(utf8Path)));
        }
    }

    void ReadFolders() {
        const int count = static_cast<int>(Folders.size());
        for (int i = 0; i < count; ++i) {
            const TFolder& folder = Folders[static_cast<size_t>(i)];
            Observer.FolderStarting(i, count, folder.Path);
            if (!Turn()) {
                return;
            }
            // Opened again: the folder may have been replaced since its identity was taken.
            const std::optional<TOpenFolder> open = OpenFolder(folder.Utf8Path);
            if (!open || open->Id != folder.Id) {
                continue;
            }
            ForEachDirectoryEntry(open->Fd.Get(), [&](std::string_view name, TDirEntryKind kind) {
                if (!Step()) {
                    return false;
                }
                if (kind == TDirEntryKind::File && name.front() != '.' &&
                    !folder.Names.contains(name)) {
                    Report(folder, name);
                }
                return true;
            });
            if (Result.Stopped) {
                return;
            }
        }
    }

    void Report(const TFolder& folder, std::string_view utf8Name) {
        if (folder.Utf8Path.size() + 1 + utf8Name.size() > kMaxPath) {
            return; // the check could not open it under this name either
        }
        const std::optional<std::string> name = Utf8ToCp1251(utf8Name);
        if (!name) {
            Result.Unrepresentable.push_back(JoinPath(folder.Utf8Path, utf8Name));
            return;
        }
        TNewFile file{JoinPath(folder.Path, *name), {}};
        if (folder.Relative) {
            file.ListName = RelativeName(file.Path, List.BaseDir);
        }
        if (file.ListName.empty()) {
            file.ListName = file.Path;
        }
        Result.Files.push_back(std::move(file));
    }

    // The entry's name as the file system takes it. The name ends the resolved path, so it
    // is viewed in the entry's own text unless it reaches into the base directory; only a
    // name beyond ASCII is converted.
    std::string_view EntryName(const std::string& fileName, std::string_view name) {
        std::string_view kept = std::string_view(fileName).substr(
            fileName.size() - std::min(fileName.size(), name.size()));
        if (kept != name) {
            kept = Keep(name);
        }
        return IsAscii(kept) ? kept : Keep(Cp1251ToUtf8(kept));
    }

    // A copy that lives as long as the search.
    std::string_view Keep(std::string_view text) { return Kept.emplace_back(text); }

    struct TEntryName {
        int Text;              // index in Texts
        std::string_view Name; // UTF-8
    };

    const TVerItemList& List;
    TNewFilesObserver& Observer;
    TNewFilesResult Result;
    unsigned Steps = 0;
    std::deque<std::string> Kept;
    std::vector<TFolderText> Texts;
    std::vector<TEntryName> Entries;
    std::vector<TFolder> Folders;
    std::unordered_map<TFolderId, int, TFolderIdHash> FolderOfId;
};

} // namespace

TNewFilesResult FindNewFiles(const TVerItemList& list, const std::vector<std::string>& excluded,
                             TNewFilesObserver& observer) {
    return TSearch(list, observer).Run(excluded);
}

int NewFilesTurnEvery() {
    return kTurnEvery;
}
