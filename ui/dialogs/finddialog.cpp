// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "ui/dialogs/finddialog.h"
#include "ui/dialogs/qtexts.h"

#include "util/ansitext.h"
#include "util/cp1251.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <utility>

namespace {

constexpr int kClientWidth = 384;
constexpr int kClientHeight = 100;

} // namespace

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("FindDlg");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(false);
    setFixedSize(kClientWidth, kClientHeight);
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);

    FindLbl = PlaceWidget<QLabel>(this, "FindLbl", 8, 12, 72, 16);
    FindEdt = PlaceWidget<QLineEdit>(this, "FindEdt", 80, 9, 190, 21);
    FindLbl->setBuddy(FindEdt);
    MatchCaseCB = PlaceWidget<QCheckBox>(this, "MatchCaseCB", 8, 65, 134, 18);
    DirectionGB = PlaceWidget<QGroupBox>(this, "DirectionGB", 146, 38, 124, 56);
    UpRB = PlaceWidget<QRadioButton>(DirectionGB, "UpRB", 8, 26, 56, 18);
    DownRB = PlaceWidget<QRadioButton>(DirectionGB, "DownRB", 64, 26, 56, 18);
    FindNextBtn = PlaceWidget<QPushButton>(this, "FindNextBtn", 280, 8, 96, 25);
    CancelBtn = PlaceWidget<QPushButton>(this, "CancelBtn", 280, 39, 96, 25);

    DownRB->setChecked(true);
    FindNextBtn->setDefault(true);
    FindNextBtn->setAutoDefault(true);
    CancelBtn->setAutoDefault(false);
    setTabOrder(FindEdt, MatchCaseCB);
    setTabOrder(MatchCaseCB, UpRB);
    setTabOrder(UpRB, DownRB);
    setTabOrder(DownRB, FindNextBtn);
    setTabOrder(FindNextBtn, CancelBtn);

    connect(FindEdt, &QLineEdit::textChanged, this, &TFindDialog::FindEdtChange);
    connect(FindNextBtn, &QPushButton::clicked, this, &TFindDialog::Find);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::hide);

    FormCreate();
}

void TFindDialog::FormCreate() {
    setWindowTitle(Q("Поиск"_cp));
    FindLbl->setText(Q("&Что искать:"_cp));
    MatchCaseCB->setText(Q("С учетом &регистра"_cp));
    DirectionGB->setTitle(Q(" Направление "_cp));
    UpRB->setText(Q("&Вверх"_cp));
    DownRB->setText(Q("В&низ"_cp));
    FindNextBtn->setText(Q("&Найти далее"_cp));
    CancelBtn->setText(Q("Отмена"_cp));
    FindEdtChange();
}

// As in every find dialog, there is nothing to find next while the text is empty.
void TFindDialog::FindEdtChange() {
    FindNextBtn->setEnabled(!FindEdt->text().isEmpty());
}

std::optional<TFindRequest> TFindDialog::Request() const {
    auto text = Utf8ToCp1251(FindEdt->text().toStdString());
    if (!text)
        return std::nullopt;
    return TFindRequest{std::move(*text), DownRB->isChecked(), MatchCaseCB->isChecked()};
}

std::string TFindDialog::FindTextLossy() const {
    return Utf8ToCp1251Lossy(FindEdt->text().toStdString());
}

bool FindInListBox(QListView& list, const TFindDialog& dialog) {
    const QAbstractItemModel* model = list.model();
    const int count = model ? model->rowCount() : 0;
    if (count == 0)
        return true;
    const auto request = dialog.Request();
    if (!request)
        return false; // a text CP1251 cannot hold is in no row
    std::string text; // the row being compared, as the program's CP1251 text
    const int found =
        FindNextRow(count, list.currentIndex().row(), *request, [&](int row) -> const std::string& {
            const std::string shown = model->index(row, 0).data().toString().toStdString();
            // The row's own bytes; only a character CP1251 cannot give back becomes "?".
            std::optional<std::string> exact = Utf8ToCp1251(shown);
            text = exact ? std::move(*exact) : Utf8ToCp1251Lossy(shown);
            return text;
        });
    if (found < 0)
        return false;
    const QModelIndex index = model->index(found, 0);
    list.setFocus();
    // The found row alone is selected: a command then acts on the row that looks selected.
    list.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    list.scrollTo(index);
    return true;
}
