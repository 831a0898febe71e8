// A long command of the main window while it runs: what the progress text holds on to, which
// Esc breaks it, what the window shows once a break is asked, a box opened meanwhile, and the
// break button's place on a short screen.
#include "core/runengine.h"
#include "core/verlist.h"
#include "tests/ui/mainwindow_fixture.h"
#include "tests/util/temp_dir.h"
#include "ui/main/longrun.h"
#include "ui/main/mainform.h"
#include "util/ansi.h"
#include "util/ansitext.h"
#include "util/runoptions.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class RunningTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Events run before every entry, on the window's thread, so that a step of a test
        // is a known entry of the run.
        SetProgressInterval(std::chrono::nanoseconds(0));
        SetRunWorkers(0);
        Form = std::make_unique<TMainForm>();
    }
    void TearDown() override {
        Form.reset();
        SetProgressInterval(std::chrono::milliseconds(15));
        SetRunWorkers(-1);
        MainWindowTest::TearDown();
    }
    void BeforeEvents() override {
        ++Step;
        if (Form && Form->State() == TWorkState::Running && OnEvents)
            OnEvents(Step);
    }

    // `count` small files, listed, calculated and saved, then opened in the window.
    void OpenList(int count) {
        TVerItemList list(RunOptions().ProgramDir);
        for (int i = 0; i < count; ++i) {
            const std::string name = Dir / ("f" + std::to_string(i));
            MakeFile(name, "contents " + std::to_string(i));
            list.AddItem(Item(name));
        }
        list.CalcAll();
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

} // namespace
