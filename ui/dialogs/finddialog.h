// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The modeless find dialog of the main window: search text, direction, match case and
// "find next". It only collects the request; the window searches its list.
#include "core/findtext.h"

#include <QDialog>

#include <optional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;

class TFindDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TFindDialog(QWidget* parent = nullptr);

    // The request as the controls show it; nullopt when the search text holds a character
    // CP1251 cannot hold (no row can contain it).
    std::optional<TFindRequest> Request() const;
    // The search text as the program's CP1251 text, unrepresentable characters as "?"
    // (for the not-found message).
    std::string FindTextLossy() const;

    QLabel* FindLbl = nullptr;
    QLineEdit* FindEdt = nullptr;
    QCheckBox* MatchCaseCB = nullptr;
    QGroupBox* DirectionGB = nullptr;
    QRadioButton* UpRB = nullptr;
    QRadioButton* DownRB = nullptr;
    QPushButton* FindNextBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

  signals:
    // Every press of "find next".
    void Find();

  private:
    void FormCreate();
    void FindEdtChange();
};

// Moves the current row of `list` to the next row whose text contains the dialog's search
// text, in the dialog's direction and with its match-case option, wrapping once around the
// list. A found row gets the keyboard focus mark and is scrolled into view; the selection
// is not changed. False only when the list has rows and none matches.
bool FindInListBox(QListView& list, const TFindDialog& dialog);
