// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The main window's creation, work states and document lifecycle: new, open, save, save
// as, close, exit, the close question, the end of the program on request, the break key,
// help and About, and the last-resort display of failures.
#include "core/addname.h"
#include "ui/dialogs/aboutform.h"
#include "ui/dialogs/helpviewer.h"
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/msgform.h"
#include "ui/main/busycursor.h"
#include "ui/main/filedialogs.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/mainform.h"
#include "ui/main/mainform_texts.h"
#include "ui/main/windowsettings.h"
#include "util/ansitext.h"
#include "util/cp1251.h"
#include "util/files.h"
#include "util/log.h"
#include "util/paths.h"
#include "util/runoptions.h"
#include "util/scopeexit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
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
#include <cstdio>
#include <utility>

namespace {

TErrorDisplayHook& errorDisplayHook() {
    static TErrorDisplayHook hook;
    return hook;
}

const char* const kVrfFilter = "Файлы верификации *.vrf|*.vrf";

// Shows a failure no command caught: a message box, or standard error without a display
// or once the program is ending (no dialog may wait then).
void DisplayFailure(QWidget* parent, const std::string& message) {
    if (errorDisplayHook()) {
        errorDisplayHook()(message);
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
    errorDisplayHook() = std::move(hook);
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
