// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The report preview: layout, what the view shows, saving as text and printing to PDF.
#include "tests/util/ansi.h"
#include "tests/util/temp_dir.h"
#include "ui/dialogs/helpviewer.h"
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/msgform.h"
#include "ui/dialogs/printform.h"
#include "util/runoptions.h"

#include <QDir>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Each byte is first plus its index, truncated to eight bits, so HashFrom(0xA0) starts A0 A1 A2;
// the PDF test expects the printed hash to run on to AF.
THashValue HashFrom(uint8_t first) {
    THashValue hash{};
    for (size_t i = 0; i < hash.size(); ++i) {
        hash[i] = static_cast<uint8_t>(first + i);
    }
    return hash;
}

// A report of two entries, the first calculated.
TReport SampleReport(const std::string& vrfFileName = "/home/op/list.vrf") {
    // The first entry is calculated with a known hash, and the second is left uncalculated. That
    // makes the printout show both a hash line and the "Хэш = Не расчитан" line.
    TVerItemList list("/opt/quelt/");
    list.Description = Ansi("Описание списка");
    auto first = std::make_unique<TVerItem>();
    first->FileName = Ansi("/srv/данные/a.exe");
    first->Calculated = true;
    first->Hash = HashFrom(0xA0);
    list.AddItem(std::move(first));
    auto second = std::make_unique<TVerItem>();
    second->FileName = "./sub/b.txt";
    list.AddItem(std::move(second));
    TReport report;
    // The report is built from the list and the name of the verification file, which the PDF test
    // later finds, shortened to its file name, in the body text.
    BuildReport(list, vrfFileName, report);
    return report;
}

// SetUp points the message hooks at a fresh temporary program directory. TearDown clears every
// hook and setting a test may change, so no test sees another's save, print or answer hook.
class ReportFormTest : public ::testing::Test {
  protected:
    // The program directory ends in a slash; the help test places quelt.hlp directly inside it.
    void SetUp() override { InstallMessageHooks({.ProgramDir = Dir.path() + "/"}); }
    void TearDown() override {
        SetReportSaveHook({});
        SetPrintDialogHook({});
        SetMsgAnswerHook({});
        SetHeadless(false);
        SetDialogSettings({});
    }

    TempDir Dir;
};

TEST_F(ReportFormTest, LayoutAndButtonRowFollowTheWidth) {
    TPrintForm form;
    EXPECT_EQ(form.windowTitle(), q("Предварительный просмотр"));
    EXPECT_EQ(form.width(), 500);
    EXPECT_EQ(form.HelpContext, 20);
    EXPECT_EQ(form.PrintBtn->text(), q("Пе&чать ..."));
    EXPECT_EQ(form.CancelBtn->text(), q("Отмена"));
    EXPECT_EQ(form.SaveBtn->text(), q("Сохранить в файл ..."));
    EXPECT_TRUE(form.PrintBtn->isDefault());
    EXPECT_TRUE(form.ViewRE->isReadOnly());
    EXPECT_EQ(form.ViewRE->lineWrapMode(), QTextEdit::NoWrap);
    EXPECT_EQ(form.Panel1->height(), 35);

    form.show(); // a hidden window gets no resize events

    struct Case {
        int width, print, cancel, save;
    };
    // Widening the form by 301 pixels moves each button right by 150, half the extra width rounded
    // down. The 140-pixel step between buttons stays the same.
    for (const Case c : {Case{500, 60, 200, 340}, Case{801, 210, 350, 490}}) {
        form.resize(c.width, 400);
        // Each button is 120 by 30 at y = 1, inside the 35-pixel panel checked above.
        EXPECT_EQ(form.PrintBtn->geometry(), QRect(c.print, 1, 120, 30)) << c.width;
        EXPECT_EQ(form.CancelBtn->geometry(), QRect(c.cancel, 1, 120, 30)) << c.width;
        EXPECT_EQ(form.SaveBtn->geometry(), QRect(c.save, 1, 120, 30)) << c.width;
    }
}

TEST_F(ReportFormTest, HelpKeyOpensTheReportTopic) {
    // The anchor named 20 matches the form's HelpContext, so F1 has a topic to open.
    MakeFile(Dir / "quelt.hlp", "<html><body><a name=\"20\"></a>report</body></html>");
    TPrintForm form;
    auto* helpKey = form.findChild<QShortcut*>("HelpKey");
    ASSERT_NE(helpKey, nullptr);
    EXPECT_EQ(helpKey->key(), QKeySequence(Qt::Key_F1));
    // Emitting the shortcut's signal runs the handler without needing keyboard focus on the form.
    emit helpKey->activated();
    ASSERT_NE(OpenHelpForm(), nullptr);
    EXPECT_EQ(OpenHelpForm()->parentWidget(), &form); // usable while the preview is modal
}

