// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The message dialog: kinds, pictures, button layout, closing, time-out and logging.
#include "tests/util/ansi.h"
#include "tests/util/date_text.h"
#include "tests/util/temp_dir.h"
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/msgform.h"
#include "util/runoptions.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Shorthand for comparing captions and texts with UTF-8 literals.
QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Resetting the answer hook and settings keeps one test's time-out or log from reaching the next
// test.
class MsgFormTest : public ::testing::Test {
  protected:
    void SetUp() override { InstallMessageHooks({}); }
    void TearDown() override {
        SetMsgAnswerHook({});
        SetDialogSettings({});
    }
};

// Acts on the next dialog once it is open and waiting.
void whenDialogOpens(std::function<void(TMsgForm&)> action) {
    // A zero-delay timer fires once the dialog's own modal loop spins, so by then the active modal
    // widget is the open dialog.
    QTimer::singleShot(0, [action] {
        auto* form = qobject_cast<TMsgForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        action(*form);
    });
}

// The mess, err and query flags say which picture is shown, and ok, yes and no say which buttons
// are shown. isHidden reports only explicit hiding, so the check holds whether or not the hooked
// dialog was ever put on screen.
TEST_F(MsgFormTest, EachKindHasItsCaptionSignAndButtons) {
    struct Case {
        std::function<void()> show;
        const char* caption;
        TMsgForm::TKind kind;
        bool mess, err, query, ok, yes, no;
    };
    const std::vector<Case> cases{
        {[] { ShowMsg(Ansi("Готово")); }, " Сообщение", TMsgForm::Message, true, false, false, true,
         false, false},
        {[] { ShowErr(Ansi("Сбой")); }, " Ошибка", TMsgForm::Error, false, true, false, true, false,
         false},
        {[] { AskQuery(Ansi("Да?")); }, " Запрос", TMsgForm::Query, false, false, true, false, true,
         true},
    };
    for (const auto& c : cases) {
        // Fails the case if the hook never ran, which would make the checks inside it vacuous.
        bool seen = false;
        SetMsgAnswerHook([&](TMsgForm& form) {
            seen = true;
            EXPECT_EQ(form.windowTitle(), q(c.caption));
            EXPECT_EQ(form.Kind, c.kind);
            EXPECT_EQ(!form.MessImage->isHidden(), c.mess);
            EXPECT_EQ(!form.ErrImage->isHidden(), c.err);
            EXPECT_EQ(!form.QueryImage->isHidden(), c.query);
            EXPECT_EQ(!form.OKBtn->isHidden(), c.ok);
            EXPECT_EQ(!form.YesBtn->isHidden(), c.yes);
            EXPECT_EQ(!form.NoBtn->isHidden(), c.no);
            return int(mrOk);
        });
        c.show();
        EXPECT_TRUE(seen) << c.caption;
    }
}

// Buttons are 100 wide with a 30 gap, centred in a 392 width. One button sits at (392-100)/2 =
// 146. Two buttons span 230, so the first starts at (392-230)/2 = 81 and the second at 81+130 =
// 211. The top is 149 because 186-149-32 leaves 5 below the buttons.
TEST_F(MsgFormTest, ButtonsAreCentredInOneRow) {
    TMsgForm one;
    one.SetupMessage("x");
    EXPECT_EQ(one.OKBtn->geometry(), QRect(146, 149, 100, 32));
    TMsgForm two;
    two.SetupQuery("x");
    EXPECT_EQ(two.YesBtn->geometry(), QRect(81, 149, 100, 32));
    EXPECT_EQ(two.NoBtn->geometry(), QRect(211, 149, 100, 32));
    EXPECT_EQ(two.size(), QSize(392, 186));
}

// The CR LF line ends become three memo blocks, and Text() joins them back with plain \n.
TEST_F(MsgFormTest, TextLinesShowAsMemoLines) {
    SetMsgAnswerHook([](TMsgForm& form) {
        EXPECT_EQ(form.Memo->document()->blockCount(), 3);
        EXPECT_EQ(form.Text(), q("один\nдва\nтри"));
        return int(mrOk);
    });
    ShowMsg(Ansi("один\r\nдва\r\nтри"));
}

// Only the Yes button, clicked or pressed with Return, answers true. No, the close box and Esc all
// answer false.
TEST_F(MsgFormTest, OnlyYesAnswersAQuery) {
    struct Case {
        std::function<void(TMsgForm&)> close;
        bool answer;
    };
    const std::vector<Case> cases{
        {[](TMsgForm& f) { f.YesBtn->click(); }, true},
        {[](TMsgForm& f) { f.NoBtn->click(); }, false},
        {[](TMsgForm& f) { f.close(); }, false}, // close box
        {[](TMsgForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }, false},
        {[](TMsgForm& f) { QTest::keyClick(f.YesBtn, Qt::Key_Return); }, true},
    };
    for (const auto& c : cases) {
        whenDialogOpens(c.close);
        EXPECT_EQ(AskQuery("?"), c.answer);
    }
}

// A message stays open on Esc, so OK is needed to close it.
TEST_F(MsgFormTest, EscapeDoesNotCloseAMessage) {
    whenDialogOpens([](TMsgForm& form) {
        QTest::keyClick(&form, Qt::Key_Escape);
        EXPECT_TRUE(form.isVisible());
        form.OKBtn->click();
    });
    ShowMsg("x");
}

