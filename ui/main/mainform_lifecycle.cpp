// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The main window's creation, work states and lifecycle: exit, the close question, the end
// of the program on request, the break key, help and About, and the last-resort display of
// failures. The list itself (new, open, save, close) is in mainform_document.cpp.
#include "ui/dialogs/aboutform.h"
#include "ui/dialogs/helpviewer.h"
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/msgform.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/mainform.h"
#include "ui/main/mainform_texts.h"
#include "ui/main/windowsettings.h"
#include "util/ansitext.h"
#include "util/console.h"
#include "util/cp1251.h"
#include "util/hook.h"
#include "util/log.h"
#include "util/scopeexit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <string>
#include <utility>

namespace {

using TErrorDisplay = THookHolder<struct TErrorDisplayTag, TErrorDisplayHook>;

// Shows a failure no command caught: a message box, or standard error without a display
// or once the program is ending (no dialog may wait then).
void DisplayFailure(QWidget* parent, const std::string& message) {
    if (TErrorDisplay::IsSet()) {
        TErrorDisplay::Get()(message);
        return;
    }
    if (IsHeadless() || DialogsClosedForEnd()) {
        WriteToStandardError(FormatLogEntry(std::string(kProgramTitle), message));
        return;
    }
    QMessageBox::critical(parent, Q(std::string(kProgramTitle)), Q(message));
}

} // namespace

void SetErrorDisplayHook(TErrorDisplayHook hook) {
    TErrorDisplay::Set(std::move(hook));
}

// ---- Creation and destruction -----------------------------------------------------------

TMainForm::TMainForm(TRunOptions options, QWidget* parent)
    : QMainWindow(parent), Options(std::move(options)), Doc(Options.ProgramDir) {
    setObjectName("MainForm");
    // The window's dialogs log and time out as its run asks.
    SetDialogSettings(DialogSettingsFrom(Options));
    FormCreate();
}

TMainForm::~TMainForm() {
    // FormDestroy: the rows must not outlive the list they read from.
    qApp->removeEventFilter(this);
    Model->SetList(nullptr);
}

void TMainForm::PlaceOnScreen() {
    // 597 x 505, an outer size of about 605 x 532 with the frame; wider when the status line's
    // font needs more for the 32 groups of a hash.
    const QFontMetrics metrics(InfoSBText->font());
    int digit = 0;
    for (const QChar c : QStringLiteral("0123456789ABCDEF"))
        digit = std::max(digit, metrics.horizontalAdvance(c));
    constexpr int kStatusMargins = 40; // the status bar's margins and its size grip
    const int hashWidth = 32 * (2 * digit + metrics.horizontalAdvance(' ')) + kStatusMargins;
    QSize size(std::max(597, hashWidth), 505);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        resize(size);
        return;
    }
    // The frame a window manager adds is not known before the window is shown: room is left
    // for a usual one.
    const QSize frame(16, 48);
    const QRect available = screen->availableGeometry();
    size = size.boundedTo(available.size() - frame);
    resize(size);
    move(available.left() + std::max(0, (available.width() - size.width() - frame.width()) / 2),
         available.top() + std::max(0, (available.height() - size.height() - frame.height()) / 2));
}

void TMainForm::FormCreate() {
    CreateActions();
    CreateMenus();
    CreateLayout();
    SetupListView();
    ConnectActions();
    CreateRecentMenu();

    SetCaptionFor("");
    SetupKeyboard();
    PlaceOnScreen();
    RestoreWindowPlace();
    setAcceptDrops(true);

    Timer = new QTimer(this);
    Timer->setObjectName("Timer");
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, &TMainForm::TimerTimer);
    // Keeps asking the event loop to stop until the loop that runs the program has seen it.
    EndLoopTimer = new QTimer(this);
    EndLoopTimer->setInterval(0);
    connect(EndLoopTimer, &QTimer::timeout, this,
            [this] { QCoreApplication::exit(static_cast<int>(Exit)); });

    // The window sees Esc before the focused control, wherever the focus is.
    qApp->installEventFilter(this);

    SetWorkState(TWorkState::NoList);
    NewList();
    Doc.CheckReport = {};
    // The add dialog starts where files were last added from, never in the program's folder.
    Adding = {};
    if (auto lastDir =
            Utf8ToCp1251(NWindowSettings::Folder(NWindowSettings::TFolder::Add).toStdString()))
        Adding.LastDir = std::move(*lastDir);
    FormResize();
    UpdateCounters();
    ShowWindowOnStart = true;
    RunCommand([this] { RunStartupActions(); });
}

