// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The list view of the main window: the status of the current row, the counters, the list's
// keys and context menu, and the base-directory and description fields. The model and the
// row drawing are in filelistmodel.cpp.
#include "core/hashvalue.h"
#include "ui/dialogs/desktop.h"
#include "ui/dialogs/hooks.h"
#include "ui/main/filedialogs.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/mainform.h"
#include "ui/main/mainform_texts.h"
#include "util/ansitext.h"
#include "util/cp1251.h"
#include "util/datetime.h"
#include "util/files.h"
#include "util/runoptions.h"
#include "util/text.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>
#include <vector>

// ---- The list in the window -----------------------------------------------------------------

void TMainForm::SetupListView() {
    Model = new TFileListModel(this);
    Model->SetList(&VerList());
    ListLB->setModel(Model);
    ListLB->setItemDelegate(new TFileListDelegate(ListLB));
    ListLB->setUniformItemSizes(true);
    ListLB->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListLB->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListLB->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    ListLB->setFont(font);

    connect(ListLB->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TMainForm::ListLBClick);
    connect(ListLB, &QListView::clicked, this, &TMainForm::ListLBClick);
    // A reset replaces the selection model's content, not the model itself; the connection
    // stays valid.

    FilesPopup = new QMenu(this);
    FilesPopup->setObjectName("FilesPopup");
    FilesPopup->addAction(AddFileAction);
    FilesPopup->addAction(DeleteFileAction);
    FilesPopup->addSeparator();
    FilesPopup->addAction(CalcAction);
    FilesPopup->addAction(CheckAction);
    FilesPopup->addAction(FindNewFilesAction);
    FilesPopup->addSeparator();
    FilesPopup->addAction(FindAction);
    ListLB->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListLB, &QWidget::customContextMenuRequested, this, &TMainForm::ShowFilesPopup);

    connect(DirEdtButton, &QAction::triggered, this,
            [this] { RunCommand([this] { DirEdtButtonClick(); }); });
}

void TMainForm::ShowFilesPopup(const QPoint& position) {
    FilesPopup->popup(ListLB->viewport()->mapToGlobal(position));
}

int TMainForm::CurrentRow() const {
    const QModelIndex current = ListLB->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TMainForm::ListLBClick() {
    ShowItemStatus();
}

bool TMainForm::ListLBKeyDown(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Insert:
        AddFileAction->trigger();
        return true;
    case Qt::Key_Delete:
        DeleteFileAction->trigger();
        return true;
    case Qt::Key_A:
        if (!ctrl)
            return false;
        ListLB->selectAll();
        return true;
    case Qt::Key_F:
        if (!ctrl)
            return false;
        FindAction->trigger();
        return true;
    default:
        return false;
    }
}

// ---- Status line and counters -----------------------------------------------------------------

void TMainForm::SetStatusText(const std::string& text) {
    StatusLine = text;
    // One line: a line break shows as a blank (none after a blank that is already there).
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            if (!shown.empty() && shown.back() != ' ')
                shown += ' ';
            continue;
        }
        shown += c;
    }
    InfoSBText->setText(Q(shown));
}

std::string TMainForm::StatusText() const {
    return StatusLine;
}

void TMainForm::ShowItemStatus() {
    const int row = CurrentRow();
    if (Model->rowCount() == 0 || row < 0)
        return;
    SetStatusText("");
    if (const TVerItem* item = Model->ItemAt(row))
        SetStatusText(ItemStatusText(*item));
}

void TMainForm::UpdateCounters() {
    ShowItemStatus();
    const TVerItemList& list = VerList();
    if (list.Count() == 0)
        SetStatusText("");
    UpdateActions();
    FileCountLbl->setText(Text("Файлов: ") + QString::number(list.Count()));
    CheckedCountLbl->setText(Text("Проверено: ") + QString::number(list.CheckedCount));
    // Red while there are errors, else the palette's text; disabled it greys out like the other
    // counters.
    QPalette palette = QApplication::palette(ErrorCountLbl);
    if (list.ErrorCount != 0) {
        const QColor red = FailureRed(palette);
        palette.setColor(QPalette::Active, QPalette::WindowText, red);
        palette.setColor(QPalette::Inactive, QPalette::WindowText, red);
    }
    ErrorCountLbl->setPalette(palette);
    ErrorCountLbl->setText(Text("Ошибок: ") + QString::number(list.ErrorCount));
}

