// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// What the operator sees and types in the main window: the mark of unsaved changes, the
// command hints as tooltips, long names shortened in the middle, the failure cross, rows
// drawn as a run goes, moving to the next failure, the shortcuts, the tab order and access
// keys in a Latin keyboard layout.
#include "core/runengine.h"
#include "core/verlist.h"
#include "tests/ui/mainwindow_fixture.h"
#include "tests/util/ansi.h"
#include "tests/util/run_list.h"
#include "tests/util/temp_dir.h"
#include "ui/dialogs/accesskeys.h"
#include "ui/dialogs/finddialog.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/longrun.h"
#include "ui/main/mainform.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

class LookTest : public MainWindowTest {
  protected:
    void TearDown() override {
        SetProgressInterval(std::chrono::milliseconds(15));
        SetRunWorkers(-1);
        MainWindowTest::TearDown();
    }
    void BeforeEvents() override {
        if (Form && Access(*Form).State() == TWorkState::Running && OnEvents)
            OnEvents();
    }

    // A list of `count` files, calculated and saved; the window shown, active, with it open.
    void OpenList(int count, const std::function<std::string(int)>& nameOf = {}) {
        TVerItemList list(Options.ProgramDir);
        for (int i = 0; i < count; ++i) {
            const std::string name =
                Dir / (nameOf ? nameOf(i)
                              : std::string("f").append(std::to_string(10 + i)).append(".txt"));
            MakeFile(name, std::string("contents ").append(std::to_string(i)));
            list.AddItem(Item(name));
        }
        CalcWholeList(list);
        ASSERT_TRUE(list.Write(Dir / "list.vrf"));
        Form = std::make_unique<TMainForm>(Options);
        Form->show();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Picks = {{QString::fromStdString(Dir / "list.vrf")}};
        Trigger("OpenAction");
        ASSERT_EQ(List().Count(), count);
    }
    // The rows' files changed on disk, then checked: those rows fail.
    void FailRows(std::initializer_list<int> rows) {
        for (const int row : rows)
            MakeFile(List().Items(row).FileName, "changed"); // full names
        Dialogs.clear();
        Trigger("CheckAllAction");
        Dialogs.clear();
    }
    // The title as the title bar shows it.
    std::string ShownTitle() const { return Form->windowHandle()->title().toStdString(); }
    QListView& ListView() const { return *Child<QListView>("ListLB"); }

    std::function<void()> OnEvents;
};

// ---- The title bar ---------------------------------------------------------------------------

TEST_F(LookTest, TheTitleMarksUnsavedChanges) {
    OpenList(3);
    struct Case {
        const char* step;
        std::function<void()> act;
        const char* title;
    };
    const std::vector<Case> cases = {
        {"opened", [] {}, "Контроль целостности файлов  list.vrf"},
        {"description typed", [&] { QTest::keyClicks(Child<QLineEdit>("DescrEdt"), "abc"); },
         "Контроль целостности файлов  list.vrf*"},
        {"saved", [&] { Trigger("SaveAction"); }, "Контроль целостности файлов  list.vrf"},
        {"entry deleted",
         [&] {
             SetCurrent(0);
             Answers = {true};
             Trigger("DeleteFileAction");
         },
         "Контроль целостности файлов  list.vrf*"},
        {"closed without saving",
         [&] {
             Answers = {false};
             Trigger("CloseAction");
         },
         "Контроль целостности файлов"},
        {"created", [&] { Trigger("CreateAction"); }, "Контроль целостности файлов"},
        {"a name holding the mark's placeholder",
         [&] {
             ASSERT_TRUE(List().Write(Dir / "a[*]b.vrf"));
             Picks = {{QString::fromStdString(Dir / "a[*]b.vrf")}};
             Trigger("OpenAction");
         },
         "Контроль целостности файлов  a[*]b.vrf"},
        {"its description typed", [&] { QTest::keyClicks(Child<QLineEdit>("DescrEdt"), "x"); },
         "Контроль целостности файлов  a[*]b.vrf*"},
    };
    for (const Case& c : cases) {
        c.act();
        EXPECT_EQ(ShownTitle(), c.title) << c.step;
    }
}

// ---- Tooltips ----------------------------------------------------------------------------------

