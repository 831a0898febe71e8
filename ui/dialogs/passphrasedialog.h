// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The question for the passphrase of a protected key: a password field the operator types
// into, behind a hook so that tests can answer it without a real dialog.
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Answers the question for the key file (as the operator sees its name); nullopt is Cancel.
using TPassphraseHook = std::function<std::optional<QString>(const QString& keyFile)>;
void SetPassphraseHook(TPassphraseHook hook);

// Asks for the passphrase of the key file (or asks the hook). Without a display, and after the
// program was asked to end, it returns at once as cancelled.
std::optional<QString> AskPassphrase(QWidget* parent, const QString& keyFile);
