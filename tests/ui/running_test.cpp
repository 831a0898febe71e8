// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// A long command of the main window while it runs: what the progress text holds on to, which
// Esc breaks it, what the window shows once a break is asked, a box opened meanwhile, and the
// break button's place on a short screen.
#include "core/runengine.h"
#include "core/verlist.h"
#include "tests/ui/mainwindow_fixture.h"
#include "tests/util/ansi.h"
#include "tests/util/run_list.h"
#include "tests/util/temp_dir.h"
#include "ui/dialogs/aboutform.h"
#include "ui/main/longrun.h"
#include "ui/main/mainform.h"
#include "util/ansitext.h"
#include "util/runoptions.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

class RunningTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Events run before every entry, on the window's thread, so that a step of a test
        // is a known entry of the run.
        SetProgressInterval(std::chrono::nanoseconds(0));
        SetRunWorkers(0);
        Form = std::make_unique<TMainForm>(Options);
    }
    void TearDown() override {
        Form.reset();
        SetProgressInterval(std::chrono::milliseconds(15));
        SetRunWorkers(-1);
        MainWindowTest::TearDown();
    }
    void BeforeEvents() override {
        ++Step;
        if (Form && Access(*Form).State() == TWorkState::Running && OnEvents)
            OnEvents(Step);
    }

    // `count` small files, listed, calculated and saved, then opened in the window.
    void OpenList(int count) {
        TVerItemList list(Options.ProgramDir);
        for (int i = 0; i < count; ++i) {
            const std::string name = Dir / std::string("f").append(std::to_string(i));
            MakeFile(name, "contents " + std::to_string(i));
            list.AddItem(Item(name));
        }
        CalcWholeList(list);
        ASSERT_TRUE(list.Write(Dir / "list.vrf"));
        Picks = {{QString::fromStdString(Dir / "list.vrf")}};
        Trigger("OpenAction");
        ASSERT_EQ(List().Count(), count);
        Dialogs.clear();
        Step = 0;
    }

    int Step = 0;
    // Runs while the command runs, each time it lets events run, with the number of the turn.
    std::function<void(int)> OnEvents;
};

// ---- The progress text ---------------------------------------------------------------------

TEST_F(RunningTest, ProgressTextShowsTheNameAsItWasWhenTheEntryStarted) {
    std::string name = "first.txt";
    TLongRun run(*Form, TWorkState::Running);
    run.SetStatus(Cp1251Text<"Проверка %d из %d  %s">, 1, 2, name);
    // The text is formed only at the next turn; by then the name it came from has changed.
    name = "second.txt";
    run.Show();
    EXPECT_EQ(Status(), "Проверка 1 из 2  first.txt");
}

// ---- Which Esc breaks a run -------------------------------------------------------------------

// Where the press of an Esc went; its release always reaches the main window, as it does once
// a menu or a box that the press closed is gone.
struct EscCase {
    const char* name;
    std::function<QWidget*(TMainForm&)> pressedIn; // null: the About box, opened for it
    bool breaks;
};

class EscapeDuringARun : public RunningTest, public ::testing::WithParamInterface<EscCase> {};

