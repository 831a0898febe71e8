// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The verification file: exact bytes of both formats, reading rules, failures and saving.
#include "core/vrfbuffer.h"
#include "core/vrffile.h"
#include "core/vrfold.h"
#include "core/vrfsave.h"

#include "core/hashvalue.h"
#include "core/verlist.h"
#include "quelt_version.h"
#include "tests/util/ansi.h"
#include "util/files.h"
#include "util/text.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The exact first line of every current-format file; the tests below compare whole outputs against
// it and cut or alter it to force the old-format path.
const std::string kHeader = "ZORVEK QUELT 2.0 " + Ansi("Список верификации");
// The version line of every list this program writes.
const std::string kVersionLine(kQueltVersion);
// The hash line of an all-zero value: 32 words of "00", each followed by a blank, so the line ends
// with a blank before its CR LF.
const std::string kZeroHashLine = [] {
    std::string line;
    for (int i = 0; i < 32; ++i) {
        line += "00 ";
    }
    return line;
}();
// 1 March 2005 10:30.
constexpr TDateTime kDate = 38412.4375;
// The eight bytes of kDate in memory order, each as two upper-case hex digits and a blank, as the
// date line of a current-format file.
const std::string kDateLine = "00 00 00 00 8E C1 E2 40 ";

// Bytes 0x00, 0x11, ... as the hash value and as its file line.
THashValue Ramp() {
    // The value wraps at 8 bits: i = 15 gives 0xFF, i = 16 gives 0x110, kept as 0x10.
    THashValue hash;
    for (size_t i = 0; i < hash.size(); ++i) {
        hash[i] = static_cast<uint8_t>(i * 0x11);
    }
    return hash;
}
// Builds the same 32 wrapped bytes as Ramp() by hand, so the expected text does not depend on the
// program's own hash formatting.
std::string RampLine() {
    static const char* digits = "0123456789ABCDEF";
    std::string line;
    for (size_t i = 0; i < 32; ++i) {
        const auto byte = static_cast<uint8_t>(i * 0x11);
        // High nibble then low nibble, then a blank: byte 0x5A gives "5A ".
        line += {digits[byte >> 4], digits[byte & 15], ' '};
    }
    return line;
}

// Every line gets CR LF, the last one too, matching what the writer produces.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// A list entry with the given name, flag and hash; the hash defaults to all zeros, which is what
// an uncalculated entry is written with.
std::unique_ptr<TVerItem> Item(std::string name, bool calculated = false, THashValue hash = {}) {
    auto item = std::make_unique<TVerItem>();
    item->FileName = std::move(name);
    item->Calculated = calculated;
    item->Hash = hash;
    return item;
}

// Reads the file as raw bytes; a file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the file's contents with exactly these bytes, without any line-end conversion.
void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Inside OldFile the member Utf8 hides the free function of the same name, so the conversion is
// reached through this wrapper.
std::string ToUtf8(const std::string& cp1251) {
    return Utf8(cp1251);
}

// Old-format files built value by value.
struct OldFile {
    std::string bytes;
    // Appends bytes unchanged, for values that no tag describes or for deliberately broken input.
    OldFile& Raw(std::string_view b) {
        bytes += b;
        return *this;
    }
    // Writes the low `size` bytes of the value, least significant first: Le(0x1234, 2) appends
    // 0x34, 0x12.
    OldFile& Le(uint64_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        return *this;
    }
    OldFile& Tag(uint8_t tag) { return Raw(std::string(1, static_cast<char>(tag))); }
    // Tag 0x06 with a one-byte length, so the text must be at most 255 bytes; a longer text would
    // get a truncated length byte.
    OldFile& Short(std::string_view text) { return Tag(0x06).Le(text.size(), 1).Raw(text); }
    // Tag 0x0C with a four-byte length, for texts that do not fit a one-byte length.
    OldFile& Long(std::string_view text) { return Tag(0x0C).Le(text.size(), 4).Raw(text); }
    OldFile& Utf8(std::string_view text) { return Tag(0x14).Le(text.size(), 4).Raw(text); }
    // Tag 0x12, a four-byte count of UTF-16 units, then each unit as two little-endian bytes.
    OldFile& Utf16(std::u16string_view text) {
        Tag(0x12).Le(text.size(), 4);
        for (const char16_t unit : text) {
            Le(unit, 2);
        }
        return *this;
    }
    // Tag 0x11 followed by the double's bit pattern as eight little-endian bytes.
    OldFile& Date(TDateTime date) { return Tag(0x11).Le(std::bit_cast<uint64_t>(date), 8); }
    OldFile& Int(int64_t value, uint8_t tag = 0x02) {
        // Byte counts indexed by tag: 0x02 takes one byte, 0x03 two, 0x04 four, and 0x13 is
        // handled apart with eight. Int(-129, 0x03) appends 0x03, 0x7F, 0xFF.
        const int sizes[] = {0, 0, 1, 2, 4};
        return Tag(tag).Le(static_cast<uint64_t>(value), tag == 0x13 ? 8 : sizes[tag]);
    }
    // A boolean is a tag alone with no payload bytes.
    OldFile& Bool(bool value) { return Tag(value ? 0x09 : 0x08); }
    OldFile& HashChars(const THashValue& hash) {
        // Each hash byte is written as a one-character text: below 0x80 as a short text of that
        // byte, otherwise as the UTF-8 form of the CP1251 character, which is two or more bytes
        // long.
        for (const uint8_t byte : hash) {
            byte < 0x80 ? Short(std::string(1, static_cast<char>(byte)))
                        : Utf8(ToUtf8(std::string(1, static_cast<char>(byte))));
        }
        return *this;
    }
};

