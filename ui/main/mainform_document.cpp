// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The main window's document: a new list, opening, saving (also under a new name) and
// closing the list, the save question before a list is set aside, and the window's title.
#include "ui/dialogs/hooks.h"
#include "ui/main/busycursor.h"
#include "ui/main/filedialogs.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/mainform.h"
#include "ui/main/mainform_texts.h"
#include "ui/main/windowsettings.h"
#include "util/ansitext.h"
#include "util/cp1251.h"
#include "util/files.h"
#include "util/paths.h"
#include "util/scopeexit.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <memory>
#include <string>
#include <utility>

namespace {

constexpr TFixedText kVrfFilter = "Файлы верификации *.vrf|*.vrf";

} // namespace

// ---- The document -------------------------------------------------------------------------

void TMainForm::SetCaptionFor(const std::string& vrfFileName) {
    // "[*]" shows as "*" while the list has unsaved changes; a "[*]" of the file's name is
    // written twice to be shown as it is.
    if (vrfFileName.empty())
        setWindowTitle(Q(std::string(kProgramTitle)) + "[*]");
    else
        setWindowTitle(Q(std::string(kProgramTitle) + "  " + NameOf(vrfFileName))
                           .replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")) +
                       "[*]");
    ShowModifiedMark();
}

void TMainForm::NewList() {
    SetCaptionFor("");
    Doc.FileName.clear();
    Model->SetList(nullptr);
    DirEdt->clear();
    ShowDescription({});
    CreationDateLbl->clear();
    FileCountLbl->setText(Text("Файлов:"));
    CheckedCountLbl->setText(Text("Проверено:"));
    ErrorCountLbl->setText(Text("Ошибок:"));
    SetStatusText("");
    Doc.ListPtr = std::make_unique<TVerItemList>(Options.ProgramDir);
    Model->SetList(&VerList());
    Doc.Modified = false;
    UpdateActions();
}

void TMainForm::StoreDescription() {
    // A description shown only in part stays as the list has it.
    if (!DescriptionEditable)
        return;
    const std::string typed = DescrEdt->text().toStdString();
    if (auto description = Utf8ToCp1251(typed)) {
        VerList().Description = std::move(*description);
        return;
    }
    // Never stored mangled: the list keeps its description and the operator is told.
    ShowErr("Описание "_cp + Utf8ToCp1251Lossy(typed) +
            " содержит символы вне кодовой страницы 1251 и не сохранено"_cp);
}

QString TMainForm::DialogStartDir() const {
    if (!Doc.FileName.empty())
        return ListFolder();
    if (!OpenDlgStartDir.empty())
        return Q(OpenDlgStartDir);
    return NWindowSettings::Folder(NWindowSettings::TFolder::Open);
}

std::string TMainForm::ChooseSaveFile(bool saveAs) {
    TFileDialogRequest request;
    request.Kind = TFileDialogRequest::SaveFile;
    request.Title = saveAs ? Text("Сохранить файл верификации как ...") : Text("Сохранить ");
    request.Filter = Text(kVrfFilter);
    request.DefaultSuffix = "vrf";
    // Never the program's own folder, which an installed program cannot write to.
    request.StartDir = ListFolder();
    if (request.StartDir.isEmpty())
        request.StartDir = NWindowSettings::Folder(NWindowSettings::TFolder::Save);
    if (request.StartDir.isEmpty())
        request.StartDir = QDir::homePath();
    // Save as proposes the list's own name.
    if (!Doc.FileName.empty())
        request.ProposedName = Q(NameOf(Doc.FileName));
    const QStringList chosen = RunFileDialog(this, request);
    std::string name;
    if (chosen.isEmpty() || !AnsiFileName(chosen.first(), name))
        return {};
    NWindowSettings::SetFolder(NWindowSettings::TFolder::Save,
                               QFileInfo(chosen.first()).absolutePath());
    return name;
}

