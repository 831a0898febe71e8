// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The program's date-time text in tests: "dd.mm.yyyy", and " hh:mm:ss" unless at midnight.
#include <cstddef>
#include <string>
#include <string_view>

// The length of the date-time text that `text` begins with, or 0 when it begins with none.
inline size_t DateTimeLength(std::string_view text) {
    const auto fits = [text](std::string_view shape) {
        if (text.size() < shape.size())
            return false;
        for (size_t i = 0; i < shape.size(); ++i) {
            const bool digit = text[i] >= '0' && text[i] <= '9';
            if (shape[i] == 'd' ? !digit : text[i] != shape[i])
                return false;
        }
        return true;
    };
    if (fits("dd.dd.dddd dd:dd:dd"))
        return 19;
    return fits("dd.dd.dddd") ? 10 : 0;
}

// The text with the date-time text at the start of every line taken out, so that log entries
// can be compared whatever the moment they were written.
inline std::string WithoutDates(std::string_view text) {
    std::string result;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        const std::string_view line = text.substr(
            pos, end == std::string_view::npos ? std::string_view::npos : end - pos + 1);
        result += line.substr(DateTimeLength(line));
        pos += line.size();
    }
    return result;
}
