// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Saving keeps the view: the current row, the selection and the scrolling stay where they were;
// an add command that adds nothing leaves the current row where it was.
#include "core/verlist.h"
#include "tests/ui/mainwindow_fixture.h"
#include "ui/dialogs/addform.h"
#include "ui/main/filelistmodel.h"

#include <QListView>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The text with the number and the tail appended (built in place: GCC 12 warns falsely about
// a literal added to a temporary string).
std::string Numbered(std::string text, int number, const char* tail = "") {
    text += std::to_string(number);
    text += tail;
    return text;
}

class SaveViewTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        Form = std::make_unique<TMainForm>(Options);
        Trigger("CreateAction");
        for (int i = 0; i < 300; ++i)
            Access(*Form).ListModel().AppendItem(Item(Dir / Numbered("f", i)));
        Access(*Form).Document().Modified = true;
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
    void TearDown() override {
        SetAddFormHook({});
        MainWindowTest::TearDown();
    }
    QListView& ListView() const { return *Child<QListView>("ListLB"); }
    int Scroll() const { return ListView().verticalScrollBar()->value(); }
    std::vector<int> SelectedRows() const {
        std::vector<int> rows;
        for (const QModelIndex& index : ListView().selectionModel()->selectedIndexes())
            rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST_F(SaveViewTest, TheViewStaysWhereItWas) {
    struct Case {
        const char* What;
        std::function<void()> Command;
    };
    const std::vector<Case> cases{
        {"the first save, naming the list",
         [this] {
             Picks.push_back({QString::fromStdString(Dir / "list.vrf")});
             Trigger("SaveAction");
         }},
        {"a save under its name", [this] { Trigger("SaveAction"); }},
        {"save as, replacing a file",
         [this] {
             Picks.push_back({QString::fromStdString(Dir / "list.vrf")});
             Answers.push_back(true); // overwrite
             Trigger("SaveAsAction");
         }},
        {"add, cancelled in its dialog",
         [this] {
             SetAddFormHook([](TAddForm&) { return QDialog::Rejected; });
             Trigger("AddFileAction");
         }},
        {"add, cancelled in the file dialog",
         [this] {
             SetAddFormHook([](TAddForm&) { return QDialog::Accepted; });
             Picks.push_back({});
             Trigger("AddFileAction");
         }},
    };
    int row = 150;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ++row;
        SetCurrent(row);
        ListView().selectionModel()->clearSelection();
        Select({row - 1, row});
        ListView().verticalScrollBar()->setValue(row - 10);
        const int scroll = Scroll();
        ASSERT_GT(scroll, 0);
        c.Command();
        EXPECT_EQ(Access(*Form).CurrentRow(), row);
        EXPECT_EQ(SelectedRows(), (std::vector<int>{row - 1, row}));
        EXPECT_EQ(Scroll(), scroll);
    }
    EXPECT_FALSE(Access(*Form).Document().Modified);
    EXPECT_TRUE(Failures.empty());
}

} // namespace
