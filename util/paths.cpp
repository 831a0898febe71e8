// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "util/paths.h"

#include <algorithm>

TPathParts SplitPath(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return {{}, path};
    }
    // A slash at index 0 keeps "/" as the directory, so "/x" splits into "/" and "x" rather than
    // "" and "x".
    return {path.substr(0, slash == 0 ? 1 : slash), path.substr(slash + 1)};
}

std::string DirectoryOf(std::string_view path) {
    return std::string(SplitPath(path).Directory);
}

std::string OpenableDirectoryOf(std::string_view path) {
    std::string dir = DirectoryOf(path);
    return dir.empty() ? std::string(".") : dir;
}

std::string NameOf(std::string_view path) {
    return std::string(SplitPath(path).Name);
}

std::string JoinPath(std::string_view dir, std::string_view name) {
    std::string path(dir);
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}

std::string AbsolutePath(std::string_view path, std::string_view workingDir) {
    if (path.starts_with('/')) {
        return std::string(path);
    }
    std::string result(workingDir);
    bool leading = true;     // only ".." steps met so far
    bool endsInName = false; // the last step kept was a name
    size_t begin = 0;
    // The loop runs while begin <= size so the step after the last "/" is seen; a trailing "/"
    // gives an empty step, which is skipped.
    while (begin <= path.size()) {
        const size_t end = std::min(path.find('/', begin), path.size());
        const std::string_view step = path.substr(begin, end - begin);
        begin = end + 1;
        if (step.empty() || step == ".") {
            continue;
        }
        // Only ".." steps before any name climb the working directory: "../../a" against "/w/x/y"
        // becomes "/w/a". Once a name is kept, a later ".." is joined as it stands.
        if (step == ".." && leading) {
            result = DirectoryOf(result);
            endsInName = false;
            continue;
        }
        leading = false;
        result = JoinPath(result, step);
        endsInName = step != "..";
    }
    // The trailing "/" is kept only after a name, so "./" and "a/../" get none.
    if (endsInName && path.ends_with('/')) {
        result += '/';
    }
    return result;
}
