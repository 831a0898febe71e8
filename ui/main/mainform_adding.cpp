// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Adding files to the list: the add dialog, collecting the candidates (picked files or a directory
// tree by masks), and adding them one by one with progress and interruption.
#include "core/addname.h"
#include "ui/dialogs/addform.h"
#include "ui/dialogs/hooks.h"
#include "ui/main/filedialogs.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/longrun.h"
#include "ui/main/mainform.h"
#include "ui/main/mainform_texts.h"
#include "ui/main/windowsettings.h"
#include "util/ansitext.h"
#include "util/cp1251.h"
#include "util/files.h"
#include "util/findfiles.h"
#include "util/paths.h"
#include "util/runoptions.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

// Files left out on the way, reported once after the command: names CP1251 cannot hold
// (UTF-8), and folders whose files' full paths pass the system's limit.
struct TSkippedNames {
    std::vector<TSysPath> Unrepresentable;
    std::vector<TLongPathFolder> TooLong;
};

namespace {

std::string Lossy(const QString& text) {
    return Utf8ToCp1251Lossy(text.toStdString());
}

// Files whose full paths pass the system's limit could be neither hashed nor checked: each
// folder is named with the number of its files left out.
void ReportTooLongPaths(const std::vector<TLongPathFolder>& folders) {
    if (folders.empty())
        return;
    int files = 0;
    for (const TLongPathFolder& folder : folders)
        files += folder.Files;
    std::vector<std::string> lines{
        "Не добавлены файлы, полный путь которых длиннее допустимого системой ("_cp +
        std::to_string(files) + "):"};
    for (const TLongPathFolder& folder : folders)
        lines.push_back(folder.Folder.ToCp1251Lossy() + " : файлов "_cp +
                        std::to_string(folder.Files));
    ShowErrList(lines);
}

} // namespace

// Step 1: the dialog. False when it was cancelled; on OK the choices are taken over.
bool TMainForm::RunAddForm(const std::string& droppedFolder) {
    TAddForm form(this);
    // A dropped folder is collected by masks; for names relative to a base directory it is
    // the base directory too.
    const bool dropped = !droppedFolder.empty();
    form.Load({Adding.Absolute, Adding.Files && !dropped, Adding.SubDirs, Adding.Masks, ""});
    form.DirCE->Edit->setText(dropped && !Adding.Absolute ? Q(droppedFolder) : DirEdt->text());
    if (ExecuteAddForm(form) != QDialog::Accepted)
        return false;
    QString unrepresentable;
    const std::optional<TAddChoices> choices = form.Choices(&unrepresentable);
    if (!choices) {
        ShowErr("Текст "_cp + Lossy(unrepresentable) +
                " содержит символы вне кодовой страницы 1251."_cp);
        return false;
    }
    Adding.Absolute = choices->AddAbsolute;
    Adding.Files = choices->AddFiles;
    Adding.SubDirs = choices->AddSubDirs;
    Adding.Masks = choices->AddMasks;
    // Taken as typed, without the existence check of the base-directory field itself.
    DirEdt->setText(Q(choices->BaseDir));
    if (VerList().BaseDir != choices->BaseDir) {
        VerList().BaseDir = choices->BaseDir;
        RememberBaseDir();
    }
    return true;
}

QString TMainForm::AddStartDir() const {
    if (!DroppedFolder.empty())
        return Q(DroppedFolder);
    if (!Adding.LastDir.empty())
        return Q(Adding.LastDir);
    // Never the program's own folder: the list's folder, else the home folder.
    const QString folder = ListFolder();
    return folder.isEmpty() ? QDir::homePath() : folder;
}

