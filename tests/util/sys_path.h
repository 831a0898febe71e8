// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Paths as tests write them: the bytes of a name the test built (UTF-8, or ASCII under the
// temporary directory), or a CP1251 name converted as the program converts it.
#include "util/syspath.h"

#include <string>
#include <string_view>
#include <utility>

inline TSysPath Sys(std::string bytes) {
    return TSysPath::FromSystem(std::move(bytes));
}

// The CP1251 name must hold no zero byte.
inline TSysPath SysCp1251(std::string_view cp1251) {
    return TSysPath::FromCp1251(cp1251).value();
}
