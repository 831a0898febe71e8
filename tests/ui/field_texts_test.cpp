// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// A base directory or description typed in its field is what the next command uses, however the
// command is started: the tool buttons take no focus, so the field is never left.
#include "core/verlist.h"
#include "tests/ui/mainwindow_fixture.h"
#include "tests/util/ansi.h"
#include "tests/util/temp_dir.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/mainform.h"
#include "util/runoptions.h"

#include <QAction>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class FieldTextsTest : public MainWindowTest {
  protected:
    // One entry, "./f.txt", calculated in the folder "old"; "new" holds another f.txt.
    void SetUp() override {
        MainWindowTest::SetUp();
        MakeDir(Dir / "old");
        MakeDir(Dir / "new");
        MakeFile(Dir / "old/f.txt", "as calculated");
        MakeFile(Dir / "new/f.txt", "something else");
        Form = std::make_unique<TMainForm>(Options);
        Trigger("CreateAction");
        auto item = Item("./f.txt");
        item->Calc(Dir / "old");
        ASSERT_TRUE(item->Calculated);
        Access(*Form).ListModel().AppendItem(std::move(item));
        List().BaseDir = Dir / "old";
        List().Description = "old";
        Access(*Form).ShowList();
    }

    // Types into the field, leaving the focus where it is.
    void Type(const char* field, const std::string& text) {
        Child<QLineEdit>(field)->setText(QString::fromStdString(text));
    }
    void Click(const char* button) { Child<QToolButton>(button)->click(); }
};

TEST_F(FieldTextsTest, CheckUsesTheTypedBaseDirectoryFromAButtonOrItsAction) {
    const std::vector<std::pair<const char*, std::function<void()>>> starts = {
        {"tool button", [this] { Click("RxSpeedButton9"); }},
        {"menu, shortcut or context menu", [this] { Trigger("CheckAction"); }},
    };
    for (const auto& [how, start] : starts) {
        SCOPED_TRACE(how);
        List().BaseDir = Dir / "old";
        Access(*Form).ShowList();
        Type("DirEdt", Dir / "new");
        start();
        EXPECT_EQ(List().BaseDir, Dir / "new");
        EXPECT_TRUE(List().Items(0).Checked);
        EXPECT_FALSE(List().Items(0).CheckPassed) << "checked against the folder the field shows";
        EXPECT_EQ(Status(), "Проверено файлов (1) Ошибок (1)");
    }
    EXPECT_TRUE(Dialogs.empty());
}

TEST_F(FieldTextsTest, CheckAllSummaryNamesTheTypedDescriptionAndFolder) {
    Type("DescrEdt", "новое описание");
    Type("DirEdt", Dir / "new");
    Click("RxSpeedButton10");
    EXPECT_EQ(List().Description, Ansi("новое описание"));
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].Kind, TMsgForm::Error) << "the file in the typed folder differs";
    EXPECT_NE(Dialogs[0].Text.find("\nОписание: новое описание\n"), std::string::npos)
        << Dialogs[0].Text;
}

TEST_F(FieldTextsTest, ARefusedBaseDirectoryIsReportedAndTheCommandDoesNotRun) {
    Type("DirEdt", Dir / "nothing");
    Click("RxSpeedButton9");
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].Text, "Каталог " + Dir / "nothing" + " не существует.");
    EXPECT_FALSE(List().Items(0).Checked);
    // As on leaving the field: the program's directory in the field and the list.
    EXPECT_EQ(Child<QLineEdit>("DirEdt")->text().toStdString(), Dir.path());
    EXPECT_EQ(List().BaseDir, Dir.path());

    // The field is taken once: the next command runs with what it shows now.
    Dialogs.clear();
    Click("RxSpeedButton9");
    EXPECT_TRUE(Dialogs.empty());
    EXPECT_TRUE(List().Items(0).Checked);
}

} // namespace
