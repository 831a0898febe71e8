// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Deleting entries, clearing the list and finding rows.
#include "ui/dialogs/finddialog.h"
#include "ui/dialogs/hooks.h"
#include "ui/main/busycursor.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/mainform.h"
#include "ui/main/mainform_texts.h"
#include "util/ansitext.h"
#include "util/scopeexit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QScreen>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Which rows are selected, read from the selection's ranges. (Asking the selection model row by
// row, or for its selected rows, costs time in proportion to the number of ranges for every row,
// which grows with the square of a scattered selection.)
std::vector<char> SelectedFlags(const QItemSelectionModel& selection, int rows) {
    std::vector<char> selected(static_cast<size_t>(rows), 0);
    for (const QItemSelectionRange& range : selection.selection())
        for (int row = std::max(range.top(), 0); row <= range.bottom() && row < rows; ++row)
            selected[static_cast<size_t>(row)] = 1;
    return selected;
}

// The selected rows in increasing order, one pass over the rows. The window repaints once per row
// examined; the operator's input waits until the deletion is over, so nothing can change the list
// meanwhile.
std::vector<int> SelectedRowsInOrder(const std::vector<char>& selected) {
    std::vector<int> doomed;
    for (size_t row = 0; row < selected.size(); ++row) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (selected[row])
            doomed.push_back(static_cast<int>(row));
    }
    return doomed;
}

} // namespace

void TMainForm::DeleteFileActionExecute() {
    int current = CurrentRow();
    if (Model->rowCount() == 0 || current < 0)
        return;
    const TScopeExit completion([this] {
        UpdateCounters();
        ListLB->setFocus();
    });
    QItemSelectionModel& selection = *ListLB->selectionModel();
    const std::vector<char> selected = SelectedFlags(selection, Model->rowCount());
    const auto selectedCount = std::count(selected.begin(), selected.end(), 1);
    if (selectedCount < 2) {
        // The current row goes, also when it is not the one selected row.
        const int rows[] = {current};
        Model->RemoveRows(rows);
        Doc.Modified = true;
    } else if (AskQuery("Выбрано записей: "_cp + std::to_string(selectedCount) +
                        ". Удалить ?"_cp)) {
        const TBusyCursor busy;
        const std::vector<int> doomed = SelectedRowsInOrder(selected);
        Model->RemoveRows(doomed);
        Doc.Modified = true;
    }
    // The current row keeps its position, which now shows the row that followed the deleted ones,
    // or moves to the new last row.
    current = std::min(current, Model->rowCount() - 1);
    if (current >= 0)
        selection.setCurrentIndex(Model->index(current), QItemSelectionModel::NoUpdate);
}

void TMainForm::ClearActionExecute() {
    // Answered either way, the keyboard focus is in the list again, so that its keys work.
    if (!AskQuery("Очистить список ?"_cp)) {
        ListLB->setFocus();
        return;
    }
    const TScopeExit completion([this] {
        UpdateCounters();
        ListLB->setFocus();
        QApplication::restoreOverrideCursor();
    });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Model->ClearRows();
    Doc.Modified = true;
}

namespace {

// The find dialog beside the window, on the side where the screen has room, so that it does
// not cover the rows it finds; where neither side has room, it stays where it is.
void PlaceBesideWindow(QWidget& dialog, const QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr)
        return;
    const QRect available = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    const QSize size = dialog.sizeHint();
    constexpr int kGap = 4;
    const int top = std::clamp(frame.top(), available.top(),
                               std::max(available.top(), available.bottom() - size.height()));
    if (frame.right() + kGap + size.width() <= available.right())
        dialog.move(frame.right() + kGap, top);
    else if (frame.left() - kGap - size.width() >= available.left())
        dialog.move(frame.left() - kGap - size.width(), top);
}

} // namespace

void TMainForm::FindActionExecute() {
    if (!FindDlg) {
        FindDlg = new TFindDialog(this); // a child of the window, living as long as it
        connect(FindDlg, &TFindDialog::Find, this,
                [this] { RunCommand([this] { FindDlgFind(); }); });
        // Find next (F3) also while the dialog is the active window.
        FindDlg->addAction(FindNextAction);
        PlaceBesideWindow(*FindDlg, *this);
    }
    FindDlg->show();
    FindDlg->raise();
    FindDlg->activateWindow();
}

void TMainForm::FindDlgFind() {
    // Moving the current row while an operation runs would confuse it.
    if (!FindDlg || WorkState != TWorkState::Ready)
        return;
    if (!FindInListBox(*ListLB, *FindDlg))
        ShowMsg("Не найдено файлов содержащих строку \""_cp + FindDlg->FindTextLossy() + "\"."_cp);
}
