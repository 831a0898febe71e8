// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The current text format of the verification file.
#include "core/vrfcurrent.h"

#include "core/verlist.h"
#include "core/vrffile.h"
#include "util/ansitext.h"
#include "util/cp1251.h"
#include "util/text.h"

#include <array>
#include <bit>
#include <climits>
#include <memory>
#include <optional>

namespace {

constexpr std::string_view kTruncated =
    Cp1251Text<"Файл закончился раньше, чем указано в его заголовке: прочитано записей %d из %d">;
constexpr std::string_view kLineBreakInText =
    Cp1251Text<"Текст с переводом строки не может быть записан в файл: ">;

// A text shown inside a message is cut to this many bytes.
constexpr size_t kMaxShownText = 200;

// A text that the current format cannot hold; unlike a system failure its reason is shown,
// as nothing else would tell the operator which entry is to blame.
class ETextNotWritable : public EWriteError {
  public:
    using EWriteError::EWriteError;
};

// The text as a message shows it: cut short, and on one line (a control character is "?").
std::string Shown(std::string_view text) {
    return text.size() > kMaxShownText ? ShownName(text.substr(0, kMaxShownText)) + "..."
                                       : ShownName(text);
}

// A decimal integer with optional leading blanks and sign; nullopt for anything else and
// for a value outside 32 bits.
std::optional<int32_t> ParseInt(std::string_view text) {
    size_t pos = text.find_first_not_of(" \t");
    if (pos == std::string_view::npos) {
        return std::nullopt;
    }
    bool negative = false;
    if (text[pos] == '+' || text[pos] == '-') {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos == text.size()) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (; pos < text.size(); ++pos) {
        if (text[pos] < '0' || text[pos] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[pos] - '0');
        if (value > static_cast<int64_t>(INT32_MAX) + 1) {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    if (value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

// StrToHash for a line of the file: the usual line of 32 hexadecimal words is parsed in one
// pass (a million entries must load quickly); anything else goes to StrToHash itself, which
// gives all zero bytes or fails exactly as it always does.
// The hexadecimal value of a character, or -1, looked up in a table: reading a list of many
// entries parses 32 digits pairs per entry.
constexpr std::array<int8_t, 256> kHexValues = [] {
    std::array<int8_t, 256> values{};
    values.fill(-1);
    for (int c = '0'; c <= '9'; ++c) {
        values[static_cast<size_t>(c)] = static_cast<int8_t>(c - '0');
    }
    for (int c = 'A'; c <= 'F'; ++c) {
        values[static_cast<size_t>(c)] = static_cast<int8_t>(c - 'A' + 10);
        values[static_cast<size_t>(c - 'A' + 'a')] = static_cast<int8_t>(c - 'A' + 10);
    }
    return values;
}();

// The line as this program writes it: 32 groups of two hexadecimal digits and a blank.
bool ParseCanonicalHashLine(const std::string& line, THashValue& hash) {
    constexpr size_t kGroup = 3;
    if (line.size() != hash.size() * kGroup) {
        return false;
    }
    THashValue parsed{};
    for (size_t i = 0; i < parsed.size(); ++i) {
        const size_t at = i * kGroup;
        const int high = kHexValues[static_cast<unsigned char>(line[at])];
        const int low = kHexValues[static_cast<unsigned char>(line[at + 1])];
        if (high < 0 || low < 0 || line[at + 2] != ' ') {
            return false;
        }
        parsed[i] = static_cast<uint8_t>((high << 4) | low);
    }
    hash = parsed;
    return true;
}

void ParseHashLine(const std::string& line, THashValue& hash) {
    if (ParseCanonicalHashLine(line, hash)) {
        return;
    }
    THashValue parsed{};
    size_t words = 0;
    size_t pos = 0;
    while (true) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\r' || line[pos] == '\n')) {
            ++pos;
        }
        if (pos == line.size()) {
            break;
        }
        if (words == parsed.size()) {
            StrToHash(line, hash);
            return;
        }
        unsigned value = 0;
        for (; pos < line.size() && line[pos] != ' ' && line[pos] != '\r' && line[pos] != '\n';
             ++pos) {
            const int digit = HexDigitValue(line[pos]);
            if (digit < 0) {
                StrToHash(line, hash);
                return;
            }
            value = ((value << 4) | static_cast<unsigned>(digit)) & 0xFFu;
        }
        parsed[words++] = static_cast<uint8_t>(value);
    }
    if (words != parsed.size()) {
        StrToHash(line, hash);
        return;
    }
    hash = parsed;
}

// The hash's text form on one line: 32 groups "XX ".
constexpr size_t kHashLineLength = std::tuple_size_v<THashValue> * 3;

std::string_view HashLineInto(const THashValue& hash, std::array<char, kHashLineLength>& line) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < hash.size(); ++i) {
        line[i * 3] = kDigits[hash[i] >> 4];
        line[i * 3 + 1] = kDigits[hash[i] & 0x0F];
        line[i * 3 + 2] = ' ';
    }
    return {line.data(), line.size()};
}

void WriteTextLine(TFileOutput& out, std::string_view text) {
    // An LF inside a text would shift every following line of the file.
    if (text.find('\n') != std::string_view::npos) {
        throw ETextNotWritable(std::string(kLineBreakInText) + Shown(text));
    }
    out.WriteLine(text);
}

} // namespace

