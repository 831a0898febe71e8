// Calculating and checking the hash values of the entries and of the list itself.
#include "core/verlist.h"

#include "util/ansi.h"
#include "util/hooks.h"
#include "util/runoptions.h"

namespace {

const std::string& MsgFileNotFound() {
    static const std::string text = Ansi("файл не найден");
    return text;
}

const std::string& MsgHashError() {
    static const std::string text = Ansi("ошибка расчета Хэш-функции");
    return text;
}

const std::string& MsgNotCalculated() {
    static const std::string text = Ansi("значение Хэш-функции не рассчитано");
    return text;
}

const std::string& MsgFileAltered() {
    static const std::string text = Ansi("файл искажен");
    return text;
}

const std::string& MsgListHashError() {
    static const std::string text = Ansi("Ошибка расчета Хэш-функции на файл верификации");
    return text;
}

const std::string& MsgListAltered() {
    static const std::string text = Ansi("Файл верификации искажен");
    return text;
}

// Removes the list's scratch file when it goes out of scope, so that neither a failed
// write nor an exception from the writer leaves it behind.
class TTempFileGuard {
  public:
    explicit TTempFileGuard(TVerItemList& list) : List(list) {}
    ~TTempFileGuard() { List.RemoveTempFile(); }
    TTempFileGuard(const TTempFileGuard&) = delete;
    TTempFileGuard& operator=(const TTempFileGuard&) = delete;

  private:
    TVerItemList& List;
};

// A list-level failure is shown to the operator unless the run ends by itself afterwards.
void ShowListError(const std::string& text) {
    if (!RunOptions().CloseAfterRun) {
        ShowErr(text);
    }
}

} // namespace

void TVerItem::Calc(const std::string& baseDir) {
    CalcMessage.clear();
    if (FileName.empty()) {
        return;
    }
    const std::string path = ResolvePath(baseDir);
    const TFileProbe probe = ProbeFile(path);
    if (!probe.Exists) {
        CalcMessage = MsgFileNotFound();
        return;
    }
    // A failed hash leaves Hash untouched, so the stored value survives.
    if (CalcFileHashOfSize(path, probe.SizeOf, Hash)) {
        Checked = false;
        Calculated = true;
    } else {
        CalcMessage = MsgHashError();
    }
}

bool TVerItem::Check(const std::string& baseDir) {
    CheckPassed = false;
    Checked = true;
    CheckMessage.clear();
    if (!Calculated) {
        CheckMessage = MsgNotCalculated();
        return false;
    }
    if (FileName.empty()) {
        return false;
    }
    const std::string path = ResolvePath(baseDir);
    const TFileProbe probe = ProbeFile(path);
    if (!probe.Exists) {
        CheckMessage = MsgFileNotFound();
        return false;
    }
    THashValue actual{};
    if (!CalcFileHashOfSize(path, probe.SizeOf, actual)) {
        CheckMessage = MsgHashError();
        return false;
    }
    if (!SameHash(actual, Hash)) {
        CheckMessage = MsgFileAltered();
        return false;
    }
    CheckPassed = true;
    return true;
}

bool TVerItemList::GetHash(THashValue& hash) {
    // A fresh unique scratch file per call: two running copies never share one.
    const std::string fileName = MakeTempFile();
    const TTempFileGuard guard(*this);
    // WriteOldFormat passes its failures on as exceptions; the guard still cleans up.
    const bool written = NewFormat ? WriteNewFormat(fileName) : WriteOldFormat(fileName);
    return written && CalcFileHash(fileName, hash);
}

void TVerItemList::CalcAll() {
    int32_t errors = 0;
    for (int i = 0; i < Count(); ++i) {
        ProcessPendingEvents();
        TVerItem& item = Items(i);
        item.Calc(BaseDir);
        if (!item.CalcMessage.empty()) {
            ++errors;
        }
    }
    Version = kListVersion;
    // Into a local value first: a failed list hash keeps the stored one.
    THashValue hash{};
    if (GetHash(hash)) {
        ListHash = hash;
        ListHashCalculated = true;
    }
    CheckedCount = 0;
    // The counter reports the failed calculations, as the calculate-all command does.
    ErrorCount = errors;
}

bool TVerItemList::CheckAll() {
    bool result = true;
    CheckedCount = 0;
    ErrorCount = 0;
    for (int i = 0; i < Count(); ++i) {
        ProcessPendingEvents();
        if (!Items(i).Check(BaseDir)) {
            ++ErrorCount;
            result = false;
        }
        ++CheckedCount;
    }
    THashValue actual{};
    if (!GetHash(actual)) {
        ++ErrorCount;
        ShowListError(MsgListHashError());
        return false;
    }
    // Compared even when ListHashCalculated is false: a list that never had its hash
    // computed cannot be shown as intact.
    if (!SameHash(actual, ListHash)) {
        ++ErrorCount;
        ShowListError(MsgListAltered());
        return false;
    }
    return result;
}
