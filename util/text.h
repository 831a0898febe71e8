// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Text operations on 8-bit (CP1251) texts. Positions count from 1.
#include <string>
#include <string_view>

std::string ReplaceStr(std::string_view text, std::string_view search,
                       std::string_view replacement);
std::string IIF(std::string_view whenTrue, std::string_view whenFalse, bool condition);
std::string TextBefore(std::string_view text, std::string_view separator);
std::string TextAfter(std::string_view text, std::string_view separator);
// Removes leading and trailing blanks (0x20 only; tabs stay).
std::string TrimSpaces(std::string_view text);
// Drops one trailing "/" from a text longer than two characters.
std::string ExcludeTrailingSlash(std::string_view path);
int WordCount(std::string_view text, std::string_view delimiters);
int WordPosition(int n, std::string_view text, std::string_view delimiters);
std::string ExtractWord(int n, std::string_view text, std::string_view delimiters);

// The value of a hexadecimal digit (either case), or -1 for any other character.
int HexDigitValue(char c);

// Upper/lower case of a CP1251 text with the Russian locale's rules (Latin and Cyrillic).
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);
// Case-insensitive equality of CP1251 texts (Latin and Cyrillic letters).
bool AnsiSameText(std::string_view a, std::string_view b);