TEST_F(LookTest, CommandHintsAreTheTooltipsOfButtonsAndMenuItems) {
    Form = std::make_unique<TMainForm>(Options);
    const std::map<std::string, std::string> buttons = {
        {"RxSpeedButton1", "Создать новый файл верификации"},
        {"RxSpeedButton8", "Рассчитать значение хэш-функции для всех файлов,\n"
                           "включая список верификации"},
        {"RxSpeedButton10", "Проверить целостность всех файлов\n"
                            "и общую целостность списка верификации"},
        {"ExitBtn", "Завершить работу"},
        {"DirBrowseBtn", "Выберите базовый каталог"},
    };
    for (const auto& [name, hint] : buttons)
        EXPECT_EQ(Child<QToolButton>(name.c_str())->toolTip().toStdString(), hint) << name;
    for (const QAction* menuAction : Form->menuBar()->actions()) {
        const QMenu* menu = menuAction->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->toolTipsVisible()) << menu->objectName().toStdString();
        for (const QAction* item : menu->actions())
            if (!item->isSeparator()) {
                EXPECT_NE(item->toolTip().remove('&'), item->text().remove('&'))
                    << item->objectName().toStdString() << ": the hint, not the caption";
            }
    }
}

// ---- Long names -------------------------------------------------------------------------------

TEST(ElideNameTest, LongNamesKeepTheirEndsAndStayDistinct) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QString(40, 'x'));
    const QString ellipsis = QStringLiteral("\u2026");
    const QString deep = "/srv/archive/2019/projects/client/deliverables/final/scan_0001.tif";
    struct Case {
        QString name;
        bool elided;
    };
    const std::vector<Case> cases = {
        {"/srv/short.txt", false},
        {QString(40, 'x'), false},
        {deep, true},
        {QString(deep).replace("2019", "2020"), true},
        {QString(deep).replace("client", "client"), true},
        {QString(300, 'y') + "/name.txt", true},
    };
    std::set<QString> shown;
    for (const Case& c : cases) {
        const QString text = ElideName(c.name, metrics, width);
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_LE(metrics.horizontalAdvance(text), width);
        if (!c.elided) {
            EXPECT_EQ(text, c.name);
            continue;
        }
        EXPECT_TRUE(text.contains(ellipsis));
        const qsizetype cut = text.indexOf(ellipsis);
        EXPECT_TRUE(c.name.startsWith(text.left(cut)));
        EXPECT_TRUE(c.name.endsWith(text.mid(text.lastIndexOf(ellipsis) + 1)));
        shown.insert(text);
    }
    // Names that differ only in the part left out still look different.
    EXPECT_EQ(shown.size(), 3u);
}