// Each test gets its own directory from mkdtemp, so file names such as in.vrf never collide
// between tests.
class VrfFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quelt-vrf-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    void TearDown() override {
        // Owner rights are added back first so that remove_all can empty a directory whose
        // permissions a test changed.
        fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(Dir);
    }
    std::string Path(const std::string& name) const { return Dir + "/" + name; }
    // The failure's text kept as the window would show it.
    TStatus Note(TStatus status) {
        // Only failures are kept; the status is handed back unchanged so callers can still test it
        // with ASSERT or EXPECT.
        if (!status.Ok())
            Errors.push_back(status.Text());
        return status;
    }
    // A turn that counts the event steps.
    std::function<void()> Turn() {
        // Passed to readers and writers as their event callback; Events then shows how many times
        // they let events run.
        return [this] { ++Events; };
    }
    // Writes the bytes to a file and reads it into `list`.
    bool ReadBytes(const std::string& bytes, TVerItemList& list) {
        // Always the same file name, because ReadFailureReason matches its prefix against in.vrf.
        WriteAll(Path("in.vrf"), bytes);
        return Note(list.Read(Path("in.vrf"), Turn())).Ok();
    }
    // The only message shown, which must be the reading failure of in.vrf.
    std::string ReadFailureReason() const {
        const std::string prefix = Ansi("Ошибка чтения из файла ") + Path("in.vrf") + "\r\n";
        // Exactly one failure is expected; a missing or foreign message makes the test fail and
        // yields an empty reason.
        EXPECT_EQ(Errors.size(), 1u);
        if (Errors.empty() || Errors[0].compare(0, prefix.size(), prefix) != 0) {
            ADD_FAILURE() << "not a reading failure: " << (Errors.empty() ? "" : Errors[0]);
            return {};
        }
        // The text after the first CR LF, which is the specific reason the reader gave.
        return Errors[0].substr(prefix.size());
    }
    // Files in the directory other than `keep`: nothing may be left over by a save.
    std::vector<std::string> Leftovers(const std::string& keep) const {
        std::vector<std::string> names;
        // Lists every entry of the test directory apart from `keep`, so scratch files of a save
        // show up here.
        for (const auto& entry : fs::directory_iterator(Dir)) {
            if (entry.path().filename() != keep) {
                names.push_back(entry.path().filename());
            }
        }
        return names;
    }

    std::string Dir;
    std::vector<std::string> Errors;
    // Reset by tests that count events for a second operation.
    int Events = 0;
};

// A list that exercises every kind of line: Cyrillic texts, a relative and an absolute
// name, a calculated and an uncalculated entry.
void FillSample(TVerItemList& list) {
    // The Cyrillic description and second name are CP1251 text, so the writers must handle bytes
    // above 0x7F.
    list.Description = Ansi("Проверка");
    list.CreationDate = kDate;
    list.AddItem(Item("./a.txt", true, Ramp()));
    list.AddItem(Item(Ansi("/данные/б.txt")));
}

// Line order of the current format: header, version, description, date, entry count, then for each
// entry its name, a 1 or 0 for Calculated and its hash line; the uncalculated entry carries the
// zero hash.
std::string SampleLines() {
    return Lines({kHeader, kVersionLine, Ansi("Проверка"), kDateLine, "2", "./a.txt", "1",
                  RampLine(), Ansi("/данные/б.txt"), "0", kZeroHashLine});
}

TEST(DateHexText, WritesMemoryOrderAndReadsBackOnlyEightHexBytes) {
    EXPECT_EQ(DateToHexStr(kDate), kDateLine);
    EXPECT_EQ(DateToHexStr(0), "00 00 00 00 00 00 00 00 ");
    EXPECT_EQ(HexStrToDate(kDateLine), kDate);
    EXPECT_EQ(HexStrToDate("  00 00 00 00 8e c1 e2 40"), kDate); // case and blanks free
    EXPECT_EQ(HexStrToDate("00 00 00 00 008E C1 E2 40"), kDate); // leading zeros
    // Each of these fails to give exactly eight hex words separated by blanks: empty, seven words,
    // nine words, a non-hex word, a word above FF and a tab as separator, and each yields 0.0.
    for (const char* bad :
         {"", "00 00 00 00 8E C1 E2", "00 00 00 00 8E C1 E2 40 00", "00 00 00 00 8E C1 E2 ZZ",
          "00 00 00 00 8E C1 E2 100", "00 00 00 00 8E C1 E2\t40"}) {
        EXPECT_EQ(HexStrToDate(bad), 0.0) << bad;
    }
}

