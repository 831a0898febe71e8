// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "util/ansi.h"

#include "util/cp1251.h"

#include <cstdio>
#include <cstdlib>

std::string Ansi(std::string_view utf8) {
    auto converted = Utf8ToCp1251(utf8);
    if (!converted) {
        std::fprintf(stderr, "internal text not representable in CP1251: %.*s\n",
                     static_cast<int>(utf8.size()), utf8.data());
        std::abort();
    }
    return *converted;
}

std::string Utf8(std::string_view cp1251) {
    return Cp1251ToUtf8(cp1251);
}
