// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The save question on the way out: its Cancel, a changed description, closing the window
// while a command runs, and the list's focus after a declined Clear.
#include "core/runengine.h"
#include "core/verlist.h"
#include "tests/ui/mainwindow_fixture.h"
#include "tests/util/ansi.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/longrun.h"
#include "ui/main/mainform.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr const char* kSaveQuestion = "Сохранить файл верификации?";

class CloseQuestionTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        SetProgressInterval(std::chrono::nanoseconds(0));
        SetRunWorkers(0); // events run exactly once before each entry
    }
    void TearDown() override {
        Form.reset();
        SetProgressInterval(std::chrono::milliseconds(15));
        SetRunWorkers(-1);
        MainWindowTest::TearDown();
    }

    void BeforeEvents() override {
        ++EventSteps;
        if (OnEvents)
            OnEvents(EventSteps);
    }
    // Questions take their results from `Choices` (mrYes, mrNo or mrCancel), in order.
    int Answer(TMsgForm& form) override {
        Record(form.Kind, form.Text().toStdString());
        if (form.Kind != TMsgForm::Query)
            return mrOk;
        if (Choices.empty()) {
            ADD_FAILURE() << "unexpected question: " << Dialogs.back().Text;
            return mrNo;
        }
        const int choice = Choices.front();
        Choices.pop_front();
        return choice;
    }
    std::vector<std::string> Questions() const {
        std::vector<std::string> texts;
        for (const auto& dialog : Dialogs)
            if (dialog.Kind == TMsgForm::Query)
                texts.push_back(dialog.Text);
        return texts;
    }

    // A saved list of `count` files, opened in a shown, active window, the list focused.
    void OpenSavedList(int count) {
        TVerItemList list(Dir.path() + "/");
        for (int i = 0; i < count; ++i) {
            const std::string number = std::to_string(10 + i);
            const std::string name = Dir / ("f" + number + ".txt");
            MakeFile(name, number);
            list.AddItem(Item(name));
        }
        ASSERT_TRUE(list.Write(Dir / "list.vrf"));
        Form = std::make_unique<TMainForm>(Options);
        Form->show();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Picks = {{QString::fromStdString(Dir / "list.vrf")}};
        Trigger("OpenAction");
        ASSERT_EQ(List().Count(), count);
        ASSERT_FALSE(Access(*Form).Document().Modified);
    }
    std::string SavedBytes() const { return ReadFile(Dir / "list.vrf"); }
    static std::string ReadFile(const std::string& path) {
        std::string bytes;
        if (FILE* file = std::fopen(path.c_str(), "rb")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
                bytes.append(buffer, n);
            std::fclose(file);
        }
        return bytes;
    }
    // Runs what the window queued after the command (a close asked for during it).
    static void LetQueuedCallsRun() { QCoreApplication::sendPostedEvents(); }

    std::deque<int> Choices;
    int EventSteps = 0;
    std::function<void(int step)> OnEvents;
};

// Cancel, as Esc and the close box answer, leaves the window, its list and the file exactly as
// they were, whichever way the list was to be set aside.
TEST_F(CloseQuestionTest, CancelOfTheSaveQuestionKeepsTheModifiedListOpen) {
    OpenSavedList(2);
    const std::string before = SavedBytes();
    for (const char* command : {"CreateAction", "OpenAction", "CloseAction", "close"}) {
        SCOPED_TRACE(command);
        Dialogs.clear();
        Access(*Form).ListModel().AppendItem(Item(Dir / "extra.txt"));
        Access(*Form).UpdateCounters();
        Access(*Form).Document().Modified = true;
        const int rows = Access(*Form).ListModel().rowCount();
        Choices.push_back(mrCancel);
        if (std::string(command) == "close")
            Form->close();
        else
            Trigger(command);

        EXPECT_EQ(Questions(), std::vector<std::string>{kSaveQuestion});
        EXPECT_TRUE(Form->isVisible());
        EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
        EXPECT_TRUE(Access(*Form).Document().Modified);
        EXPECT_EQ(Access(*Form).Document().FileName, Dir / "list.vrf");
        EXPECT_EQ(List().Count(), rows);
        EXPECT_EQ(Access(*Form).ListModel().rowCount(), rows);
        EXPECT_EQ(SavedBytes(), before) << "nothing written";
        EXPECT_EQ(Requests.size(), 1u) << "no file dialog after the question";
    }
    // No still drops the changes and lets the window close.
    Choices.push_back(mrNo);
    Form->close();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(SavedBytes(), before);
}