TEST_F(VrfFileTest, WriteNewFormatProducesTheExactLines) {
    TVerItemList list("/p/");
    FillSample(list);
    // WriteNewFormat writes no list-hash line, so its output is SampleLines() exactly.
    ASSERT_TRUE(Note(list.WriteNewFormat(Path("a.vrf"), Turn())));
    EXPECT_EQ(ReadAll(Path("a.vrf")), SampleLines());
    EXPECT_EQ(Events, 2); // once per entry

    list.ListHash = Ramp();
    // Appending adds one more CR LF line holding the list hash and leaves the earlier bytes
    // untouched.
    ASSERT_TRUE(Note(list.AppendListHash(Path("a.vrf"))));
    EXPECT_EQ(ReadAll(Path("a.vrf")), SampleLines() + Lines({RampLine()}));
    EXPECT_TRUE(Errors.empty());
}

TEST_F(VrfFileTest, WriteAppendsTheHashOfAllPrecedingBytes) {
    for (const bool empty : {true, false}) {
        TVerItemList list("/p/");
        if (!empty) {
            FillSample(list);
        }
        // Write stamps CreationDate itself, so the stamp is bounded by two readings of the clock
        // taken around the call.
        const TDateTime before = Now();
        ASSERT_TRUE(Note(list.Write(Path("a.vrf"), Turn())));
        EXPECT_GE(list.CreationDate, before);
        EXPECT_LE(list.CreationDate, Now());
        EXPECT_TRUE(list.ListHashCalculated);

        const std::string bytes = ReadAll(Path("a.vrf"));
        // The search starts three bytes before the end so the final CR LF is skipped; the CR LF
        // found before it ends the line preceding the hash, and +2 is where the hash line starts.
        const size_t lastLine = bytes.rfind("\r\n", bytes.size() - 3) + 2;
        WriteAll(Path("prefix"), bytes.substr(0, lastLine));
        THashValue expected{};
        // The list hash must equal the hash of every byte before its own line, computed here
        // independently from a copy of that prefix.
        ASSERT_TRUE(CalcFileHash(TSysPath::FromSystem(Path("prefix")), expected));
        EXPECT_EQ(list.ListHash, expected);
        // The last line is HashToStr's text with every CR LF removed, closed by a single CR LF.
        EXPECT_EQ(bytes.substr(lastLine), ReplaceStr(HashToStr(expected), "\r\n", "") + "\r\n");
        if (empty) {
            // With no entries the file is the header, version, an empty description, the stamped
            // date and a count of 0.
            EXPECT_EQ(bytes.substr(0, lastLine),
                      Lines({kHeader, kVersionLine, "", DateToHexStr(list.CreationDate), "0"}));
        }
    }
}

TEST_F(VrfFileTest, WriteThenReadGivesTheListBack) {
    TVerItemList list("/p/");
    FillSample(list);
    list.Version = "1.9";
    list.AddItem(Item("/cr\rin/name\r")); // a CR that is not before LF stays in the name
    ASSERT_TRUE(Note(list.Write(Path("a.vrf"), Turn())));

    TVerItemList back("/p/");
    // Events is reset so that only the reader's calls are counted.
    Events = 0;
    ASSERT_TRUE(Note(back.Read(Path("a.vrf"), Turn())));
    // One event per entry read, three here.
    EXPECT_EQ(Events, 3);
    EXPECT_TRUE(back.NewFormat);
    EXPECT_TRUE(back.ListHashCalculated);
    EXPECT_EQ(back.Version, "1.9");
    EXPECT_EQ(back.Description, list.Description);
    EXPECT_EQ(back.CreationDate, list.CreationDate);
    EXPECT_EQ(back.ListHash, list.ListHash);
    ASSERT_EQ(back.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.Strings(i), list.Strings(i));
        EXPECT_EQ(back.Items(i).Calculated, list.Items(i).Calculated);
        EXPECT_EQ(back.Items(i).Hash, list.Items(i).Hash);
        // Read entries start unchecked and passing, whatever the written list held in those
        // fields.
        EXPECT_FALSE(back.Items(i).Checked);
        EXPECT_TRUE(back.Items(i).CheckPassed);
    }
    EXPECT_TRUE(Errors.empty());
}

TEST_F(VrfFileTest, ReadsCurrentFormatLinesLeniently) {
    // The header line may go on; LF alone ends a line; hash words in any case, and a word
    // above FF keeps its low 8 bits; "Calculated" is true only for the integer 1.
    std::string lower = RampLine();
    // Lower-case copy of the ramp line, to show hash words are read in either case.
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(c));
    }
    // Line by line: header with extra text, version ending in LF, description, an unparsable date,
    // a count with a leading blank, then three entries whose flags are "01", "2" and "yes", and
    // the list hash without CR LF.
    const std::string file = kHeader + " trailing text\n" + "2.0.4\n" + "d\r\n" + "not a date\r\n" +
                             " 3\n" + "./x\r\n" + "01\r\n" + lower + "\n" + "/y\n" + "2\n" + "1FF" +
                             kZeroHashLine.substr(2) + "\n" + "/z\n" + "yes\n" + "00 00\n" +
                             RampLine(); // last line without CR LF
    TVerItemList list("/p/");
    ASSERT_TRUE(ReadBytes(file, list));
    EXPECT_TRUE(list.NewFormat);
    EXPECT_EQ(list.Version, "2.0.4");
    EXPECT_EQ(list.Description, "d");
    // A date line that is not eight hex words leaves the date at 0.
    EXPECT_EQ(list.CreationDate, 0.0);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_TRUE(list.Items(0).Calculated);
    EXPECT_EQ(list.Items(0).Hash, Ramp());
    // "2" is a number but not 1, so the entry counts as uncalculated.
    EXPECT_FALSE(list.Items(1).Calculated);
    EXPECT_EQ(list.Items(1).Hash[0], 0xFF);
    EXPECT_FALSE(list.Items(2).Calculated);
    EXPECT_EQ(list.Items(2).Hash, THashValue{}); // a line of 2 words gives no value
    EXPECT_EQ(list.ListHash, Ramp());
    EXPECT_TRUE(Errors.empty());
}

