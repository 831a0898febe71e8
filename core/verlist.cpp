// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "core/verlist.h"

#include "quelt_version.h"
#include "util/text.h"

#include <stdexcept>

std::string TVerItem::ResolvePath(std::string_view baseDir) const {
    std::string path;
    ResolvePathInto(baseDir, path);
    return path;
}

// The dot is dropped and the rest kept, its slash included: with baseDir "/opt/q", "./a.txt" gives
// "/opt/q/a.txt" and "." alone gives "/opt/q".
void TVerItem::ResolvePathInto(std::string_view baseDir, std::string& path) const {
    if (FileName.empty()) {
        path.clear();
    } else if (FileName.front() == '.') {
        path.assign(baseDir);
        path.append(FileName, 1);
    } else {
        path.assign(FileName);
    }
}

// BaseDir drops its trailing slash so that joining a relative name, which brings its own slash
// after the dot, gives one separator: "/opt/q/" becomes "/opt/q".
TVerItemList::TVerItemList(const std::string& programDir)
    : Version(kQueltVersion), BaseDir(ExcludeTrailingSlash(programDir)) {}

TVerItemList::~TVerItemList() = default;

void TVerItemList::Clear() {
    Entries.clear();
}

int TVerItemList::AddItem(std::unique_ptr<TVerItem> item) {
    if (!item) {
        throw std::invalid_argument("TVerItemList::AddItem: no item");
    }
    Entries.push_back(std::move(item));
    // The new item is last, so its index is the count less one.
    return Count() - 1;
}

void TVerItemList::DeleteItem(int index) {
    if (index >= 0 && index < Count()) {
        Entries.erase(Entries.begin() + index);
    }
}

// Marking makes duplicates harmless: for entries A B C D and indices {3, 1, 1, 9}, slots 1 and 3
// are marked, C moves to slot 1, kept is 2 and 2 is returned.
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
            // Self-moves are skipped; the moved-from slots past kept are dropped by the resize.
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
        // The emptiness test comes first, as front() on an empty name is undefined.
        if (!item->FileName.empty() && item->FileName.front() == '.') {
            return true;
        }
    }
    return false;
}