// Step 2, picking files. False when the operator cancelled.
bool TMainForm::PickCandidates(std::vector<std::string>& candidates, TSkippedNames& skipped) {
    TFileDialogRequest request;
    request.Kind = TFileDialogRequest::OpenFiles;
    request.Title = Text("Выбор файла(ов) для верификации");
    // "*.*" is the all-files mask here; as a Qt pattern it would hide names without a dot.
    request.Filter = Text("Все файлы *.*") + "|*";
    // Names relative to the base directory can only be of files under it.
    request.StartDir = Adding.Absolute || !DroppedFolder.empty() ? AddStartDir() : DirEdt->text();
    const QStringList chosen = RunFileDialog(this, request);
    if (chosen.isEmpty())
        return false;
    TakeChosenFiles(chosen, candidates, skipped);
    // The first file's directory, when CP1251 can hold it.
    const TSysPath firstDir =
        TSysPath::FromSystem(JoinPath(DirectoryOf(chosen.first().toStdString()), ""));
    if (auto first = firstDir.ToCp1251()) {
        Adding.LastDir = *first;
        NWindowSettings::SetFolder(NWindowSettings::TFolder::Add, Q(Adding.LastDir));
    }
    return true;
}

void TMainForm::TakeChosenFiles(const QStringList& chosen, std::vector<std::string>& candidates,
                                TSkippedNames& skipped) {
    candidates.reserve(static_cast<size_t>(chosen.size()));
    for (const QString& name : chosen) {
        TSysPath path = TSysPath::FromSystem(name.toStdString());
        if (auto cp1251 = path.ToCp1251())
            candidates.push_back(std::move(*cp1251));
        else
            skipped.Unrepresentable.push_back(std::move(path));
    }
}

// Step 2, collecting a directory by masks. False when cancelled or interrupted.
bool TMainForm::CollectCandidates(std::vector<std::string>& candidates, TSkippedNames& skipped) {
    std::optional<std::string> directory;
    if (!DroppedFolder.empty()) {
        // The folder dropped on the window was chosen already.
        directory = DroppedFolder;
    } else {
        TFileDialogRequest request;
        request.Kind = TFileDialogRequest::Folder;
        request.Title = Text("Выберите каталог для добавления файлов");
        request.StartDir = AddStartDir();
        const QStringList chosen = RunFileDialog(this, request);
        if (chosen.isEmpty())
            return false;
        const TSysPath path = TSysPath::FromSystem(chosen.first().toStdString());
        directory = path.ToCp1251();
        if (!directory) {
            ShowErr("Каталог "_cp + path.ToCp1251Lossy() +
                    " пропущен: его имя содержит символы вне кодовой страницы 1251."_cp);
            return false;
        }
        Adding.LastDir = *directory;
        NWindowSettings::SetFolder(NWindowSettings::TFolder::Add, Q(Adding.LastDir));
    }
    SetStatusText("Получение списка файлов "_cp + Adding.Masks + " из каталога "_cp + *directory +
                  "  ");
    FindFiles(candidates, *directory, Adding.Masks, Adding.SubDirs, BreakAsked,
              &skipped.Unrepresentable, &skipped.TooLong, ProcessPendingEvents);
    return !BreakAsked;
}

// Step 4: adds the candidates in order until the end, an interruption, or a file outside the base
// directory in relative mode.
// The progress is shown and the window runs its pending events at most once per interval:
// every added row makes the list view lay out all its rows again the next time events run, so
// running them for every candidate would make adding grow with the square of the list.
void TMainForm::AddCandidates(TLongRun& run, const std::vector<std::string>& candidates) {
    TVerItemList& list = VerList();
    // The exact look-up by name, kept in step with the list, so that adding stays linear.
    std::unordered_set<std::string> names;
    names.reserve(static_cast<size_t>(list.Count()) + candidates.size());
    for (int i = 0; i < list.Count(); ++i)
        names.insert(list.Strings(i));

    const std::string total = std::to_string(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i) {
        run.SetPosition(static_cast<int>(i));
        run.Turn();
        if (BreakAsked)
            return;
        const std::string& path = candidates[i];
        if (!FileExists(TSysPath::FromCp1251(path)))
            continue;
        std::string name = path;
        if (!Adding.Absolute) {
            name = RelativeName(path, list.BaseDir);
            if (name.empty()) {
                run.Show();
                ShowErr("Файл "_cp + path + " не принадлежит базовому каталогу "_cp + list.BaseDir +
                        ". Вероятно Вам необходимо добавлять файл(ы) по абсолютному пути."_cp);
                return;
            }
        }
        if (IsCurrentVrfFile(path)) {
            run.Show();
            if (!AskQuery(CurrentVrfFileQuestion(path)))
                continue;
        }
        if (names.contains(name)) {
            run.Show();
            if (!AskQuery(AlreadyListedQuestion(name)))
                continue;
        }
        auto item = std::make_unique<TVerItem>();
        item->FileName = name;
        Doc.Modified = true;
        Model->AppendItem(std::move(item));
        run.SetStatus("Добавление "_cp + std::to_string(i + 1) + " из "_cp + total + "  " + name);
        names.insert(std::move(name));
    }
    run.Show();
}