TEST_F(VrfFileTest, CountThatIsNotANumberGivesNoEntriesAndMissingListHashIsZero) {
    TVerItemList list("/p/");
    // The non-numeric count means zero entries, so the reader goes straight to the list-hash line.
    ASSERT_TRUE(ReadBytes(Lines({kHeader, kVersionLine, "", kDateLine, "many", RampLine()}), list));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.ListHash, Ramp()); // the line after the count is the list hash

    TVerItemList headerOnly("/p/");
    // A file holding only the header, not even ending in CR LF, still reads successfully as the
    // current format.
    ASSERT_TRUE(ReadBytes(kHeader, headerOnly));
    EXPECT_TRUE(headerOnly.NewFormat);
    EXPECT_EQ(headerOnly.Version, "");
    EXPECT_EQ(headerOnly.ListHash, THashValue{});
    // Reaching the end where the list hash should be still counts as calculated, with a zero
    // value.
    EXPECT_TRUE(headerOnly.ListHashCalculated);
}

TEST_F(VrfFileTest, CurrentFormatFailuresKeepWhatWasRead) {
    struct Case {
        const char* what;
        std::string file;
        int entries;
        std::string reason;
    };
    // Each case is a current-format file that goes wrong after its header, with the number of
    // entries read before the failure and a fragment of the expected reason.
    const Case cases[] = {
        {"hash word that is not hexadecimal",
         Lines({kHeader, kVersionLine, "d", kDateLine, "2", "./a", "1", RampLine(), "./b", "1",
                "ZZ" + kZeroHashLine.substr(2)}),
         1, "ZZ"},
        {"fewer entries than announced",
         Lines({kHeader, kVersionLine, "d", kDateLine, "3", "./a", "1", RampLine(), "./b"}), 1,
         Ansi("Файл закончился раньше, чем указано в его заголовке: прочитано записей 1 из 3")},
        {"a count of two thousand million in a short file",
         Lines({kHeader, kVersionLine, "d", kDateLine, "2000000000"}), 0,
         Ansi("прочитано записей 0 из 2000000000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Errors is shared across iterations, and ReadFailureReason insists on exactly one
        // message.
        Errors.clear();
        TVerItemList list("/p/");
        EXPECT_FALSE(ReadBytes(c.file, list));
        EXPECT_NE(ReadFailureReason().find(c.reason), std::string::npos) << c.reason;
        EXPECT_EQ(list.Count(), c.entries);
        EXPECT_EQ(list.Description, "d"); // header fields read so far stay
        EXPECT_TRUE(list.NewFormat);
        // A failed read never marks the list hash as calculated.
        EXPECT_FALSE(list.ListHashCalculated);
    }
}

TEST_F(VrfFileTest, AnythingButTheExactHeaderIsReadAsOldFormat) {
    // One byte of the header is changed; any difference from the exact header sends the file to
    // the old-format reader.
    std::string changed = kHeader;
    changed[34] = 'x';
    for (const std::string& file :
         {kHeader.substr(0, 34), changed + "\r\n", std::string("hello\r\n")}) {
        Errors.clear();
        TVerItemList list("/p/");
        EXPECT_FALSE(ReadBytes(file, list));
        // The reader falls back to the old format whenever the header does not match exactly.
        EXPECT_FALSE(list.NewFormat);
        // Their first byte is not a text tag.
        EXPECT_EQ(ReadFailureReason().find(Ansi("Недопустимое значение")), 0u);
    }
}

TEST_F(VrfFileTest, FilesThatCannotBeReadAtAll) {
    TVerItemList list("/p/");
    list.Description = "kept";
    // A missing file throws instead of returning a status, so Note never records it.
    EXPECT_THROW(Note(list.Read(Path("missing.vrf"), Turn())), EFileError);
    // A zero byte would cut the name short and open another file.
    WriteAll(Path("a"), kHeader);
    // The name with an embedded zero byte must be refused rather than opening the file "a" that
    // exists.
    EXPECT_THROW(Note(list.Read(Path("a") + std::string(1, '\0') + "b", Turn())), EFileError);
    // After these throws the list's earlier fields remain as they were.
    EXPECT_FALSE(list.NewFormat);
    EXPECT_EQ(list.Description, "kept");
    EXPECT_TRUE(Errors.empty());

    // A directory opens but its first bytes cannot be read.
    fs::create_directory(Path("dir.vrf"));
    // Unlike the throws above, this failure comes back as a status and so lands in Errors.
    EXPECT_FALSE(Note(list.Read(Path("dir.vrf"), Turn())));
    ASSERT_EQ(Errors.size(), 1u);
    const std::string prefix = Ansi("Ошибка чтения заголовка файла верификации") + "\r\n";
    EXPECT_EQ(Errors[0].substr(0, prefix.size()), prefix);
    EXPECT_GT(Errors[0].size(), prefix.size());
    EXPECT_FALSE(list.NewFormat);
    EXPECT_EQ(list.Description, "kept");
}

TEST_F(VrfFileTest, ReadsEveryTagOfTheOldFormat) {
    const std::string cyrillic = Ansi("Опись");
    // Every hash byte is above 0x7F, so each hash character goes through the UTF-8 path.
    THashValue high;
    high.fill(0xC0); // "А": its UTF-8 form is two bytes
    OldFile file;
    // One old-format file mixing every tag: a UTF-8 description, a float date, a two-byte count of
    // 4, and names as UTF-16, long, short and UTF-8 texts.
    file.Utf8(ToUtf8(cyrillic))
        .Date(kDate)
        .Int(4, 0x03)
        .Utf16(u"/\u0434\u0430\u043D\u043D\u044B\u0435") // "/данные"
        .Bool(true)
        .HashChars(Ramp())
        .Long("./long")
        .Tag(0x07) // any byte but 0x09 is false
        .HashChars(high)
        .Short("./short")
        .Bool(false)
        .HashChars({})
        .Utf8("./utf8")
        .Bool(true)
        .HashChars({})
        .HashChars(Ramp())
        .Raw("anything after the list hash");
    TVerItemList list("/p/");
    ASSERT_TRUE(ReadBytes(file.bytes, list)) << Utf8(Errors.at(0));
    EXPECT_TRUE(Errors.empty());
    EXPECT_FALSE(list.NewFormat);
    EXPECT_TRUE(list.ListHashCalculated);
    // The old format has no version field, so the reader sets this program's version.
    EXPECT_EQ(list.Version, kVersionLine);
    EXPECT_EQ(list.Description, cyrillic);
    EXPECT_EQ(list.CreationDate, kDate);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Strings(0), Ansi("/данные"));
    EXPECT_EQ(list.Strings(1), "./long");
    EXPECT_EQ(list.Strings(2), "./short");
    EXPECT_EQ(list.Strings(3), "./utf8");
    EXPECT_TRUE(list.Items(0).Calculated);
    EXPECT_FALSE(list.Items(1).Calculated);
    EXPECT_EQ(list.Items(0).Hash, Ramp());
    EXPECT_EQ(list.Items(1).Hash, high);
    EXPECT_EQ(list.ListHash, Ramp());
    // One event per entry read, as in the current format.
    EXPECT_EQ(Events, 4);

    // The date may also be a whole number of days, in any integer form.
    for (const uint8_t tag : {0x02, 0x03, 0x04, 0x13}) {
        TVerItemList days("/p/");
        // An empty description, the date as an integer of the given tag, a count of 0 and an
        // all-zero list hash.
        ASSERT_TRUE(ReadBytes(OldFile().Short("").Int(100, tag).Int(0).HashChars({}).bytes, days));
        EXPECT_EQ(days.CreationDate, 100.0) << int(tag);
    }
}

TEST_F(VrfFileTest, OldFormatFailuresNameTheirReason) {
    // A valid old-format start, description and date, shared as the prefix of most cases below.
    const OldFile start = OldFile().Short("d").Date(kDate);
    struct Case {
        const char* what;
        std::string file;
        int entries;
        std::string reason;
    };
    const std::string pastEnd = Ansi("Чтение за концом файла");
    // Each case has the expected full reason and the number of entries read before the reader
    // stopped.
    const Case cases[] = {
        {"date of another kind", OldFile().Short("d").Short("x").bytes, 0,
         Ansi("Недопустимое значение: тег 0x06")},
        {"count as an 8-byte integer", OldFile(start).Int(1, 0x13).bytes, 0,
         Ansi("Недопустимое значение: тег 0x13")},
        {"hash character of two bytes",
         OldFile(start).Int(1).Short("./a").Bool(true).Short("ab").bytes, 0,
         Ansi("Недопустимое значение: ожидался текст из одного символа, прочитано байтов: 2")},
        {"UTF-8 character with no CP1251 form", OldFile(start).Int(0).Utf8("\xE4\xB8\xAD").bytes, 0,
         Ansi("Символ U+4E2D не имеет представления в кодировке Windows-1251")},
        {"UTF-16 character with no CP1251 form", OldFile(start).Int(0).Utf16(u"\u4E2D").bytes, 0,
         Ansi("Символ U+4E2D не имеет представления в кодировке Windows-1251")},
        {"invalid UTF-8", OldFile(start).Int(0).Utf8("\xC0\xAF").bytes, 0,
         Ansi("Недопустимая последовательность UTF-8 в тексте")},
        {"lone UTF-16 surrogate", OldFile(start).Int(0).Utf16(u"a\xD800").bytes, 0,
         Ansi("Недопустимая последовательность UTF-16 в тексте")},
        {"file ends inside an entry",
         OldFile(start).Int(2).Short("./a").Bool(true).HashChars({}).Short("./b").bytes, 1,
         pastEnd},
        {"no list hash", OldFile(start).Int(0).bytes, 0, pastEnd},
        // Lengths and counts that promise far more than the file holds.
        {"4 GB text in a 20-byte file",
         OldFile().Tag(0x0C).Le(0xFFFFFFFF, 4).Raw(std::string(15, 'x')).bytes, 0, pastEnd},
        {"4 G UTF-16 units", OldFile().Tag(0x12).Le(0xFFFFFFFF, 4).Raw("ab").bytes, 0, pastEnd},
        {"2 G entries", OldFile(start).Int(2000000000, 0x04).bytes, 0, pastEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Errors.clear();
        TVerItemList list("/p/");
        EXPECT_FALSE(ReadBytes(c.file, list));
        // Old-format reasons are compared whole, not by fragment.
        EXPECT_EQ(ReadFailureReason(), c.reason);
        EXPECT_EQ(list.Count(), c.entries);
        EXPECT_FALSE(list.NewFormat);
        // No failure may leave the list marked as old-format-read with a calculated list hash.
        EXPECT_FALSE(list.ListHashCalculated);
    }
}

TEST_F(VrfFileTest, WriteOldFormatProducesTheExactValues) {
    TVerItemList list("/p/");
    FillSample(list);
    // 301 bytes, too long for a one-byte length, so the writer must use the long-text tag.
    const std::string longName = "/" + std::string(300, 'n');
    list.AddItem(Item(longName));
    ASSERT_TRUE(Note(list.WriteOldFormat(Path("old.bin"))));
    EXPECT_EQ(Events, 0); // the old format's writer does not let events run

    THashValue zero{};
    OldFile expected;
    // The expected writer output: non-ASCII texts as UTF-8, ASCII names as short texts, the count
    // as a one-byte integer and hashes as one-character texts.
    expected.Utf8(ToUtf8(Ansi("Проверка")))
        .Date(kDate)
        .Int(3)
        .Short("./a.txt")
        .Bool(true)
        .HashChars(Ramp())
        .Utf8(ToUtf8(Ansi("/данные/б.txt")))
        .Bool(false)
        .HashChars(zero)
        .Long(longName)
        .Bool(false)
        .HashChars(zero);
    // The old-format writer stops after the entries and writes no list hash.
    EXPECT_EQ(ReadAll(Path("old.bin")), expected.bytes);

    // What the writer produces, followed by the list hash, reads back as the same list.
    WriteAll(Path("in.vrf"), expected.HashChars(Ramp()).bytes);
    TVerItemList back("/p/");
    ASSERT_TRUE(Note(back.Read(Path("in.vrf"), Turn())));
    EXPECT_EQ(back.Description, list.Description);
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Strings(1), list.Strings(1));
    EXPECT_EQ(back.Strings(2), longName);
    EXPECT_EQ(back.ListHash, Ramp());
}

TEST_F(VrfFileTest, TagWriterUsesTheShortestIntegerAndReaderTakesItBack) {
    // Values on both sides of each size boundary: 8-bit, 16-bit, 32-bit and INT32_MIN.
    const int32_t values[] = {0, -128, 127, 128, -129, 32767, -32768, 32768, -32769, INT32_MIN};
    // -128..127 take tag 0x02, values fitting 16 bits take 0x03, all others 0x04.
    const std::string expected = OldFile()
                                     .Int(0)
                                     .Int(-128)
                                     .Int(127)
                                     .Int(128, 0x03)
                                     .Int(-129, 0x03)
                                     .Int(32767, 0x03)
                                     .Int(-32768, 0x03)
                                     .Int(32768, 0x04)
                                     .Int(-32769, 0x04)
                                     .Int(INT32_MIN, 0x04)
                                     .bytes;
    {
        // The inner block flushes and closes the file before it is read back.
        std::FILE* file = std::fopen(Path("ints").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        TFileOutput out(fileno(file));
        TTagWriter writer(out);
        for (const int32_t value : values) {
            writer.WriteInteger(value);
        }
        out.Flush();
        std::fclose(file);
    }
    EXPECT_EQ(ReadAll(Path("ints")), expected);

    std::FILE* file = std::fopen(Path("ints").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    TFileInput in(fileno(file));
    TTagReader reader(in);
    for (const int32_t value : values) {
        EXPECT_EQ(reader.ReadInteger(), value);
    }
    // Reading beyond the last value throws rather than returning a default.
    EXPECT_THROW(reader.ReadInteger(), EReadError);
    std::fclose(file);
}

// Makes writes beyond `bytes` fail with EFBIG while it lives (root is not exempt).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Without ignoring SIGXFSZ, exceeding the limit would kill the test process instead of
        // making write fail with EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &Saved);
        rlimit limit = Saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The saved limit is restored when the object goes, so later tests write freely.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &Saved); }

  private:
    rlimit Saved{};
};

