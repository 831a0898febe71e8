// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// What the window remembers from one run to the next: its place on the desktop, the last
// lists (a submenu of the File menu), and the base directory of each list file. The dialogs'
// last folders are kept where the dialogs are asked for.
#include "core/addname.h"
#include "ui/dialogs/msgform.h"
#include "ui/main/mainform.h"
#include "ui/main/mainform_texts.h"
#include "ui/main/windowsettings.h"
#include "util/cp1251.h"
#include "util/files.h"
#include "util/runoptions.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <algorithm>

using NWindowSettings::TPlace;

namespace {

// A name for a menu caption: an "&" is shown, not taken as an access key.
QString MenuText(QString text) {
    return text.replace('&', "&&");
}

} // namespace

// ---- The last lists -------------------------------------------------------------------------

void TMainForm::CreateRecentMenu() {
    RecentMenu = new QMenu(Text("&Последние файлы"), this);
    RecentMenu->setObjectName("RecentMenu");
    RecentMenu->menuAction()->setObjectName("RecentMenuAction");
    RecentMenu->menuAction()->setToolTip(Text("Открыть один из последних файлов верификации"));
    for (int i = 0; i < NWindowSettings::kRecentCount; ++i) {
        auto* action = RecentMenu->addAction(QString());
        action->setObjectName(QString("RecentListAction%1").arg(i + 1));
        connect(action, &QAction::triggered, this,
                [this, i] { RunCommand([this, i] { OpenRecentList(i); }); });
    }
    // Under Open and Close, before the separator that follows them.
    if (auto* fileMenu = findChild<QMenu*>("FileMI")) {
        const QList<QAction*> items = fileMenu->actions();
        const qsizetype close = items.indexOf(CloseAction);
        fileMenu->insertMenu(close >= 0 && close + 1 < items.size() ? items[close + 1] : nullptr,
                             RecentMenu);
    }
    UpdateRecentMenu();
    // Another run of the program may have changed the lists since.
    connect(RecentMenu, &QMenu::aboutToShow, this, &TMainForm::UpdateRecentMenu);
}

void TMainForm::UpdateRecentMenu() {
    const QStringList lists = NWindowSettings::RecentLists();
    const QList<QAction*> actions = RecentMenu->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const bool used = i < lists.size();
        actions[i]->setVisible(used);
        actions[i]->setData(used ? lists[i] : QString());
        actions[i]->setText(used ? QString("&%1 %2").arg(i + 1).arg(MenuText(lists[i]))
                                 : QString());
    }
    UpdateActions();
}

void TMainForm::OpenRecentList(int index) {
    const QList<QAction*> actions = RecentMenu->actions();
    if (index < 0 || index >= actions.size())
        return;
    const QString name = actions[index]->data().toString();
    const auto fileName = Utf8ToCp1251(name.toStdString());
    if (name.isEmpty() || !fileName || !MaySetListAside())
        return;
    try {
        OpenListFile(*fileName);
    } catch (...) {
        // A list that cannot be opened at all (moved, deleted) leaves the last lists; why
        // it could not be opened is shown as for Open.
        NWindowSettings::RemoveRecentList(name);
        UpdateRecentMenu();
        throw;
    }
}

// A run that ends by itself (/c, /v), or one without a display, was not an operator's work:
// it leaves nothing behind.
bool TMainForm::RemembersWork() const {
    return !Options.CloseAfterRun && !Options.HiddenCheck && !IsHeadless();
}

void TMainForm::RememberList() {
    if (Doc.FileName.empty() || !RemembersWork())
        return;
    NWindowSettings::AddRecentList(Q(VrfFullName(Doc.FileName, Options.ProgramDir)));
    UpdateRecentMenu();
}

// ---- The base directory of each list ----------------------------------------------------------

void TMainForm::RememberBaseDir() {
    if (Doc.FileName.empty() || VerList().BaseDir.empty() || !RemembersWork())
        return;
    NWindowSettings::SetBaseDirOf(Q(VrfFullName(Doc.FileName, Options.ProgramDir)),
                                  Q(VerList().BaseDir));
}

void TMainForm::RestoreBaseDir() {
    if (Doc.FileName.empty())
        return;
    const QString remembered =
        NWindowSettings::BaseDirOf(Q(VrfFullName(Doc.FileName, Options.ProgramDir)));
    if (remembered.isEmpty())
        return;
    if (auto directory = Utf8ToCp1251(remembered.toStdString()))
        VerList().BaseDir = std::move(*directory);
}

QString TMainForm::ListFolder() const {
    if (Doc.FileName.empty())
        return {};
    return QFileInfo(Q(VrfFullName(Doc.FileName, Options.ProgramDir))).absolutePath();
}

// ---- The window's place -------------------------------------------------------------------------

void TMainForm::RestoreWindowPlace() {
    const std::optional<TPlace> place = NWindowSettings::Place();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (place && screen != nullptr) {
        // Fitted to the screen as the first place is: room is left for a usual frame, and the
        // whole window is on the screen.
        const QSize frame(16, 48);
        const QRect available = screen->availableGeometry();
        const QSize size = place->Size.expandedTo(minimumSizeHint())
                               .boundedTo(available.size() - frame)
                               .expandedTo(QSize(1, 1));
        const int right = available.right() + 1 - size.width() - frame.width();
        const int bottom = available.bottom() + 1 - size.height() - frame.height();
        resize(size);
        move(std::clamp(place->Position.x(), available.left(), std::max(available.left(), right)),
             std::clamp(place->Position.y(), available.top(), std::max(available.top(), bottom)));
    }
    if (place && place->Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainForm::StoreWindowPlace() {
    // A window the operator never saw keeps no place.
    if (!isVisible())
        return;
    NWindowSettings::SetPlace({.Position = pos(), .Size = size(), .Maximized = isMaximized()});
}
