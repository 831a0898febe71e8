// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Dragging from a file manager onto the window: files are added as the add command adds
// picked files, a folder opens the add dialog with the folder filled in, and a verification
// file is opened as Open opens it.
#include "core/verlist.h"
#include "tests/ui/mainwindow_fixture.h"
#include "tests/util/run_list.h"
#include "ui/dialogs/addform.h"
#include "ui/main/filelistmodel.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class DropTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        for (const char* name : {"a.txt", "b.txt"})
            MakeFile(Dir / name, name);
        MakeDir(Dir / "tree");
        MakeFile(Dir / "tree/c.txt");
        MakeFile(Dir / "tree/d.dat");
        TVerItemList list(Dir.path() + "/");
        list.AddItem(Item(Dir / "a.txt"));
        CalcWholeList(list);
        ASSERT_TRUE(list.Write(Dir / "list.vrf"));
        ASSERT_TRUE(list.Write(Dir / "other.vrf"));
        Form = std::make_unique<TMainForm>(Options);
        Picks.push_back({QString::fromStdString(Dir / "list.vrf")});
        Trigger("OpenAction");
        ASSERT_EQ(Names(), std::vector<std::string>{Dir / "a.txt"});
        Requests.clear();
    }
    void TearDown() override {
        SetAddFormHook({});
        MainWindowTest::TearDown();
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int i = 0; i < List().Count(); ++i)
            names.push_back(List().Strings(i));
        return names;
    }
    // Drags the paths over the window and drops them: false when the window refused them.
    bool Drop(const std::vector<std::string>& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        data.setUrls(urls);
        const QPoint point = Form->rect().center();
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Form.get(), &enter);
        QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Form.get(), &drop);
        EXPECT_EQ(enter.isAccepted(), drop.isAccepted());
        QCoreApplication::processEvents(); // the command runs once the drop is over
        return drop.isAccepted();
    }
    std::vector<std::string> Questions() const {
        std::vector<std::string> questions;
        for (const Dialog& dialog : Dialogs)
            if (dialog.Kind == TMsgForm::Query)
                questions.push_back(dialog.Text);
        return questions;
    }
};

TEST_F(DropTest, WhatIsDroppedIsAddedOrOpened) {
    struct Case {
        const char* What;
        std::vector<std::string> Dropped;
        std::function<void()> Arrange;
        std::deque<bool> Answers;
        std::vector<std::string> Names; // the list's entries afterwards
        std::vector<std::string> Questions;
    };
    const auto relative = [this] {
        Access(*Form).AddSettings().Absolute = false;
        List().BaseDir = Dir.path();
    };
    const auto changed = [this] { Access(*Form).Document().Modified = true; };
    const std::string a = Dir / "a.txt", b = Dir / "b.txt";
    const std::vector<Case> cases{
        {"files, by their full names",
         {b, Dir / "tree/c.txt"},
         nullptr,
         {},
         {a, b, Dir / "tree/c.txt"},
         {}},
        {"files, relative to the base directory", {b}, relative, {}, {a, "./b.txt"}, {}},
        {"a listed file, asked about and declined",
         {a, b},
         nullptr,
         {false},
         {a, b},
         {"Файл " + a + " уже имеется в списке верификации. Добавить?"}},
        {"the open list among files, asked about and taken",
         {Dir / "list.vrf", b},
         nullptr,
         {true},
         {a, Dir / "list.vrf", b},
         {std::string("Файл ")
              .append(Dir / "list.vrf")
              .append(" является текущим файлом верификации. Добавить?")}},
        {"another list, opened", {Dir / "other.vrf"}, nullptr, {}, {a}, {}},
        {"another list over a changed one: the save question first",
         {Dir / "other.vrf"},
         changed,
         {false},
         {a},
         {"Сохранить файл верификации?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Picks.push_back({QString::fromStdString(Dir / "list.vrf")});
        Trigger("OpenAction");
        Access(*Form).AddSettings().Absolute = true;
        if (c.Arrange)
            c.Arrange();
        Dialogs.clear();
        Answers = c.Answers;
        EXPECT_TRUE(Drop(c.Dropped));
        EXPECT_EQ(Names(), c.Names);
        EXPECT_EQ(Questions(), c.Questions);
        EXPECT_TRUE(Answers.empty());
        const bool opened = c.Dropped.front().ends_with("other.vrf");
        EXPECT_EQ(Access(*Form).Document().FileName, Dir / (opened ? "other.vrf" : "list.vrf"));
        EXPECT_EQ(Access(*Form).Document().Modified, !opened && c.Names.size() > 1);
        EXPECT_EQ(Requests.size(), 1u) << "no file dialog but the Open that arranged the case";
        Requests.clear();
        Access(*Form).Document().Modified = false;
    }
    EXPECT_TRUE(Failures.empty());
}

// A folder opens the add dialog set to collect it by masks; the files come from the folder
// without a folder dialog. Cancelled, nothing is added.
TEST_F(DropTest, AFolderOpensTheAddDialogWithTheFolderFilledIn) {
    for (const bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative names" : "full names");
        Access(*Form).AddSettings().Absolute = !relative;
        Access(*Form).AddSettings().Masks = "*.txt";
        SetAddFormHook([&](TAddForm& form) {
            EXPECT_TRUE(form.AddDirRB->isChecked());
            // The base directory field is the folder for relative names, else as it was.
            EXPECT_EQ(form.DirCE->Edit->text().toStdString(), relative ? Dir / "tree" : Dir.path());
            return QDialog::Rejected;
        });
        EXPECT_TRUE(Drop({Dir / "tree"}));
        EXPECT_EQ(Names().size(), 1u) << "cancelled";

        SetAddFormHook([](TAddForm&) { return QDialog::Accepted; });
        EXPECT_TRUE(Drop({Dir / "tree"}));
        EXPECT_EQ(Names().back(), relative ? "./c.txt" : Dir / "tree/c.txt");
        EXPECT_EQ(Names().size(), 2u) << "only the files the masks take";
        EXPECT_TRUE(Requests.empty()) << "the dropped folder is not asked for";
        const std::vector<int> added{1};
        Access(*Form).ListModel().RemoveRows(added);
        List().BaseDir = Dir.path();
    }
    Dialogs.clear();
    EXPECT_TRUE(Failures.empty());
}

// What the window cannot take is refused while dragging, and changes nothing.
TEST_F(DropTest, WhatCannotBeTakenIsRefused) {
    const std::vector<std::vector<std::string>> refused{
        {Dir / "tree", Dir / "b.txt"}, // a folder among files
        {Dir / "tree", Dir / "tree"},  // several folders
        {Dir / "missing.txt"},
    };
    for (const auto& paths : refused)
        EXPECT_FALSE(Drop(paths)) << paths.front();
    // Files need an open list; a list can always be opened.
    Trigger("CloseAction");
    EXPECT_FALSE(Drop({Dir / "b.txt"}));
    EXPECT_FALSE(Drop({Dir / "tree"}));
    EXPECT_TRUE(Drop({Dir / "other.vrf"}));
    EXPECT_EQ(Access(*Form).Document().FileName, Dir / "other.vrf");
    EXPECT_TRUE(Dialogs.empty());
    EXPECT_TRUE(Failures.empty());
}

} // namespace