void TMainForm::ConnectActions() {
    // Every way of starting a command (menu, tool button, shortcut, context menu, list key)
    // triggers its action; a command that uses the base directory or the description takes
    // the fields' texts first.
    enum TFields { TakesFields, NoFields };
    const auto bind = [this](QAction* action, void (TMainForm::*handler)(),
                             TFields fields = TakesFields) {
        connect(action, &QAction::triggered, this, [this, handler, fields] {
            RunCommand([this, handler, fields] {
                if (fields == TakesFields && !TakeFieldTexts())
                    return;
                (this->*handler)();
            });
        });
    };
    bind(CreateAction, &TMainForm::CreateActionExecute);
    bind(OpenAction, &TMainForm::OpenActionExecute);
    bind(CloseAction, &TMainForm::CloseActionExecute);
    bind(SaveAction, &TMainForm::SaveActionExecute);
    bind(SaveAsAction, &TMainForm::SaveAsActionExecute);
    bind(ImportAction, &TMainForm::ImportActionExecute);
    bind(ExportAction, &TMainForm::ExportActionExecute);
    bind(PrintAction, &TMainForm::PrintActionExecute);
    bind(SignListAction, &TMainForm::SignListActionExecute);
    bind(ExitAction, &TMainForm::ExitActionExecute);
    bind(AddFileAction, &TMainForm::AddFileActionExecute);
    bind(DeleteFileAction, &TMainForm::DeleteFileActionExecute, NoFields);
    bind(ClearAction, &TMainForm::ClearActionExecute, NoFields);
    bind(FindAction, &TMainForm::FindActionExecute, NoFields);
    bind(FindNextAction, &TMainForm::FindNextActionExecute, NoFields);
    bind(NextErrorAction, &TMainForm::NextErrorActionExecute, NoFields);
    bind(CalcAction, &TMainForm::CalcActionExecute);
    bind(CalcAllAction, &TMainForm::CalcAllActionExecute);
    bind(CheckAction, &TMainForm::CheckActionExecute);
    bind(CheckAllAction, &TMainForm::CheckAllActionExecute);
    bind(FindNewFilesAction, &TMainForm::FindNewFilesActionExecute);
    bind(HelpAction, &TMainForm::HelpActionExecute, NoFields);
    bind(AboutAction, &TMainForm::AboutActionExecute, NoFields);
    // The description is stored in the list's file: a change the operator types is a change
    // of the list, to be saved or asked about like any other (text the window sets is not).
    connect(DescrEdt, &QLineEdit::textEdited, this, [this] {
        Doc.Modified = true;
        ShowModifiedMark();
    });
    // The help key opens the window's help topic, as the Help command does.
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    helpKey->setObjectName("HelpKey");
    connect(helpKey, &QShortcut::activated, HelpAction, &QAction::trigger);
}

// ---- Work states --------------------------------------------------------------------------

void TMainForm::SetWorkState(TWorkState state) {
    const bool listWasDisabled = WorkState != TWorkState::Ready;
    WorkState = state;
    BreakBtn->setVisible(state == TWorkState::Running);
    ExitBtn->setVisible(state != TWorkState::Running);
    if (state == TWorkState::Running)
        BreakAsked = false;
    else if (state != TWorkState::Busy)
        BreakAsked = true;
    UpdateActions();
    // Disabling the list moved the keyboard focus to the next control (the base directory
    // field); the list gets it back, so that the arrow keys move in it again and a stray key
    // changes no field.
    if (state == TWorkState::Ready && listWasDisabled)
        ListLB->setFocus();
}

void TMainForm::UpdateActions() {
    const bool ready = WorkState == TWorkState::Ready;
    const bool readyOrNoList = ready || WorkState == TWorkState::NoList;
    const bool listCommands = ready && VerList().Count() > 0;
    for (QAction* action : {CreateAction, OpenAction, ExitAction, HelpAction})
        action->setEnabled(readyOrNoList);
    // Shown disabled while there is no last list.
    if (RecentMenu != nullptr)
        RecentMenu->menuAction()->setEnabled(readyOrNoList &&
                                             RecentMenu->actions().front()->isVisible());
    for (QAction* action : {CloseAction, SaveAction, SaveAsAction, ImportAction, ExportAction,
                            PrintAction, AddFileAction, SignListAction})
        action->setEnabled(ready);
    for (QAction* action : {ClearAction, DeleteFileAction, CheckAction, CheckAllAction, CalcAction,
                            CalcAllAction, FindAction, FindNewFilesAction})
        action->setEnabled(listCommands);
    for (QWidget* control :
         {static_cast<QWidget*>(ListLB), static_cast<QWidget*>(DirEdt),
          static_cast<QWidget*>(BaseLbl), static_cast<QWidget*>(DescrEdt),
          static_cast<QWidget*>(UserLbl), static_cast<QWidget*>(CreationDateLbl),
          static_cast<QWidget*>(DateLbl), static_cast<QWidget*>(FileCountLbl),
          static_cast<QWidget*>(CheckedCountLbl), static_cast<QWidget*>(ErrorCountLbl)})
        control->setEnabled(ready);
    DirBrowseBtn->setEnabled(ready);
    FindNextAction->setEnabled(listCommands);
    NextErrorAction->setEnabled(listCommands);
    AboutAction->setEnabled(true);
    ShowModifiedMark();
}

