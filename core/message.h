// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The message of an entry's last calculation or check: one of a few fixed texts, so each entry
// keeps a two-byte number of its text instead of a text of its own. A list of a million
// entries saves tens of megabytes that way.
#include "util/ansitext.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

// The fixed texts of a calculation or check (CP1251): an entry's messages first, then the
// failures of the list itself, which the run shows to the operator.
inline constexpr std::string_view kMsgFileNotFound = Cp1251Text<"файл не найден">;
inline constexpr std::string_view kMsgHashError = Cp1251Text<"ошибка расчета Хэш-функции">;
inline constexpr std::string_view kMsgNotCalculated =
    Cp1251Text<"значение Хэш-функции не рассчитано">;
inline constexpr std::string_view kMsgFileAltered = Cp1251Text<"файл искажен">;
inline constexpr std::string_view kMsgListHashError =
    Cp1251Text<"Ошибка расчета Хэш-функции на файл верификации">;
inline constexpr std::string_view kMsgListAltered = Cp1251Text<"Файл верификации искажен">;

class TMessage {
  public:
    TMessage() = default;
    TMessage(const std::string& text) : Index(Intern(text)) {} // NOLINT: a text is a message
    TMessage(const char* text) : Index(Intern(text)) {}        // NOLINT: a text is a message
    TMessage(std::string_view text) : Index(Intern(text)) {}   // NOLINT: a text is a message
    TMessage& operator=(const std::string& text) {
        Index = Intern(text);
        return *this;
    }
    TMessage& operator=(std::string_view text) {
        Index = Intern(text);
        return *this;
    }
    TMessage& operator=(const char* text) { return *this = std::string_view(text); }

    // The text (CP1251); empty when there is no message.
    const std::string& str() const;
    operator const std::string&() const { return str(); } // NOLINT: read as a text
    bool empty() const { return Index == 0; }
    void clear() { Index = 0; }

    friend bool operator==(const TMessage& a, const TMessage& b) { return a.Index == b.Index; }
    friend bool operator==(const TMessage& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const TMessage& a, const char* b) { return a.str() == b; }
    friend std::string operator+(const std::string& a, const TMessage& b) { return a + b.str(); }
    friend std::ostream& operator<<(std::ostream& out, const TMessage& message);

  private:
    // The number of the text in the table of texts met so far; 0 is the empty text.
    static uint16_t Intern(std::string_view text);

    uint16_t Index = 0;
};