void TMainForm::ShowListFields() {
    const TVerItemList& list = VerList();
    DirEdt->setText(Q(list.BaseDir));
    ShowDescription(list.Description);
    CreationDateLbl->setText(list.CreationDate == 0 ? QString()
                                                    : Q(DateTimeToStr(list.CreationDate)));
}

void TMainForm::ShowList() {
    ShowListFields();
    Model->ResetRows();
    // The focus mark starts on the first row, apart from the (empty) selection.
    if (Model->rowCount() > 0)
        ListLB->selectionModel()->setCurrentIndex(Model->index(0), QItemSelectionModel::NoUpdate);
    UpdateCounters();
}

// ---- Base directory and description -------------------------------------------------------------

namespace {

// The field's text as CP1251 when it names an existing directory.
bool ExistingDirectory(const QString& text, std::string& directory) {
    const auto converted = Utf8ToCp1251(text.toStdString());
    if (!converted || !DirectoryExists(TSysPath::FromCp1251(*converted)))
        return false;
    directory = *converted;
    return true;
}

} // namespace

bool TMainForm::DirEdt1Exit() {
    std::string directory;
    if (ExistingDirectory(DirEdt->text(), directory)) {
        VerList().BaseDir = directory;
        RememberBaseDir();
        return true;
    }
    ShowErr("Каталог "_cp + Utf8ToCp1251Lossy(DirEdt->text().toStdString()) + " не существует."_cp);
    const std::string programDir = ExcludeTrailingSlash(Options.ProgramDir);
    DirEdt->setText(Q(programDir));
    VerList().BaseDir = programDir;
    DirEdt->setFocus();
    return false;
}

bool TMainForm::TakeFieldTexts() {
    // Only a ready window has fields the operator can have typed in.
    if (WorkState != TWorkState::Ready)
        return true;
    if (DescriptionEditable && DescrEdt->text() != Q(VerList().Description))
        DescrEdtExit();
    if (DirEdt->text() == Q(VerList().BaseDir))
        return true;
    return DirEdt1Exit();
}

void TMainForm::DirEdtButtonClick() {
    std::string start;
    if (DirEdt->text().isEmpty() || !ExistingDirectory(DirEdt->text(), start))
        start = Options.ProgramDir;
    TFileDialogRequest request;
    request.Kind = TFileDialogRequest::Folder;
    request.Title = Text("Выберите базовый каталог");
    request.StartDir = Q(start);
    const QStringList chosen = RunFileDialog(this, request);
    std::string folder;
    if (!chosen.isEmpty() && AnsiFileName(chosen.first(), folder))
        DirEdt->setText(Q(folder));
    std::string directory;
    if (ExistingDirectory(DirEdt->text(), directory)) {
        VerList().BaseDir = directory;
        RememberBaseDir();
    }
}

void TMainForm::DescrEdtExit() {
    StoreDescription();
}

void TMainForm::ShowDescription(const std::string& description) {
    // A line edit lays out its whole text: a description of many megabytes would cost the
    // window ten times its size. Such a text is shown in part and cannot be edited; the list
    // keeps it whole.
    constexpr size_t kLongestEditable = 64 * 1024;
    DescriptionEditable = description.size() <= kLongestEditable;
    DescrEdt->setReadOnly(!DescriptionEditable);
    DescrEdt->setText(DescriptionEditable
                          ? Q(description)
                          : Q(description.substr(0, kLongestEditable)) + QStringLiteral("\u2026"));
}

void TMainForm::FocusLastRow() {
    if (const int last = Model->rowCount() - 1; last >= 0) {
        const QModelIndex index = Model->index(last);
        ListLB->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        ListLB->scrollTo(index);
    }
    ListLB->setFocus();
}
