// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Files, a folder or a verification file dragged from a file manager onto the window. Files are
// added as the add command adds files picked in its dialog; a folder opens the add dialog with
// the folder filled in; a verification file is opened as Open opens it.
#include "ui/dialogs/hooks.h"
#include "ui/main/filedialogs.h"
#include "ui/main/mainform.h"
#include "ui/main/mainform_texts.h"
#include "util/cp1251.h"
#include "util/scopeexit.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

enum class TDropKind { None, List, Folder, Files };

struct TDrop {
    TDropKind Kind = TDropKind::None;
    QStringList Paths; // local paths, as dropped
};

// What the dragged data is: one verification file, one folder, or files only. Anything else
// (a mix of files and folders, several folders, what is not a local file) is not taken.
TDrop ClassifyDrop(const QMimeData* data) {
    TDrop drop;
    if (data == nullptr || !data->hasUrls())
        return drop;
    bool folders = false;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        const QFileInfo info(url.toLocalFile());
        if (!info.exists())
            return {};
        folders = folders || info.isDir();
        drop.Paths << info.absoluteFilePath();
    }
    if (drop.Paths.isEmpty())
        return {};
    if (drop.Paths.size() == 1 && folders)
        drop.Kind = TDropKind::Folder;
    else if (drop.Paths.size() == 1 &&
             QFileInfo(drop.Paths.front()).suffix().compare("vrf", Qt::CaseInsensitive) == 0)
        drop.Kind = TDropKind::List;
    else if (!folders)
        drop.Kind = TDropKind::Files;
    return drop;
}

// A list can be opened whenever Open can; files and folders need an open list and nothing
// running.
bool Acceptable(TDropKind kind, TWorkState state) {
    switch (kind) {
    case TDropKind::List:
        return state == TWorkState::Ready || state == TWorkState::NoList;
    case TDropKind::Folder:
    case TDropKind::Files:
        return state == TWorkState::Ready;
    case TDropKind::None:
        break;
    }
    return false;
}

} // namespace

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (Acceptable(ClassifyDrop(event->mimeData()).Kind, WorkState))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TMainForm::dragMoveEvent(QDragMoveEvent* event) {
    if (Acceptable(ClassifyDrop(event->mimeData()).Kind, WorkState))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TMainForm::dropEvent(QDropEvent* event) {
    TDrop drop = ClassifyDrop(event->mimeData());
    if (!Acceptable(drop.Kind, WorkState)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The drag ends first: the file manager is not kept waiting on the questions and
    // dialogs of the command.
    QMetaObject::invokeMethod(
        this,
        [this, drop = std::move(drop)] {
            if (!Acceptable(drop.Kind, WorkState))
                return;
            RunCommand([this, &drop] {
                // As any command, the drop takes what was typed in the fields first.
                if (!TakeFieldTexts())
                    return;
                switch (drop.Kind) {
                case TDropKind::List: {
                    std::string fileName;
                    if (AnsiFileName(drop.Paths.front(), fileName) && MaySetListAside())
                        OpenListFile(fileName);
                    break;
                }
                case TDropKind::Folder: {
                    const auto folder = Utf8ToCp1251(drop.Paths.front().toStdString());
                    if (!folder) {
                        ShowErr(
                            "Каталог "_cp + Utf8ToCp1251Lossy(drop.Paths.front().toStdString()) +
                            " пропущен: его имя содержит символы вне кодовой страницы 1251."_cp);
                        break;
                    }
                    DroppedFolder = *folder;
                    const TScopeExit forget([this] { DroppedFolder.clear(); });
                    AddFileActionExecute();
                    break;
                }
                case TDropKind::Files:
                    AddChosenFiles(drop.Paths);
                    break;
                case TDropKind::None:
                    break;
                }
            });
        },
        Qt::QueuedConnection);
}