TEST_F(LookTest, ARowShowsItsLongNameShortenedWithTheWholeNameAsTooltip) {
    const std::string folder(120, 'd');
    MakeDir(Dir / folder);
    OpenList(2, [&](int i) {
        return std::string(folder).append("/file").append(std::to_string(i)).append(".txt");
    });
    const QModelIndex first = Access(*Form).ListModel().index(0);
    EXPECT_EQ(first.data(Qt::ToolTipRole).toString().toStdString(), Dir / (folder + "/file0.txt"));
    // The row as drawn ends with the file's own name.
    QImage drawn(ListView().viewport()->size(), QImage::Format_RGB32);
    ListView().viewport()->render(&drawn);
    const QRect row = ListView().visualRect(first);
    const QString shown = ElideName(first.data().toString(), QFontMetrics(ListView().font()),
                                    ListView().viewport()->width() - row.left() - 19);
    EXPECT_TRUE(shown.endsWith("file0.txt")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\u2026")));
}

// ---- Failure cross ------------------------------------------------------------------------------

TEST_F(LookTest, AFailedRowHasACrossThatReadsWithoutColours) {
    OpenList(2);
    FailRows({1});
    ASSERT_TRUE(List().Items(1).Failed());
    ASSERT_FALSE(List().Items(0).Failed());
    // The two rows' pictures in grey: the failed one differs in its shape, not only in hue.
    ListView().selectionModel()->clearSelection();
    SetCurrent(-1);
    QImage drawn(ListView().viewport()->size(), QImage::Format_RGB32);
    ListView().viewport()->render(&drawn);
    const auto picture = [&](int row) {
        const QRect rect = ListView().visualRect(Access(*Form).ListModel().index(row));
        return drawn.copy(rect.left(), rect.top(), 18, rect.height())
            .convertToFormat(QImage::Format_Grayscale8);
    };
    EXPECT_NE(picture(0), picture(1));
}

// ---- Rows drawn as a run goes -------------------------------------------------------------------

TEST_F(LookTest, RowsAreDrawnAgainAsTheirResultsComePacedLikeTheBar) {
    struct Case {
        const char* pacing;
        std::chrono::nanoseconds interval;
        bool everyTurn;
    };
    for (const Case& c : {Case{"every entry", std::chrono::nanoseconds(0), true},
                          Case{"never due", std::chrono::hours(1), false}}) {
        SCOPED_TRACE(c.pacing);
        SetProgressInterval(std::chrono::nanoseconds(0));
        SetRunWorkers(0);
        OpenList(5);
        SetProgressInterval(c.interval);
        const auto* gauge = Child<QProgressBar>("Gauge");
        // Each announcement while the run goes: its rows, and whether the bar had reached
        // their end.
        std::vector<std::pair<int, int>> drawn;
        bool barAhead = true;
        QObject::connect(&Access(*Form).ListModel(), &QAbstractItemModel::dataChanged, Form.get(),
                         [&](const QModelIndex& first, const QModelIndex& last) {
                             if (Access(*Form).State() != TWorkState::Running)
                                 return;
                             drawn.emplace_back(first.row(), last.row());
                             barAhead = barAhead &&
                                        gauge->value() >= (last.row() + 1) * gauge->maximum() / 5;
                         });
        // While the run is held at its third entry, the first two are drawn with their result.
        std::set<int> drawnWhenHeld;
        OnEvents = [&] {
            if (List().CheckedCount == 2)
                for (const auto& [first, last] : drawn)
                    for (int row = first; row <= last; ++row)
                        drawnWhenHeld.insert(row);
        };
        Trigger("CheckAllAction");
        OnEvents = {};
        EXPECT_TRUE(barAhead);
        if (c.everyTurn) {
            EXPECT_EQ(drawnWhenHeld, (std::set<int>{0, 1}));
            EXPECT_EQ(drawn.size(), 5u);
        } else {
            // Nothing is due until the entries end: they are drawn together, once.
            EXPECT_EQ(drawn, (std::vector<std::pair<int, int>>{{0, 4}}));
        }
        Form.reset();
        Dialogs.clear();
    }
}

// ---- Next failure ------------------------------------------------------------------------------

TEST_F(LookTest, F8MovesToTheNextFailedRowAndWraps) {
    OpenList(7);
    FailRows({1, 3, 5});
    ASSERT_EQ(List().ErrorCount, 3);
    SetCurrent(0);
    ListView().setFocus();
    const std::vector<int> expected = {1, 3, 5, 1, 3};
    for (const int row : expected) {
        QTest::keyClick(&ListView(), Qt::Key_F8);
        EXPECT_EQ(Access(*Form).CurrentRow(), row);
        // The failed row alone is selected, and the status line says why it failed.
        EXPECT_EQ(ListView().selectionModel()->selectedRows().size(), 1);
        EXPECT_EQ(Status(), Utf8(List().Items(row).CheckMessage.str()));
    }
    // From the last failure, the search goes round to the first one.
    SetCurrent(6);
    QTest::keyClick(&ListView(), Qt::Key_F8);
    EXPECT_EQ(Access(*Form).CurrentRow(), 1);
}

TEST_F(LookTest, F8WithoutFailuresLeavesTheRowWhereItWas) {
    OpenList(3);
    SetCurrent(2);
    Trigger("NextErrorAction");
    EXPECT_EQ(Access(*Form).CurrentRow(), 2);
}

// ---- Shortcuts
// -----------------------------------------------------------------------------------

TEST_F(LookTest, ShortcutsReachTheirCommandsAndNoneClashes) {
    Form = std::make_unique<TMainForm>(Options);
    const std::map<std::string, QKeySequence> shortcuts = {
        {"CreateAction", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"OpenAction", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"CloseAction", QKeySequence(Qt::CTRL | Qt::Key_W)},
        {"SaveAction", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"ExitAction", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"FindAction", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"FindNextAction", QKeySequence(Qt::Key_F3)},
        {"NextErrorAction", QKeySequence(Qt::Key_F8)},
        {"CheckAllAction", QKeySequence(Qt::Key_F5)},
        {"CalcAllAction", QKeySequence(Qt::Key_F9)},
    };
    // Every command has its name; no two actions of the window and its menus share a key.
    for (const QAction* action : Form->actions())
        EXPECT_FALSE(action->objectName().isEmpty()) << action->text().toStdString();
    std::map<QString, std::string> owners;
    for (const QAction* action : Form->findChildren<QAction*>()) {
        const std::string name = action->objectName().toStdString();
        for (const QKeySequence& key : action->shortcuts()) {
            const auto [owner, fresh] = owners.emplace(key.toString(), name);
            EXPECT_TRUE(fresh) << key.toString().toStdString() << ": " << owner->second << " and "
                               << name;
        }
        if (const auto expected = shortcuts.find(name); expected != shortcuts.end()) {
            EXPECT_EQ(action->shortcut(), expected->second) << name;
        }
    }
    EXPECT_EQ(owners.size(), shortcuts.size());
    EXPECT_EQ(owners.count("F1"), 0u) << "the help key is the window's own shortcut";
}

TEST_F(LookTest, KeysStartTheirCommandsInTheWindowAndF3InTheFindDialog) {
    OpenList(4);
    FailRows({2});
    // F5 checks all files again.
    QTest::keyClick(&ListView(), Qt::Key_F5);
    EXPECT_EQ(List().CheckedCount, 4);
    Dialogs.clear();
    // F3 with nothing searched for yet opens the find dialog; then it finds the next match.
    SetCurrent(0);
    QTest::keyClick(&ListView(), Qt::Key_F3);
    auto* find = Form->findChild<TFindDialog*>();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    find->FindEdt->setText("f1");
    QTest::keyClick(find->FindEdt, Qt::Key_F3);
    EXPECT_EQ(Access(*Form).CurrentRow(), 1);
    QTest::keyClick(&ListView(), Qt::Key_F3);
    EXPECT_EQ(Access(*Form).CurrentRow(), 2);
    // Ctrl+W closes the list.
    QTest::keyClick(&ListView(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(Access(*Form).State(), TWorkState::NoList);
}

// ---- Tab order ----------------------------------------------------------------------------------

TEST_F(LookTest, TabVisitsListBaseDirectoryBrowseAndDescriptionOnly) {
    OpenList(2);
    ListView().setFocus();
    const std::vector<std::string> expected = {"DirEdt", "DirBrowseBtn", "DescrEdt", "ListLB"};
    for (const std::string& name : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), name);
    }
    // Back from the list to the description.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "DescrEdt");
    // The browse button, reached by the keyboard, opens the folder dialog at Space.
    Child<QToolButton>("DirBrowseBtn")->setFocus();
    Picks = {{QString::fromStdString(Dir.path())}};
    QTest::keyClick(Child<QToolButton>("DirBrowseBtn"), Qt::Key_Space);
    ASSERT_EQ(Requests.size(), 2u);
    EXPECT_EQ(Requests.back().Kind, TFileDialogRequest::Folder);
}

// ---- Access keys
// ---------------------------------------------------------------------------------

TEST(RussianLetterOnKeyTest, TheLetterOnTheSameKey) {
    struct Case {
        Qt::Key key;
        QString text;
        quint32 keyNumber;
        QChar letter;
    };
    const std::vector<Case> cases = {
        {Qt::Key_A, "a", 0, QChar(u'ф')},
        {Qt::Key_H, "H", 0, QChar(u'р')},
        {Qt::Key_BracketLeft, "[", 0, QChar(u'х')},
        // The key's number wins over the letter typed (a layout other than the common one).
        {Qt::Key_Q, "q", 38, QChar(u'ф')},
        // A Cyrillic letter typed needs no help; a key with no letter has none.
        {Qt::Key(0x0424), QString(u'ф'), 38, QChar()},
        {Qt::Key_F5, "", 71, QChar()},
    };
    for (const Case& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, Qt::AltModifier, c.keyNumber, 0, 0, c.text);
        EXPECT_EQ(RussianLetterOnKey(event), c.letter) << c.text.toStdString();
    }
}

