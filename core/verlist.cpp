#include "core/verlist.h"

#include "util/ansitext.h"
#include "util/cp1251.h"
#include "util/fd.h"
#include "util/files.h"
#include "util/text.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

std::string TVerItem::ResolvePath(std::string_view baseDir) const {
    if (FileName.empty()) {
        return {};
    }
    if (FileName.front() == '.') {
        std::string path(baseDir);
        path.append(FileName, 1);
        return path;
    }
    return FileName;
}

TVerItemList::TVerItemList(const std::string& programDir)
    : BaseDir(ExcludeTrailingSlash(programDir)) {}

TVerItemList::~TVerItemList() {
    RemoveTempFile();
}

void TVerItemList::Clear() {
    Entries.clear();
}

int TVerItemList::AddItem(std::unique_ptr<TVerItem> item) {
    if (!item) {
        throw std::invalid_argument("TVerItemList::AddItem: no item");
    }
    Entries.push_back(std::move(item));
    return Count() - 1;
}

void TVerItemList::DeleteItem(int index) {
    if (index >= 0 && index < Count()) {
        Entries.erase(Entries.begin() + index);
    }
}

int TVerItemList::DeleteItems(std::span<const int> indices) {
    // Marking first and compacting once keeps deleting many rows linear in the list size.
    std::vector<bool> doomed(Entries.size(), false);
    for (const int index : indices) {
        if (index >= 0 && index < Count()) {
            doomed[static_cast<size_t>(index)] = true;
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < Entries.size(); ++i) {
        if (!doomed[i]) {
            if (kept != i) {
                Entries[kept] = std::move(Entries[i]);
            }
            ++kept;
        }
    }
    const auto removed = static_cast<int>(Entries.size() - kept);
    Entries.resize(kept);
    return removed;
}

int TVerItemList::IndexOf(std::string_view name) const {
    for (size_t i = 0; i < Entries.size(); ++i) {
        if (Entries[i]->FileName == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool TVerItemList::ExistsRelative() const {
    for (const auto& item : Entries) {
        if (!item->FileName.empty() && item->FileName.front() == '.') {
            return true;
        }
    }
    return false;
}

namespace {

constexpr std::string_view kCannotCreateScratch = Cp1251Text<"Не удается создать временный файл ">;

// The temporary directory as a CP1251 text: $TMPDIR when it names a directory that the
// code page can hold, else /tmp.
std::string TempDirectory() {
    const char* env = std::getenv("TMPDIR");
    if (env != nullptr && *env != '\0') {
        struct stat st {};
        const auto cp1251 = Utf8ToCp1251(env);
        if (cp1251 && ::stat(env, &st) == 0 && S_ISDIR(st.st_mode)) {
            return ExcludeTrailingSlash(*cp1251);
        }
    }
    return "/tmp";
}

} // namespace

const std::string& TVerItemList::MakeTempFile() {
    RemoveTempFile();
    const std::string name = TempDirectory() + "/quelt-XXXXXX";
    // The directory part came from UTF-8 and the rest is ASCII, so the conversion is exact.
    std::string path = Cp1251ToUtf8(name);
    if (TFd(::mkstemp(path.data())).Get() < 0) {
        const int error = errno;
        std::string text(kCannotCreateScratch);
        text += name;
        text += ": ";
        text += SystemErrorText(error);
        throw EFileError(text);
    }
    TempFileName = *Utf8ToCp1251(path);
    return TempFileName;
}

void TVerItemList::RemoveTempFile() {
    if (!TempFileName.empty()) {
        ::unlink(Cp1251ToUtf8(TempFileName).c_str());
        TempFileName.clear();
    }
}
