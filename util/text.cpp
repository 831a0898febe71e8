// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "util/text.h"

#include "util/cp1251.h"

#include <array>

// Replaces every match left to right, and each search resumes after the end of the previous match,
// so matches never overlap and the replacement is never searched again: "aaa" with "aa" replaced
// by "b" gives "ba".
std::string ReplaceStr(std::string_view text, std::string_view search,
                       std::string_view replacement) {
    // An empty search text would be found at the same place forever, since `from` would never
    // advance.
    if (search.empty()) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (size_t at = text.find(search); at != std::string_view::npos;
         at = text.find(search, from)) {
        out.append(text.substr(from, at - from));
        out.append(replacement);
        from = at + search.size();
    }
    out.append(text.substr(from));
    return out;
}

// Both texts are evaluated by the caller whatever the condition; only the chosen one is copied.
std::string IIF(std::string_view whenTrue, std::string_view whenFalse, bool condition) {
    return std::string(condition ? whenTrue : whenFalse);
}

// An empty separator never occurs, as an empty search text never matches in ReplaceStr.
static size_t FindSeparator(std::string_view text, std::string_view separator) {
    return separator.empty() ? std::string_view::npos : text.find(separator);
}

// Splits at the first match: "a=b=c" with "=" gives "a" here and "b=c" from TextAfter. Without a
// match, TextBefore gives the whole text and TextAfter gives an empty one.
std::string TextBefore(std::string_view text, std::string_view separator) {
    const size_t at = FindSeparator(text, separator);
    return std::string(at == std::string_view::npos ? text : text.substr(0, at));
}

std::string TextAfter(std::string_view text, std::string_view separator) {
    const size_t at = FindSeparator(text, separator);
    return at == std::string_view::npos ? std::string()
                                        : std::string(text.substr(at + separator.size()));
}

// "  ab " gives first = 2 and last = 3, so "ab"; a text of blanks only, or an empty one, gives "".
std::string TrimSpaces(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::string ExcludeTrailingSlash(std::string_view path) {
    // The length test keeps one- and two-character texts as they are: "/" and "a/" stay, "/usr/"
    // becomes "/usr".
    if (path.size() > 2 && path.back() == '/') {
        path.remove_suffix(1);
    }
    return std::string(path);
}

namespace {

bool IsDelimiter(char c, std::string_view delimiters) {
    return delimiters.find(c) != std::string_view::npos;
}

// Visits the words in order with their 0-based start; stops when `visit` returns false.
template <typename Visit>
void ForEachWord(std::string_view text, std::string_view delimiters, Visit visit) {
    // A run of delimiters counts as one break, and leading or trailing delimiters make no empty
    // word, so "  ab,,cd " with " ," holds two words.
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && IsDelimiter(text[pos], delimiters)) {
            ++pos;
        }
        if (pos == text.size()) {
            return;
        }
        if (!visit(pos)) {
            return;
        }
        while (pos < text.size() && !IsDelimiter(text[pos], delimiters)) {
            ++pos;
        }
    }
}

} // namespace

int WordCount(std::string_view text, std::string_view delimiters) {
    int count = 0;
    ForEachWord(text, delimiters, [&](size_t) {
        ++count;
        return true;
    });
    return count;
}

// Gives the 1-based start of word n, or 0 when n is below 1 or the text has fewer words: in "ab
// cd" with " ", word 2 starts at index 4, so the result is 5.
int WordPosition(int n, std::string_view text, std::string_view delimiters) {
    int count = 0;
    int position = 0;
    ForEachWord(text, delimiters, [&](size_t start) {
        if (++count != n) {
            return true;
        }
        position = static_cast<int>(start) + 1;
        return false;
    });
    return position;
}

std::string ExtractWord(int n, std::string_view text, std::string_view delimiters) {
    const int position = WordPosition(n, text, delimiters);
    if (position == 0) {
        return {};
    }
    // The 1-based position is turned back into an index; the word runs to the next delimiter or to
    // the end of the text.
    std::string_view rest = text.substr(static_cast<size_t>(position) - 1);
    size_t length = 0;
    while (length < rest.size() && !IsDelimiter(rest[length], delimiters)) {
        ++length;
    }
    return std::string(rest.substr(0, length));
}

namespace {

using CaseTable = std::array<unsigned char, 256>;

// Upper case of the letters CP1251 can hold: Latin, Russian, and the other Cyrillic
// letters (Ё, Ђ, Ѓ, Є, Ѕ, І, Ї, Ј, Љ, Њ, Ћ, Ќ, Ў, Џ, Ґ).
char32_t UnicodeUpper(char32_t cp) {
    // Russian а..я (0x430..0x44F) map 0x20 down to А..Я; ѐ..џ (0x450..0x45F) map 0x50 down to
    // 0x400..0x40F; ґ is the one letter outside these ranges.
    if ((cp >= U'a' && cp <= U'z') || (cp >= 0x0430 && cp <= 0x044F)) {
        return cp - 0x20;
    }
    if (cp >= 0x0450 && cp <= 0x045F) {
        return cp - 0x50;
    }
    return cp == 0x0491 ? 0x0490 : cp;
}

// Both tables come from the one upper-case rule, so they stay inverse to each other.
std::array<CaseTable, 2> BuildCaseTables() {
    // Each byte starts as its own case, so digits, signs and bytes without a case pair map to
    // themselves.
    std::array<CaseTable, 2> tables{}; // [0] upper, [1] lower
    for (int b = 0; b < 256; ++b) {
        tables[0][b] = tables[1][b] = static_cast<unsigned char>(b);
    }
    for (int b = 0; b < 256; ++b) {
        const auto lower = static_cast<unsigned char>(b);
        bool ok = false;
        // Each byte is taken as a lower-case letter. Where its upper case has no CP1251 form (ok
        // false) or is the same byte, both tables keep the byte unchanged.
        const unsigned char upper = UnicodeToCp1251(UnicodeUpper(Cp1251ToUnicode(lower)), ok);
        if (ok && upper != lower) {
            tables[0][lower] = upper;
            tables[1][upper] = lower;
        }
    }
    return tables;
}

const std::array<CaseTable, 2>& CaseTables() {
    // Built once, on the first call; C++ initializes a function-local static only once, even when
    // threads call at the same time.
    static const std::array<CaseTable, 2> tables = BuildCaseTables();
    return tables;
}

std::string MapCase(std::string_view text, const CaseTable& table) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    }
    return out;
}

} // namespace

std::string AnsiUpperCase(std::string_view text) {
    return MapCase(text, CaseTables()[0]);
}

std::string AnsiLowerCase(std::string_view text) {
    return MapCase(text, CaseTables()[1]);
}

// Compares the upper-case forms byte by byte, with no copies made. Texts of different lengths
// never match, because case mapping keeps one byte per byte.
bool AnsiSameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    const CaseTable& upper = CaseTables()[0];
    for (size_t i = 0; i < a.size(); ++i) {
        if (upper[static_cast<unsigned char>(a[i])] != upper[static_cast<unsigned char>(b[i])]) {
            return false;
        }
    }
    return true;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}
