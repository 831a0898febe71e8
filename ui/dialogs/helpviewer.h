// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The help viewer: a window showing the HTML manual quelt.hlp at a topic (an anchor).
#include <QString>
#include <QWidget>

#include <string>

class QPushButton;
class QTextBrowser;

class THelpForm : public QWidget {
    Q_OBJECT
  public:
    explicit THelpForm(QWidget* parent = nullptr);

    // Loads the file (unless it is already shown) and scrolls to the anchor.
    void ShowTopic(const QString& helpFile, const QString& anchor);

    QTextBrowser* HelpRE = nullptr;
    QPushButton* BackBtn = nullptr;
    QPushButton* ForwardBtn = nullptr;
    QPushButton* ContentsBtn = nullptr;

  private:
    void ContentsBtnClick();
};

// Opens the help file at the anchor in the one viewer window (created on first use, raised
// afterwards); it does not wait for the window to close. A missing or unreadable file is
// reported with ShowErr and opens nothing.
void ShowHelpTopic(QWidget* parent, const QString& helpFile, const QString& anchor);

// The viewer window while it is open, else nullptr.
THelpForm* OpenHelpForm();

// Where the help file lies: beside the program (programDir ends in "/", CP1251), else in
// the installed share directory; when neither exists, the file beside the program.
QString FindHelpFile(const std::string& programDir);
