// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Signing the saved list with a private Ed25519 key, and the offer to sign again after a save
// has left a signature beside the list that no longer matches it.
#include "ui/main/busycursor.h"
#include "ui/main/filedialogs.h"
#include "ui/main/mainform.h"
#include "ui/main/mainform_texts.h"

#include "core/signature.h"
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/passphrasedialog.h"
#include "util/ansitext.h"
#include "util/files.h"
#include "util/scopeexit.h"

#include <QStringList>

#include <optional>
#include <string>

void TMainForm::SignListActionExecute() {
    if (WorkState != TWorkState::Ready)
        return;
    // Only a saved list can be signed: the signature covers the file's bytes.
    if (Doc.FileName.empty() || Doc.Modified || !VerList().NewFormat) {
        if (!AskQuery("Подписать можно только сохраненный список. Сохранить его?"_cp))
            return;
        if (!SaveList({.OfferSigning = false}))
            return;
    }
    SignSavedList();
}

bool TMainForm::SignSavedList() {
    TFileDialogRequest request;
    request.Kind = TFileDialogRequest::OpenFile;
    request.Title = Text("Выбор закрытого ключа для подписи списка");
    request.Filter = Text("Закрытый ключ PEM|*.pem;*.key|Все файлы|*.*");
    request.StartDir = DialogStartDir();
    const QStringList chosen = RunFileDialog(this, request);
    std::string keyFile;
    if (chosen.isEmpty() || !AnsiFileName(chosen.first(), keyFile))
        return false;
    return SignSavedListWith(keyFile);
}

bool TMainForm::SignSavedListWith(const std::string& keyFile) {
    const TWorkState before = WorkState;
    TKeyLoad key = LoadPrivateKey(keyFile, [this](const std::string& file) {
        const std::optional<QString> answer = AskPassphrase(this, Q(file));
        return answer ? std::optional<std::string>(answer->toStdString()) : std::nullopt;
    });
    if (!key.Key) {
        if (!key.Cancelled)
            ShowErr(key.Error);
        return false;
    }
    std::optional<std::string> failure;
    {
        TBusyCursor busy;
        SetStatusText("Подождите, подпись файла "_cp + Doc.FileName);
        SetWorkState(TWorkState::Busy);
        TScopeExit restore([this, before] { SetWorkState(before); });
        failure = SignList(Doc.FileName, key.Key, VerList().ListHash);
    }
    if (failure) {
        SetStatusText("");
        ShowErr(*failure);
        return false;
    }
    SetStatusText("Список подписан: "_cp + SignatureFileOf(Doc.FileName));
    return true;
}

void TMainForm::OfferSigningAfterSave() {
    const std::string signature = SignatureFileOf(Doc.FileName);
    if (Doc.FileName.empty() || !FileExists(TSysPath::FromCp1251(signature)))
        return;
    if (AskQuery("Подпись "_cp + signature +
                 " больше не соответствует сохраненному списку. Подписать список заново?"_cp))
        SignSavedList();
}
