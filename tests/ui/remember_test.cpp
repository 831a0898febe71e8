// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// What the window remembers from one run to the next, read back by a new window: the base
// directory of each list, the window's place, the last lists and the dialogs' last folders;
// and a damaged or unusable settings file read as nothing remembered.
#include "core/addname.h"
#include "core/verlist.h"
#include "tests/ui/mainwindow_fixture.h"
#include "tests/util/run_list.h"
#include "ui/dialogs/addform.h"
#include "ui/dialogs/printform.h"
#include "ui/main/windowsettings.h"
#include "util/runoptions.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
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

class RememberTest : public MainWindowTest {
  protected:
    void TearDown() override {
        SetAddFormHook({});
        SetReportSaveHook({});
        MainWindowTest::TearDown();
    }

    // Runs the report command; `inPreview` acts on the open preview, which is then closed.
    void RunReport(const std::function<void(TPrintForm&)>& inPreview) {
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* preview = qobject_cast<TPrintForm*>(QApplication::activeModalWidget());
            if (preview == nullptr || seen)
                return;
            seen = true;
            inPreview(*preview);
            preview->reject();
        });
        poll.start();
        Trigger("PrintAction");
        EXPECT_TRUE(seen) << "the preview never opened";
    }

    // A calculated list of files under Dir/data named relative to that folder, as a list of
    // relative names is carried from one machine to another.
    void WriteRelativeList(const std::string& fileName, int files = 3) {
        std::filesystem::create_directories(Dir / "data");
        TVerItemList list(Dir.path() + "/");
        list.BaseDir = Dir / "data";
        for (int i = 0; i < files; ++i) {
            const std::string path = Dir / Numbered("data/f", i, ".txt");
            MakeFile(path, Numbered("content ", i));
            list.AddItem(Item(RelativeName(path, list.BaseDir)));
        }
        CalcWholeList(list);
        ASSERT_TRUE(list.Write(fileName));
    }
    void NewWindow(const TRunOptions& options) {
        Form.reset();
        Form = std::make_unique<TMainForm>(options);
    }
    void NewWindow() { NewWindow(Options); }
    void Open(const std::string& fileName) {
        Picks.push_back({QString::fromStdString(fileName)});
        Trigger("OpenAction");
    }
    // The texts of the shown entries of "Последние файлы".
    std::vector<std::string> RecentCaptions() const {
        std::vector<std::string> captions;
        for (int i = 1; i <= NWindowSettings::kRecentCount; ++i) {
            const std::string name = Numbered("RecentListAction", i);
            const auto* action = Form->findChild<QAction*>(QString::fromStdString(name));
            EXPECT_NE(action, nullptr) << name;
            if (action != nullptr && action->isVisible())
                captions.push_back(action->text().toStdString());
        }
        return captions;
    }
    // The start folder of the next file dialog of the command, which is cancelled.
    std::string StartDirOf(const char* command) {
        Requests.clear();
        Picks.push_back({});
        Trigger(command);
        EXPECT_EQ(Requests.size(), 1u) << command;
        return Requests.empty() ? std::string() : Requests.front().StartDir.toStdString();
    }
};

// A list of relative names checks clean when it is opened again: its base directory, set by
// the operator or kept with a save, comes back with it, also when it is reached by another
// path; /d still wins over it.
TEST_F(RememberTest, TheBaseDirectoryOfEachListComesBackWithIt) {
    struct Case {
        const char* What;
        std::function<void()> Set; // in the first window, over list.vrf
        std::string Opened;        // how the second window names the list
        bool DirOption;            // the second window is started with /d
    };
    MakeDir(Dir / "other");
    MakeDir(Dir / "links");
    MakeSymlink(Dir / "saved.vrf", Dir / "links/saved.vrf");
    const std::vector<Case> cases{
        {"typed into the field",
         [this] {
             Child<QLineEdit>("DirEdt")->setText(QString::fromStdString(Dir / "data"));
             LeaveField("DirEdt");
         },
         Dir / "list.vrf", false},
        {"chosen with the browse button",
         [this] {
             Picks.push_back({QString::fromStdString(Dir / "data")});
             Trigger("DirEdtButton");
         },
         Dir / "list.vrf", false},
        {"kept by a save under a new name, opened through a link",
         [this] {
             Child<QLineEdit>("DirEdt")->setText(QString::fromStdString(Dir / "data"));
             LeaveField("DirEdt");
             Picks.push_back({QString::fromStdString(Dir / "saved.vrf")});
             Trigger("SaveAsAction");
         },
         Dir / "links/saved.vrf", false},
        {"overruled by /d",
         [this] {
             Child<QLineEdit>("DirEdt")->setText(QString::fromStdString(Dir / "data"));
             LeaveField("DirEdt");
         },
         Dir / "list.vrf", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const TempDir config;
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path()));
        WriteRelativeList(Dir / "list.vrf");
        NewWindow();
        Open(Dir / "list.vrf");
        ASSERT_EQ(List().BaseDir, Dir.path()) << "nothing remembered yet: the program's folder";
        c.Set();
        ASSERT_EQ(List().BaseDir, Dir / "data");

        // The list reopened at start-up (/f), as a new run of the program opens it.
        TRunOptions options = Options;
        options.CheckFileOption = c.Opened;
        if (c.DirOption) {
            options.BaseDirOption = Dir / "other";
            options.BaseDirGiven = true;
        }
        NewWindow(options);
        EXPECT_EQ(List().BaseDir, c.DirOption ? Dir / "other" : Dir / "data");
        EXPECT_EQ(Child<QLineEdit>("DirEdt")->text().toStdString(), List().BaseDir);
        if (!c.DirOption) {
            Trigger("CheckAllAction");
            EXPECT_EQ(List().CheckedCount, 3);
            EXPECT_EQ(List().ErrorCount, 0);
            // ... and through Open.
            NewWindow();
            Open(c.Opened);
            EXPECT_EQ(List().BaseDir, Dir / "data");
        }
        Dialogs.clear();
        EXPECT_TRUE(Failures.empty());
    }
}

