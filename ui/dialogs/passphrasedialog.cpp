// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "ui/dialogs/passphrasedialog.h"

#include "ui/dialogs/msgform.h"
#include "ui/dialogs/qtexts.h"
#include "util/hook.h"

#include <QInputDialog>
#include <QLineEdit>

#include <utility>

namespace {

using TPassphraseAnswer = THookHolder<struct TPassphraseAnswerTag, TPassphraseHook>;

} // namespace

// Replaces the process-wide passphrase hook; while it is set, every later AskPassphrase returns
// the hook's answer instead of opening a dialog.
void SetPassphraseHook(TPassphraseHook hook) {
    TPassphraseAnswer::Set(std::move(hook));
}

std::optional<QString> AskPassphrase(QWidget* parent, const QString& keyFile) {
    // An end request is checked before the hook, so even a test hook is not asked after the
    // program was asked to end. The hook comes before the headless check, so tests without a
    // display still get answers.
    if (DialogsClosedForEnd())
        return std::nullopt;
    if (TPassphraseAnswer::IsSet())
        return TPassphraseAnswer::Get()(keyFile);
    if (IsHeadless())
        return std::nullopt;
    QInputDialog dialog(parent);
    dialog.setObjectName("PassphraseDlg");
    dialog.setWindowTitle(Text("Пароль ключа"));
    dialog.setLabelText(Text("Введите пароль закрытого ключа\n") + keyFile);
    // Password echo mode hides the typed characters in the field.
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setInputMode(QInputDialog::TextInput);
    // An end request can arrive while exec runs its own event loop; checking again afterwards
    // drops what was typed, and the caller sees Cancel.
    if (dialog.exec() != QDialog::Accepted || DialogsClosedForEnd())
        return std::nullopt;
    return dialog.textValue();
}
