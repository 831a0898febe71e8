// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The verification list: the program's document. One TVerItem per controlled file, owned
// by the TVerItemList that holds them in the order they were added.
#include "core/hashvalue.h"
#include "core/message.h"
#include "util/datetime.h"
#include "util/runoptions.h"
#include "util/status.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TFileOutput;
class TTagReader;
class TTagWriter;

// The version text this program writes into every list it creates or recalculates.
inline constexpr const char* kListVersion = kProgramVersion;

// One file under control. Texts are CP1251.
class TVerItem {
  public:
    std::string FileName; // absolute path, or a relative name beginning with "."
    THashValue Hash{};    // meaningful while Calculated is true
    bool Calculated = false;
    bool Checked = false;
    bool CheckPassed = true;
    TMessage CalcMessage;  // why the last calculation failed; empty otherwise
    TMessage CheckMessage; // why the last check failed; empty otherwise

    // The path on disk: a name beginning with "." is relative and is joined to baseDir
    // without its first character and without any separator being added; any other name
    // is the path itself; an empty name has no path (empty result).
    std::string ResolvePath(std::string_view baseDir) const;
    // The same into `path`, whose room is reused.
    void ResolvePathInto(std::string_view baseDir, std::string& path) const;

    // True when the entry reads as failed in the list view and the report.
    bool Failed() const { return (Checked && !CheckPassed) || !CalcMessage.empty(); }

    // Integrity checks of one entry (implemented in integrity.cpp).
    void Calc(const std::string& baseDir);
    bool Check(const std::string& baseDir);
    // Whether Calc or Check needs the entry's file: an entry without a name, and the check
    // of an entry never calculated, are decided without it.
    bool CalcNeedsFile() const { return !FileName.empty(); }
    bool CheckNeedsFile() const { return Calculated && !FileName.empty(); }
    // Calc and Check with the file's result already found (by the run engine's workers);
    // `file` is read only when the entry needs its file.
    void ApplyCalc(const TFileResult& file);
    bool ApplyCheck(const TFileResult& file);

    // One entry of the old tagged format: text, Boolean, 32 characters (vrfold.cpp).
    void ReadFromReader(TTagReader& reader);
    void WriteToWriter(TTagWriter& writer) const;
};

// The document: the ordered entries plus the list's header fields.
// Entry i's text is entry i's item's FileName, so the two can never disagree.
class TVerItemList {
  public:
    std::string Description;
    std::string Version = kListVersion;
    TDateTime CreationDate = 0;
    THashValue ListHash{};
    std::string BaseDir;
    bool ListHashCalculated = false;
    bool NewFormat = true;
    int32_t CheckedCount = 0;
    int32_t ErrorCount = 0;

    // programDir ends in "/"; BaseDir becomes it without that trailing "/".
    explicit TVerItemList(const std::string& programDir);
    ~TVerItemList();
    TVerItemList(const TVerItemList&) = delete;
    TVerItemList& operator=(const TVerItemList&) = delete;

    // Frees every entry; the header fields and counters keep their values.
    void Clear();
    // Appends the item (which must not be null) and returns its index.
    int AddItem(std::unique_ptr<TVerItem> item);
    // Removes entry `index`; an index outside the entries does nothing.
    void DeleteItem(int index);
    // Removes all the given entries in one pass (indices in any order; duplicates and
    // indices outside the entries are ignored). Returns the number of entries removed.
    int DeleteItems(std::span<const int> indices);

    int Count() const { return static_cast<int>(Entries.size()); }
    // Entry i's text (its item's FileName) and item; i must be a valid index.
    const std::string& Strings(int i) const { return Items(i).FileName; }
    TVerItem& Items(int i) { return *Entries.at(static_cast<size_t>(i)); }
    const TVerItem& Items(int i) const { return *Entries.at(static_cast<size_t>(i)); }
    // Index of the first entry whose name equals `name` exactly (file names distinguish
    // case here), or -1.
    int IndexOf(std::string_view name) const;
    // True when some entry's name is relative (begins with ".").
    bool ExistsRelative() const;

    // The verification file (vrffile.cpp). File names are CP1251. A failure's text is the
    // one the caller shows, exactly; a file that cannot be opened or created at all throws
    // EFileError instead. `turn` runs before every entry read or written, where the caller
    // lets its events run.
    TStatus Read(const std::string& fileName, const std::function<void()>& turn = {});
    TStatus Write(const std::string& fileName, const std::function<void()>& turn = {});
    TStatus WriteNewFormat(const std::string& fileName, const std::function<void()>& turn = {});
    TStatus AppendListHash(const std::string& fileName);
    TStatus WriteOldFormat(const std::string& fileName);

    // The list's own hash (integrity.cpp), computed in memory over the bytes that
    // WriteNewFormat, or WriteOldFormat for a list of the old format, would write; `turn` runs
    // before every entry. Fails when the list cannot be written so (the text says why) or the
    // digest engine failed (no text).
    TStatus GetHash(THashValue& hash, const std::function<void()>& turn = {});

  private:
    // What the list's own hash covers, in the list's format (vrffile.cpp).
    void WriteHashedPart(TFileOutput& out, const std::function<void()>& turn) const;

    std::vector<std::unique_ptr<TVerItem>> Entries;
};
