// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The window among the desktop's own parts: Qt's texts in Russian, the keyboard focus back in
// the list after a command, and the file dialogs starting in the list's folder.
#include "core/verlist.h"
#include "tests/ui/mainwindow_fixture.h"
#include "tests/util/ansi.h"
#include "tests/util/run_list.h"
#include "ui/dialogs/desktop.h"
#include "ui/main/mainform.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class DesktopTest : public MainWindowTest {
  protected:
    // A saved list of two files in the temporary folder, opened in a shown, active window.
    void OpenSavedList() {
        TVerItemList list(Dir.path() + "/");
        for (const char* name : {"a.txt", "b.txt"}) {
            MakeFile(Dir / name, name);
            list.AddItem(Item(Dir / name));
        }
        CalcWholeList(list);
        ASSERT_TRUE(list.Write(Dir / "list.vrf"));
        Form = std::make_unique<TMainForm>(Options);
        Form->show();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Picks = {{QString::fromStdString(Dir / "list.vrf")}};
        Trigger("OpenAction");
        ASSERT_EQ(List().Count(), 2);
    }
};

// The file dialog's and the line edit's standard texts, whatever the locale.
TEST_F(DesktopTest, QtsOwnTextsAreRussian) {
    ASSERT_TRUE(InstallRussianQtTexts(*qApp)) << "Qt's Russian translations are not installed";
    QFileDialog dialog(nullptr, "x", QString::fromStdString(Dir.path()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().remove('&'), "Отмена");
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text().remove('&');
    EXPECT_TRUE(labels.contains("Имя файла:")) << labels.join('|').toStdString();

    QLineEdit edit("text");
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList actions;
    for (const QAction* action : menu->actions())
        actions << action->text().remove('&').section('\t', 0, 0);
    EXPECT_TRUE(actions.contains("Копировать")) << actions.join('|').toStdString();
    EXPECT_TRUE(actions.contains("Вставить")) << actions.join('|').toStdString();
}

// Commands disable the list while they run; afterwards the keyboard focus is in the list
// again, not in the base directory field.
TEST_F(DesktopTest, TheListHasTheFocusAfterOpenCheckAllAndCalculateAll) {
    OpenSavedList();
    EXPECT_EQ(QApplication::focusWidget(), Child<QListView>("ListLB")) << "after Open";
    for (const char* command : {"CheckAllAction", "CalcAllAction", "CheckAction", "CalcAction"}) {
        Child<QListView>("ListLB")->setFocus();
        Child<QListView>("ListLB")->setCurrentIndex(
            Child<QListView>("ListLB")->model()->index(0, 0));
        Trigger(command);
        EXPECT_EQ(QApplication::focusWidget(), Child<QListView>("ListLB")) << "after " << command;
    }
    Dialogs.clear();
}

// Open and Save as start in the folder of the open list.
TEST_F(DesktopTest, OpenAndSaveAsStartInTheListsFolder) {
    OpenSavedList();
    Requests.clear();
    Picks = {{}, {}}; // both dialogs cancelled
    Trigger("SaveAsAction");
    Trigger("OpenAction");
    ASSERT_EQ(Requests.size(), 2u);
    for (const TFileDialogRequest& request : Requests)
        EXPECT_EQ(request.StartDir.toStdString(), Dir.path()) << request.Title.toStdString();
}

// A description too long for a line edit (which lays out its whole text) is shown in part,
// read-only, and kept whole by the list: saving writes it back unchanged.
TEST_F(DesktopTest, ADescriptionTooLongForTheFieldIsShownInPartAndKeptWhole) {
    const std::string description(100 * 1024, 'd');
    {
        TVerItemList list(Dir.path() + "/");
        list.Description = description;
        ASSERT_TRUE(list.Write(Dir / "long.vrf"));
    }
    Form = std::make_unique<TMainForm>(Options);
    Picks = {{QString::fromStdString(Dir / "long.vrf")}};
    Trigger("OpenAction");
    EXPECT_TRUE(Child<QLineEdit>("DescrEdt")->isReadOnly());
    EXPECT_LT(Child<QLineEdit>("DescrEdt")->text().size(), 70 * 1024);
    Access(*Form).Document().Modified = true;
    Trigger("SaveAction");
    TVerItemList back(Dir.path() + "/");
    ASSERT_TRUE(back.Read(Dir / "long.vrf"));
    EXPECT_EQ(back.Description, description);

    // A list with a short description has an editable field again.
    Trigger("CreateAction");
    EXPECT_FALSE(Child<QLineEdit>("DescrEdt")->isReadOnly());
}

} // namespace
