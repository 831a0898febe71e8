// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Calculating and checking entries and the list itself, over real files.
#include "core/verlist.h"
#include "quelt_version.h"
#include "tests/util/run_list.h"

#include "../util/sys_path.h"
#include "../util/temp_dir.h"
#include "tests/util/ansi.h"
#include "util/files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The program's messages, as CP1251 bytes.
const std::string kNotFound =
    "\xF4\xE0\xE9\xEB \xED\xE5 \xED\xE0\xE9\xE4\xE5\xED"; // файл не найден
const std::string kHashError = // ошибка расчета Хэш-функции
    "\xEE\xF8\xE8\xE1\xEA\xE0 \xF0\xE0\xF1\xF7\xE5\xF2\xE0 \xD5\xFD\xF8-\xF4\xF3\xED\xEA\xF6\xE8"
    "\xE8";
const std::string kNotCalculated = // значение Хэш-функции не рассчитано
    "\xE7\xED\xE0\xF7\xE5\xED\xE8\xE5 \xD5\xFD\xF8-\xF4\xF3\xED\xEA\xF6\xE8\xE8 \xED\xE5 "
    "\xF0\xE0\xF1\xF1\xF7\xE8\xF2\xE0\xED\xEE";
const std::string kAltered = "\xF4\xE0\xE9\xEB \xE8\xF1\xEA\xE0\xE6\xE5\xED"; // файл искажен
const std::string kLineBreakInText =
    Ansi("Текст с переводом строки не может быть записан в файл: ");

THashValue Filled(uint8_t byte) {
    THashValue h;
    h.fill(byte);
    return h;
}

// SHA-256 of "abc".
const THashValue kAbcHash = {0xBA, 0x78, 0x16, 0xBF, 0x8F, 0x01, 0xCF, 0xEA, 0x41, 0x41, 0x40,
                             0xDE, 0x5D, 0xAE, 0x22, 0x23, 0xB0, 0x03, 0x61, 0xA3, 0x96, 0x17,
                             0x7A, 0x9C, 0xB4, 0x10, 0xFF, 0x61, 0xF2, 0x00, 0x15, 0xAD};
const THashValue kEmptyFileHash = Filled(0xFF);
const THashValue kSentinel = Filled(0x5A);

std::unique_ptr<TVerItem> Item(std::string name, bool calculated = false,
                               const THashValue& hash = {}) {
    auto item = std::make_unique<TVerItem>();
    item->FileName = std::move(name);
    item->Calculated = calculated;
    item->Hash = hash;
    return item;
}

// Lowers the limit on the size of files this process writes, so that writing any file fails
// like a full disk. Nothing may be printed while it holds: standard output may
// be a file past the limit.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &Old);
        rlimit limit = Old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Old);
        std::signal(SIGXFSZ, OldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit Old{};
    void (*OldHandler)(int) = nullptr;
};

