// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// What the window remembers from one run to the next, kept in the user's configuration folder
// ($XDG_CONFIG_HOME/quelt/quelt.conf, else ~/.config/quelt/quelt.conf). Nothing depends on it:
// a missing, unreadable or damaged file, and a value of the wrong kind, read as nothing
// remembered; a write that fails is let go. Names are full paths as Qt gives them (UTF-8).
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace NWindowSettings {

// The file dialogs whose last folder is remembered.
enum class TFolder { Open, Save, Add, Import, Report };

// The window's place on the desktop, as it was when it was last closed.
struct TPlace {
    QPoint Position;
    QSize Size;
    bool Maximized = false;
};

// How many lists "the last lists" holds.
inline constexpr int kRecentCount = 8;

QString SettingsFile();

std::optional<TPlace> Place();
// A maximised window keeps the normal place stored before: Position and Size are not written.
void SetPlace(const TPlace& place);

// The folder last used by the dialog, when it still is a directory; else empty.
QString Folder(TFolder dialog);
void SetFolder(TFolder dialog, const QString& folder);

// The last lists opened or saved, the newest first; the files are not looked at.
QStringList RecentLists();
void AddRecentList(const QString& fileName);
void RemoveRecentList(const QString& fileName);

// The base directory remembered for the list file (keyed by its canonical path), when it still
// is a directory; else empty.
QString BaseDirOf(const QString& listFile);
void SetBaseDirOf(const QString& listFile, const QString& baseDir);

} // namespace NWindowSettings