// Step 5, after every way out of steps 2 to 4.
void TMainForm::EndAdding(TLongRun& run, int rowsBefore) {
    const bool interrupted = BreakAsked;
    run.End();
    // The new rows are shown; when none was added the current row stays where it was.
    if (Model->rowCount() > rowsBefore)
        FocusLastRow();
    else
        ListLB->setFocus();
    UpdateCounters();
    if (interrupted)
        SetStatusText(std::string(kInterrupted));
}

// Steps 2 to 5.
void TMainForm::CollectAndAdd(TSkippedNames& skipped, const TCollect& collect) {
    const int rowsBefore = Model->rowCount();
    TLongRun run(*this, TWorkState::Running);
    TLongRun::Guarded(
        [&] {
            std::vector<std::string> candidates;
            if (!collect(candidates, skipped))
                return;
            // A range of one value would show Qt's busy indicator instead of an empty bar.
            run.ShowBar(std::max(static_cast<int>(candidates.size()) - 1, 1));
            if (!candidates.empty())
                AddCandidates(run, candidates);
        },
        [&](bool) { EndAdding(run, rowsBefore); });
}

// Names that CP1251 cannot hold are never stored mangled: they were skipped, and are named here in
// one dialog (as far as CP1251 can show them).
void TMainForm::ReportUnrepresentableNames(const std::vector<TSysPath>& skipped) {
    if (skipped.empty())
        return;
    if (skipped.size() == 1) {
        ShowErr("Файл "_cp + skipped.front().ToCp1251Lossy() +
                " не добавлен: его имя содержит символы вне кодовой страницы 1251."_cp);
        return;
    }
    std::vector<std::string> lines{
        "Не добавлены файлы, имена которых содержат символы вне кодовой страницы 1251 ("_cp +
        std::to_string(skipped.size()) + "):"};
    for (const TSysPath& name : skipped)
        lines.push_back(name.ToCp1251Lossy());
    ShowErrList(lines);
}

void TMainForm::AddFileActionExecute() {
    if (!RunAddForm(DroppedFolder))
        return;
    TSkippedNames skipped;
    CollectAndAdd(skipped, [this](std::vector<std::string>& candidates, TSkippedNames& skipped) {
        return Adding.Files ? PickCandidates(candidates, skipped)
                            : CollectCandidates(candidates, skipped);
    });
    ReportUnrepresentableNames(skipped.Unrepresentable);
    ReportTooLongPaths(skipped.TooLong);
}

void TMainForm::AddChosenFiles(const QStringList& files) {
    TSkippedNames skipped;
    CollectAndAdd(skipped,
                  [this, &files](std::vector<std::string>& candidates, TSkippedNames& skipped) {
                      TakeChosenFiles(files, candidates, skipped);
                      return true;
                  });
    ReportUnrepresentableNames(skipped.Unrepresentable);
}

bool TMainForm::IsCurrentVrfFile(const std::string& path) const {
    return SameFilePath(VrfFullName(Doc.FileName, Options.ProgramDir), path);
}
