// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The main window's test fixture: its own run options in a temporary program directory, and
// the message dialogs, file dialogs, pending events and the last-resort display answered or
// recorded by hooks instead of an operator. The window itself is created by each test (or
// its fixture) in `Form`.
#include "core/verlist.h"
#include "tests/ui/mainform_access.h"
#include "tests/util/temp_dir.h"
#include "ui/dialogs/msgform.h"
#include "ui/main/filedialogs.h"
#include "ui/main/mainform.h"
#include "util/runoptions.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// A message dialog as it was shown.
struct Dialog {
    TMsgForm::TKind Kind;
    std::string Text; // UTF-8, line breaks as "\n"
};

// A new entry with this name, not calculated.
std::unique_ptr<TVerItem> Item(const std::string& name);

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // What the fixtures built on this one vary.
    // Runs each time the window lets its pending events run, before they run.
    virtual void BeforeEvents() {}
    // Answers a message dialog: records it, then OK, or the next of `Answers` for a question
    // (an unexpected question fails the test and answers No).
    virtual int Answer(TMsgForm& form);
    // Where an answered dialog is recorded; `Dialogs` unless overridden.
    virtual void Record(TMsgForm::TKind kind, const std::string& text);
    // A failure shown by the last-resort display; recorded in `Failures`.
    virtual void ShowFailure(const std::string& message);

    // Triggers the window's action of this object name.
    void Trigger(const char* name);
    // The window's child of this object name and type (a failure of the test when missing).
    template <class T> T* Child(const char* name) const {
        T* child = Form->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // The window's list, to arrange or to read.
    TVerItemList& List() const { return Access(*Form).Document().List(); }
    // The focus leaves the window's field of this object name for another control.
    void LeaveField(const char* name);
    // Moves the focus mark to the row, leaving the selection as it is.
    void SetCurrent(int row);
    // Adds the rows to the selection.
    void Select(std::initializer_list<int> rows);
    // The status line's text (UTF-8).
    std::string Status() const;

    TempDir Dir;
    // The user's configuration folder, where the window keeps what it remembers: each test
    // starts with nothing remembered.
    TempDir ConfigHome;
    // What a window is built with (arranged before it; it keeps a copy): the program directory
    // and /d in `Dir` unless a test changes them.
    TRunOptions Options;
    std::unique_ptr<TMainForm> Form;
    std::deque<bool> Answers;      // answers to the next questions, Yes = true
    std::deque<QStringList> Picks; // what the next file dialogs choose; empty cancels
    std::vector<Dialog> Dialogs;
    std::vector<TFileDialogRequest> Requests; // every file dialog asked for
    std::vector<std::string> Failures;
};
