// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "ui/main/longrun.h"

#include "ui/dialogs/hooks.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/mainform.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>
#include <exception>

namespace {

std::chrono::nanoseconds& progressInterval() {
    // About the refresh period of a screen: faster updates could not be seen anyway.
    static std::chrono::nanoseconds interval = std::chrono::milliseconds(15);
    return interval;
}

} // namespace

void SetProgressInterval(std::chrono::nanoseconds interval) {
    progressInterval() = interval;
}

std::chrono::nanoseconds ProgressInterval() {
    return progressInterval();
}

std::string FormatText(std::string_view format, int a, int b, const std::string& s) {
    // The values are put in as they are: a name holding "%" stays as it is.
    std::string text;
    int numbers = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 'd') {
                text += std::to_string(numbers++ == 0 ? a : b);
                ++i;
                continue;
            }
            if (format[i + 1] == 's') {
                text += s;
                ++i;
                continue;
            }
        }
        text += format[i];
    }
    return text;
}

TLongRun::TLongRun(TMainForm& form, TWorkState state) : Form(form) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Form.SetWorkState(state);
    // On a short screen the tool panel scrolls: the break button is brought into view, as
    // it is the one control that acts on the run.
    if (state == TWorkState::Running)
        Form.ToolArea->ensureWidgetVisible(Form.BreakBtn, 0, 0);
}

TLongRun::~TLongRun() {
    End();
}

void TLongRun::Guarded(const std::function<void()>& body,
                       const std::function<void(bool failed)>& completion) {
    std::exception_ptr failure;
    try {
        body();
    } catch (...) {
        failure = std::current_exception();
    }
    completion(failure != nullptr);
    if (failure)
        std::rethrow_exception(failure);
}

void TLongRun::ShowBar(int maximum) {
    Form.Gauge->setRange(0, maximum);
    Form.Gauge->setValue(0);
    Form.Gauge->show();
}

void TLongRun::SetStatus(std::string text) {
    Status = std::move(text);
    Format.reset();
    StatusPending = true;
}

void TLongRun::SetStatus(std::string_view format, int a, int b, const std::string& name) {
    Format = format;
    A = a;
    B = b;
    Name.assign(name);
    StatusPending = true;
}

void TLongRun::SetPosition(int position) {
    Position = position;
    PositionPending = true;
}

void TLongRun::Deselect(int row) {
    if (FirstRow < 0)
        FirstRow = row;
    LastRow = row;
}

void TLongRun::Redraw(int row) {
    FirstDone = FirstDone < 0 ? row : std::min(FirstDone, row);
    LastDone = std::max(LastDone, row);
}

void TLongRun::Turn() {
    if (std::chrono::steady_clock::now() - LastTurn < progressInterval())
        return;
    Show();
    ProcessPendingEvents();
    LastTurn = std::chrono::steady_clock::now();
}

void TLongRun::Show() {
    // Once a break is asked, the status line says that the run stops (RequestBreak) until the
    // command shows its result.
    if (StatusPending && !StopAsked())
        Form.SetStatusText(Format ? FormatText(*Format, A, B, Name) : Status);
    if (PositionPending)
        Form.Gauge->setValue(Position);
    StatusPending = false;
    PositionPending = false;
    ApplyDeselection();
    if (FirstDone >= 0)
        Form.Model->RefreshRows(FirstDone, LastDone);
    FirstDone = LastDone = -1;
}

bool TLongRun::StopAsked() const {
    return Form.WorkState == TWorkState::Running && Form.BreakAsked;
}

// Every change of a selection of many ranges costs the selection model time in proportion to
// their number, so processed rows are taken out together: rows run in ascending order and
// every selected row between the first and the last processed one has been processed, so one
// range covers them.
void TLongRun::ApplyDeselection() {
    if (FirstRow < 0)
        return;
    const TFileListModel& model = *Form.Model;
    Form.ListLB->selectionModel()->select(
        QItemSelection(model.index(FirstRow, 0), model.index(LastRow, 0)),
        QItemSelectionModel::Deselect);
    FirstRow = LastRow = -1;
}

void TLongRun::End() {
    if (Ended)
        return;
    Ended = true;
    ApplyDeselection();
    Form.Gauge->hide();
    Form.SetWorkState(TWorkState::Ready);
    QApplication::restoreOverrideCursor();
}
