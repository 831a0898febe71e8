// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The program started from another folder, with a display that cannot be opened, and under a
// process limit that refuses its worker threads.
#include "tests/e2e/lists.h"
#include "tests/e2e/run_program.h"
#include "tests/util/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Relative values name files in the working directory: the list named from its own folder is
// the list, not a file beside the listed ones; "." as /d is that folder.
TEST(WorkingDirectory, RelativeValuesNameFilesInIt) {
    TempDir dir;
    MakeDir(dir / "data");
    MakeFile(dir / "data/a.txt", "alpha");
    WriteList(dir / "data/list.vrf", {dir / "data/a.txt"}, "список");
    WriteList(dir / "relative.vrf", {"./a.txt"}, "список", dir / "data");

    ProgramRun run = RunProgram({"/flist.vrf", "/v", "/e", "/n"}, Display::None, dir / "data");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");

    run = RunProgram({"/f../relative.vrf", "/d.", "/v", "/e", "/n"}, Display::None, dir / "data");
    EXPECT_EQ(run.exitCode, 1) << run.err; // the list itself lies in the folder searched
    EXPECT_NE(run.err.find("\n./list.vrf : новый файл\n"), std::string::npos) << run.err;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A display number no X server listens on: neither its socket file nor its abstract socket
// exists.
std::string UnusedXDisplay() {
    const std::string sockets = FileText("/proc/net/unix");
    for (int n = 99;; ++n) {
        const std::string number = std::to_string(n);
        std::string socket = "/tmp/.X11-unix/X";
        socket += number;
        std::string abstract = "@";
        abstract += socket;
        abstract += '\n';
        if (::access(socket.c_str(), F_OK) != 0 && sockets.find(abstract) == sockets.npos)
            return std::string(":").append(number);
    }
}

class UnopenedDisplay : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDir(Dir / "data");
        MakeFile(Dir / "data/a.txt", "alpha");
        Vrf = Dir / "list.vrf";
        WriteList(Vrf, {Dir / "data/a.txt"}, "список");
    }
    TempDir Dir;
    std::string Vrf;
};

// The run goes on as one without a display, says so once, and keeps its exit code; a start
// without switches ends as a run without a display does, saying that it did nothing.
TEST_F(UnopenedDisplay, RunsAsWithoutADisplayAndSaysSoOnce) {
    const std::string x = UnusedXDisplay();
    struct TCase {
        std::vector<std::string> Env;
        std::string Named; // as the line names it
    };
    const TCase cases[] = {
        {{"DISPLAY=" + x}, x},
        {{"WAYLAND_DISPLAY=wayland-none", "XDG_RUNTIME_DIR=" + Dir.path()}, "wayland-none"},
        {{"DISPLAY=" + x, "WAYLAND_DISPLAY=wayland-none", "XDG_RUNTIME_DIR=" + Dir.path()},
         x + ", wayland-none"},
        {{"DISPLAY=" + x, "QT_QPA_PLATFORM=xcb"}, x},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Named);
        ProgramSetup setup;
        setup.env = c.Env;
        const std::string line =
            "quelt: не удается открыть дисплей " + c.Named + "; запуск без дисплея\n";
        MakeFile(Dir / "data/a.txt", "alpha");
        ProgramRun run = RunProgram({"/f" + Vrf, "/v", "/e"}, setup);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, line);

        run = RunProgram({}, setup);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, line + "quelt: без дисплея окно не открыть, ничего не сделано; "
                                  "ключи запуска без окна: quelt --help\n");

        MakeFile(Dir / "data/a.txt", "alphA");
        run = RunProgram({"/f" + Vrf, "/v", "/e"}, setup);
        EXPECT_EQ(run.exitCode, 1);
        ASSERT_TRUE(run.err.starts_with(line)) << run.err;
        const std::vector<DialogEntry> entries = StderrEntries(run.err.substr(line.size()));
        ASSERT_EQ(entries.size(), 1u) << run.err;
        EXPECT_EQ(entries[0].caption, "ОШИБКА");
        EXPECT_NE(entries[0].text.find(Dir / "data/a.txt : файл искажен"), std::string::npos);
    }
}

// A process limit lets only some of the worker threads start: the check runs with those it
// has and ends with its own exit code. A limit of 2 leaves one thread beside the main one,
// for one worker and then for Qt, which paints the failure summary's dialog with a helper
// thread. Runs as another user (the limit does not bind root), one that no other process
// uses, so that only this run counts.
TEST(ThreadLimit, CheckRunsWithTheWorkersThatCouldStart) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the program as another user";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        names.push_back(dir / std::string("f").append(std::to_string(i)));
        MakeFile(names.back(), std::to_string(i));
    }
    const std::string vrf = dir / "list.vrf";
    WriteList(vrf, names, "список");
    constexpr int kUnusedUser = 65533;
    for (const long limit : {16L, 4L, 2L}) {
        SCOPED_TRACE(std::string("RLIMIT_NPROC ").append(std::to_string(limit)));
        ProgramSetup setup;
        setup.uid = kUnusedUser;
        setup.maxProcesses = limit;
        // A sanitized build's leak check at exit needs a thread the limit may refuse.
        setup.env = {"ASAN_OPTIONS=detect_leaks=0"};
        MakeFile(names[7], "7");
        ProgramRun run = RunProgram({"/f" + vrf, "/v", "/e"}, setup);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");

        MakeFile(names[7], "changed");
        run = RunProgram({"/f" + vrf, "/v", "/e"}, setup);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(names[7] + " : файл искажен"), std::string::npos) << run.err;
    }
}

} // namespace
