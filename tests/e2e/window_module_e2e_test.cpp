// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The window as a module: a start that needs a window on a display loads it, a program
// without it says which package brings it, and a start that needs a window without a display
// says that nothing was done. Unattended runs never need the module.
#include "tests/e2e/lists.h"
#include "tests/e2e/run_program.h"
#include "tests/util/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kNoModule =
    "quelt: окно программы не установлено: его устанавливает пакет quelt\n";
const std::string kNoDisplay = "quelt: без дисплея окно не открыть, ничего не сделано; "
                               "ключи запуска без окна: quelt --help\n";

class WindowModule : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDir(Dir / "data");
        MakeFile(Dir / "data/a.txt", "alpha");
        Vrf = Dir / "daily.vrf";
        WriteList(Vrf, {Dir / "data/a.txt"}, "список");
        MakeFile(Dir / "names.txt", "names\n" + Dir / "data/a.txt" + "\n");
    }

    // The starts that open the main window: none of them may have done anything.
    std::vector<std::vector<std::string>> WindowStarts() const {
        return {{}, {"/f" + Vrf}, {"/f" + Vrf, "/c"}, {"/i" + Dir / "names.txt"}};
    }

    TempDir Dir;
    std::string Vrf;
};

// On a display without the module: the Russian message naming the package, exit code 3, and
// the /i list not imported.
TEST_F(WindowModule, AWindowStartWithoutTheModuleNamesThePackageAndStops) {
    const TOwnProgram alone(Dir / "program");
    for (const std::vector<std::string>& args : WindowStarts()) {
        SCOPED_TRACE(args.empty() ? std::string("no switches") : args[0]);
        const ProgramRun run = RunProgram(args, Display::Offscreen);
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.err, kNoModule);
        EXPECT_FALSE(std::filesystem::exists(Dir / "names.txt.vrf"));
    }
}

// A module that is there but cannot be loaded (a broken install) stops the start as a missing
// one does, with the loader's reason.
TEST_F(WindowModule, AModuleThatCannotBeLoadedStopsTheStartWithTheReason) {
    const TOwnProgram alone(Dir / "program");
    MakeFile(Dir / "program/bin/quelt-window.so", "not a shared object");
    const ProgramRun run = RunProgram({}, Display::Offscreen);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.err.starts_with("quelt: окно программы не загружается: ")) << run.err;
    EXPECT_NE(run.err.find("quelt-window.so"), std::string::npos) << run.err;
}

// Without a display the program with its module does nothing either, and says so in one line;
// the exit code is the one an empty start always had.
TEST_F(WindowModule, AWindowStartWithoutADisplayDoesNothingAndSaysSo) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"/f" + Vrf},
          std::vector<std::string>{"/f" + Vrf, "/c"}}) {
        SCOPED_TRACE(args.empty() ? std::string("no switches") : args.back());
        const ProgramRun run = RunProgram(args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, kNoDisplay);
    }
}

// An unattended check on a display without the module shows its summary as without a display
// and keeps its exit code: a failed /v /e check included, which would have opened the window.
TEST_F(WindowModule, AnUnattendedCheckOnADisplayWithoutTheModuleSumsUpOnStandardError) {
    const TOwnProgram alone(Dir / "program");
    ProgramRun run = RunProgram({"/f" + Vrf, "/v"}, Display::Offscreen);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<DialogEntry> entries = StderrEntries(run.err);
    ASSERT_EQ(entries.size(), 1u) << run.err;
    EXPECT_EQ(entries[0].caption, "СООБЩЕНИЕ");

    MakeFile(Dir / "data/a.txt", "changed");
    run = RunProgram({"/f" + Vrf, "/v", "/e"}, Display::Offscreen);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    entries = StderrEntries(run.err);
    ASSERT_EQ(entries.size(), 1u) << run.err;
    EXPECT_EQ(entries[0].caption, "ОШИБКА");
    EXPECT_NE(entries[0].text.find(Dir / "data/a.txt : файл искажен"), std::string::npos);
}

} // namespace
