// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "ui/main/filedialogs.h"

#include "ui/dialogs/hooks.h"
#include "ui/dialogs/msgform.h"
#include "util/ansitext.h"
#include "util/cp1251.h"
#include "util/hook.h"
#include "util/syspath.h"

#include <QFileDialog>

#include <utility>

namespace {

using TDialogHook = THookHolder<struct TDialogHookTag, TFileDialogHook>;

// OpenFile, and any value not listed in the switch, falls through to ExistingFile.
QFileDialog::FileMode fileMode(TFileDialogRequest::TKind kind) {
    switch (kind) {
    case TFileDialogRequest::OpenFiles:
        return QFileDialog::ExistingFiles;
    case TFileDialogRequest::SaveFile:
        return QFileDialog::AnyFile;
    case TFileDialogRequest::Folder:
        return QFileDialog::Directory;
    case TFileDialogRequest::OpenFile:
        break;
    }
    return QFileDialog::ExistingFile;
}

} // namespace

void SetFileDialogHook(TFileDialogHook hook) {
    TDialogHook::Set(std::move(hook));
}

// Turns "Text|*.txt|All|*.*" into the parts Text, *.txt, All, *.* and then into "Text (*.txt);;All
// (*)". A trailing part without a partner is ignored. Patterns split on ';' with empty ones
// skipped and are joined by spaces.
QString QtNameFilter(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        // "*.*" stands for every file, also one whose name has no dot.
        for (QString& pattern : patterns)
            if (pattern.trimmed() == "*.*")
                pattern = "*";
        filters << parts[i] + " (" + patterns.join(' ') + ")";
    }
    return filters.join(";;");
}

QStringList RunFileDialog(QWidget* parent, const TFileDialogRequest& request) {
    // Same order as the other dialogs: an end request first, then the hook, then headless. Each of
    // these gives an empty list, meaning cancelled.
    if (DialogsClosedForEnd())
        return {};
    if (TDialogHook::IsSet())
        return TDialogHook::Get()(request);
    if (IsHeadless())
        return {};
    QFileDialog dialog(parent, request.Title, request.StartDir);
    dialog.setFileMode(fileMode(request.Kind));
    // The dialog never asks before overwriting; a caller that needs that must ask itself.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (request.Kind == TFileDialogRequest::Folder) {
        // A folder request shows only directories and ignores the filter, the suffix and the
        // proposed name.
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog.setNameFilter(QtNameFilter(request.Filter));
        dialog.setDefaultSuffix(request.DefaultSuffix);
        if (!request.ProposedName.isEmpty())
            dialog.selectFile(request.ProposedName);
    }
    dialog.setAcceptMode(request.Kind == TFileDialogRequest::SaveFile ? QFileDialog::AcceptSave
                                                                      : QFileDialog::AcceptOpen);
    // Checked again because the end can be requested while the dialog waits; a choice made then is
    // dropped.
    if (dialog.exec() != QDialog::Accepted || DialogsClosedForEnd())
        return {};
    return dialog.selectedFiles();
}

// On failure the error is shown, false is returned and cp1251 keeps its earlier content; the
// caller skips the name.
bool AnsiFileName(const QString& name, std::string& cp1251) {
    const TSysPath path = TSysPath::FromSystem(name.toStdString());
    if (auto converted = path.ToCp1251()) {
        cp1251 = std::move(*converted);
        return true;
    }
    ShowErr("Имя "_cp + path.ToCp1251Lossy() +
            " содержит символы вне кодовой страницы 1251 и пропущено"_cp);
    return false;
}
