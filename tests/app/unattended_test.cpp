// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The unattended runs decided over the core alone: which summary each switch form shows, when a
// failed check goes to the window, the exit codes, and a run whose messages cannot be shown.
#include "app/unattended.h"
#include "tests/util/temp_dir.h"
#include "util/ansitext.h"
#include "util/files.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// What a run showed: "msg", "err" or "errlines" with the text's first line, and "end" where it
// said how it ends. Throws from every dialog when asked to, as a log that cannot be written
// does.
class TRecordingOutput final : public TRunOutput {
  public:
    void ShowErr(const std::string& text) override { Record("err", text); }
    void ShowMsgLines(const TLineSource& lines) override { Record("msg", FirstLine(lines)); }
    void ShowErrLines(const TLineSource& lines) override { Record("errlines", FirstLine(lines)); }
    void EndOfRun() override { Shown.push_back("end"); }

    bool Throws = false;
    std::vector<std::string> Shown;

  private:
    static std::string FirstLine(const TLineSource& lines) {
        std::string first;
        bool seen = false;
        lines([&](TLine line) {
            if (!seen)
                for (const std::string_view piece : line)
                    first += piece;
            seen = true;
        });
        return first;
    }
    void Record(const char* kind, const std::string& text) {
        Shown.push_back(std::string(kind) + " " + text);
        if (Throws)
            throw std::runtime_error("log cannot be written");
    }
};

const std::string kPassed = std::string(Cp1251Text<"Проверка целостности прошла успешно">);
const std::string kChecked = std::string(Cp1251Text<"Проверено файлов: 2">);

class UnattendedRun : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeFile(Dir / "a.txt", "alpha");
        MakeFile(Dir / "b.txt", "beta");
        TVerItemList list(Dir / "");
        for (const char* name : {"a.txt", "b.txt"}) {
            auto item = std::make_unique<TVerItem>();
            item->FileName = Dir / name;
            list.AddItem(std::move(item));
        }
        TQuietCalc quiet;
        RunEntries(list, {.Kind = TRunKind::Calc, .ListHash = true}, quiet);
        ASSERT_TRUE(list.Write(Dir / "list.vrf").Ok());
        Options.ProgramDir = Dir / "";
        Options.CheckFileOption = Dir / "list.vrf";
        Options.HiddenCheck = true;
    }
    struct TQuietCalc final : TRunObserver {};

    TempDir Dir;
    TRunOptions Options;
    TRecordingOutput Output;
};

struct TFormCase {
    const char* name;
    bool showOnErrors, closeAfterRun;
    int timeout;
    bool damaged, headless;
    TExitCode exitCode;
    std::vector<std::string> shown;
    bool showWindow;
};

class UnattendedForms : public UnattendedRun, public ::testing::WithParamInterface<TFormCase> {};

TEST_P(UnattendedForms, ShowTheSummaryTheSwitchesAskFor) {
    const TFormCase& c = GetParam();
    if (c.damaged)
        MakeFile(Dir / "a.txt", "changed");
    Options.ShowOnErrors = c.showOnErrors;
    Options.CloseAfterRun = c.closeAfterRun;
    Options.TimeoutSeconds = c.timeout;
    ASSERT_EQ(StartKindOf(Options), TStartKind::UnattendedCheck);
    const TUnattendedCheck run = RunUnattendedCheck(Options, c.headless, Output);
    EXPECT_EQ(run.ExitCode, c.exitCode);
    EXPECT_EQ(Output.Shown, c.shown);
    EXPECT_EQ(run.ShowWindow, c.showWindow);
    if (run.ShowWindow) {
        // The window gets the list as the check left it.
        ASSERT_NE(run.List, nullptr);
        EXPECT_EQ(run.List->Count(), 2);
        EXPECT_EQ(run.Report.Failures.size(), 1u);
    }
}

const TExitCode kOk = TExitCode::Ok;
const TExitCode kFailed = TExitCode::CheckFailed;
const std::vector<std::string> kNothing;
const std::vector<std::string> kSuccess{"msg " + kPassed};
const std::vector<std::string> kFailure{"errlines " + kChecked};

INSTANTIATE_TEST_SUITE_P(
    Table, UnattendedForms,
    ::testing::Values(
        // name, /e, /c, /t, damaged, headless -> exit code, shown, window
        TFormCase{"v_pass", false, false, 0, false, true, kOk, kSuccess, false},
        TFormCase{"v_fail", false, false, 0, true, true, kFailed, kFailure, false},
        TFormCase{"vc_pass", false, true, 0, false, true, kOk, kSuccess, false},
        TFormCase{"vc_fail", false, true, 0, true, true, kFailed, kNothing, false},
        TFormCase{"vct_fail", false, true, 30, true, true, kFailed, kNothing, false},
        TFormCase{"ve_pass", true, false, 0, false, true, kOk, kNothing, false},
        TFormCase{"ve_fail", true, false, 0, true, true, kFailed, kFailure, false},
        TFormCase{"ve_fail_display", true, false, 0, true, false, kFailed, kNothing, true},
        TFormCase{"ve_pass_display", true, false, 0, false, false, kOk, kNothing, false},
        TFormCase{"vec_fail", true, true, 0, true, true, kFailed, kNothing, false},
        TFormCase{"vec_fail_display", true, true, 0, true, false, kFailed, kNothing, false},
        TFormCase{"vect_fail", true, true, 5, true, true, kFailed, kFailure, false},
        TFormCase{"vect_fail_display", true, true, 5, true, false, kFailed, kNothing, true},
        TFormCase{"v_pass_display", false, false, 0, false, false, kOk, kSuccess, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A check whose messages cannot be shown (the log's folder is gone) still ends with its own
// result where it had one, and never as a pass where it could not decide.
TEST_F(UnattendedRun, MessagesThatCannotBeShownNeverTurnAFailureIntoAPass) {
    struct Case {
        const char* name;
        const char* listFile; // written over list.vrf; empty keeps the intact list
        bool changeFile;
        TExitCode exitCode;
    };
    for (const Case c : {Case{"intact", "", false, kFailed}, Case{"damaged", "", true, kFailed},
                         Case{"unreadable", "not a list", false, kFailed}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.changeFile)
            MakeFile(Dir / "b.txt", "changed");
        if (*c.listFile)
            MakeFile(Dir / "list.vrf", c.listFile);
        Output.Shown.clear();
        Output.Throws = true;
        EXPECT_EQ(RunUnattendedCheck(Options, true, Output).ExitCode, c.exitCode);
        EXPECT_FALSE(Output.Shown.empty());
    }
}

TEST(StartKind, TheSwitchesChooseTheRun) {
    struct Case {
        const char* name;
        bool check, import, hidden, close;
        TStartKind kind;
    };
    for (const Case c : {Case{"none", false, false, false, false, TStartKind::Window},
                         Case{"f", true, false, false, false, TStartKind::Window},
                         Case{"f_c", true, false, false, true, TStartKind::Window},
                         Case{"f_v", true, false, true, false, TStartKind::UnattendedCheck},
                         Case{"i", false, true, false, false, TStartKind::Window},
                         Case{"i_c", false, true, false, true, TStartKind::UnattendedImport},
                         Case{"i_v_f", true, true, true, false, TStartKind::UnattendedImport}}) {
        SCOPED_TRACE(c.name);
        TRunOptions options;
        options.CheckFileOption = c.check ? "/l.vrf" : "";
        options.ImportFileOption = c.import ? "/l.txt" : "";
        options.HiddenCheck = c.hidden;
        options.CloseAfterRun = c.close;
        EXPECT_EQ(StartKindOf(options), c.kind);
    }
}

} // namespace