bool TMainForm::SaveList(TSaveOptions options) {
    if (WorkState != TWorkState::Ready)
        return true;
    if (options.AskFirst) {
        switch (AskQueryOrCancel("Сохранить файл верификации?"_cp)) {
        case TQueryAnswer::Yes:
            break;
        case TQueryAnswer::No:
            return true;
        case TQueryAnswer::Cancel:
            return false;
        }
    }
    StoreDescription();

    std::string target = Doc.FileName;
    if (options.ChooseName || target.empty()) {
        const std::string chosen = ChooseSaveFile(options.ChooseName);
        if (chosen.empty())
            return false;
        // The existing file is replaced only once the new one is complete (Write).
        if (FileExists(TSysPath::FromCp1251(chosen)) && !AskQuery(OverwriteQuestion(chosen)))
            return false;
        target = chosen;
    }
    if (target.empty())
        return false;

    bool written = false;
    {
        TBusyCursor busy;
        SetStatusText("Подождите, запись файла "_cp + target);
        TScopeExit clearStatus([this] { SetStatusText(""); });
        SetWorkState(TWorkState::Busy);
        if (!VerList().NewFormat &&
            !AskQuery(("Данный файл верификации записан в старом формате. При сохранении "
                       "файл будет преобразован в новый формат.\r\n\r\nПродолжить ? "_cp))) {
            SetWorkState(TWorkState::Ready);
            return false;
        }
        // Only a list that is really written takes the chosen name; the title follows
        // it, also when the writing fails.
        Doc.FileName = target;
        TScopeExit caption([this] { SetCaptionFor(Doc.FileName); });
        const TStatus status = VerList().Write(Doc.FileName, ProcessPendingEvents);
        if (!status.Ok())
            ShowErr(status.Text());
        written = status.Ok();
    }
    if (!options.StayBusy || !written)
        SetWorkState(TWorkState::Ready);
    if (written) {
        VerList().NewFormat = true;
        Doc.Modified = false;
        // The rows are as they were: the current row, the selection and the scrolling stay.
        ShowListFields();
        UpdateCounters();
        RememberList();
        RememberBaseDir();
        if (options.OfferSigning)
            OfferSigningAfterSave();
    }
    return written;
}

bool TMainForm::MaySetListAside() {
    // A save is asked for only while the window is ready; SaveList lets any other state pass.
    return !Doc.Modified || SaveList({.AskFirst = true, .StayBusy = true});
}

void TMainForm::CreateActionExecute() {
    if (!MaySetListAside())
        return;
    NewList();
    SetWorkState(TWorkState::Ready);
    ShowList();
}

void TMainForm::OpenActionExecute() {
    if (!MaySetListAside())
        return;
    TFileDialogRequest request;
    request.Kind = TFileDialogRequest::OpenFile;
    request.Title = Text("Открыть файл верификации");
    request.Filter = Text(kVrfFilter);
    request.DefaultSuffix = "vrf";
    request.StartDir = DialogStartDir();
    const QStringList chosen = RunFileDialog(this, request);
    std::string fileName;
    if (chosen.isEmpty() || !AnsiFileName(chosen.first(), fileName)) {
        // A list saved on the way stays open and ready.
        if (WorkState == TWorkState::Busy)
            SetWorkState(TWorkState::Ready);
        return;
    }
    NWindowSettings::SetFolder(NWindowSettings::TFolder::Open,
                               QFileInfo(chosen.first()).absolutePath());
    OpenListFile(fileName);
}

void TMainForm::OpenListFile(const std::string& fileName) {
    NewList();
    Doc.FileName = fileName;
    {
        TBusyCursor busy;
        SetStatusText("Подождите, чтение файла "_cp + Doc.FileName);
        TScopeExit clearStatus([this] { SetStatusText(""); });
        SetWorkState(TWorkState::Busy);
        try {
            // A file read only in part keeps the entries read so far.
            if (const TStatus status = VerList().Read(Doc.FileName, ProcessPendingEvents);
                !status.Ok())
                ShowErr(status.Text());
        } catch (...) {
            // The file could not be opened at all: nothing was opened, so the window has
            // no list (and no file name that a later save could overwrite).
            NewList();
            SetWorkState(TWorkState::NoList);
            throw;
        }
    }
    RestoreBaseDir();
    ShowList();
    SetWorkState(TWorkState::Ready);
    SetCaptionFor(Doc.FileName);
    Doc.Modified = false;
    RememberList();
}

void TMainForm::SaveActionExecute() {
    SaveList({});
}

void TMainForm::SaveAsActionExecute() {
    SaveList({.ChooseName = true});
}

void TMainForm::CloseActionExecute() {
    if (!MaySetListAside())
        return;
    NewList();
    SetWorkState(TWorkState::NoList);
}