TEST_F(VrfFileTest, FailedSaveLeavesTheOldFileAsItWas) {
    const std::string target = Path("a.vrf");
    WriteAll(target, "old contents");
    // A mode unlike the usual default, checked after the successful save to show it is kept.
    fs::permissions(target, fs::perms(0640));
    TVerItemList list("/p/");
    for (int i = 0; i < 100; ++i) {
        list.AddItem(Item("./some/file/name/in/the/list"));
    }
    const std::string writeError = Ansi("Ошибка записи в файл ") + target;

    {
        // A hundred entries write well past 4096 bytes, so the save fails partway.
        const FileSizeLimit limit(4096);
        EXPECT_FALSE(Note(list.Write(target, Turn())));
    }
    // The system's reason on the second line.
    EXPECT_EQ(Errors, std::vector<std::string>{writeError + "\r\n" + SystemErrorText(EFBIG)});
    EXPECT_EQ(ReadAll(target), "old contents");
    EXPECT_EQ(Leftovers("a.vrf"), std::vector<std::string>{});
    // A failed save does not mark the list hash as calculated.
    EXPECT_FALSE(list.ListHashCalculated);

    // A line break inside a text would corrupt the file: refused, with the reason, and the text
    // shown on one line, so that it cannot forge a line of the message or the log.
    Errors.clear();
    // The newline is caught before anything replaces the target.
    list.Description = "two\nlines";
    EXPECT_FALSE(Note(list.Write(target, Turn())));
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], writeError + "\r\n" +
                             Ansi("Текст с переводом строки не может быть записан в файл: ") +
                             "two?lines");
    EXPECT_EQ(ReadAll(target), "old contents");
    EXPECT_EQ(Leftovers("a.vrf"), std::vector<std::string>{});

    // A successful save replaces the file and keeps its permissions.
    list.Description = "one line";
    // The final save succeeds with the same list once the description holds no line break.
    ASSERT_TRUE(Note(list.Write(target, Turn())));
    EXPECT_EQ(ReadAll(target).substr(0, kHeader.size()), kHeader);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
    EXPECT_EQ(Leftovers("a.vrf"), std::vector<std::string>{});
}

