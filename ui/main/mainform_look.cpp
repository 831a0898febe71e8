// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// What the operator sees and types beyond the commands themselves: the mark of unsaved
// changes in the title, moving to the next failure, find next from the keyboard, the tab
// order and access keys in any keyboard layout.
#include "core/verlist.h"
#include "ui/dialogs/accesskeys.h"
#include "ui/dialogs/finddialog.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/mainform.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

void TMainForm::ShowModifiedMark() {
    setWindowModified(Doc.Modified);
}

void TMainForm::SetupKeyboard() {
    // The list, the base directory and its browse button, the description; the tool panel's
    // buttons take no focus, and the tool area scrolls without it.
    ToolArea->setFocusPolicy(Qt::NoFocus);
    setTabOrder(ListLB, DirEdt);
    setTabOrder(DirEdt, DirBrowseBtn);
    setTabOrder(DirBrowseBtn, DescrEdt);
    InstallLayoutFreeAccessKeys();
}

void TMainForm::FindNextActionExecute() {
    if (FindDlg && FindDlg->FindNextBtn->isEnabled()) {
        FindDlgFind();
        return;
    }
    FindAction->trigger();
}

void TMainForm::NextErrorActionExecute() {
    if (WorkState != TWorkState::Ready)
        return;
    const int count = Model->rowCount();
    if (count == 0)
        return;
    // From the row after the current one to the end, then from the top; the current row
    // itself comes last, so that a list with one failure finds it from anywhere.
    const int start = CurrentRow();
    for (int step = 1; step <= count; ++step) {
        const int row = (start + step) % count;
        const TVerItem* item = Model->ItemAt(row);
        if (item == nullptr || !item->Failed())
            continue;
        const QModelIndex index = Model->index(row);
        ListLB->setFocus();
        // The failed row alone is selected, as a found row is: a command then acts on it.
        ListLB->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        ListLB->scrollTo(index);
        ShowItemStatus();
        return;
    }
}
