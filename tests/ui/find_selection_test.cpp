// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// After Find, the row found is the one row selected: the commands that act on the selection
// then act on what the list shows as selected.
#include "tests/ui/mainwindow_fixture.h"
#include "ui/dialogs/finddialog.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/mainform.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FindSelectionTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        Form = std::make_unique<TMainForm>(Options);
        Trigger("CreateAction");
        for (const char* name : {"/a/0", "/a/1", "/a/2", "/a/3", "/a/found"})
            Access(*Form).ListModel().AppendItem(Item(name));
        Access(*Form).UpdateCounters();
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int i = 0; i < List().Count(); ++i)
            names.push_back(List().Strings(i));
        return names;
    }
};

TEST_F(FindSelectionTest, DeleteAfterFindRemovesTheFoundRowAlone) {
    // Two rows selected by the operator, then Find moves to another row.
    Select({0, 2});
    SetCurrent(0);
    Trigger("FindAction");
    auto* dialog = Form->findChild<TFindDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->FindEdt->setText("found");
    dialog->FindNextBtn->click();
    ASSERT_EQ(Access(*Form).CurrentRow(), 4);
    const QModelIndexList selected = Child<QListView>("ListLB")->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), 4);

    // One row selected: Delete removes it without asking about the former selection.
    Trigger("DeleteFileAction");
    EXPECT_EQ(Names(), (std::vector<std::string>{"/a/0", "/a/1", "/a/2", "/a/3"}));
    EXPECT_TRUE(Dialogs.empty());
}

} // namespace