// The window's place, the last lists and the dialogs' last folders, read back by a new window.
TEST_F(RememberTest, ANewWindowStartsAsTheLastOneWasLeft) {
    // The place: a moved and resized window, and a maximised one.
    Form = std::make_unique<TMainForm>(Options);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Form->resize(640, 480);
    Form->move(30, 40);
    const QPoint position = Form->pos();
    Form->close();
    NewWindow();
    EXPECT_EQ(Form->size(), QSize(640, 480));
    EXPECT_EQ(Form->pos(), position);
    EXPECT_FALSE(Form->windowState() & Qt::WindowMaximized);
    Form->show();
    Form->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Form->close();
    NewWindow();
    EXPECT_TRUE(Form->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(Form->size(), QSize(640, 480)) << "the normal size kept under the maximised state";

    // The last lists: eight of nine opened, the newest first, and each opens its list.
    for (int i = 1; i <= 9; ++i) {
        WriteRelativeList(Dir / Numbered("list", i, ".vrf"), 1);
        Open(Dir / Numbered("list", i, ".vrf"));
    }
    NewWindow();
    EXPECT_TRUE(Form->findChild<QMenu*>("RecentMenu")->menuAction()->isEnabled());
    std::vector<std::string> expected;
    for (int i = 9; i >= 2; --i)
        expected.push_back(Numbered("&", 10 - i, " ").append(Dir / Numbered("list", i, ".vrf")));
    EXPECT_EQ(RecentCaptions(), expected);
    Trigger("RecentListAction3");
    EXPECT_EQ(Access(*Form).Document().FileName, Dir / "list7.vrf");
    EXPECT_EQ(List().Count(), 1);
    EXPECT_EQ(RecentCaptions().front(), Numbered("&", 1, " ").append(Dir / "list7.vrf"));

    // The dialogs' last folders, in a window whose new list has no file yet.
    for (const char* folder : {"opened", "saved", "added", "imported"})
        MakeDir(Dir / folder);
    WriteRelativeList(Dir / "opened/x.vrf", 1);
    MakeFile(Dir / "added/a.txt");
    MakeFile(Dir / "imported/names.txt", "");
    Open(Dir / "opened/x.vrf");
    Picks.push_back({QString::fromStdString(Dir / "saved/y.vrf")});
    Trigger("SaveAsAction");
    SetAddFormHook([](TAddForm&) { return QDialog::Accepted; });
    Picks.push_back({QString::fromStdString(Dir / "added/a.txt")});
    Trigger("AddFileAction");
    Picks.push_back({QString::fromStdString(Dir / "imported/names.txt")});
    Trigger("ImportAction");
    Answers.push_back(false); // not saved
    Trigger("CloseAction");
    NewWindow();
    Trigger("CreateAction");
    EXPECT_EQ(StartDirOf("OpenAction"), Dir / "opened");
    EXPECT_EQ(StartDirOf("SaveAsAction"), Dir / "saved");
    EXPECT_EQ(StartDirOf("AddFileAction"), Dir / "added");
    EXPECT_EQ(StartDirOf("ImportAction"), Dir / "imported");
    Dialogs.clear();
    EXPECT_TRUE(Failures.empty());
}

// Save and Add never start in the program's folder; Save as proposes the list's own name.
TEST_F(RememberTest, SaveAndAddStartBesideTheListElseAtHome) {
    SetAddFormHook([](TAddForm&) { return QDialog::Accepted; });
    Form = std::make_unique<TMainForm>(Options);
    Trigger("CreateAction");
    EXPECT_EQ(StartDirOf("SaveAction"), QDir::homePath().toStdString());
    EXPECT_EQ(StartDirOf("AddFileAction"), QDir::homePath().toStdString());

    MakeDir(Dir / "lists");
    WriteRelativeList(Dir / "lists/l.vrf", 1);
    Open(Dir / "lists/l.vrf");
    EXPECT_EQ(StartDirOf("SaveAsAction"), Dir / "lists");
    EXPECT_EQ(Requests.front().ProposedName.toStdString(), "l.vrf");
    EXPECT_EQ(StartDirOf("AddFileAction"), Dir / "lists");
}

// The report is saved where the last one was, else beside the list; never in the program's
// folder.
TEST_F(RememberTest, TheReportIsSavedWhereTheLastOneWas) {
    MakeDir(Dir / "lists");
    MakeDir(Dir / "reports");
    WriteRelativeList(Dir / "lists/l.vrf", 1);
    Form = std::make_unique<TMainForm>(Options);
    Form->show();
    Open(Dir / "lists/l.vrf");
    SetReportSaveHook(
        [this](QFileDialog&) { return QString::fromStdString(Dir / "reports/r.txt"); });
    RunReport([this](TPrintForm& preview) {
        EXPECT_EQ(preview.SaveDlg->directory().absolutePath().toStdString(), Dir / "lists");
        preview.SaveBtnClick();
    });
    EXPECT_FALSE(ReadAll(Dir / "reports/r.txt").empty());

    NewWindow();
    Form->show();
    Open(Dir / "lists/l.vrf");
    RunReport([this](TPrintForm& preview) {
        EXPECT_EQ(preview.SaveDlg->directory().absolutePath().toStdString(), Dir / "reports");
    });
    Dialogs.clear();
    EXPECT_TRUE(Failures.empty());
}

// A settings file that cannot be used means nothing remembered: the first place, no last
// lists, the program's folder as the base directory, and not a word to the operator.
TEST_F(RememberTest, ADamagedSettingsFileMeansDefaults) {
    // The place of a window that remembers nothing.
    Form = std::make_unique<TMainForm>(Options);
    const QRect firstPlace = Form->geometry();
    Form.reset();
    WriteRelativeList(Dir / "list.vrf", 1);

    static constexpr char kJunk[] = "\x00\xff\x01[[[=\n\x80\x81==\n[Window\nWidth";
    struct Case {
        const char* What;
        std::string Contents; // empty: the file's place is taken by a folder
    };
    const std::vector<Case> cases{
        {"binary junk", std::string(kJunk, sizeof kJunk - 1)},
        {"values of the wrong kind",
         "[Window]\nLeft=a\nTop=@Point(1 2)\nWidth=-5\nHeight=99999999999\nMaximized=1,2\n"
         "[Folders]\nAdd=" +
             Dir / "list.vrf" +
             "\nSave=\n[RecentLists]\nsize=100000000\n1\\File=\n2\\File=@Rect(1 2 3 4)\n"
             "[BaseDirs]\nsize=-3\n1\\List=" +
             Dir / "list.vrf" + "\n1\\Dir=" + Dir / "nothing" + "\n"},
        {"a folder in the file's place", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const TempDir config;
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path()));
        MakeDir(config / "quelt");
        if (c.Contents.empty())
            MakeDir(config / "quelt/quelt.conf");
        else
            MakeFile(config / "quelt/quelt.conf", c.Contents);

        NewWindow();
        EXPECT_EQ(Form->geometry(), firstPlace);
        EXPECT_FALSE(Form->windowState() & Qt::WindowMaximized);
        EXPECT_FALSE(Form->findChild<QMenu*>("RecentMenu")->menuAction()->isEnabled());
        EXPECT_TRUE(RecentCaptions().empty());
        Open(Dir / "list.vrf");
        EXPECT_EQ(List().BaseDir, Dir.path());
        SetAddFormHook([](TAddForm&) { return QDialog::Accepted; });
        EXPECT_EQ(StartDirOf("AddFileAction"), Dir.path());
        // The window goes on remembering as far as the file lets it, still without a word.
        Trigger("SaveAction");
        EXPECT_TRUE(Dialogs.empty()) << Dialogs.front().Text;
        EXPECT_TRUE(Failures.empty());
    }
}

} // namespace