// One second becomes a 1000 ms timer that is already running once the form is built. No answer
// hook is set here, so AskQuery waits until the timer closes the dialog, which counts as No. With
// zero seconds the timer never starts.
TEST_F(MsgFormTest, TimeOutClosesTheDialogAsTheCloseBoxDoes) {
    SetDialogSettings({.TimeoutSeconds = 1});
    TMsgForm idle;
    EXPECT_TRUE(idle.Timer1->isActive());
    EXPECT_EQ(idle.Timer1->interval(), 1000);
    EXPECT_FALSE(AskQuery("?")); // nobody answers: the timer closes it
    SetDialogSettings({.TimeoutSeconds = 0});
    TMsgForm untimed;
    EXPECT_FALSE(untimed.Timer1->isActive());
}

// Activating the window lets setFocus take effect at once. The focused button shows its w picture
// and an unfocused one its c picture, and the error's OK uses the red variant.
TEST_F(MsgFormTest, FocusShowsTheHighlightedPicture) {
    whenDialogOpens([](TMsgForm& form) {
        QApplication::setActiveWindow(&form);
        form.YesBtn->setFocus();
        EXPECT_EQ(form.YesBtn->property("picture").toString(), ":/msg/wYes.svg");
        form.NoBtn->setFocus();
        EXPECT_EQ(form.YesBtn->property("picture").toString(), ":/msg/cYes.svg");
        EXPECT_EQ(form.NoBtn->property("picture").toString(), ":/msg/wNo.svg");
        form.NoBtn->click();
    });
    AskQuery("?");
    whenDialogOpens([](TMsgForm& form) {
        QApplication::setActiveWindow(&form);
        form.OKBtn->setFocus();
        EXPECT_EQ(form.OKBtn->property("picture").toString(), ":/msg/wRedOk.svg");
        form.OKBtn->click();
    });
    ShowErr("x");
}

// The list dialog has its panel at (76,5) with an always-on scroll bar. The single error that
// follows is back to the fixed panel rect, a 392x186 size and no scroll bar, so the list's size
// does not carry over.
TEST_F(MsgFormTest, ErrorListScrollsAndTheNextDialogIsSmallAgain) {
    SetMsgAnswerHook([](TMsgForm& form) {
        // The list opens larger than the fixed dialog (for ten lines), from the same corner.
        EXPECT_EQ(form.MsgPanel->geometry().topLeft(), QPoint(76, 5));
        EXPECT_GE(form.MsgPanel->width(), 306);
        EXPECT_GT(form.MsgPanel->height(), 140);
        EXPECT_EQ(form.Memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(form.Text(), q("a\nb"));
        return int(mrOk);
    });
    ShowErrList({"a", "b"});
    SetMsgAnswerHook([](TMsgForm& form) {
        EXPECT_EQ(form.MsgPanel->geometry(), QRect(96, 22, 266, 114));
        EXPECT_EQ(form.size(), QSize(392, 186));
        EXPECT_EQ(form.Memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        return int(mrOk);
    });
    ShowErr("x");
}

// Each entry ends with a blank line, so jumping past each \r\n\r\n lands on the next head and
// finally at the end of the log. Five dialogs give five heads, and the empty list still writes a
// head.
TEST_F(MsgFormTest, EveryDialogIsLoggedBeforeItOpens) {
    TempDir dir;
    SetDialogSettings({.LogEnabled = true, .LogFileName = dir / "run.log"});
    SetMsgAnswerHook([](TMsgForm&) { return int(mrYes); });
    ShowErr(Ansi("Файл не найден"));
    ShowMsg(Ansi("строка 1\r\nстрока 2"));
    AskQuery(Ansi("Удалить?"));
    ShowErrList({});
    ShowErrList({Ansi("а"), Ansi("б")});
    const std::string log = ReadAll(dir / "run.log");
    // Every entry's head line begins with the date and time.
    size_t heads = 0;
    for (size_t pos = 0; pos < log.size(); pos = log.find("\r\n\r\n", pos) + 4, ++heads)
        EXPECT_GT(DateTimeLength(std::string_view(log).substr(pos)), 0u) << log.substr(pos);
    EXPECT_EQ(heads, 5u);
    const std::string expected = Ansi("   ОШИБКА\r\nФайл не найден\r\n\r\n") +
                                 Ansi("   СООБЩЕНИЕ\r\nстрока 1\r\nстрока 2\r\n\r\n") +
                                 Ansi("   ЗАПРОС\r\nУдалить?\r\n\r\n") + Ansi("   ОШИБКА\r\n\r\n") +
                                 Ansi("   ОШИБКА\r\nа\r\nб\r\n\r\n");
    EXPECT_EQ(WithoutDates(log), expected) << log;
}

// A log that cannot be written does not swallow the message it was to keep: the dialog is
// still shown, then the log's failure is passed on.
TEST_F(MsgFormTest, UnwritableLogStillShowsTheDialogThenFails) {
    // The log's folder does not exist, so each write fails. Each call still shows its dialog (its
    // text is recorded) and then throws, and the list shows as a\nb.
    TempDir dir;
    SetDialogSettings({.LogEnabled = true, .LogFileName = dir / "missing/run.log"});
    std::vector<std::string> shown;
    SetMsgAnswerHook([&](TMsgForm& form) {
        shown.push_back(form.Text().toStdString());
        return int(mrOk);
    });
    EXPECT_ANY_THROW(ShowErr("x"));
    EXPECT_ANY_THROW(ShowErrList({"a", "b"}));
    EXPECT_ANY_THROW(ShowMsg("y"));
    EXPECT_EQ(shown, (std::vector<std::string>{"x", "a\nb", "y"}));
}

} // namespace