TEST_P(EscapeDuringARun, BreaksOnlyWhenPressedInTheMainWindow) {
    OpenList(6);
    std::unique_ptr<TAboutForm> about;
    OnEvents = [&](int step) {
        if (step != 3)
            return;
        QWidget* target = GetParam().pressedIn(*Form);
        if (target == nullptr) {
            about = std::make_unique<TAboutForm>(Form.get());
            about->show();
            target = about.get();
        }
        QTest::keyPress(target, Qt::Key_Escape);
        QTest::keyRelease(Form.get(), Qt::Key_Escape);
    };
    Trigger("CheckAllAction");
    EXPECT_EQ(List().CheckedCount, GetParam().breaks ? 2 : 6);
    EXPECT_EQ(Status().starts_with("Операция была прервана"), GetParam().breaks);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EscapeDuringARun,
    ::testing::Values(
        EscCase{"ClosingAMenu",
                [](TMainForm& form) -> QWidget* { return form.findChild<QMenu*>("CheckMI"); },
                false},
        EscCase{"ClosingTheAboutBox", [](TMainForm&) -> QWidget* { return nullptr; }, false},
        EscCase{"InTheMainWindow", [](TMainForm& form) -> QWidget* { return &form; }, true},
        EscCase{"InTheMainWindowsList",
                [](TMainForm& form) -> QWidget* { return form.findChild<QWidget*>("ListLB"); },
                true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- What the window shows once a break is asked
// --------------------------------------------------

// The run still has the list's own hash to compute after a break: meanwhile the status line
// says that it stops, not the progress of an entry that will not run.
TEST_F(RunningTest, StatusLineSaysTheRunStopsFromTheBreakToItsEnd) {
    const std::vector<std::pair<const char*, std::function<void()>>> breaks = {
        {"Esc", [this] { QTest::keyClick(Form.get(), Qt::Key_Escape); }},
        {"break button", [this] { Child<QToolButton>("BreakBtn")->click(); }},
    };
    for (const auto& [name, breakRun] : breaks) {
        SCOPED_TRACE(name);
        OpenList(6);
        std::vector<std::string> afterTheBreak;
        OnEvents = [&](int step) {
            if (step == 3) {
                breakRun();
                afterTheBreak.push_back(Status()); // at once, before the run notices
            } else if (step > 3) {
                afterTheBreak.push_back(Status());
            }
        };
        Trigger("CheckAllAction");
        EXPECT_EQ(List().CheckedCount, 2);
        // The break itself, then a turn for every entry of the list's own hash.
        ASSERT_EQ(afterTheBreak.size(), 1u + 6u);
        for (const std::string& status : afterTheBreak)
            EXPECT_EQ(status, "Остановка...");
        EXPECT_EQ(Status(),
                  "Операция была прервана пользователем. Проверено файлов (2) Ошибок (0)");
    }
}

// ---- A box opened during a run
// -------------------------------------------------------------------

TEST_F(RunningTest, RunGoesOnWhileTheAboutBoxOpenedDuringItStaysOpen) {
    OpenList(6);
    // A box that holds the run in an event loop of its own is closed from inside that loop,
    // so that the run can end and show how far it got meanwhile.
    bool heldTheRun = false;
    QTimer modalWatch;
    modalWatch.setInterval(0);
    QObject::connect(&modalWatch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<TAboutForm*>(QApplication::activeModalWidget())) {
            heldTheRun = true;
            box->reject();
        }
    });
    modalWatch.start();
    QPointer<TAboutForm> about;
    int stepsWithTheBoxOpen = 0;
    OnEvents = [&](int step) {
        if (about && about->isVisible())
            ++stepsWithTheBoxOpen;
        if (step == 2)
            about = (Trigger("AboutAction"), Form->findChild<TAboutForm*>());
        if (step == 4) // a second About while the box is open raises the same box
            Trigger("AboutAction");
    };
    Trigger("CheckAllAction");
    modalWatch.stop();
    EXPECT_FALSE(heldTheRun);
    EXPECT_EQ(List().CheckedCount, 6);
    // Entries 3 to 6 and the list's own hash ran behind the box.
    EXPECT_GE(stepsWithTheBoxOpen, 4);
    // The box stays until the operator closes it, and goes with it.
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(Form->findChildren<TAboutForm*>().size(), 1);
    QTest::keyClick(about.data(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(about.isNull());
}

// ---- The break button on a short screen
// ----------------------------------------------------------

TEST_F(RunningTest, BreakButtonIsInViewWhenARunStartsOnAShortWindow) {
    OpenList(3);
    Form->show();
    // Too short for the whole tool panel, as on a screen of 450 pixels at a large scale.
    Form->resize(640, 300);
    QCoreApplication::processEvents();
    auto* area = Child<QScrollArea>("ToolArea");
    ASSERT_GT(area->widget()->height(), area->viewport()->height());
    std::vector<bool> inView;
    OnEvents = [&](int) {
        auto* button = Child<QToolButton>("BreakBtn");
        const QRect shown(button->mapTo(area->viewport(), QPoint(0, 0)), button->size());
        inView.push_back(button->isVisible() && area->viewport()->rect().contains(shown));
    };
    Trigger("CheckAllAction");
    ASSERT_FALSE(inView.empty());
    EXPECT_EQ(std::count(inView.begin(), inView.end(), false), 0);
}

} // namespace
