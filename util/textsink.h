// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Texts handed on a piece at a time, so that a long text (the summary of a check of a million
// files, a list's long description) is written out as it is formed, never held whole.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Takes the next piece of a text.
using TTextSink = std::function<void(std::string_view piece)>;

// One line, without its line end, as the pieces it is made of: a line is never joined into a
// copy of its own just to be written.
using TLine = std::initializer_list<std::string_view>;
using TLineSink = std::function<void(TLine line)>;
// Hands its lines to the sink, in order; it may be asked more than once and gives the same
// lines each time.
using TLineSource = std::function<void(const TLineSink& line)>;

// The lines of a vector (which must outlive the source).
inline TLineSource LinesOf(const std::vector<std::string>& lines) {
    return [&lines](const TLineSink& line) {
        for (const std::string& each : lines)
            line({each});
    };
}

// The lines as one text, each ended by `lineEnd` but the last.
inline std::string JoinLines(const TLineSource& lines, std::string_view lineEnd) {
    std::string text;
    bool first = true;
    lines([&](TLine line) {
        if (!first)
            text += lineEnd;
        first = false;
        for (const std::string_view piece : line)
            text += piece;
    });
    return text;
}
