// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Access keys (the underlined letters of menus, buttons and labels) in any keyboard layout.
// Qt matches an access key by the character typed, so a Russian caption's key does nothing
// while a Latin layout is active. The program's filter also takes the key by its place on the
// keyboard: the letter the Russian layout has on the key pressed.
#include <QChar>

class QKeyEvent;

// The Russian letter (lower case) on the key of this event, or a null character when the key
// holds none or the event already typed a Cyrillic letter. The key is read from the
// keyboard's own key number where the platform gives one, else from the Latin letter typed
// (the common Latin arrangement).
QChar RussianLetterOnKey(const QKeyEvent& event);

// Installs, once for the program, the filter that gives access keys typed in a Latin layout
// to the menu bar, the open menu or the control whose caption has the Russian letter on the
// same key.
void InstallLayoutFreeAccessKeys();