// Real files in a fresh directory, a private $TMPDIR to see that nothing is written there, and
// the message functions captured.
class Integrity : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        if (tmp != nullptr) {
            OldTmpDir = tmp;
        }
        setenv("TMPDIR", Scratch.path().c_str(), 1);
    }

    void TearDown() override {
        if (OldTmpDir) {
            setenv("TMPDIR", OldTmpDir->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

    std::vector<std::string> ScratchFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Scratch.path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // A list whose relative names resolve into Dir.
    std::unique_ptr<TVerItemList> NewList() {
        auto list = std::make_unique<TVerItemList>(Dir.path() + "/");
        list->BaseDir = Dir.path();
        return list;
    }

    // A description that the current format cannot hold.
    static std::string UnwritableText() { return "first line\nsecond line"; }

    TempDir Scratch; // created before TMPDIR points into it
    TempDir Dir;
    std::optional<std::string> OldTmpDir;
};

// ---- One entry ----------------------------------------------------------------------

enum class Target {
    EmptyName,
    Missing,
    Directory,
    Fifo,
    EmptyFile,
    Intact,
    Changed,
    ProcFile,   // a file of /proc whose size reads as 0 but has content
    EndlessLink // a link to /proc/self/pagemap, a "regular" file of hundreds of gigabytes
};

// Puts the target on disk and returns the entry's name for it. An altered file held "abc"
// when its value was stored and has one byte changed since.
std::string MakeTarget(const TempDir& dir, Target target) {
    const std::string path = dir / "target";
    switch (target) {
    case Target::EmptyName:
        return "";
    case Target::Missing:
        break;
    case Target::Directory:
        MakeDir(path);
        break;
    case Target::Fifo:
        MakeFifo(path);
        break;
    case Target::EmptyFile:
        MakeFile(path, "");
        break;
    case Target::Intact:
        MakeFile(path, "abc");
        break;
    case Target::Changed:
        MakeFile(path, "abd");
        break;
    case Target::ProcFile:
        return "/proc/uptime";
    case Target::EndlessLink:
        MakeSymlink("/proc/self/pagemap", path);
        break;
    }
    return path;
}

struct CalcCase {
    const char* name;
    Target target;
    std::string message;               // CalcMessage afterwards
    std::optional<THashValue> newHash; // set when the calculation succeeds
};
void PrintTo(const CalcCase& c, std::ostream* os) {
    *os << c.name;
}

class CalcState : public Integrity, public ::testing::WithParamInterface<CalcCase> {};

TEST_P(CalcState, SetsOnlyItsOwnFields) {
    const CalcCase& c = GetParam();
    TVerItem item;
    item.FileName = MakeTarget(Dir, c.target);
    item.Hash = kSentinel;
    item.Checked = true;
    item.CheckPassed = false;
    item.CalcMessage = "old calc";
    item.CheckMessage = "old check";

    item.Calc(Dir.path());

    EXPECT_EQ(item.CalcMessage, c.message);
    EXPECT_EQ(item.Calculated, c.newHash.has_value());
    EXPECT_EQ(item.Hash, c.newHash.value_or(kSentinel)); // a failure keeps the stored value
    EXPECT_EQ(item.Checked, !c.newHash.has_value());
    EXPECT_FALSE(item.CheckPassed);
    EXPECT_EQ(item.CheckMessage, "old check");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CalcState,
    ::testing::Values(CalcCase{"EmptyName", Target::EmptyName, "", std::nullopt},
                      CalcCase{"Missing", Target::Missing, kNotFound, std::nullopt},
                      CalcCase{"Directory", Target::Directory, kNotFound, std::nullopt},
                      CalcCase{"Fifo", Target::Fifo, kHashError, std::nullopt},
                      CalcCase{"EmptyFile", Target::EmptyFile, "", kEmptyFileHash},
                      CalcCase{"File", Target::Intact, "", kAbcHash},
                      // Kernel values, not contents: refused at once, never read.
                      CalcCase{"ProcFile", Target::ProcFile, kHashError, std::nullopt},
                      CalcCase{"EndlessLink", Target::EndlessLink, kHashError, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct CheckCase {
    const char* name;
    Target target;
    bool calculated;
    THashValue stored;
    bool passes;
    std::string message; // CheckMessage afterwards
};
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckState : public Integrity, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckState, SetsOnlyItsOwnFields) {
    const CheckCase& c = GetParam();
    TVerItem item;
    item.FileName = MakeTarget(Dir, c.target);
    item.Calculated = c.calculated;
    item.Hash = c.stored;
    item.CheckPassed = !c.passes;
    item.CalcMessage = "old calc";
    item.CheckMessage = "old check";

    EXPECT_EQ(item.Check(Dir.path()), c.passes);

    EXPECT_TRUE(item.Checked);
    EXPECT_EQ(item.CheckPassed, c.passes);
    EXPECT_EQ(item.CheckMessage, c.message);
    EXPECT_EQ(item.Calculated, c.calculated);
    EXPECT_EQ(item.Hash, c.stored);
    EXPECT_EQ(item.CalcMessage, "old calc");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CheckState,
    ::testing::Values(
        // Looks at nothing on disk: a missing file would otherwise say "not found".
        CheckCase{"NotCalculated", Target::Missing, false, kAbcHash, false, kNotCalculated},
        CheckCase{"EmptyName", Target::EmptyName, true, kAbcHash, false, ""},
        CheckCase{"Missing", Target::Missing, true, kAbcHash, false, kNotFound},
        CheckCase{"Directory", Target::Directory, true, kAbcHash, false, kNotFound},
        CheckCase{"Fifo", Target::Fifo, true, kAbcHash, false, kHashError},
        CheckCase{"Changed", Target::Changed, true, kAbcHash, false, kAltered},
        CheckCase{"Intact", Target::Intact, true, kAbcHash, true, ""},
        CheckCase{"EmptyFile", Target::EmptyFile, true, kEmptyFileHash, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Integrity, EntryThroughCalcCheckChangeAndRecalc) {
    const std::string path = Dir / "empty";
    MakeFile(path, "");
    TVerItem item;
    item.FileName = path;

    item.Calc(Dir.path());
    EXPECT_EQ(item.Hash, kEmptyFileHash);
    EXPECT_TRUE(item.Check(Dir.path()));

    MakeFile(path, "x");
    EXPECT_FALSE(item.Check(Dir.path()));
    EXPECT_EQ(item.CheckMessage, kAltered);
    EXPECT_TRUE(item.Failed());

    // A new calculation clears the failure but leaves the old check message in place.
    item.Calc(Dir.path());
    EXPECT_FALSE(item.Failed());
    EXPECT_EQ(item.CheckMessage, kAltered);
    EXPECT_TRUE(item.Check(Dir.path()));
    EXPECT_TRUE(item.CheckMessage.empty());
}

TEST_F(Integrity, RelativeEntryFollowsTheBaseDirectory) {
    const TempDir other;
    MakeDir(Dir / "sub");
    MakeFile(Dir / "sub/a.txt", "abc");
    TVerItem item;
    item.FileName = "./sub/a.txt";

    item.Calc(Dir.path());
    EXPECT_EQ(item.Hash, kAbcHash);
    EXPECT_TRUE(item.Check(Dir.path()));

    EXPECT_FALSE(item.Check(other.path()));
    EXPECT_EQ(item.CheckMessage, kNotFound);
    item.Calc(other.path());
    EXPECT_EQ(item.CalcMessage, kNotFound);
    EXPECT_TRUE(item.Calculated);
    EXPECT_EQ(item.Hash, kAbcHash);
}

// ---- The list's own hash ------------------------------------------------------------

// Lists whose written bytes exercise both formats' encodings: texts beyond ASCII (UTF-8 tags in
// the old format), a text past 255 bytes (the old format's long tag), an empty list, and
// enough entries to cross the output's buffer several times.
struct ListShape {
    const char* name;
    std::function<void(TVerItemList&)> fill;
};

const std::vector<ListShape>& ListShapes() {
    static const std::vector<ListShape> shapes = {
        {"empty", [](TVerItemList&) {}},
        {"mixed",
         [](TVerItemList& list) {
             list.Description = Ansi("Описание списка «проверки» №1");
             list.CreationDate = 38412.4375;
             list.AddItem(Item("./a.txt", true, kAbcHash));
             list.AddItem(Item(Ansi("/данные/файл ёЁ.txt"), true, kEmptyFileHash));
             list.AddItem(Item("/" + std::string(300, 'n')));
             list.AddItem(Item(""));
         }},
        {"many",
         [](TVerItemList& list) {
             list.Description = std::string(70000, 'd');
             for (int i = 0; i < 5000; ++i) {
                 list.AddItem(Item(Ansi("/каталог/") + std::to_string(i), i % 3 != 0,
                                   Filled(static_cast<uint8_t>(i))));
             }
         }},
    };
    return shapes;
}

class ListHash : public Integrity, public ::testing::WithParamInterface<bool> {
  protected:
    // The value of a file written by the list's own writer, hashed from disk.
    THashValue WrittenListValue(TVerItemList& list) {
        const std::string copy = Dir / "copy";
        EXPECT_TRUE(list.NewFormat ? list.WriteNewFormat(copy) : list.WriteOldFormat(copy));
        THashValue value = kSentinel;
        EXPECT_TRUE(CalcFileHash(SysCp1251(copy), value));
        return value;
    }
};

// GetHash is exactly the hash of what the writer of the list's format writes, and writes no
// file, also not while events run part way.
TEST_P(ListHash, IsTheHashOfTheWrittenListAndWritesNoFile) {
    for (const ListShape& shape : ListShapes()) {
        SCOPED_TRACE(shape.name);
        auto list = NewList();
        list->NewFormat = GetParam();
        shape.fill(*list);
        int events = 0;
        THashValue hash = kSentinel;
        ASSERT_TRUE(list->GetHash(hash, [&] {
            ++events;
            EXPECT_TRUE(ScratchFiles().empty());
        }));
        EXPECT_EQ(events, list->NewFormat ? list->Count() : 0);
        EXPECT_TRUE(ScratchFiles().empty());
        EXPECT_EQ(hash, WrittenListValue(*list));
    }
}

// Nothing is written, so neither a full disk nor a temporary folder that cannot take a file
// keeps a list from having its hash.
TEST_P(ListHash, NeedsNoRoomAndNoTemporaryFolder) {
    auto list = NewList();
    list->NewFormat = GetParam();
    ListShapes()[2].fill(*list);
    THashValue expected = kSentinel;
    ASSERT_TRUE(list->GetHash(expected));
    for (const char* tmpdir : {"/nonexistent", "/proc"}) {
        setenv("TMPDIR", tmpdir, 1);
        THashValue hash = kSentinel;
        {
            const FileSizeLimit limit(100);
            EXPECT_TRUE(list->GetHash(hash)) << tmpdir;
        }
        EXPECT_EQ(hash, expected) << tmpdir;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ListHash, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "New" : "Old"; });

// A text that the new format cannot hold gives no list hash, and says why; the old format holds
// it.
TEST_F(Integrity, ListHashOfAnUnwritableTextFailsWithItsReason) {
    auto list = NewList();
    list->Description = UnwritableText();
    THashValue hash = kSentinel;
    const TStatus failed = list->GetHash(hash);
    EXPECT_FALSE(failed.Ok());
    EXPECT_EQ(hash, kSentinel);
    EXPECT_EQ(failed.Text().rfind(kLineBreakInText, 0), 0u) << failed.Text();

    list->NewFormat = false;
    EXPECT_TRUE(list->GetHash(hash));
    EXPECT_TRUE(ScratchFiles().empty());
}

// ---- Whole list ---------------------------------------------------------------------

class WholeList : public Integrity {
  protected:
    // Entries: an intact file, a missing one, a FIFO, an empty name, an empty file.
    std::unique_ptr<TVerItemList> MixedList() {
        MakeFile(Dir / "a.txt", "abc");
        MakeFifo(Dir / "fifo");
        MakeFile(Dir / "empty", "");
        auto list = NewList();
        list->AddItem(Item("./a.txt"));
        list->AddItem(Item(Dir / "missing"));
        list->AddItem(Item("./fifo"));
        list->AddItem(Item(""));
        list->AddItem(Item(Dir / "empty"));
        return list;
    }

    // A turn of the run that records the counts of handled entries it saw into `seen`.
    static std::function<void()> Watch(const TVerItemList& list,
                                       std::function<bool(const TVerItem&)> done,
                                       std::vector<int>& seen) {
        return [&list, done, &seen] {
            int handled = 0;
            for (int i = 0; i < list.Count(); ++i) {
                handled += done(list.Items(i)) ? 1 : 0;
            }
            seen.push_back(handled);
        };
    }

    // An event step before each entry, in list order. A run also turns while it waits longer
    // than its turn interval for a worker's file (a loaded machine), so a count may repeat.
    static void ExpectAStepBeforeEachEntry(const std::vector<int>& seen, int count) {
        std::vector<int> before;
        for (const int handled : seen) {
            if (handled < count && (before.empty() || before.back() != handled)) {
                before.push_back(handled);
            }
        }
        std::vector<int> expected(static_cast<size_t>(count));
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(before, expected);
    }
};

TEST_F(WholeList, CalcAllCalculatesEveryEntryAndTheListHash) {
    auto list = MixedList();
    for (int i = 0; i < list->Count(); ++i) {
        list->Items(i).CalcMessage = "pending";
    }
    list->Version = "1.0";
    list->CheckedCount = 7;
    list->ErrorCount = 7;
    std::vector<int> seen;
    CalcWholeList(
        *list,
        Watch(
            *list, [](const TVerItem& item) { return item.CalcMessage != "pending"; }, seen));

    ExpectAStepBeforeEachEntry(seen, list->Count());
    EXPECT_EQ(list->Items(0).Hash, kAbcHash);
    EXPECT_EQ(list->Items(1).CalcMessage, kNotFound);
    EXPECT_EQ(list->Items(2).CalcMessage, kHashError);
    EXPECT_TRUE(list->Items(3).CalcMessage.empty());
    EXPECT_EQ(list->Items(4).Hash, kEmptyFileHash);
    EXPECT_EQ(list->Version, kQueltVersion); // before the list hash, which covers it
    EXPECT_TRUE(list->ListHashCalculated);
    THashValue hash{};
    ASSERT_TRUE(list->GetHash(hash));
    EXPECT_EQ(list->ListHash, hash);
    EXPECT_EQ(list->CheckedCount, 0);
    EXPECT_EQ(list->ErrorCount, 2); // the missing file and the FIFO
}

TEST_F(WholeList, CalcAllKeepsTheListHashWhenItCannotBeComputed) {
    auto list = MixedList();
    list->Description = UnwritableText();
    list->ListHash = kSentinel;
    EXPECT_EQ(CalcWholeList(*list).ListHashError.rfind(kLineBreakInText, 0), 0u);
    EXPECT_EQ(list->ListHash, kSentinel);
    EXPECT_FALSE(list->ListHashCalculated);
    EXPECT_EQ(list->Items(0).Hash, kAbcHash);
    EXPECT_TRUE(ScratchFiles().empty());
}

TEST_F(WholeList, CheckAllCountsEveryEntryAndComparesTheListHash) {
    auto list = MixedList();
    CalcWholeList(*list);
    list->CheckedCount = 0;
    std::vector<int> seen;
    const TCheckReport report =
        CheckWholeList(*list, Watch(
                                  *list, [](const TVerItem& item) { return item.Checked; }, seen));

    EXPECT_FALSE(report.Passed());
    ExpectAStepBeforeEachEntry(seen, list->Count());
    // The three entries that could not be calculated fail; the list's hash is not compared.
    EXPECT_EQ(list->CheckedCount, 5);
    EXPECT_EQ(list->ErrorCount, 3);
    EXPECT_EQ(report.ListHash, TListHashVerdict::NotCompared);

    auto intact = NewList();
    intact->AddItem(Item("./a.txt"));
    CalcWholeList(*intact);
    EXPECT_TRUE(CheckWholeList(*intact).Passed());
    EXPECT_EQ(intact->CheckedCount, 1);
    EXPECT_EQ(intact->ErrorCount, 0);
}

// The comparison does not trust ListHashCalculated either way.
TEST_F(WholeList, CheckAllComparesWhateverListHashCalculatedSays) {
    MakeFile(Dir / "a.txt", "abc");
    auto list = NewList();
    list->AddItem(Item("./a.txt", true, kAbcHash));
    ASSERT_TRUE(list->GetHash(list->ListHash));
    list->ListHashCalculated = false;
    EXPECT_TRUE(CheckWholeList(*list).Passed());

    // A list that never had its hash computed cannot pass.
    auto fresh = NewList();
    fresh->AddItem(Item("./a.txt", true, kAbcHash));
    const TCheckReport report = CheckWholeList(*fresh);
    EXPECT_FALSE(report.Passed());
    EXPECT_EQ(report.ListHash, TListHashVerdict::Altered);
    EXPECT_EQ(fresh->CheckedCount, 1);
    EXPECT_EQ(fresh->ErrorCount, 1); // the list
}

// ---- Calculate, save, read back, check ----------------------------------------------

class WholeCheck : public WholeList {
  protected:
    void SetUp() override {
        WholeList::SetUp();
        MakeDir(Dir / "sub");
        MakeFile(Dir / "a.txt", "first file");
        MakeFile(Dir / "sub/b.txt", "second file");
        MakeFile(Dir / "empty", "");
        auto list = NewList();
        list->Description = "\xCE\xEF\xE8\xF1\xE0\xED\xE8\xE5"; // "Описание"
        list->AddItem(Item("./a.txt"));
        list->AddItem(Item("./sub/b.txt"));
        list->AddItem(Item(Dir / "empty"));
        CalcWholeList(*list);
        ASSERT_EQ(list->ErrorCount, 0);
        ASSERT_TRUE(list->Write(VrfFile));
    }

    std::unique_ptr<TVerItemList> ReadBack() {
        auto list = NewList();
        const TStatus read = list->Read(VrfFile);
        EXPECT_TRUE(read.Ok()) << read.Text();
        return list;
    }

    const std::string VrfFile = Dir / "list.vrf";
};

TEST_F(WholeCheck, SavedListPassesUntilAFileChanges) {
    auto list = ReadBack();
    EXPECT_TRUE(CheckWholeList(*list).Passed());
    EXPECT_EQ(list->CheckedCount, 3);
    EXPECT_EQ(list->ErrorCount, 0);

    std::fstream file(Dir / "sub/b.txt", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(3);
    file.put('X');
    file.close();

    const TCheckReport report = CheckWholeList(*list);
    EXPECT_FALSE(report.Passed());
    EXPECT_EQ(list->ErrorCount, 1);
    EXPECT_EQ(list->Items(1).CheckMessage, kAltered);
    EXPECT_TRUE(list->Items(0).CheckPassed);
    EXPECT_EQ(report.ListHash, TListHashVerdict::NotCompared);
    EXPECT_TRUE(ScratchFiles().empty());
}

TEST_F(WholeCheck, UnsavedChangesOfTheListAreCaught) {
    const std::vector<std::function<void(TVerItemList&)>> edits = {
        [](TVerItemList& list) { list.Description += "."; },
        [](TVerItemList& list) { list.DeleteItem(2); },
        [this](TVerItemList& list) { list.AddItem(Item(Dir / "empty", true, kEmptyFileHash)); },
        [this](TVerItemList& list) {
            MakeFile(Dir / "a.txt", "changed and recalculated");
            list.Items(0).Calc(list.BaseDir);
        },
    };
    for (size_t i = 0; i < edits.size(); ++i) {
        SCOPED_TRACE(i);
        MakeFile(Dir / "a.txt", "first file");
        auto list = ReadBack();
        edits[i](*list);
        const TCheckReport report = CheckWholeList(*list);
        EXPECT_FALSE(report.Passed());
        EXPECT_EQ(list->ErrorCount, 1);
        EXPECT_EQ(report.ListHash, TListHashVerdict::Altered);
    }
}

// A list read from the old tagged format is hashed in that format.
TEST_F(WholeCheck, OldFormatListPassesAndCatchesChanges) {
    auto source = ReadBack();
    source->NewFormat = false;
    // A fixed date keeps the file's bytes, and so its list hash, the same on every run.
    source->CreationDate = 38412.4375;
    const std::string oldFile = Dir / "old.vrf";
    ASSERT_TRUE(source->WriteOldFormat(oldFile));
    THashValue listHash{};
    ASSERT_TRUE(CalcFileHash(SysCp1251(oldFile), listHash));
    {
        // The list hash as 32 one-character texts.
        std::ofstream out(oldFile, std::ios::binary | std::ios::app);
        for (const uint8_t byte : listHash) {
            if (byte < 0x80) {
                out << '\x06' << '\x01' << static_cast<char>(byte);
            } else {
                const std::string utf8 = Utf8(std::string(1, static_cast<char>(byte)));
                out << '\x14' << static_cast<char>(utf8.size()) << std::string(3, '\0') << utf8;
            }
        }
    }

    auto list = NewList();
    const TStatus read = list->Read(oldFile);
    ASSERT_TRUE(read.Ok()) << Utf8(read.Text());
    ASSERT_FALSE(list->NewFormat);
    EXPECT_TRUE(CheckWholeList(*list).Passed());

    list->Description.clear();
    EXPECT_EQ(CheckWholeList(*list).ListHash, TListHashVerdict::Altered);
}

} // namespace