// A save killed at any of its steps leaves the old file as it was and at most its own scratch
// file, readable by its owner alone; a later save into the folder removes it once it is old.
TEST_F(VrfFileTest, KilledSaveLeavesAtMostItsScratchFileWhichTheNextSaveRemoves) {
    const std::string target = Path("a.vrf");
    WriteAll(target, "old contents");
    TVerItemList list("/p/");
    FillSample(list);
    for (const char* step : {"created", "written", "before rename"}) {
        SCOPED_TRACE(step);
        // Each step runs in a child process, so the save can stop dead at that step without the
        // parent losing its state.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The hook exits with 0 only at the chosen step; a child reaching exit(1) means that
            // step was never reported.
            SetSaveStepHook([step](const char* now) {
                if (std::string_view(now) == step)
                    ::_exit(0); // killed here
            });
            (void)list.Write(target);
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Exit status 0 proves the save was cut at the step and not finished or crashed.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(ReadAll(target), "old contents");
        const std::vector<std::string> left = Leftovers("a.vrf");
        ASSERT_EQ(left.size(), 1u);
        struct stat st {};
        ASSERT_EQ(::stat(Path(left[0]).c_str(), &st), 0);
        // Before the rename the scratch file has already taken the target's mode, 0644 here;
        // before that it is open to its owner alone.
        EXPECT_EQ(st.st_mode & 0777, std::string_view(step) == "before rename" ? 0644u : 0600u);
        // Left alone until it is over a day old.
        const timespec twoDaysAgo[2] = {{::time(nullptr) - 2 * 24 * 60 * 60, 0},
                                        {::time(nullptr) - 2 * 24 * 60 * 60, 0}};
        // Both access and modification times are moved back two days so the next save treats the
        // file as abandoned.
        ASSERT_EQ(::utimensat(AT_FDCWD, Path(left[0]).c_str(), twoDaysAgo, 0), 0);
        // The scratch file of a save still running is left alone.
        SetSaveStepHook([&](const char* now) {
            // At the new save's own "created" step only its fresh scratch file may exist, so the
            // stale one was removed before it.
            if (std::string_view(now) == "created") {
                EXPECT_EQ(Leftovers("a.vrf").size(), 1u) << "the dead save's file is gone first";
            }
        });
        ASSERT_TRUE(Note(list.Write(target, Turn())));
        // The hook is cleared so the next round's fork and later tests run without it.
        SetSaveStepHook({});
        EXPECT_EQ(Leftovers("a.vrf"), std::vector<std::string>{});
        // The target is restored with mode 0644 for the next step's comparison.
        WriteAll(target, "old contents");
        ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    }
}