std::string HashLine(const THashValue& hash) {
    std::array<char, kHashLineLength> line{};
    return std::string(HashLineInto(hash, line));
}

void WriteCurrentFormat(const TVerItemList& list, TFileOutput& out,
                        const std::function<void()>& turn) {
    out.WriteLine(kVrfHeader);
    WriteTextLine(out, list.Version);
    WriteTextLine(out, list.Description);
    out.WriteLine(DateToHexStr(list.CreationDate));
    out.WriteLine(std::to_string(list.Count()));
    // A million entries are written (or hashed) in a fraction of a second: no entry allocates.
    std::array<char, kHashLineLength> hashLine{};
    for (int i = 0; i < list.Count(); ++i) {
        if (turn) {
            turn();
        }
        const TVerItem& item = list.Items(i);
        WriteTextLine(out, item.FileName);
        out.WriteLine(item.Calculated ? "1" : "0");
        out.WriteLine(HashLineInto(item.Hash, hashLine));
    }
}

void ReadCurrentFormat(TVerItemList& list, TFileInput& input, const std::function<void()>& turn) {
    std::string line;
    input.ReadLine(line, kMaxFieldLength); // the rest of the header line
    input.ReadLine(list.Version, kMaxFieldLength);
    // The one text that may be long; it is held at the size the file gives it.
    input.ReadLine(list.Description);
    input.ReadLine(line, kMaxFieldLength);
    list.CreationDate = HexStrToDate(line);
    input.ReadLine(line, kMaxFieldLength);
    // The entries grow with what the file holds: its count is a claim that only the entries
    // read bear out, so no room is taken for it in advance.
    const int32_t count = ParseInt(line).value_or(0);
    // Reused from entry to entry: only the name is kept.
    std::string calculated;
    std::string hash;
    for (int32_t i = 0; i < count; ++i) {
        if (turn) {
            turn();
        }
        auto item = std::make_unique<TVerItem>();
        // Lines past the end would read as empty, but an entry the file does not hold is
        // a damaged file, and a huge count must not fill the memory with empty entries.
        if (!input.ReadLine(item->FileName, kMaxFieldLength) ||
            !input.ReadLine(calculated, kMaxFieldLength) ||
            !input.ReadLine(hash, kMaxFieldLength)) {
            throw EReadError(FormatVrfText(kTruncated.data(), i, count));
        }
        item->Calculated = ParseInt(calculated) == 1;
        ParseHashLine(hash, item->Hash);
        list.AddItem(std::move(item));
    }
    input.ReadLine(line, kMaxFieldLength);
    ParseHashLine(line, list.ListHash);
}

std::string DateToHexStr(TDateTime date) {
    const auto bits = std::bit_cast<uint64_t>(date);
    std::string text;
    for (int i = 0; i < 8; ++i) {
        text += FormatVrfText("%.2X ", static_cast<unsigned>((bits >> (8 * i)) & 0xFF));
    }
    return text;
}

TDateTime HexStrToDate(std::string_view text) {
    uint64_t bits = 0;
    int words = 0;
    size_t pos = 0;
    while (true) {
        pos = text.find_first_not_of(' ', pos);
        if (pos == std::string_view::npos) {
            break;
        }
        size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (words == 8) {
            return 0;
        }
        unsigned value = 0;
        for (size_t i = pos; i < end; ++i) {
            const int digit = HexDigitValue(text[i]);
            if (digit < 0) {
                return 0;
            }
            value = value * 16 + static_cast<unsigned>(digit);
            if (value > 0xFF) {
                return 0;
            }
        }
        bits |= static_cast<uint64_t>(value) << (8 * words);
        ++words;
        pos = end;
    }
    return words == 8 ? std::bit_cast<TDateTime>(bits) : 0;
}
