// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Finds and loads the window module (app/windowmodule.h) when the run is to show a window.
// The program itself links no part of Qt: without the module it still runs every unattended
// job, and says what is missing when a window is asked for.
#include "app/windowmodule.h"

#include <memory>
#include <string>

class TWindowModule {
  public:
    // `argc` and `argv` are handed to Qt and must outlive this object.
    TWindowModule(int& argc, char** argv);
    TWindowModule(const TWindowModule&) = delete;
    TWindowModule& operator=(const TWindowModule&) = delete;
    ~TWindowModule();

    // The module file is there (it may still fail to load).
    bool Installed() const { return !Path.empty(); }

    // Loads the module and starts Qt on first use. Null when the module is not installed or
    // cannot be loaded; Problem() then says why (CP1251), for the operator.
    TWindowSession* Session();
    const std::string& Problem() const { return Failure; }

  private:
    int& Argc;
    char** Argv;
    std::string Path; // the module found, or empty
    bool Tried = false;
    void* Handle = nullptr;
    std::unique_ptr<TWindowSession> Started;
    std::string Failure;
};

// Where the module is looked for: first where the package installs it (relative to the
// program, as the program's RPATH), then beside the program (the build tree). `programDir` is
// the directory of the running program, ending in "/".
std::string FindWindowModule(const std::string& programDir);

// The directory of the running program as the file system names it, ending in "/".
std::string ProgramFileDir();
