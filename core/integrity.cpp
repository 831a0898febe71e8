// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Calculating and checking the hash values of the entries and of the list itself.
#include "core/verlist.h"

#include "core/vrfbuffer.h"
#include "core/vrffile.h"

void TVerItem::Calc(const std::string& baseDir) {
    ApplyCalc(CalcNeedsFile() ? HashEntryFile(ResolvePath(baseDir)) : TFileResult{});
}

bool TVerItem::Check(const std::string& baseDir) {
    return ApplyCheck(CheckNeedsFile() ? HashEntryFile(ResolvePath(baseDir)) : TFileResult{});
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
TStatus TVerItemList::GetHash(THashValue& hash, const std::function<void()>& turn) {
    TFileOutput out = TFileOutput::Nowhere();
    out.StartHash();
    try {
        WriteHashedPart(
            out, turn ? turn : [] {});
    } catch (const EWriteError& e) {
        // A text the format cannot hold: the reason names it.
        return TStatus::Error(e.what());
    }
    if (!out.EndHash(hash)) {
        return TStatus::Error("");
    }
    return {};
}
