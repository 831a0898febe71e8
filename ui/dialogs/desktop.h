// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// What the program takes from the desktop around it: Qt's own texts in Russian, and the
// colours that must stay readable under any palette.
#include <QColor>

class QCoreApplication;
class QPalette;

// Qt's own texts (file, folder and print dialogs, context menus, standard buttons) in Russian,
// whatever the locale: the program speaks Russian. Returns false when Qt's Russian
// translations are not installed; the texts then stay as Qt has them.
bool InstallRussianQtTexts(QCoreApplication& application);

// The red of failed rows and of the error counter: pure red on a light background, a lighter
// red on a dark one, where pure red would be hard to read.
QColor FailureRed(const QPalette& palette);
