// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The program's own message, error and question dialog, and the functions that show it.
#include "ui/dialogs/hooks.h"
#include "util/console.h"
#include "util/runoptions.h"
#include "util/textsink.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class QLabel;
class QFrame;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// Dialog results, as the buttons set them.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

class TMsgForm : public QDialog {
    Q_OBJECT
  public:
    enum TKind { Error = 0, Message = 1, Query = 2 };

    explicit TMsgForm(QWidget* parent = nullptr);

    void SetupMessage(const std::string& text);
    void SetupError(const std::string& text);
    void SetupQuery(const std::string& text);
    // A question that also offers Отмена: Esc and the close box mean Cancel, a time-out No.
    void SetupQueryWithCancel(const std::string& text);
    // An error whose text is many lines in an enlarged, scrolling area.
    void SetupErrorList(const std::vector<std::string>& lines);
    void SetupErrorList(const TLineSource& lines);
    void ArrangeButtons(std::initializer_list<QPushButton*> buttons);
    // The dialog of many lines (a summary, an error list): it can be resized, opens large
    // enough for ten lines (at the size it last had in this run, once the operator chose
    // one), breaks lines only at blanks and after slashes, scrolls what does not fit and
    // closes with Esc.
    void MakeResizable();
    // The text as the dialog shows it (its lines joined by line feeds).
    QString Text() const;
    bool Resizable() const { return ResizableKind >= 0; }
    // The size a dialog of many lines opens with (for the error list or the message).
    static QSize OpeningSize(bool errorList);
    // Forgets the sizes the operator chose (tests).
    static void ForgetSizes();

    TKind Kind = Message;
    bool Cancellable = false; // a question with the Cancel button

    QLabel* MessImage = nullptr;
    QLabel* ErrImage = nullptr;
    QLabel* QueryImage = nullptr;
    QFrame* MsgPanel = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* YesBtn = nullptr;
    QPushButton* NoBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QTimer* Timer1 = nullptr;

    void done(int result) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void FormCreate();
    void showSign(QLabel* sign);
    void setMemoText(const std::string& text);
    void setButtonPicture(QPushButton* button, const char* resource);
    void Timer1Timer();
    // Places the text panel and the buttons in a resizable dialog.
    void LayOutResizable();
    // The panel's place at the dialog's default size.
    QRect PanelBase;
    bool ErrorList = false; // the error list's enlarged, framed panel
    int ResizableKind = -1; // -1: fixed size; else 0 message, 1 error list
};

// Decides the result of the next dialogs instead of an operator (tests). The hook sees the
// prepared form; its result is taken as the dialog's. An empty hook restores real dialogs.
using TMsgAnswerHook = std::function<int(TMsgForm&)>;
void SetMsgAnswerHook(TMsgAnswerHook hook);

// Ending the program on request: closes the dialog that is open now as if cancelled and
// makes every later dialog return mrCancel at once without waiting.
void CloseDialogsForEnd();
bool DialogsClosedForEnd();
// Lets dialogs wait again (tests that end the program more than once).
void ResetDialogsForEnd();

// Without a display, dialogs are written to standard error and close at once.
void SetHeadless(bool headless);
bool IsHeadless();

// What the dialogs take from the run: the log their entries go to, the seconds after which a
// dialog closes by itself (0: never), and the program's directory (the manual, and where file
// dialogs start).
struct TDialogSettings {
    std::string ProgramDir{};
    bool LogEnabled = false;
    std::string LogFileName{};
    int32_t TimeoutSeconds = 0;
};
TDialogSettings DialogSettingsFrom(const TRunOptions& options);
const TDialogSettings& DialogSettings();
// Replaces the settings the next dialogs read (the window sets those of its run).
void SetDialogSettings(TDialogSettings settings);

// Installs the message functions as the hooks the plain C++ layers call, with the settings the
// dialogs read.
void InstallMessageHooks(TDialogSettings settings);

// The message functions themselves (texts are CP1251).
void MsgShowMsg(const std::string& text);
void MsgShowErr(const std::string& text);
void MsgShowErrList(const std::vector<std::string>& lines);
void MsgShowMsgLines(const TLineSource& lines);
void MsgShowErrLines(const TLineSource& lines);
bool MsgAskQuery(const std::string& text);
// Cancel only when an operator chose it: headless, timed out or ended, the answer is No.
TQueryAnswer MsgAskQueryOrCancel(const std::string& text);

// The platform's standard warning box (not logged); on standard error when headless.
void ShowPlatformWarning(const std::string& text);