// A save keeps the replaced file's owner and group when the process may set them: root saving
// another user's list leaves it that user's.
TEST_F(VrfFileTest, SaveKeepsTheOwnerOfTheReplacedFile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    const std::string target = Path("theirs.vrf");
    WriteAll(target, "old");
    // The file is given another user and group id before root saves over it.
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    TVerItemList list("/p/");
    ASSERT_TRUE(Note(list.Write(target, Turn())));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // Owner and group come from the replaced file, not from the saving process.
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
}

TEST_F(VrfFileTest, SaveThatCannotCreateItsFileThrows) {
    TVerItemList list("/p/");
    fs::create_directory(Path("dir.vrf"));
    // A directory as target throws, and the directory itself is left in place.
    EXPECT_THROW(Note(list.Write(Path("dir.vrf"), Turn())), EFileError);
    EXPECT_TRUE(fs::is_directory(Path("dir.vrf")));
    EXPECT_THROW(Note(list.Write(Path("missing/a.vrf"), Turn())), EFileError);
    EXPECT_THROW(Note(list.WriteNewFormat(Path("missing/a.vrf"), Turn())), EFileError);
    const std::string zeroByte = Path("a") + std::string(1, '\0') + "b";
    // A name with a zero byte throws instead of creating the file "a".
    EXPECT_THROW(Note(list.Write(zeroByte, Turn())), EFileError);
    EXPECT_THROW(Note(list.WriteNewFormat(zeroByte, Turn())), EFileError);
    EXPECT_FALSE(fs::exists(Path("a")));
    // All these failures are exceptions, so none reaches Errors through Note.
    EXPECT_TRUE(Errors.empty());
    EXPECT_NE(list.CreationDate, 0.0); // set before the failure

    if (::geteuid() != 0) { // root may write anywhere
        fs::create_directory(Path("ro"));
        WriteAll(Path("ro/a.vrf"), "old");
        fs::permissions(Path("ro"), fs::perms(0555));
        // The scratch file cannot be created in a read-only folder, so the save throws and the old
        // file stays.
        EXPECT_THROW(Note(list.Write(Path("ro/a.vrf"), Turn())), EFileError);
        EXPECT_EQ(ReadAll(Path("ro/a.vrf")), "old");
        // Rights are restored so that TearDown can remove the folder.
        fs::permissions(Path("ro"), fs::perms::owner_all);
    }
}

