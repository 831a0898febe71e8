// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Starts the real program as a scheduled job or an operator's desktop would.
#include <sys/resource.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

struct ProgramRun {
    int exitCode = -1;
    std::string out; // standard output
    std::string err; // standard error
};

enum class Display { None, Offscreen };

// The program under test: $QUELT_BIN/quelt when set, else the build tree's bin/quelt.
std::string QueltPath();

// Runs the program with the arguments and no standard input. Display::None removes every
// display variable (a cron job); Display::Offscreen gives Qt's offscreen platform, so
// dialogs are real and wait unless a time-out closes them.
ProgramRun RunProgram(const std::vector<std::string>& args, Display display = Display::None,
                      const std::string& workDir = {});

// A run set up further: its own environment entries, or another user under a process limit.
struct ProgramSetup {
    Display display = Display::None;
    std::string workDir;
    std::vector<std::string> env; // "NAME=value", in place of what the tests were given
    int uid = -1;                 // run as this user and group (the tests must run as root)
    long maxProcesses = -1;       // the run's RLIMIT_NPROC: processes and threads of its user
};
ProgramRun RunProgram(const std::vector<std::string>& args, const ProgramSetup& setup);

// The program copied alone into dir/bin and run from there while this object lives (QUELT_BIN):
// its own folder (the default log's) is one the run may write, and no window module lies
// beside it.
class TOwnProgram {
  public:
    explicit TOwnProgram(const std::string& dir);
    ~TOwnProgram();
    TOwnProgram(const TOwnProgram&) = delete;
    TOwnProgram& operator=(const TOwnProgram&) = delete;

  private:
    std::optional<std::string> Previous;
};

// As RunProgram without a display, with the program's address space limited to `bytes`
// (RLIMIT_AS), whatever this process itself has mapped.
ProgramRun RunProgramWithAddressSpace(const std::vector<std::string>& args, rlim_t bytes);
