// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "app/display.h"

#include "util/fd.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <vector>

namespace {

std::string envValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// The X server accepts this process (its authorisation included), as it must accept Qt. The
// X client library is loaded for this alone: the program links no part of the desktop, and
// where the library is not installed no window can open on an X display anyway.
struct TXcbConnection;
bool xDisplayOpens(const std::string& display) {
    void* xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (xcb == nullptr)
        return false;
    using TConnect = TXcbConnection* (*)(const char*, int*);
    using TConnectionCall = int (*)(TXcbConnection*);
    using TDisconnect = void (*)(TXcbConnection*);
    const auto connect = reinterpret_cast<TConnect>(::dlsym(xcb, "xcb_connect"));
    const auto hasError =
        reinterpret_cast<TConnectionCall>(::dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<TDisconnect>(::dlsym(xcb, "xcb_disconnect"));
    bool opened = false;
    if (connect != nullptr && hasError != nullptr && disconnect != nullptr) {
        TXcbConnection* connection = connect(display.empty() ? nullptr : display.c_str(), nullptr);
        opened = hasError(connection) == 0;
        disconnect(connection);
    }
    ::dlclose(xcb);
    return opened;
}

// A compositor listens on the socket the name stands for: an absolute path, or a name in
// $XDG_RUNTIME_DIR ("wayland-0" when none is given, as for Qt).
bool waylandDisplayOpens(const std::string& display) {
    const std::string name = display.empty() ? std::string("wayland-0") : display;
    std::string path = name;
    if (!name.starts_with('/')) {
        const std::string runtimeDir = envValue("XDG_RUNTIME_DIR");
        if (runtimeDir.empty())
            return false;
        path = runtimeDir + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    const TFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return fd.Get() >= 0 &&
           ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

enum class TKind { X, Wayland, Other };

// The kind of display a platform plugin of Qt opens ("xcb", "wayland-egl", "xcb:args").
TKind kindOfPlatform(std::string_view platform) {
    const std::string_view name = platform.substr(0, platform.find(':'));
    if (name == "xcb")
        return TKind::X;
    if (name.starts_with("wayland"))
        return TKind::Wayland;
    return TKind::Other;
}

void addName(std::string& names, const std::string& name) {
    if (!names.empty())
        names += ", ";
    names += name;
}

// Qt was asked for platforms, tried in their order: the run has a display when one of them
// opens it. Platforms without a display of their own (offscreen, a frame buffer) are Qt's
// to judge.
TDisplayChoice choosePlatformDisplay(const std::string& platforms) {
    TDisplayChoice choice{.Headless = true, .Unopened = {}};
    size_t begin = 0;
    while (begin <= platforms.size()) {
        const size_t end = std::min(platforms.find(';', begin), platforms.size());
        const std::string platform = platforms.substr(begin, end - begin);
        begin = end + 1;
        const TKind kind = kindOfPlatform(platform);
        const std::string display = envValue(kind == TKind::X ? "DISPLAY" : "WAYLAND_DISPLAY");
        const bool opens =
            kind == TKind::Other ||
            (kind == TKind::X ? xDisplayOpens(display) : waylandDisplayOpens(display));
        if (opens)
            return {};
        addName(choice.Unopened, display.empty() ? platform : display);
    }
    return choice;
}

} // namespace

TDisplayChoice ChooseDisplay() {
    const std::string platforms = envValue("QT_QPA_PLATFORM");
    if (!platforms.empty())
        return choosePlatformDisplay(platforms);

    struct TNamed {
        const char* Variable;
        std::string Display;
        bool Opens;
    };
    std::vector<TNamed> named;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        std::string display = envValue(variable);
        if (display.empty())
            continue;
        const bool opens = std::string_view(variable) == "DISPLAY" ? xDisplayOpens(display)
                                                                   : waylandDisplayOpens(display);
        named.push_back({variable, std::move(display), opens});
    }
    TDisplayChoice choice{.Headless = true, .Unopened = {}};
    for (const TNamed& display : named) {
        if (display.Opens)
            choice.Headless = false;
        else
            addName(choice.Unopened, display.Display);
    }
    if (!choice.Headless) {
        for (const TNamed& display : named)
            if (!display.Opens)
                ::unsetenv(display.Variable);
        choice.Unopened.clear(); // the run has its display
    }
    return choice;
}
