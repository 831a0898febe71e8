// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The add-files dialog: how new entries are named (absolute, or relative to the base
// directory) and how files are chosen (picked, or collected from a directory by masks).
// The dialog only collects the choices; the main window does the adding.
#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// The dialog's choices, kept by the main window from one use to the next. Texts are CP1251.
struct TAddChoices {
    bool AddAbsolute = true;
    bool AddFiles = true;
    bool AddSubDirs = false;
    std::string AddMasks = "*.*";
    std::string BaseDir; // the text of the base-directory field
};

// A one-line edit field with a small browse button at its right end.
class TDirComboEdit : public QWidget {
    Q_OBJECT
  public:
    explicit TDirComboEdit(QWidget* parent = nullptr);
    QLineEdit* Edit = nullptr;
    QToolButton* Button = nullptr;

  signals:
    void ButtonClick();

  protected:
    void resizeEvent(QResizeEvent* event) override;
};

class TAddForm : public QDialog {
    Q_OBJECT
  public:
    explicit TAddForm(QWidget* parent = nullptr);

    // Puts the choices into the controls (checking a radio button runs its click handler).
    void Load(const TAddChoices& choices);
    // The choices as the controls show them. A field CP1251 cannot hold gives nullopt, and
    // its text in `unrepresentable` when that is given.
    std::optional<TAddChoices> Choices(QString* unrepresentable = nullptr) const;

    // Click handlers: the panel of masks shows only for a directory, the base directory
    // field is enabled only for relative names.
    void AddFileRBClick();
    void AddAbsRBClick();
    // Browse button of DirCE: the folder chooser at the field's directory (or the program's).
    void DirCEButtonClick();

    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* AddAbsRB = nullptr;
    QRadioButton* AddRelRB = nullptr;
    TDirComboEdit* DirCE = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QRadioButton* AddFileRB = nullptr;
    QRadioButton* AddDirRB = nullptr;
    QWidget* CustomPanel = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* MaskEdt = nullptr;
    QCheckBox* SubDirCB = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

  private:
    void FormCreate();
};

// Shows the dialog modally and gives its result (QDialog::Accepted or Rejected); without a
// display, or once the program is ending, it is cancelled at once. Tests set a hook that
// fills the controls and answers instead of an operator; an empty hook restores the real
// dialog.
using TAddFormHook = std::function<int(TAddForm&)>;
void SetAddFormHook(TAddFormHook hook);
int ExecuteAddForm(TAddForm& form);

// The platform's folder chooser, behind a hook that tests set to choose without a real
// dialog. Takes and gives a UTF-8 path as QString; nullopt means the operator cancelled.
using TChooseDirectoryHook =
    std::function<std::optional<QString>(const QString& title, const QString& start)>;
void SetChooseDirectoryHook(TChooseDirectoryHook hook);
std::optional<QString> ChooseDirectory(QWidget* parent, const QString& title, const QString& start);
