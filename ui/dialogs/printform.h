// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The report preview: shows a built report, saves it as text and prints it.
#include "core/report.h"

#include <QDialog>

#include <functional>
#include <string>

class QFileDialog;
class QPrinter;
class QPushButton;
class QTextEdit;
class QWidget;

class TPrintForm : public QDialog {
    Q_OBJECT
  public:
    explicit TPrintForm(QWidget* parent = nullptr);
    ~TPrintForm() override;

    // Shows the report in ViewRE, replacing what it held, and keeps it for saving.
    void ShowReport(TReport report);
    const TReport& Report() const { return ShownReport; }

    // Asks for a file and saves the report there as text; the preview stays open.
    void SaveBtnClick();

    // Prints the shown report on `printer` as one job named after the verification file.
    // Throws std::runtime_error (CP1251 text) when the printer reports a fault.
    void Print(QPrinter& printer, const std::string& vrfFileName);
    // Opens the print dialog and prints when the operator confirms it; false when cancelled.
    bool PrintWithDialog(const std::string& vrfFileName);

    int HelpContext = 20;

    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;
    QTextEdit* ViewRE = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QFileDialog* SaveDlg = nullptr;
    // The file the report was last saved to (UTF-8); empty while it was not saved.
    QString SavedFileName;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void FormCreate();
    void FormResize();
    // The chosen file's name (UTF-8), or empty when the operator cancelled.
    QString ChooseSaveFile();

    TReport ShownReport;
};

// Tests choose in place of the dialogs. The save hook sees the prepared SaveDlg and gives
// the chosen file name (empty: cancelled); the print hook sets up the printer and answers
// whether to print. An empty hook restores the real dialog.
using TReportSaveHook = std::function<QString(QFileDialog&)>;
void SetReportSaveHook(TReportSaveHook hook);
using TPrintDialogHook = std::function<bool(QPrinter&)>;
void SetPrintDialogHook(TPrintDialogHook hook);
