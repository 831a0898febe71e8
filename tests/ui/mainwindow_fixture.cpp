// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "tests/ui/mainwindow_fixture.h"

#include "tests/util/ansi.h"
#include "ui/dialogs/hooks.h"
#include "ui/main/filelistmodel.h"

#include <QAction>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QListView>
#include <QPlainTextEdit>

// Only FileName is set; every other field keeps the value a default-built TVerItem has.
std::unique_ptr<TVerItem> Item(const std::string& name) {
    auto item = std::make_unique<TVerItem>();
    item->FileName = name;
    return item;
}

// Each test gets an empty configuration folder through XDG_CONFIG_HOME, and a program directory
// given with a trailing slash. The file dialog hook logs every request in Requests, then hands out
// the front of Picks. If Picks is empty, the test fails and the hook returns an empty list.
void MainWindowTest::SetUp() {
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(ConfigHome.path()));
    Options.ProgramDir = Dir.path() + "/";
    Options.BaseDirOption = Dir.path();
    InstallMessageHooks(DialogSettingsFrom(Options));
    // BeforeEvents runs first so derived fixtures can change state at exactly the point where the
    // window yields to its pending events.
    SetProcessEventsHook([this] {
        BeforeEvents();
        QCoreApplication::processEvents();
    });
    SetMsgAnswerHook([this](TMsgForm& form) { return Answer(form); });
    SetFileDialogHook([this](const TFileDialogRequest& request) {
        Requests.push_back(request);
        if (Picks.empty()) {
            ADD_FAILURE() << "unexpected file dialog: " << request.Title.toStdString();
            return QStringList();
        }
        QStringList pick = Picks.front();
        Picks.pop_front();
        return pick;
    });
    SetErrorDisplayHook([this](const std::string& message) { ShowFailure(message); });
}

// The window is destroyed while the hooks are still installed, so anything it shows while closing
// is still answered and recorded by the fixture. Answers or Picks that are left over fail the
// test, because they were queued for dialogs that never came.
void MainWindowTest::TearDown() {
    Form.reset();
    SetMsgAnswerHook({});
    SetFileDialogHook({});
    SetErrorDisplayHook({});
    SetProcessEventsHook({});
    ResetDialogsForEnd();
    SetDialogSettings({});
    EXPECT_TRUE(Answers.empty()) << "questions that never came";
    EXPECT_TRUE(Picks.empty()) << "file dialogs that never opened";
}

// Every dialog is recorded, but only questions consume Answers. For example, with Answers {true,
// false}, the first question gets mrYes and the second gets mrNo. A third question fails the test
// and gets mrNo.
int MainWindowTest::Answer(TMsgForm& form) {
    const std::string text = form.Text().toStdString();
    Record(form.Kind, text);
    if (form.Kind != TMsgForm::Query)
        return mrOk;
    if (Answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text;
        return mrNo;
    }
    const bool yes = Answers.front();
    Answers.pop_front();
    return yes ? mrYes : mrNo;
}

void MainWindowTest::Record(TMsgForm::TKind kind, const std::string& text) {
    Dialogs.push_back({kind, text});
}

void MainWindowTest::ShowFailure(const std::string& message) {
    Failures.push_back(message);
}

// ASSERT_NE returns only from this helper, so the calling test goes on after the failure.
void MainWindowTest::Trigger(const char* name) {
    auto* action = Form->findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
}

// The event goes straight to the field without moving the real focus, so it does not matter which
// widget holds the focus.
void MainWindowTest::LeaveField(const char* name) {
    QFocusEvent leaving(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(Child<QWidget>(name), &leaving);
    QCoreApplication::sendPostedEvents(); // the base directory is taken after the event
}

// The row indexes the window's list model, which the list view ListLB shows.
void MainWindowTest::SetCurrent(int row) {
    Child<QListView>("ListLB")->selectionModel()->setCurrentIndex(
        Access(*Form).ListModel().index(row), QItemSelectionModel::NoUpdate);
}

// Rows are only added to the selection, never removed, so earlier selections stay in place.
void MainWindowTest::Select(std::initializer_list<int> rows) {
    for (const int row : rows)
        Child<QListView>("ListLB")->selectionModel()->select(Access(*Form).ListModel().index(row),
                                                             QItemSelectionModel::Select);
}

std::string MainWindowTest::Status() const {
    return Utf8(Access(*Form).StatusText());
}
