// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "core/addname.h"

#include "util/cp1251.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string RelativeName(std::string_view path, std::string_view baseDir) {
    // A base directory found further inside the path would give a name that resolves to a
    // different file, so only a leading match counts.
    if (baseDir.empty() || !path.starts_with(baseDir) || path.size() == baseDir.size()) {
        return {};
    }
    std::string name(1, '.');
    name.append(path.substr(baseDir.size()));
    return name;
}

std::string VrfFullName(const std::string& vrfFileName, const std::string& programDir) {
    if (vrfFileName.empty() || vrfFileName.find('/') != std::string::npos) {
        return vrfFileName;
    }
    return programDir + vrfFileName;
}

namespace {

fs::path Normalised(const std::string& cp1251Path) {
    std::error_code error;
    fs::path path = fs::absolute(fs::path(Cp1251ToUtf8(cp1251Path)), error);
    if (error) {
        return fs::path(Cp1251ToUtf8(cp1251Path)).lexically_normal();
    }
    fs::path canonical = fs::weakly_canonical(path, error);
    return error ? path.lexically_normal() : canonical;
}

} // namespace

bool SameFilePath(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) {
        return false;
    }
    return Normalised(a) == Normalised(b);
}
