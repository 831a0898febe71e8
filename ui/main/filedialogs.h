// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The standard file and folder dialogs of the window, behind one replaceable hook so that
// tests can pick files without a real dialog. The dialogs never warn about overwriting:
// the program asks itself.
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

class QWidget;

struct TFileDialogRequest {
    enum TKind { OpenFile, OpenFiles, SaveFile, Folder };
    TKind Kind = OpenFile;
    QString Title;
    // The filter as the program writes it: "description|patterns|description|patterns",
    // patterns separated by ";".
    QString Filter;
    QString DefaultSuffix; // without the dot
    QString StartDir;
    QString ProposedName; // a save dialog's name to start with; empty for none
};

// Returns the chosen names; an empty list means the operator cancelled.
using TFileDialogHook = std::function<QStringList(const TFileDialogRequest&)>;
void SetFileDialogHook(TFileDialogHook hook);

// Shows the dialog (or asks the hook). Without a display, and after the program was asked
// to end, it returns at once as cancelled.
QStringList RunFileDialog(QWidget* parent, const TFileDialogRequest& request);

// "desc|*.a;*.b|desc2|*.c" -> "desc (*.a *.b);;desc2 (*.c)".
QString QtNameFilter(const QString& filter);

// The CP1251 form of a name from a dialog. A name that CP1251 cannot hold is never stored
// mangled: the operator is told which name was skipped, and the result is false.
bool AnsiFileName(const QString& name, std::string& cp1251);
