// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "ui/dialogs/printform.h"
#include "ui/dialogs/qtexts.h"

#include "ui/dialogs/helpviewer.h"
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/msgform.h"
#include "util/ansitext.h"
#include "util/cp1251.h"
#include "util/files.h"
#include "util/hook.h"
#include "util/log.h"
#include "util/text.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QIcon>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cstdio>
#include <stdexcept>

namespace {

// Every button is 120 by 30 pixels; FormResize uses these sizes and the 20-pixel gap to place the
// three buttons in Panel1.
constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 30;
constexpr int kButtonGap = 20;

using TSaveHook = THookHolder<struct TSaveHookTag, TReportSaveHook>;

using TPrintHook = THookHolder<struct TPrintHookTag, TPrintDialogHook>;

// Unlike Text, qa accepts any UTF-8 string and has no build-time check that it fits CP1251.
QString qa(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QPushButton* makeButton(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(qa(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    // The top of 1 matches the y that FormResize keeps; the x given here is replaced by
    // FormResize.
    button->setGeometry(0, 1, kButtonWidth, kButtonHeight);
    // With auto-default off, a focused button does not take over Enter; only PrintBtn, made
    // default, answers it.
    button->setAutoDefault(false);
    return button;
}

// An error that arises while the preview is open and no command catches it: shown as the
// main window's last-resort display shows failures (on standard error when no dialog may
// wait), and the preview stays open.
void showUnexpectedError(QWidget* parent, const std::string& text) {
    const std::string title = std::string(kProgramTitle);
    // When no modal box may wait, the text goes to standard error as a log entry headed with the
    // program title, and nothing blocks.
    if (IsHeadless() || DialogsClosedForEnd()) {
        WriteToStandardError(FormatLogEntry(title, text));
        return;
    }
    QMessageBox::critical(parent, Q(title), Q(text));
}

} // namespace

void SetReportSaveHook(TReportSaveHook hook) {
    TSaveHook::Set(std::move(hook));
}

void SetPrintDialogHook(TPrintDialogHook hook) {
    TPrintHook::Set(std::move(hook));
}

TPrintForm::TPrintForm(QWidget* parent) : QDialog(parent) {
    FormCreate();
}

TPrintForm::~TPrintForm() = default;

void TPrintForm::FormCreate() {
    setWindowTitle(qa("Предварительный просмотр"));
    setSizeGripEnabled(true);
    resize(500, 329);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    auto* viewLayout = new QVBoxLayout(Panel2);
    viewLayout->setContentsMargins(4, 4, 4, 4);
    ViewRE = new QTextEdit(Panel2);
    ViewRE->setObjectName("ViewRE");
    ViewRE->setReadOnly(true);
    // With no wrapping and both scroll bars always shown, long report lines keep their columns and
    // scroll sideways instead of breaking.
    ViewRE->setLineWrapMode(QTextEdit::NoWrap);
    ViewRE->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ViewRE->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    ViewRE->setFont(font);
    // The formats ShowReport applies set only size and weight, so the fixed-pitch family comes
    // from this default font.
    ViewRE->document()->setDefaultFont(font);
    // No undo history is kept for the text that ShowReport inserts into the read-only view.
    ViewRE->document()->setUndoRedoEnabled(false);
    viewLayout->addWidget(ViewRE);
    // A stretch of 1 gives Panel2 all the height left over after Panel1's fixed 35 pixels.
    layout->addWidget(Panel2, 1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(35);
    // The dialog font of 11 pixels, so that the longest caption fits its 120-pixel button.
    QFont buttonFont = Panel1->font();
    buttonFont.setPixelSize(11);
    Panel1->setFont(buttonFont);
    layout->addWidget(Panel1);

    PrintBtn = makeButton(Panel1, "PrintBtn", "Пе&чать ...");
    PrintBtn->setToolTip(qa("Печать"));
    PrintBtn->setIcon(QIcon(":/images/06.svg"));
    PrintBtn->setDefault(true);
    // Clicking Print only closes the preview as accepted; this connection prints nothing.
    connect(PrintBtn, &QPushButton::clicked, this, &QDialog::accept);
    CancelBtn = makeButton(Panel1, "CancelBtn", "Отмена");
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    SaveBtn = makeButton(Panel1, "SaveBtn", "Сохранить в файл ...");
    SaveBtn->setToolTip(qa("Сохранить отчет в файле"));
    connect(SaveBtn, &QPushButton::clicked, this, [this] {
        // Saving errors reach no command: they are shown here and the preview stays.
        try {
            SaveBtnClick();
        } catch (const std::exception& error) {
            showUnexpectedError(this, error.what());
        }
    });

    // The help key opens the preview's own topic of the manual.
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    helpKey->setObjectName("HelpKey");
    connect(helpKey, &QShortcut::activated, this, [this] {
        // A missing manual is reported by a message that can fail in turn (an unwritable
        // log); no failure may escape the key's event.
        try {
            // The topic is HelpContext as decimal text (20 unless changed). The manual is looked
            // for in the program directory from the settings current at the time of the key press.
            ShowHelpTopic(this, FindHelpFile(DialogSettings().ProgramDir),
                          QString::number(HelpContext));
        } catch (const std::exception& error) {
            showUnexpectedError(this, error.what());
        }
    });

    // The save dialog is made once and owned by the form; ChooseSaveFile reuses it and does not
    // reset the starting directory set here.
    SaveDlg = new QFileDialog(this);
    SaveDlg->setObjectName("SaveDlg");
    SaveDlg->setAcceptMode(QFileDialog::AcceptSave);
    SaveDlg->setFileMode(QFileDialog::AnyFile);
    // The program asks itself before overwriting.
    SaveDlg->setOption(QFileDialog::DontConfirmOverwrite);
    SaveDlg->setDirectory(Q(DialogSettings().ProgramDir));

    // Places the buttons before the first show; resizeEvent places them again on every later
    // resize.
    FormResize();
}

void TPrintForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

void TPrintForm::FormResize() {
    // At the opening width of 500: (500 − 360 − 20) / 2 = 60, so Print sits at 60, Cancel at 200
    // and Save at 340, ending at 460.
    const int left = (width() - 3 * kButtonWidth - kButtonGap) / 2;
    PrintBtn->move(left, 1);
    CancelBtn->move(left + kButtonWidth + kButtonGap, 1);
    SaveBtn->move(left + 2 * (kButtonWidth + kButtonGap), 1);
}

void TPrintForm::ShowReport(TReport report) {
    // The report is kept for Report() and for saving; the view is cleared and rebuilt from it.
    ShownReport = std::move(report);
    ViewRE->clear();
    QTextCursor cursor(ViewRE->document());
    // The edit block turns all the insertions into one document change.
    cursor.beginEditBlock();
    bool first = true;
    for (const TReportLine& line : ShownReport.Lines) {
        QTextCharFormat format;
        format.setFontPointSize(line.PointSize);
        format.setFontWeight(line.Bold ? QFont::Bold : QFont::Normal);
        // A new block is opened only between lines, so n lines give n blocks with no empty one at
        // the end; the first line goes into the document's existing block.
        if (!first) {
            cursor.insertBlock();
        }
        first = false;
        // The block's own format gives an empty line the height of its size.
        cursor.setBlockCharFormat(format);
        cursor.insertText(Q(line.Text), format);
    }
    cursor.endEditBlock();
    // Scrolls the view back to the top of the report.
    ViewRE->moveCursor(QTextCursor::Start);
}

QString TPrintForm::ChooseSaveFile() {
    SaveDlg->setWindowTitle(qa("Сохранить отчет в файле"));
    SaveDlg->setNameFilters({qa("Текстовые файлы *.txt (*.txt)"), qa("Все файлы *.* (*)")});
    SaveDlg->setDefaultSuffix("txt");
    // The hook sees the dialog after its title, filters and suffix are set, so a test can check
    // them; the real dialog is not run.
    if (TSaveHook::IsSet()) {
        return TSaveHook::Get()(*SaveDlg);
    }
    // Cancelling, or accepting with nothing selected, gives an empty name, which SaveBtnClick
    // takes as cancelled.
    if (SaveDlg->exec() != QDialog::Accepted || SaveDlg->selectedFiles().isEmpty()) {
        return {};
    }
    return SaveDlg->selectedFiles().front();
}

void TPrintForm::SaveBtnClick() {
    const QString chosen = ChooseSaveFile();
    if (chosen.isEmpty()) {
        return;
    }
    // SaveReport takes a CP1251 name, so a chosen name with characters outside CP1251 is refused,
    // and the error shows its lossy form.
    const TSysPath path = TSysPath::FromSystem(chosen.toStdString());
    const std::optional<std::string> fileName = path.ToCp1251();
    if (!fileName) {
        ShowErr("Имя файла не может быть записано в кодовой странице 1251: "_cp +
                path.ToCp1251Lossy());
        return;
    }
    // SaveDlg does not confirm overwrites, so the program asks here; answering No leaves the
    // existing file and saves nothing.
    if (FileExists(path) && !AskQuery(OverwriteQuestion(*fileName))) {
        return;
    }
    SaveReport(ShownReport, *fileName);
    // SavedFileName changes only after SaveReport returns. If SaveReport throws, the button's
    // handler shows the error and the previous name stays.
    SavedFileName = chosen;
}

void TPrintForm::Print(QPrinter& printer, const std::string& vrfFileName) {
    printer.setDocName(Q("Печать файла верификации: "_cp + vrfFileName));
    ViewRE->document()->print(&printer);
    // The printer state is checked only after the whole document has been sent to the printer.
    if (printer.printerState() == QPrinter::Error) {
        throw std::runtime_error("Ошибка принтера: отчет не напечатан"_cp);
    }
}

bool TPrintForm::PrintWithDialog(const std::string& vrfFileName) {
    QPrinter printer(QPrinter::HighResolution);
    bool confirmed = false;
    if (TPrintHook::IsSet()) {
        // The hook can set up the printer and answers in place of the print dialog. Otherwise the
        // dialog's parent is the preview's parent widget.
        confirmed = TPrintHook::Get()(printer);
    } else {
        QPrintDialog dialog(&printer, parentWidget());
        confirmed = dialog.exec() == QDialog::Accepted;
    }
    if (confirmed) {
        // Print can throw on a printer fault; the exception then leaves PrintWithDialog without a
        // result.
        Print(printer, vrfFileName);
    }
    return confirmed;
}
