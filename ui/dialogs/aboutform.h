// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The About box: the program's title, its version and its maker's contact data.
#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;

class TAboutForm : public QDialog {
    Q_OBJECT
  public:
    explicit TAboutForm(QWidget* parent = nullptr);

    // The maker's web address that WWWLbl shows and opens.
    static QUrl WebAddress();

    QLabel* ProgramLbl = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* VersionLbl = nullptr;
    QLabel* AdrLbl = nullptr;
    QLabel* WWWLbl = nullptr;
    QPushButton* OkBtn = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void FormCreate();
    void placeLabels();
    // True when the key closed the window.
    bool FormKeyDown(int key);
    void WWWLblClick();
    void WWWLblMouseEnter();
    void WWWLblMouseLeave();
};

// The About command: creates the box, shows it modally and destroys it.
void AboutActionExecute(QWidget* parent);
// The About command while the window runs a command: a modal box would run its own event
// loop inside the command's turn and hold the command until the box closes, so the box is
// shown beside the window, one at a time, and destroys itself when it closes.
void ShowAboutBeside(QWidget* parent);