TEST_F(ReportFormTest, HelpKeyWithoutAManualReportsAFailingMessageInsteadOfEscaping) {
    SetHeadless(true); // the failure goes to standard error instead of a blocking box
    // The log file lies in a directory that does not exist, and the test expects that path in the
    // message on standard error.
    SetDialogSettings({.ProgramDir = Dir.path() + "/",
                       .LogEnabled = true,
                       .LogFileName = Dir / "missing/quelt.log"});
    TPrintForm form;
    testing::internal::CaptureStderr();
    emit form.findChild<QShortcut*>("HelpKey")->activated();
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("missing/quelt.log"), std::string::npos) << shown;
    // When the manual is missing, no help window is left behind.
    EXPECT_EQ(OpenHelpForm(), nullptr);
}

TEST_F(ReportFormTest, ViewShowsEveryLineWithItsSizeAndWeight) {
    TPrintForm form;
    const TReport report = SampleReport();
    form.ShowReport(report);
    QTextDocument* document = form.ViewRE->document();
    // Each report line becomes exactly one text block, so blocks and lines can be walked side by
    // side.
    ASSERT_EQ(document->blockCount(), static_cast<int>(report.Lines.size()));
    QTextBlock block = document->begin();
    for (const TReportLine& line : report.Lines) {
        EXPECT_EQ(block.text(), QString::fromStdString(Utf8(line.Text)));
        const QTextCharFormat format = block.charFormat();
        EXPECT_EQ(format.fontPointSize(), line.PointSize) << Utf8(line.Text);
        // Bold is compared through the weight, since the line only records whether it is bold.
        EXPECT_EQ(format.fontWeight() == QFont::Bold, line.Bold) << Utf8(line.Text);
        block = block.next();
    }
    // A second report replaces the first.
    form.ShowReport(SampleReport());
    // The count stays at one report's lines, so the second report replaced the first instead of
    // being appended.
    EXPECT_EQ(document->blockCount(), static_cast<int>(report.Lines.size()));
}

TEST_F(ReportFormTest, SaveDialogStartsInTheProgramDirectory) {
    TPrintForm form;
    bool asked = false;
    // The hook receives the configured dialog instead of showing it, and returns the chosen path;
    // an empty string stands for a cancelled dialog.
    SetReportSaveHook([&](QFileDialog& dialog) {
        asked = true;
        EXPECT_EQ(QDir(dialog.directory()).absolutePath(), QDir(q(Dir.path().c_str())).path());
        EXPECT_EQ(dialog.windowTitle(), q("Сохранить отчет в файле"));
        EXPECT_EQ(dialog.defaultSuffix(), "txt");
        EXPECT_EQ(dialog.nameFilters(),
                  QStringList({q("Текстовые файлы *.txt (*.txt)"), q("Все файлы *.* (*)")}));
        // The file dialog itself must not ask about overwriting, because the form asks through its
        // own message dialog, as the next test shows.
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        return QString(); // cancelled: nothing is written
    });
    form.ShowReport(SampleReport());
    form.SaveBtn->click();
    EXPECT_TRUE(asked);
    // An empty temporary directory shows that the cancelled save wrote nothing.
    EXPECT_TRUE(QDir(q(Dir.path().c_str())).isEmpty());
}

TEST_F(ReportFormTest, SavingAsksBeforeOverwritingAndKeepsThePreviewOpen) {
    TPrintForm form;
    const TReport report = SampleReport();
    form.ShowReport(report);
    form.show();
    const std::string file = Dir / Ansi("отчет.txt");
    // The name is Cyrillic, so the same path is kept in UTF-8 for Qt and for reading back.
    const std::string fileUtf8 = Utf8(file);
    SetReportSaveHook([&](QFileDialog&) { return QString::fromStdString(fileUtf8); });

    int questions = 0;
    std::optional<int> answer;
    // The answer is set before each save that is expected to ask, and the hook counts every
    // question it is asked.
    SetMsgAnswerHook([&](TMsgForm& dialog) {
        ++questions;
        EXPECT_EQ(dialog.Kind, TMsgForm::Query);
        EXPECT_NE(dialog.Memo->toPlainText().indexOf(q("существует. Переписать?")), -1);
        EXPECT_NE(dialog.Memo->toPlainText().indexOf(QString::fromStdString(fileUtf8)), -1);
        return *answer;
    });

    form.SaveBtn->click(); // a new file: no question
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(ReadAll(fileUtf8), ReportText(report));
    EXPECT_TRUE(form.isVisible());
    // A result of 0 means the save did not close or accept the preview.
    EXPECT_EQ(form.result(), 0);

    MakeFile(fileUtf8, "old");
    // Answering No leaves the existing file untouched.
    answer = mrNo;
    form.SaveBtn->click();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(ReadAll(fileUtf8), "old");

    answer = mrYes;
    form.SaveBtn->click();
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(ReadAll(fileUtf8), ReportText(report));
    EXPECT_TRUE(form.isVisible());
}