// A typed description is a change of the list: Close and leaving the program ask, and Yes
// writes the description. A description the window puts in the field itself is no change.
TEST_F(CloseQuestionTest, ATypedDescriptionMarksTheListModified) {
    OpenSavedList(1);
    auto* field = Child<QLineEdit>("DescrEdt");
    field->setFocus();
    for (const QChar letter : QString::fromUtf8("Ночная"))
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(letter), Qt::NoModifier);
    EXPECT_TRUE(Access(*Form).Document().Modified);

    Choices.push_back(mrYes);
    Trigger("CloseAction");
    EXPECT_EQ(Questions(), std::vector<std::string>{kSaveQuestion});
    EXPECT_EQ(Access(*Form).State(), TWorkState::NoList);
    TVerItemList saved(Dir.path() + "/");
    (void)saved.Read(Dir / "list.vrf");
    EXPECT_EQ(saved.Description, Ansi("Ночная"));

    // Opened again, the description shown is not a change; erasing it by a key is.
    Dialogs.clear();
    Picks = {{QString::fromStdString(Dir / "list.vrf")}};
    Trigger("OpenAction");
    EXPECT_EQ(field->text(), QString::fromUtf8("Ночная"));
    EXPECT_FALSE(Access(*Form).Document().Modified);
    field->setFocus();
    field->end(false);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_TRUE(Access(*Form).Document().Modified);
    Choices.push_back(mrNo);
    Form->close();
    EXPECT_EQ(Questions(), std::vector<std::string>{kSaveQuestion});
    EXPECT_FALSE(Form->isVisible());
}

// Closed during Calculate all: the run stops as after a break, then the window asks to save the
// hash values it calculated. Cancel keeps the window; Yes saves and closes.
TEST_F(CloseQuestionTest, ClosingDuringARunBreaksItThenAsksToSave) {
    struct Case {
        int Choice;
        bool StaysOpen;
        bool Written;
    };
    for (const Case& c : {Case{mrCancel, true, false}, Case{mrYes, false, true}}) {
        SCOPED_TRACE(c.Choice);
        OpenSavedList(10);
        const std::string before = SavedBytes();
        Dialogs.clear();
        EventSteps = 0;
        // Closed while the third entry is calculated.
        OnEvents = [this](int step) {
            if (step == 3)
                Form->close();
        };
        Choices.push_back(c.Choice);
        Trigger("CalcAllAction");
        OnEvents = {};
        EXPECT_TRUE(Form->isVisible()) << "the run ends before the window closes";
        EXPECT_TRUE(Questions().empty()) << "nothing asked while the run ends";
        LetQueuedCallsRun();

        EXPECT_FALSE(Access(*Form).EndRequested());
        EXPECT_EQ(Questions(), std::vector<std::string>{kSaveQuestion});
        int calculated = 0;
        for (int i = 0; i < List().Count(); ++i)
            calculated += List().Items(i).Calculated ? 1 : 0;
        EXPECT_GT(calculated, 0);
        EXPECT_LT(calculated, 10) << "the run was broken";
        EXPECT_EQ(Form->isVisible(), c.StaysOpen);
        EXPECT_EQ(Access(*Form).Document().Modified, !c.Written);
        EXPECT_EQ(SavedBytes() != before, c.Written);
        if (c.StaysOpen) {
            EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
        }
        Form.reset();
    }
}

// A declined Clear leaves the keyboard in the list, wherever the focus was: Down moves on.
TEST_F(CloseQuestionTest, TheListHasTheFocusAfterClearIsDeclined) {
    OpenSavedList(3);
    auto* list = Child<QListView>("ListLB");
    list->setCurrentIndex(Access(*Form).ListModel().index(0));
    Child<QLineEdit>("DirEdt")->setFocus();
    Choices.push_back(mrNo);
    Trigger("ClearAction");
    EXPECT_EQ(List().Count(), 3);
    EXPECT_EQ(QApplication::focusWidget(), list);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(Access(*Form).CurrentRow(), 1);
}

} // namespace
