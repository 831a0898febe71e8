// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Texts in tests: written as readable UTF-8 and compared with the program's CP1251, or the
// program's CP1251 shown as UTF-8.
#include "util/cp1251.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The CP1251 form of a text the test wrote; a text CP1251 cannot hold is a fault of the test
// and aborts it.
inline std::string Ansi(std::string_view utf8) {
    std::optional<std::string> converted = Utf8ToCp1251(utf8);
    if (!converted) {
        std::fprintf(stderr, "test text not representable in CP1251: %.*s\n",
                     static_cast<int>(utf8.size()), utf8.data());
        std::abort();
    }
    return std::move(*converted);
}

inline std::string Utf8(std::string_view cp1251) {
    return Cp1251ToUtf8(cp1251);
}
