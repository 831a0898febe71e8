// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "core/newfiles.h"

#include "core/addname.h"
#include "core/newfolders.h"
#include "util/ansitext.h"
#include "util/cp1251.h"
#include "util/fd.h"
#include "util/files.h"
#include "util/findfiles.h"
#include "util/paths.h"

#include <algorithm>
#include <cerrno>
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
constexpr int kMaxDepth = 128;
// Why a folder that is not the one the entries lie in is unchecked.
constexpr std::string_view kChangedMeanwhile = Cp1251Text<"изменилась во время поиска">;
// Why a folder nested deeper than kMaxDepth is unchecked.
constexpr std::string_view kTooDeep = Cp1251Text<"вложенность глубже 128 уровней">;
static_assert(kMaxDepth == 128, "kTooDeep names the depth");

using namespace NNewFiles;

// One folder being read below a watched folder, or the watched folder itself.
struct TFrame {
    TDirectoryReader Reader;
    std::string Path;                   // CP1251, as new entries in it are written
    TSysPath SysPath;                   // the same, as the file system takes it
    bool Representable = true;          // CP1251 can write Path
    bool AllNew = false;                // a new folder: everything in it is new
    const TNameSet* Names = nullptr;    // names in it that are never new
    const TNameSet* WayNames = nullptr; // names of links on the way to watched folders
    int Depth = 0;                      // levels below the watched folder
};

// One folder as the entries write it; several texts may name one folder.
struct TFolderText {
    std::string_view Text; // CP1251, viewing the first entry's resolved path
    bool Relative = false; // the first entry writing it this way is relative
    bool Passed = false;   // an entry lying in it has just passed the check
    int Folder = -1;       // index in the watched folders; -1 when it cannot be opened
};

// One watched folder, read once.
struct TFolder {
    std::string Path; // CP1251, as the first entry in list order lying in it writes it
    TSysPath SysPath; // the same, as the file system takes it
    TFolderId Id;
    bool Relative = false; // that entry is relative
    TNameSet Names;        // UTF-8 names of the files the entries and excluded paths name
    TNameSet Passed;       // UTF-8 names of the entries that have just passed the check
};

class TSearch {
  public:
    TSearch(const TVerItemList& list, TNewFilesObserver& observer, TEntryStates states)
        : List(list), Observer(observer), States(states) {}

