// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The main window's report command: building with progress, the running state around it,
// interruption, the preview, printing and the errors of printing.
#include "tests/ui/mainform_access.h"
#include "tests/util/ansi.h"
#include "tests/util/temp_dir.h"
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/msgform.h"
#include "ui/dialogs/printform.h"
#include "ui/main/longrun.h"
#include "ui/main/mainform.h"
#include "util/runoptions.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// What the command showed while it built the report, seen at each event-processing step.
struct Step {
    TWorkState WorkState;
    bool GaugeShown;
    bool BreakShown;
    std::string Status;
};

class ReportCommandTest : public ::testing::Test {
  protected:
    template <class T> T* Child(const char* name) const { return Form->findChild<T*>(name); }
    TVerItemList& List() const { return Access(*Form).Document().List(); }

    void SetUp() override {
        const TRunOptions options{.ProgramDir = Dir.path() + "/"};
        SetProgressInterval(std::chrono::nanoseconds(0)); // events at every element
        InstallMessageHooks(DialogSettingsFrom(options));
        SetProcessEventsHook([this] {
            Steps.push_back({Access(*Form).State(), Child<QProgressBar>("Gauge")->isVisible(),
                             Child<QToolButton>("BreakBtn")->isVisible(),
                             Access(*Form).StatusText()});
            if (OnEvents)
                OnEvents();
            QCoreApplication::processEvents();
        });
        SetMsgAnswerHook([this](TMsgForm& dialog) {
            Errors.push_back(dialog.Text().toStdString());
            return int(mrOk);
        });
        Form = std::make_unique<TMainForm>(options);
        Form->show();
        Child<QAction>("CreateAction")->trigger();
        for (const char* name : {"/srv/a.exe", "./b.txt", "./c.txt"}) {
            auto item = std::make_unique<TVerItem>();
            item->FileName = name;
            List().AddItem(std::move(item));
        }
        Access(*Form).Document().FileName = "/home/op/list.vrf";
        Access(*Form).ShowList();
    }

    void TearDown() override {
        Form.reset();
        SetPrintDialogHook({});
        SetMsgAnswerHook({});
        SetProcessEventsHook({});
        SetProgressInterval(std::chrono::milliseconds(15));
        SetDialogSettings({});
    }

    // Runs the command; `inPreview` acts on the open preview and closes it.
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
        });
        poll.start();
        Child<QAction>("PrintAction")->trigger();
        EXPECT_TRUE(seen) << "the preview never opened";
    }

    // The printer the print dialog hook chooses: a PDF file (or none when cancelled).
    void PrintTo(std::optional<std::string> pdf) {
        SetPrintDialogHook([this, pdf](QPrinter& printer) {
            ++PrintDialogs;
            if (pdf) {
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(QString::fromStdString(*pdf));
            }
            return pdf.has_value();
        });
    }

    TempDir Dir;
    std::unique_ptr<TMainForm> Form;
    std::vector<Step> Steps;
    std::function<void()> OnEvents;
    std::vector<std::string> Errors;
    int PrintDialogs = 0;
};

std::string U(const char* utf8) {
    return Utf8(Ansi(utf8)); // the program's text as the window shows it
}

TEST_F(ReportCommandTest, BuildsWithProgressThenPreviewsAndPrints) {
    const std::string pdf = Dir / "out.pdf";
    PrintTo(pdf);
    std::string shownText;
    RunReport([&](TPrintForm& preview) {
        // The preview comes after the window is back in its ready state.
        EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
        EXPECT_FALSE(Child<QProgressBar>("Gauge")->isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(Access(*Form).StatusText(), Ansi("Отчет создан успешно"));
        shownText = preview.ViewRE->toPlainText().toStdString();
        preview.PrintBtn->click();
    });

    ASSERT_EQ(Steps.size(), 3u);
    for (const Step& step : Steps) {
        EXPECT_EQ(step.WorkState, TWorkState::Running);
        EXPECT_TRUE(step.GaugeShown);
        EXPECT_TRUE(step.BreakShown);
    }
    // Each step names the element being added.
    EXPECT_EQ(Steps[0].Status, Ansi("Создание отчета, эелемент 1 из 3"));
    EXPECT_EQ(Steps[2].Status, Ansi("Создание отчета, эелемент 3 из 3"));

    EXPECT_NE(shownText.find(U("Имя файла верификации: list.vrf")), std::string::npos);
    EXPECT_NE(shownText.find(U("Имя = ./c.txt\nХэш = Не расчитан\n")), std::string::npos);
    EXPECT_EQ(PrintDialogs, 1);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(pdf)));
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
}

TEST_F(ReportCommandTest, InterruptionPreviewsThePartialReport) {
    PrintTo(std::nullopt);
    // Esc while the first entry's turn has come: that entry is still added.
    OnEvents = [this] { Access(*Form).SetBreakRequested(true); };
    std::string shownText;
    RunReport([&](TPrintForm& preview) {
        EXPECT_EQ(Access(*Form).StatusText(), Ansi("Операция была прервана пользователем. "));
        EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
        shownText = preview.ViewRE->toPlainText().toStdString();
        preview.CancelBtn->click();
    });
    EXPECT_EQ(Steps.size(), 1u);
    EXPECT_NE(shownText.find(U("Имя = /srv/a.exe")), std::string::npos);
    EXPECT_EQ(shownText.find(U("Имя = ./b.txt")), std::string::npos);
    EXPECT_EQ(PrintDialogs, 0); // closed without printing
}

TEST_F(ReportCommandTest, CancelledPrintDialogPrintsNothing) {
    PrintTo(std::nullopt);
    RunReport([](TPrintForm& preview) { preview.PrintBtn->click(); });
    EXPECT_EQ(PrintDialogs, 1);
    EXPECT_TRUE(Errors.empty());
}

TEST_F(ReportCommandTest, APrinterFaultIsShownAsAnError) {
    const std::string blocked = Dir / "blocked.pdf";
    MakeDir(blocked); // the printer cannot create its output
    PrintTo(blocked);
    RunReport([](TPrintForm& preview) { preview.PrintBtn->click(); });
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], U("Ошибка принтера: отчет не напечатан"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(Access(*Form).State(), TWorkState::Ready);
}

} // namespace