TEST_F(ReportFormTest, AnUnwritableFileIsReportedAndThePreviewStays) {
    SetHeadless(true); // the error goes to standard error instead of a blocking box
    TPrintForm form;
    form.ShowReport(SampleReport());
    form.show();
    MakeDir(Dir / "sub");
    // The chosen path is a directory, so opening it as a file for writing fails.
    SetReportSaveHook([&](QFileDialog&) { return QString::fromStdString(Dir / "sub"); });
    testing::internal::CaptureStderr();
    form.SaveBtn->click();
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find(Dir / "sub"), std::string::npos) << shown;
    EXPECT_TRUE(form.isVisible());
}

// The text of a PDF file, or nothing when pdftotext is not installed.
std::optional<QString> PdfText(const QString& pdf) {
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty()) {
        return std::nullopt;
    }
    QProcess process;
    process.start(tool, {"-enc", "UTF-8", pdf, "-"});
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Returns the text after the 6-character "Title:" prefix from pdfinfo's output, or an empty string
// when no such line appears.
QString PdfTitle(const QString& pdf) {
    QProcess process;
    process.start(QStandardPaths::findExecutable("pdfinfo"), {"-enc", "UTF-8", pdf});
    process.waitForFinished(-1);
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
        if (line.startsWith("Title:")) {
            return line.mid(6).trimmed();
        }
    }
    return {};
}

TEST_F(ReportFormTest, PrintingToPdfHoldsTheTitleAndTheNames) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        GTEST_SKIP() << "pdftotext is not installed";
    }
    TPrintForm form;
    // The full path appears only in the document title checked below; the body shows only the file
    // name.
    const std::string vrf = Ansi("/home/op/список.vrf");
    form.ShowReport(SampleReport(vrf));
    const QString pdf = QString::fromStdString(Dir / "report.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    form.Print(printer, vrf);

    // An empty text makes every expectation below fail with the missing phrase shown.
    const QString text = PdfText(pdf).value_or(QString());
    for (const char* expected :
         {"КОНТРОЛЬ ЦЕЛОСТНОСТИ ФАЙЛОВ", "Имя файла верификации: список.vrf",
          "Имя = /srv/данные/a.exe", "Имя = ./sub/b.txt", "Хэш = Не расчитан",
          "A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF"}) {
        EXPECT_NE(text.indexOf(q(expected)), -1) << expected << "\n" << text.toStdString();
    }
    // pdfinfo is optional: without it, the title is not checked.
    if (!QStandardPaths::findExecutable("pdfinfo").isEmpty()) {
        EXPECT_EQ(PdfTitle(pdf), q("Печать файла верификации: /home/op/список.vrf"));
    }
}

TEST_F(ReportFormTest, PrintDialogDecidesWhetherToPrint) {
    TPrintForm form;
    form.ShowReport(SampleReport());
    const QString pdf = QString::fromStdString(Dir / "chosen.pdf");
    bool confirm = false;
    // The hook stands in for the print dialog: it aims the printer at a PDF file and returns
    // whether the user confirmed. Only a confirmed dialog may produce output.
    SetPrintDialogHook([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return confirm;
    });
    EXPECT_FALSE(form.PrintWithDialog("/a.vrf"));
    EXPECT_FALSE(QFile::exists(pdf));
    confirm = true;
    EXPECT_TRUE(form.PrintWithDialog("/a.vrf"));
    EXPECT_TRUE(QFile::exists(pdf));
}

TEST_F(ReportFormTest, APrinterFaultIsAnError) {
    TPrintForm form;
    form.ShowReport(SampleReport());
    // A directory already at the output path keeps the PDF from being created, and Print reports
    // that by throwing.
    MakeDir(Dir / "out.pdf"); // the output cannot be created
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(Dir / "out.pdf"));
    EXPECT_THROW(form.Print(printer, "/a.vrf"), std::runtime_error);
}

} // namespace