TEST_F(VrfFileTest, SaveThroughASymbolicLinkReplacesTheLinkedFile) {
    WriteAll(Path("real.vrf"), "old");
    fs::create_symlink("real.vrf", Path("link.vrf"));
    TVerItemList list("/p/");
    // The save goes through the link to its target, and the link itself stays a link.
    ASSERT_TRUE(Note(list.Write(Path("link.vrf"), Turn())));
    EXPECT_TRUE(fs::is_symlink(Path("link.vrf")));
    EXPECT_EQ(ReadAll(Path("real.vrf")).substr(0, kHeader.size()), kHeader);
}

TEST_F(VrfFileTest, WriterFailuresAreReportedWithTheSystemsReason) {
    TVerItemList list("/p/");
    FillSample(list);
    // The expected single message: the write failure with the file name, then the system's text on
    // the second line.
    const auto writeError = [](const std::string& file, int error) {
        return std::vector<std::string>{Ansi("Ошибка записи в файл ") + file + "\r\n" +
                                        SystemErrorText(error)};
    };
    const std::string target = Path("a.vrf");
    {
        // 100 bytes is below the size of the sample list, so the writer fails with EFBIG.
        const FileSizeLimit limit(100);
        EXPECT_FALSE(Note(list.WriteNewFormat(target, Turn())));
    }
    EXPECT_EQ(Errors, writeError(target, EFBIG));

    Errors.clear();
    // Appending to a file in a missing folder reports ENOENT rather than throwing.
    EXPECT_FALSE(Note(list.AppendListHash(Path("missing/a.vrf"))));
    EXPECT_EQ(Errors, writeError(Path("missing/a.vrf"), ENOENT));
    Errors.clear();
    // A file already at the 10-byte limit, so appending any hash line fails.
    WriteAll(Path("full.vrf"), "0123456789");
    {
        const FileSizeLimit limit(10);
        EXPECT_FALSE(Note(list.AppendListHash(Path("full.vrf"))));
    }
    EXPECT_EQ(Errors, writeError(Path("full.vrf"), EFBIG));

    // The old-format writer fails the same way.
    Errors.clear();
    EXPECT_FALSE(Note(list.WriteOldFormat(Path("missing/a.bin"))));
    ASSERT_EQ(Errors.size(), 1u);
    // Only the start of the message and the presence of the system's text are checked for this
    // writer.
    EXPECT_EQ(Errors[0].rfind(Ansi("Ошибка записи в файл ") + Path("missing/a.bin") + "\r\n", 0),
              0u);
    EXPECT_NE(Errors[0].find(SystemErrorText(ENOENT)), std::string::npos) << Errors[0];
    Errors.clear();
    {
        // Ten bytes are too few for the old-format sample, so its writer also fails with EFBIG.
        const FileSizeLimit limit(10);
        EXPECT_FALSE(Note(list.WriteOldFormat(Path("a.bin"))));
    }
    EXPECT_EQ(Errors, writeError(Path("a.bin"), EFBIG));
}

} // namespace
