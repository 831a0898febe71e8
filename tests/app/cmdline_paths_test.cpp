// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Relative values of the switches name files below the working directory, never below the
// program's folder, and are made absolute as they are read.
#include "app/cmdline.h"
#include "app/startup.h"
#include "tests/util/ansi.h"
#include "tests/util/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The working directory "work" beside a program folder "bin", both in a temporary folder.
class RelativeValues : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDir(Dir / "bin");
        MakeDir(Dir / "work");
        MakeDir(Dir / "work/sub");
        MakeFile(Dir / "work/list.vrf");
        MakeFile(Dir / "work/sub/a.txt");
        MakeFile(Dir / "x.vrf");
    }
    std::string ProgramDir() const { return Dir / "bin/"; }
    TWorkingDir Work() const { return {Dir / "work", {}}; }

    TempDir Dir;
};

TEST_F(RelativeValues, AreTakenAgainstTheWorkingDirectory) {
    struct TCase {
        std::string Arg;
        std::function<std::string(const TRunOptions&)> Field;
        std::string Expected; // below the temporary folder
    };
    const auto check = [](const TRunOptions& o) { return o.CheckFileOption; };
    const auto import = [](const TRunOptions& o) { return o.ImportFileOption; };
    const auto base = [](const TRunOptions& o) { return o.BaseDirOption; };
    const auto log = [](const TRunOptions& o) { return o.LogFileName; };
    const auto json = [](const TRunOptions& o) { return o.JsonReportFile; };
    const auto metrics = [](const TRunOptions& o) { return o.MetricsFile; };
    const auto signing = [](const TRunOptions& o) { return o.SigningKeyFile; };
    const auto publicKey = [](const TRunOptions& o) { return o.PublicKeyFile; };
    const TCase cases[] = {
        {"/flist.vrf", check, "work/list.vrf"},
        {"/f./sub/a.txt", check, "work/sub/a.txt"},
        {"/f../x.vrf", check, "x.vrf"},
        {"/isub/a.txt", import, "work/sub/a.txt"},
        {"/d.", base, "work"},
        {"/d./sub", base, "work/sub"},
        {"/d..", base, ""},
        {"/lrun.log", log, "work/run.log"},
        {"/l../logs/run.log", log, "logs/run.log"},
        // Report files need not exist yet; the letter is read ignoring case, the value is not.
        {"/jReport.json", json, "work/Report.json"},
        {"/J../out/r.json", json, "out/r.json"},
        {"/mquelt.prom", metrics, "work/quelt.prom"},
        {"/M./sub/Q.prom", metrics, "work/sub/Q.prom"},
        // Key files are read when they are used.
        {"/skeys/quelt.pem", signing, "work/keys/quelt.pem"},
        {"/K../quelt.pub", publicKey, "quelt.pub"},
    };
    for (const TCase& c : cases) {
        const TCommandLine result = ParseCommandLine({c.Arg}, ProgramDir(), Work());
        ASSERT_FALSE(result.Error) << c.Arg << ": " << Utf8(result.Error->Message);
        EXPECT_EQ(c.Field(result.Options), c.Expected.empty() ? Dir.path() : Dir / c.Expected)
            << c.Arg;
    }
}

TEST_F(RelativeValues, AbsoluteValuesStayAsWritten) {
    const TCommandLine result =
        ParseCommandLine({"/f" + Dir / "x.vrf", "/d" + Dir / "work/./sub/", "/l/var/log/q.log"},
                         ProgramDir(), Work());
    ASSERT_FALSE(result.Error);
    EXPECT_EQ(result.Options.CheckFileOption, Dir / "x.vrf");
    EXPECT_EQ(result.Options.BaseDirOption, Dir / "work/./sub/");
    EXPECT_EQ(result.Options.LogFileName, "/var/log/q.log");
}

// A report or key file must be named; a later switch of the same letter replaces the earlier one.
TEST_F(RelativeValues, ReportFilesMustBeNamedAndTheLastOneCounts) {
    for (const std::string arg : {"/j", "/m", "/s", "/k"}) {
        const TCommandLine result = ParseCommandLine({"/c", arg}, ProgramDir(), Work());
        ASSERT_TRUE(result.Error) << arg;
        EXPECT_EQ(Utf8(result.Error->Message), "Ошибка параметра 2: значение не задано");
        EXPECT_EQ(result.Error->ExitCode, TExitCode::StartStopped);
    }
    const TCommandLine result =
        ParseCommandLine({"/ja.json", "/m/x/a.prom", "/j/y/b.json"}, ProgramDir(), Work());
    ASSERT_FALSE(result.Error);
    EXPECT_EQ(result.Options.JsonReportFile, "/y/b.json");
    EXPECT_EQ(result.Options.MetricsFile, "/x/a.prom");
}

// /l without a name still logs beside the program, wherever the run starts.
TEST_F(RelativeValues, LogWithoutANameStaysBesideTheProgram) {
    TCommandLine result = ParseCommandLine({"/l"}, ProgramDir(), Work());
    ASSERT_FALSE(result.Error);
    std::string failed;
    ASSERT_TRUE(PrepareLogFile(result.Options, failed));
    EXPECT_EQ(result.Options.LogFileName, Dir / "bin/quelt.log");
}

// A relative value needs the working directory; an absolute one does not. The message quotes
// the value as written.
TEST_F(RelativeValues, WorkingDirectoryThatCannotBeNamedStopsTheStartForRelativeValuesOnly) {
    const TWorkingDir unknown{{}, "reason"};
    const TCommandLine relative = ParseCommandLine({"/c", "/flist.vrf"}, ProgramDir(), unknown);
    ASSERT_TRUE(relative.Error);
    EXPECT_EQ(Utf8(relative.Error->Message), "Ошибка параметра 2: list.vrf (reason)");
    EXPECT_EQ(relative.Error->ExitCode, TExitCode::StartStopped);

    const TCommandLine absolute = ParseCommandLine({"/f" + Dir / "x.vrf"}, ProgramDir(), unknown);
    EXPECT_FALSE(absolute.Error);
    // A file missing from the working directory is reported as written.
    const TCommandLine missing = ParseCommandLine({"/fnone.vrf"}, ProgramDir(), Work());
    ASSERT_TRUE(missing.Error);
    EXPECT_EQ(Utf8(missing.Error->Message), "Ошибка. Файл none.vrf не найден");
}

} // namespace