    TNewFilesResult Run(const std::vector<std::string>& excluded) {
        if (GroupEntries() && OpenFolders() && CollectNames()) {
            CollectWayNames();
            Exclude(excluded);
            ReadFolders();
        }
        std::sort(Result.Files.begin(), Result.Files.end(),
                  [](const TNewFile& a, const TNewFile& b) { return a.ListName < b.ListName; });
        SortUnrepresentable();
        SortUnchecked();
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

    bool PassedCheck(int index) const {
        const TVerItem& item = List.Items(index);
        return States == TEntryStates::JustChecked && item.Checked && item.CheckPassed;
    }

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
            const bool passed = PassedCheck(i);
            Texts[static_cast<size_t>(lastText)].Passed |= passed;
            Entries.push_back({lastText, EntryName(fileName, split->Name), passed});
        }
        return true;
    }

    // How a folder is written in its new files' paths: cleaned, unless a relative entry's base
    // directory would then no longer begin it.
    std::string FolderPath(const TFolderText& text) const {
        std::string path = CleanFolder(text.Text);
        if (text.Relative && !path.starts_with(List.BaseDir)) {
            path = text.Text;
        }
        return path;
    }

    // Each folder text opened once; texts naming one folder share it, and the first of them,
    // whose first entry comes first in the list, decides how the folder is written.
    bool OpenFolders() {
        for (TFolderText& text : Texts) {
            if (!Turn()) {
                return false;
            }
            // A text with a zero byte names no folder, as its entries name no file.
            const std::optional<TSysPath> path = TSysPath::FromCp1251(text.Text);
            const TOpenFolder open =
                path ? OpenFolder(*path, O_PATH) : TOpenFolder{TFd(), {}, ENOENT};
            if (open.Error != 0) {
                CannotOpen(FolderPath(text), text.Passed, open.Error);
                continue;
            }
            const auto [found, added] =
                FolderOfId.emplace(open.Id, static_cast<int>(Folders.size()));
            if (added) {
                MarkWayTo(open.Fd.Get(), open.Id);
                TFolder& folder = Folders.emplace_back();
                folder.Path = FolderPath(text);
                folder.SysPath = TSysPath::FromCp1251(folder.Path).value();
                folder.Id = open.Id;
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
            const int index = Texts[static_cast<size_t>(entry.Text)].Folder;
            if (index < 0) {
                continue;
            }
            TFolder& folder = Folders[static_cast<size_t>(index)];
            folder.Names.insert(entry.Name);
            if (entry.Passed) {
                folder.Passed.insert(entry.Name);
            }
        }
        return true;
    }

    // The names on the way to each watched folder, in the folders they lie in: a folder named
    // through a link is watched where the link leads, and the link is then not new where it
    // lies. Each folder text is walked up once, its parents opened as the check opens them.
    void CollectWayNames() {
        std::unordered_set<std::string> walked;
        for (const TFolderText& text : Texts) {
            if (text.Folder < 0) {
                continue;
            }
            std::string path(TSysPath::FromCp1251(CleanFolder(text.Text)).value().View());
            while (true) {
                const TPathParts parts = SplitPath(path);
                if (parts.Name.empty() || parts.Name == "." || parts.Name == ".." ||
                    !walked.insert(path).second) {
                    break;
                }
                const std::string_view name = Keep(parts.Name);
                std::string parent(parts.Directory);
                if (const TOpenFolder open = OpenFolder(TSysPath::FromSystem(parent), O_PATH);
                    open.Error == 0) {
                    WayNames[open.Id].insert(name);
                }
                path = std::move(parent);
            }
        }
    }

    const TNameSet* WayNamesIn(const TFolderId& id) const {
        const auto found = WayNames.find(id);
        return found != WayNames.end() ? &found->second : nullptr;
    }

    // An excluded path counts as written and as its links lead, so that a log named through
    // a link is not reported where it really lies.
    void Exclude(const std::vector<std::string>& excluded) {
        for (const std::string& name : excluded) {
            const std::optional<TSysPath> path = TSysPath::FromCp1251(name);
            if (!path) { // names no file
                continue;
            }
            ExcludePath(*path);
            if (const std::unique_ptr<char, decltype(&std::free)> real(
                    ::realpath(path->c_str(), nullptr), &std::free);
                real) {
                ExcludePath(TSysPath::FromSystem(real.get()));
            }
        }
    }

    // The excluded name in its folder, and the way to that folder, which is then not new.
    void ExcludePath(const TSysPath& path) {
        const TOpenFolder open =
            OpenFolder(TSysPath::FromSystem(OpenableDirectoryOf(path.View())), O_PATH);
        if (open.Error != 0) {
            return;
        }
        const std::string_view name = Keep(NameOf(path.View()));
        if (const auto found = FolderOfId.find(open.Id); found != FolderOfId.end()) {
            Folders[static_cast<size_t>(found->second)].Names.insert(name);
        } else {
            ExcludedNames[open.Id].insert(name);
        }
        MarkWayTo(open.Fd.Get(), open.Id);
    }

    // Marks the folder open on `fd` and every folder above it, up to the root or to one
    // marked before, as on the way to something listed: found below a watched folder, such a
    // folder is read but is not new itself.
    void MarkWayTo(int fd, TFolderId id) {
        TFd parent;
        while (OnTheWay.insert(id).second) {
            TFd up(::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            const std::optional<TFolderId> upId =
                up.Get() >= 0 ? IdOf(up.Get()) : std::optional<TFolderId>{};
            if (!upId || *upId == id) { // the root is its own parent
                return;
            }
            parent = std::move(up);
            fd = parent.Get();
            id = *upId;
        }
    }

    // Each folder opened for listing once, and read through that descriptor. It must be the
    // folder the entries were grouped by; a changed one is reported, never passed over.
    void ReadFolders() {
        const int count = static_cast<int>(Folders.size());
        for (int i = 0; i < count; ++i) {
            const TFolder& folder = Folders[static_cast<size_t>(i)];
            TOpenFolder open = OpenFolder(folder.SysPath, O_RDONLY);
            Observer.FolderStarting(i, count, folder.Path);
            if (!Turn()) {
                return;
            }
            if (open.Error != 0) {
                CannotOpen(folder.Path, !folder.Passed.empty(), open.Error);
            } else if (open.Id != folder.Id) {
                Unchecked(folder.Path, std::string(kChangedMeanwhile));
            } else if (!ReadFolder(folder, std::move(open))) {
                return;
            }
        }
    }

    // Reports the new entries of an opened folder and of the subfolders below it. The folder
    // is unchecked when its listing fails, when its path no longer leads to it afterwards, or
    // when it lacks an entry that has just passed the check (the folder the check read is not
    // this one). False when the observer stopped the search.
    bool ReadFolder(const TFolder& folder, TOpenFolder open) {
        size_t passedSeen = 0;
        TFrame root{TDirectoryReader(std::move(open.Fd)), folder.Path, folder.SysPath};
        root.Names = &folder.Names;
        root.WayNames = WayNamesIn(folder.Id);
        Relative = folder.Relative;
        const int error = ReadTree(std::move(root), [&](std::string_view name) {
            if (folder.Passed.contains(name)) {
                ++passedSeen;
            }
        });
        if (Result.Stopped) {
            return false;
        }
        if (error != 0) {
            Unchecked(folder.Path, SystemErrorText(error));
        } else if (!StillLeadsTo(folder.SysPath, open.Id) || passedSeen != folder.Passed.size()) {
            Unchecked(folder.Path, std::string(kChangedMeanwhile));
        }
        return true;
    }

    // Reads `root` and, depth first, the subfolders below it that are not watched, each through
    // its parent's descriptor; `seen` is shown every entry of `root` itself. The stack holds
    // one open folder per level. Returns the error of reading `root` (a subfolder's is reported
    // as its own unchecked folder); 0 also when the observer stopped the search.
    int ReadTree(TFrame root, const std::function<void(std::string_view)>& seen) {
        std::vector<TFrame> stack;
        stack.push_back(std::move(root));
        int rootError = 0;
        while (!stack.empty()) {
            TFrame& frame = stack.back();
            std::string_view name;
            TDirEntryKind kind{};
            if (!frame.Reader.Next(name, kind)) {
                if (const int error = frame.Reader.Error(); error != 0) {
                    if (stack.size() == 1) {
                        rootError = error;
                    } else {
                        UncheckedFrame(frame, SystemErrorText(error));
                    }
                }
                stack.pop_back();
                continue;
            }
            if (!Step()) {
                return 0;
            }
            if (stack.size() == 1) {
                seen(name);
            }
            if (!frame.AllNew && ((frame.Names != nullptr && frame.Names->contains(name)) ||
                                  (kind != TDirEntryKind::Directory && frame.WayNames != nullptr &&
                                   frame.WayNames->contains(name)))) {
                continue; // listed, excluded, or a link on the way to a watched folder
            }
            if (kind != TDirEntryKind::Directory) {
                Report(frame, name, KindOf(kind), IsAddable(frame.Reader.Fd(), name.data(), kind));
                continue;
            }
            if (std::optional<TFrame> below = EnterSubfolder(frame, name)) {
                stack.push_back(std::move(*below));
            }
        }
        return rootError;
    }

    // The subfolder `name` of `parent`, opened to be read, unless it is watched (read on its
    // own) or cannot be read (unchecked). A new subfolder is reported here.
    std::optional<TFrame> EnterSubfolder(const TFrame& parent, std::string_view name) {
        const int parentFd = parent.Reader.Fd();
        const TFd way(
            ::openat(parentFd, name.data(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const int wayError = errno;
        const std::optional<TFolderId> id =
            way.Get() >= 0 ? IdOf(way.Get()) : std::optional<TFolderId>{};
        if (id && FolderOfId.contains(*id)) {
            return std::nullopt;
        }
        TFrame frame{TDirectoryReader(TFd()),
                     {},
                     TSysPath::FromSystem(JoinPath(parent.SysPath.View(), name))};
        frame.Depth = parent.Depth + 1;
        frame.AllNew = !id || !OnTheWay.contains(*id);
        if (frame.AllNew) {
            Report(parent, name, TNewFileKind::Folder, false);
        } else {
            if (const auto found = ExcludedNames.find(*id); found != ExcludedNames.end()) {
                frame.Names = &found->second;
            }
            frame.WayNames = WayNamesIn(*id);
        }
        if (parent.Representable) {
            if (std::optional<std::string> cpName = Utf8ToCp1251(name)) {
                frame.Path = JoinPath(parent.Path, *cpName);
            } else {
                frame.Representable = false;
            }
        } else {
            frame.Representable = false;
        }
        if (!id) {
            UncheckedFrame(frame, SystemErrorText(way.Get() < 0 ? wayError : EIO));
            return std::nullopt;
        }
        if (frame.Depth > kMaxDepth) {
            UncheckedFrame(frame, std::string(kTooDeep));
            return std::nullopt;
        }
        // The folder the way leads to, opened for reading: the one whose identity was taken.
        frame.Reader =
            TDirectoryReader(TFd(::openat(way.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
        if (const int error = frame.Reader.Error(); error != 0) {
            UncheckedFrame(frame, SystemErrorText(error));
            return std::nullopt;
        }
        return frame;
    }

    void UncheckedFrame(const TFrame& frame, std::string reason) {
        Unchecked(frame.Representable ? frame.Path : frame.SysPath.ToCp1251Lossy(),
                  std::move(reason));
    }

    static bool StillLeadsTo(const TSysPath& path, const TFolderId& id) {
        struct stat st {};
        return ::stat(OpenablePath(path), &st) == 0 && TFolderId{st.st_dev, st.st_ino} == id;
    }

    // A folder that does not exist has gone with its entries, which the check fails as missing;
    // not when one of them has just passed the check.
    void CannotOpen(const std::string& path, bool entryPassed, int error) {
        if (!IsGone(error) || entryPassed) {
            Unchecked(path, SystemErrorText(error));
        }
    }

    void Unchecked(const std::string& path, std::string reason) {
        Result.Unchecked.push_back({path, std::move(reason)});
    }

    // Texts written differently may clean to one path, and each path is named once.
    void SortUnchecked() {
        std::vector<TUncheckedFolder>& folders = Result.Unchecked;
        std::stable_sort(
            folders.begin(), folders.end(),
            [](const TUncheckedFolder& a, const TUncheckedFolder& b) { return a.Path < b.Path; });
        folders.erase(std::unique(folders.begin(), folders.end(),
                                  [](const TUncheckedFolder& a, const TUncheckedFolder& b) {
                                      return a.Path == b.Path;
                                  }),
                      folders.end());
    }

    void Report(const TFrame& frame, std::string_view utf8Name, TNewFileKind kind, bool addable) {
        const std::optional<std::string> name =
            frame.Representable ? Utf8ToCp1251(utf8Name) : std::nullopt;
        if (!name) {
            Result.Unrepresentable.push_back(
                TSysPath::FromSystem(JoinPath(frame.SysPath.View(), utf8Name)));
            Result.UnrepresentableKinds.push_back(kind);
            return;
        }
        TNewFile file{JoinPath(frame.Path, *name), {}, kind, addable};
        if (Relative) {
            file.ListName = RelativeName(file.Path, List.BaseDir);
        }
        if (file.ListName.empty()) {
            file.ListName = file.Path;
        }
        Result.Files.push_back(std::move(file));
    }

    // Unrepresentable names sorted, each keeping its kind.
    void SortUnrepresentable() {
        std::vector<size_t> order(Result.Unrepresentable.size());
        for (size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        const std::vector<TSysPath>& paths = Result.Unrepresentable;
        std::sort(order.begin(), order.end(),
                  [&paths](size_t a, size_t b) { return paths[a].View() < paths[b].View(); });
        std::vector<TSysPath> sortedPaths;
        std::vector<TNewFileKind> sortedKinds;
        sortedPaths.reserve(order.size());
        sortedKinds.reserve(order.size());
        for (const size_t i : order) {
            sortedPaths.push_back(std::move(Result.Unrepresentable[i]));
            sortedKinds.push_back(Result.UnrepresentableKinds[i]);
        }
        Result.Unrepresentable = std::move(sortedPaths);
        Result.UnrepresentableKinds = std::move(sortedKinds);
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
        bool Passed;           // the entry has just passed the check
    };

    const TVerItemList& List;
    TNewFilesObserver& Observer;
    const TEntryStates States;
    TNewFilesResult Result;
    unsigned Steps = 0;
    std::deque<std::string> Kept;
    std::vector<TFolderText> Texts;
    std::vector<TEntryName> Entries;
    std::vector<TFolder> Folders;
    std::unordered_map<TFolderId, int, TFolderIdHash> FolderOfId;
    // Folders on the way to a watched folder or to an excluded path, those themselves included.
    TFolderIdSet OnTheWay;
    // Excluded names in folders that are not watched.
    std::unordered_map<TFolderId, TNameSet, TFolderIdHash> ExcludedNames;
    // Names on the way to watched folders, by the folder they lie in.
    std::unordered_map<TFolderId, TNameSet, TFolderIdHash> WayNames;
    bool Relative = false; // the watched folder being read names its new entries relatively
};

} // namespace

TNewFilesResult FindNewFiles(const TVerItemList& list, const std::vector<std::string>& excluded,
                             TNewFilesObserver& observer, TEntryStates states) {
    return TSearch(list, observer, states).Run(excluded);
}

int NewFilesTurnEvery() {
    return kTurnEvery;
}

std::vector<std::string> NeverNewFiles(const std::string& listFile, const TRunOptions& options) {
    std::vector<std::string> excluded{listFile, listFile + ".sig"};
    if (options.LogEnabled) {
        excluded.push_back(options.LogFileName);
    }
    for (const std::string* report : {&options.JsonReportFile, &options.MetricsFile}) {
        if (!report->empty()) {
            excluded.push_back(*report);
        }
    }
    return excluded;
}

int NewFilesMaxDepth() {
    return kMaxDepth;
}

std::string_view NewFileKindKeyword(TNewFileKind kind) {
    switch (kind) {
    case TNewFileKind::File:
        return "file";
    case TNewFileKind::Link:
        return "link";
    case TNewFileKind::Folder:
        return "folder";
    case TNewFileKind::Fifo:
        return "fifo";
    case TNewFileKind::Socket:
        return "socket";
    case TNewFileKind::Device:
        return "device";
    case TNewFileKind::Other:
        break;
    }
    return "other";
}
