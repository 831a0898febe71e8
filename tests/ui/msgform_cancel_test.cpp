// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The question that also offers Отмена: what each way of closing it answers, with and without
// an operator to ask.
#include "tests/util/ansi.h"
#include "tests/util/date_text.h"
#include "tests/util/temp_dir.h"
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/msgform.h"
#include "util/runoptions.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class MsgFormCancelTest : public ::testing::Test {
  protected:
    void SetUp() override { InstallMessageHooks({}); }
    void TearDown() override {
        SetMsgAnswerHook({});
        SetHeadless(false);
        ResetDialogsForEnd();
        SetDialogSettings({});
    }
};

// Acts on the next dialog once it is open and waiting.
void whenDialogOpens(std::function<void(TMsgForm&)> action) {
    QTimer::singleShot(0, [action] {
        auto* form = qobject_cast<TMsgForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        action(*form);
    });
}

// Everything the action writes to standard error.
std::string StandardErrorOf(const std::function<void()>& action) {
    TempDir dir;
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 2);
    ::close(file);
    action();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    return ReadAll(dir / "err");
}

TEST_F(MsgFormCancelTest, EscAndTheCloseBoxCancelTheQuestion) {
    struct Case {
        const char* how;
        std::function<void(TMsgForm&)> close;
        TQueryAnswer answer;
    };
    const std::vector<Case> cases{
        {"Да", [](TMsgForm& f) { f.YesBtn->click(); }, TQueryAnswer::Yes},
        {"Нет", [](TMsgForm& f) { f.NoBtn->click(); }, TQueryAnswer::No},
        {"Отмена", [](TMsgForm& f) { f.CancelBtn->click(); }, TQueryAnswer::Cancel},
        {"close box", [](TMsgForm& f) { f.close(); }, TQueryAnswer::Cancel},
        {"Esc", [](TMsgForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }, TQueryAnswer::Cancel},
        {"Enter", [](TMsgForm& f) { QTest::keyClick(f.YesBtn, Qt::Key_Return); },
         TQueryAnswer::Yes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        whenDialogOpens([&](TMsgForm& form) {
            EXPECT_EQ(form.windowTitle(), QString::fromUtf8(" Запрос"));
            EXPECT_EQ(form.Memo->toPlainText(), QString::fromUtf8("Сохранить?"));
            // Three buttons in one centred row, Да first and focused as the default.
            EXPECT_EQ(form.YesBtn->geometry(), QRect(16, 149, 100, 32));
            EXPECT_EQ(form.NoBtn->geometry(), QRect(146, 149, 100, 32));
            EXPECT_EQ(form.CancelBtn->geometry(), QRect(276, 149, 100, 32));
            EXPECT_TRUE(form.CancelBtn->isVisible());
            EXPECT_FALSE(form.OKBtn->isVisible());
            EXPECT_TRUE(form.YesBtn->isDefault());
            c.close(form);
        });
        EXPECT_EQ(AskQueryOrCancel(Ansi("Сохранить?")), c.answer);
    }
    // The two-button question is as it was: no Отмена, and Esc answers Нет.
    whenDialogOpens([](TMsgForm& form) {
        EXPECT_FALSE(form.CancelBtn->isVisible());
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    EXPECT_FALSE(AskQuery("?"));
}

// Where no operator chooses, the answer is Нет: a time-out, the end of the program, or no
// display, where the entry on standard error is the one of the two-button question.
TEST_F(MsgFormCancelTest, WithoutAnOperatorTheAnswerIsNo) {
    SetDialogSettings({.TimeoutSeconds = 1});
    EXPECT_EQ(AskQueryOrCancel("?"), TQueryAnswer::No) << "timed out";
    SetDialogSettings({.TimeoutSeconds = 0});

    whenDialogOpens([](TMsgForm&) { CloseDialogsForEnd(); });
    EXPECT_EQ(AskQueryOrCancel("?"), TQueryAnswer::No) << "closed for the end";
    EXPECT_EQ(AskQueryOrCancel("?"), TQueryAnswer::No) << "after the end";
    ResetDialogsForEnd();

    SetHeadless(true);
    const std::string text = Ansi("Сохранить файл верификации?");
    TQueryAnswer answer = TQueryAnswer::Yes;
    const std::string withCancel = StandardErrorOf([&] { answer = AskQueryOrCancel(text); });
    const std::string twoButtons = StandardErrorOf([&] { AskQuery(text); });
    EXPECT_EQ(answer, TQueryAnswer::No);
    EXPECT_NE(withCancel.find("Сохранить файл верификации?"), std::string::npos) << withCancel;
    EXPECT_EQ(WithoutDates(withCancel), WithoutDates(twoButtons));
}

// A test's answer hook decides for the operator, Cancel included.
TEST_F(MsgFormCancelTest, AnAnswerHookMayCancel) {
    SetMsgAnswerHook([](TMsgForm& form) {
        EXPECT_TRUE(form.Cancellable);
        return int(mrCancel);
    });
    EXPECT_EQ(AskQueryOrCancel("?"), TQueryAnswer::Cancel);
}

} // namespace
