#include "util/paths.h"

TPathParts SplitPath(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return {{}, path};
    }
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