void TMainForm::EndAfterRun() {
    const TRunOptions& options = Options;
    if (!options.CloseAfterRun)
        return;
    if (options.TimeoutSeconds == 0) {
        RequestEnd();
    } else {
        Timer->setInterval(options.TimeoutSeconds * 1000);
        Timer->start();
    }
}

void TMainForm::ExitActionExecute() {
    close();
}

void TMainForm::FormCloseQuery(bool& canClose) {
    // The close box, too, leaves the focus in a field: what it holds is saved with the list.
    canClose = TakeFieldTexts() && MaySetListAside();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Once the program is ending on request nothing more is asked.
    if (EndRequestedFlag) {
        event->accept();
        return;
    }
    // Closed while a command runs: the command stops as after a break (a file being hashed is
    // left as it was) and completes; then the window closes the usual way, asking to save a
    // changed list (CloseWhenIdle).
    if (WorkState == TWorkState::Running) {
        BreakAsked = true;
        CloseAfterCommand = true;
        event->ignore();
        return;
    }
    bool canClose = false;
    RunCommand([this, &canClose] {
        bool answer = true;
        FormCloseQuery(answer);
        canClose = answer;
    });
    if (!canClose) {
        event->ignore();
        return;
    }
    StoreWindowPlace();
    event->accept();
}

void TMainForm::CloseWhenIdle() {
    if (!CloseAfterCommand || WorkState == TWorkState::Running || WorkState == TWorkState::Busy)
        return;
    CloseAfterCommand = false;
    // After the command has returned all the way, not inside it.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// ---- Ending the program -------------------------------------------------------------------

void TMainForm::RequestEnd() {
    EndRequestedFlag = true;
    ShowWindowOnStart = false;
    CloseDialogsForEnd();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible())
            dialog->reject();
    }
    EndLoopTimer->start();
}

void TMainForm::TimerTimer() {
    RequestEnd();
}

// ---- Break, resize, help, About -------------------------------------------------------------

void TMainForm::BreakBtnClick() {
    RequestBreak();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            EscapeKey(watched, type == QEvent::KeyPress);
        if (watched == ListLB && type == QEvent::KeyPress)
            return ListLBKeyDown(static_cast<QKeyEvent*>(event));
    } else if (type == QEvent::Resize && watched == Panel2) {
        FormResize();
    } else if (type == QEvent::Resize && watched == ToolArea) {
        FitToolArea();
    } else if (type == QEvent::FocusOut && WorkState == TWorkState::Ready) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving a field for another control of the window, not for a menu or another
        // window.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            if (watched == DirEdt)
                QMetaObject::invokeMethod(
                    this, [this] { RunCommand([this] { DirEdt1Exit(); }); }, Qt::QueuedConnection);
            else if (watched == DescrEdt)
                RunCommand([this] { DescrEdtExit(); }); // no failure may escape an event
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

// The tool panel's area is as wide as the panel, and as its scroll bar too when the window is
// too short for every button.
void TMainForm::FitToolArea() {
    const bool scrolls = ToolPanel->minimumSizeHint().height() > ToolArea->height();
    const int bar = scrolls ? ToolArea->verticalScrollBar()->sizeHint().width() : 0;
    ToolArea->setFixedWidth(ToolPanel->minimumWidth() + bar);
}

void TMainForm::FormResize() {
    Gauge->setGeometry(1, 1, Panel2->width() - 1, Panel2->height() - 2);
}

void TMainForm::HelpActionExecute() {
    ShowHelpTopic(this, FindHelpFile(Options.ProgramDir), "10");
}

void TMainForm::AboutActionExecute() {
    if (WorkState == TWorkState::Running || WorkState == TWorkState::Busy)
        ShowAboutBeside(this);
    else
        ::AboutActionExecute(this);
}

// ---- Last-resort display --------------------------------------------------------------------

bool TMainForm::RunCommand(const std::function<void()>& command) {
    const TScopeExit closeAfter([this] {
        ShowModifiedMark();
        CloseWhenIdle();
    });
    try {
        command();
        return true;
    } catch (const std::exception& failure) {
        RecoverFromFailure(failure.what());
    } catch (...) {
        RecoverFromFailure("Неизвестная ошибка"_cp);
    }
    return false;
}

void TMainForm::RecoverFromFailure(const std::string& message) {
    Gauge->hide();
    if (WorkState == TWorkState::Running || WorkState == TWorkState::Busy)
        SetWorkState(TWorkState::Ready);
    Model->SyncRows();
    UpdateCounters();
    ListLB->viewport()->update();
    DisplayFailure(this, message);
}
