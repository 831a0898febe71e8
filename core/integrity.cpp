// Calculating and checking the hash values of the entries and of the list itself.
#include "core/verlist.h"

#include "core/runengine.h"
#include "core/vrffile.h"

#include "util/hooks.h"
#include "util/runoptions.h"

namespace {

// The whole list run as one operation of the list: events run between entries, and the
// list's own hash is kept for the caller.
class TListRunObserver final : public TRunObserver {
  public:
    void Turn() override { ProcessPendingEvents(); }
    void ListHashDone(bool computed, const THashValue& hash) override {
        ListHashComputed = computed;
        ListHash = hash;
    }

    bool ListHashComputed = false;
    THashValue ListHash{};
};

// A list-level failure is shown to the operator unless the run ends by itself afterwards.
void ShowListError(std::string_view text) {
    if (!RunOptions().CloseAfterRun) {
        ShowErr(std::string(text));
    }
}

} // namespace

void TVerItem::Calc(const std::string& baseDir) {
    ApplyCalc(CalcNeedsFile() ? HashFileOf(ResolvePath(baseDir)) : TFileResult{});
}

bool TVerItem::Check(const std::string& baseDir) {
    return ApplyCheck(CheckNeedsFile() ? HashFileOf(ResolvePath(baseDir)) : TFileResult{});
}

void TVerItem::ApplyCalc(const TFileResult& file) {
    CalcMessage.clear();
    if (!CalcNeedsFile()) {
        return;
    }
    switch (file.Outcome) {
    case TFileResult::TOutcome::NotFound:
        CalcMessage = kMsgFileNotFound;
        break;
    case TFileResult::TOutcome::Hashed:
        Hash = file.Hash;
        Checked = false;
        Calculated = true;
        break;
    default:
        // A failed hash leaves Hash untouched, so the stored value survives.
        CalcMessage = kMsgHashError;
        break;
    }
}

bool TVerItem::ApplyCheck(const TFileResult& file) {
    CheckPassed = false;
    Checked = true;
    CheckMessage.clear();
    if (!Calculated) {
        CheckMessage = kMsgNotCalculated;
        return false;
    }
    if (FileName.empty()) {
        return false;
    }
    switch (file.Outcome) {
    case TFileResult::TOutcome::NotFound:
        CheckMessage = kMsgFileNotFound;
        return false;
    case TFileResult::TOutcome::Hashed:
        break;
    default:
        CheckMessage = kMsgHashError;
        return false;
    }
    if (!SameHash(file.Hash, Hash)) {
        CheckMessage = kMsgFileAltered;
        return false;
    }
    CheckPassed = true;
    return true;
}

// The bytes are hashed as they are made, so a list's hash needs no file and no temporary
// folder. They are never empty (either format begins with fixed values), so the value is the
// plain hash of the bytes, as hashing a file of them gives.
bool TVerItemList::GetHash(THashValue& hash) {
    return GetHash(hash, ProcessPendingEvents);
}

bool TVerItemList::GetHash(THashValue& hash, const std::function<void()>& turn) {
    TFileOutput out = TFileOutput::Nowhere();
    out.StartHash();
    try {
        WriteHashedPart(out, turn);
    } catch (const EWriteError& e) {
        // A text the format cannot hold: the reason names it.
        ShowErr(e.what());
        return false;
    }
    return out.EndHash(hash);
}

void TVerItemList::CalcAll() {
    TListRunObserver observer;
    ErrorCount = 0;
    RunEntries(*this, {.Kind = TRunKind::Calc, .ListHash = true}, observer);
    CheckedCount = 0;
}

bool TVerItemList::CheckAll() {
    TListRunObserver observer;
    CheckedCount = 0;
    ErrorCount = 0;
    const TRunResult run = RunEntries(*this, {.Kind = TRunKind::Check, .ListHash = true}, observer);
    if (!observer.ListHashComputed) {
        ++ErrorCount;
        ShowListError(kMsgListHashError);
        return false;
    }
    // Compared even when ListHashCalculated is false: a list that never had its hash
    // computed cannot be shown as intact.
    if (!SameHash(observer.ListHash, ListHash)) {
        ++ErrorCount;
        ShowListError(kMsgListAltered);
        return false;
    }
    return run.Errors == 0;
}
