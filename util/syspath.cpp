// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "util/syspath.h"

#include "util/cp1251.h"

std::optional<TSysPath> TSysPath::FromCp1251(std::string_view cp1251) {
    TSysPath path;
    if (!path.AssignCp1251(cp1251)) {
        return std::nullopt;
    }
    return path;
}

TSysPath TSysPath::FromSystem(std::string bytes) {
    return TSysPath(std::move(bytes));
}

bool TSysPath::AssignCp1251(std::string_view cp1251) {
    if (cp1251.find('\0') != std::string_view::npos) {
        return false;
    }
    Cp1251ToUtf8(cp1251, Bytes);
    return true;
}

std::optional<std::string> TSysPath::ToCp1251() const {
    return Utf8ToCp1251(Bytes);
}

std::string TSysPath::ToCp1251Lossy() const {
    return Utf8ToCp1251Lossy(Bytes);
}
