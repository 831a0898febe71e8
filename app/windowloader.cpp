// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "app/windowloader.h"

#include "util/cp1251.h"

#include <dlfcn.h>
#include <unistd.h>

namespace {

constexpr std::string_view kNotInstalled =
    Cp1251Text<"окно программы не установлено: его устанавливает пакет quelt">;
constexpr std::string_view kNotLoaded = Cp1251Text<"окно программы не загружается: ">;
constexpr std::string_view kOtherBuild =
    Cp1251Text<"модуль окна другой версии, чем программа: переустановите пакет quelt">;

} // namespace

// Reads the /proc/self/exe link into a buffer one byte short of its size, then keeps the text up
// to and including the last '/'; for "/usr/bin/quelt" that is "/usr/bin/". A failed read gives an
// empty string, which FindWindowModule takes as no module.
std::string ProgramFileDir() {
    std::string buffer(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return {};
    buffer.resize(static_cast<size_t>(n));
    return buffer.substr(0, buffer.rfind('/') + 1);
}

// An empty directory finds nothing rather than looking relative to the working directory.
std::string FindWindowModule(const std::string& programDir) {
    if (programDir.empty())
        return {};
    // The installed place is tried before the build tree, so an installed module wins when both
    // exist; access with F_OK checks only that the file exists.
    for (const char* relative : {QUELT_WINDOW_MODULE_INSTALLED, QUELT_WINDOW_MODULE_NAME}) {
        const std::string path = programDir + relative;
        if (::access(path.c_str(), F_OK) == 0)
            return path;
    }
    return {};
}

// When no module file was found, Problem() holds the not-installed message from the start.
TWindowModule::TWindowModule(int& argc, char** argv)
    : Argc(argc), Argv(argv), Path(FindWindowModule(ProgramFileDir())),
      Failure(Path.empty() ? std::string(kNotInstalled) : std::string()) {}

// Qt is ended before the program returns from main; the module itself stays mapped, as Qt's
// own libraries do not expect to be unloaded.
TWindowModule::~TWindowModule() = default;

TWindowSession* TWindowModule::Session() {
    // Loading is tried at most once: later calls return the same session, or null, with the same
    // Failure kept.
    if (Tried || Path.empty())
        return Started.get();
    Tried = true;
    // RTLD_NOW resolves every symbol at once, so a module with missing symbols fails here rather
    // than later.
    Handle = ::dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (Handle == nullptr) {
        const char* reason = ::dlerror();
        Failure = std::string(kNotLoaded) + (reason != nullptr ? reason : Path);
        return nullptr;
    }
    using TEntry = TWindowSession* (*)(const TQueltWindowArgs*);
    const auto entry = reinterpret_cast<TEntry>(::dlsym(Handle, kQueltWindowEntry));
    const TQueltWindowArgs args{
        .Abi = QUELT_WINDOW_ABI, .Size = sizeof(TQueltWindowArgs), .Argc = &Argc, .Argv = Argv};
    if (entry != nullptr)
        Started.reset(entry(&args));
    // A missing entry point and an entry that refuses the arguments' Abi or Size both end here.
    if (!Started)
        Failure = std::string(kOtherBuild);
    return Started.get();
}