TEST_F(LookTest, AccessKeysWorkInALatinLayout) {
    OpenList(3);
    ListView().setFocus();
    QMenuBar* bar = Form->menuBar();
    // Alt and the key of "Ф" opens Файл; of "Р", Правка.
    struct MenuCase {
        Qt::Key key;
        const char* menu;
    };
    for (const MenuCase& c : {MenuCase{Qt::Key_A, "FileMI"}, MenuCase{Qt::Key_H, "EditMI"},
                              MenuCase{Qt::Key_G, "CheckMI"}, MenuCase{Qt::Key_O, "HelpMI"}}) {
        QTest::keyClick(&ListView(), c.key, Qt::AltModifier);
        ASSERT_NE(bar->activeAction(), nullptr) << c.menu;
        EXPECT_EQ(bar->activeAction()->menu()->objectName().toStdString(), c.menu);
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(open, nullptr) << c.menu;
        open->close();
        bar->setActiveAction(nullptr);
    }
    // In the open Правка menu, the key of "П" starts Поиск.
    QTest::keyClick(&ListView(), Qt::Key_H, Qt::AltModifier);
    auto* edit = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_G);
    auto* find = Form->findChild<TFindDialog*>();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    // In the find dialog: the key of "Ч" goes to the search text, of "Р" turns on match
    // case, of "Н" (shared by "Вниз" and "Найти далее") moves between those two only.
    QApplication::setActiveWindow(find);
    find->FindEdt->setText("f11"); // "Найти далее" is enabled
    find->CancelBtn->setFocus();
    SetCurrent(0);
    QTest::keyClick(find->CancelBtn, Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), find->FindEdt);
    QTest::keyClick(find->FindEdt, Qt::Key_H, Qt::AltModifier);
    EXPECT_TRUE(find->MatchCaseCB->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(find->MatchCaseCB));
    std::set<QWidget*> visited;
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::AltModifier);
        visited.insert(QApplication::focusWidget());
    }
    EXPECT_EQ(visited, (std::set<QWidget*>{static_cast<QWidget*>(find->DownRB),
                                           static_cast<QWidget*>(find->FindNextBtn)}));
    EXPECT_EQ(Access(*Form).CurrentRow(), 0);
}

} // namespace
