// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The main window: the open verification list, its commands, work states and views.
// The commands live in one source file per concern (mainform_*.cpp).
#include "core/check.h"
#include "core/newfiles.h"
#include "core/verlist.h"
#include "util/runoptions.h"
#include "util/syspath.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QProgressBar;
class QScrollArea;
class QStatusBar;
class QTimer;
class QToolButton;
class TFileListModel;
class TFindDialog;
class TLongRun;
struct TSkippedNames;

// Work states of the window.
enum class TWorkState {
    NoList,  // no list open: only Create, Open, Exit, Help, About
    Ready,   // a list is open and nothing runs
    Running, // an interruptible operation runs (break button shown)
    Busy,    // a verification file is being read or written
};

// The open verification list and what the window knows of it.
struct TDocument {
    explicit TDocument(const std::string& programDir)
        : ListPtr(std::make_unique<TVerItemList>(programDir)) {}
    // There is always a list: an empty one while none is open.
    TVerItemList& List() { return *ListPtr; }
    const TVerItemList& List() const { return *ListPtr; }

    std::unique_ptr<TVerItemList> ListPtr;
    std::string FileName;  // CP1251; empty while the list has no file
    bool Modified = false; // unsaved changes of the entries or their hash values
    // The last check of all files; its summary is formed from it and from the entries.
    TCheckReport CheckReport;
};

// The add dialog's remembered choices.
struct TAddSettings {
    bool Absolute = true;
    bool Files = true;
    bool SubDirs = false;
    std::string Masks = "*.*";
    std::string LastDir;
};

// How SaveList goes about saving the list.
struct TSaveOptions {
    bool AskFirst = false;    // ask "save?" first; No lets the caller go on without saving,
                              // Cancel stops it
    bool ChooseName = false;  // ask for a file name even when the list has one (Save as)
    bool StayBusy = false;    // after a save the caller goes on to replace the list: stay busy
    bool OfferSigning = true; // offer to sign again when a signature lies beside the list
};

// How the last-resort display shows a failure no command caught (CP1251 text). Tests
// replace it; an empty hook restores the message box.
using TErrorDisplayHook = std::function<void(const std::string&)>;
void SetErrorDisplayHook(TErrorDisplayHook hook);

class TMainForm : public QMainWindow {
    Q_OBJECT
  public:
    // The window acts on the run options it is given: the /f list, the /i import, /c and /t.
    explicit TMainForm(TRunOptions options, QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- What the start-up and the window's own helpers read and ask -----------------------
    // False when the start-up asked to keep the window hidden (unattended check).
    bool ShowOnStart() const { return ShowWindowOnStart; }
    // The code the program ends with, as the window's runs have left it.
    TExitCode ExitCode() const { return Exit; }
    // Names the open verification file.
    bool IsCurrentVrfFile(const std::string& path) const;

    // Shows a list an unattended check (/v /e) found failed, read from `fileName` (CP1251):
    // its rows and counters as the check left them, then the summary, as after Check all.
    // The program ends with the check's exit code.
    void ShowFailedCheck(std::unique_ptr<TVerItemList> list, const std::string& fileName,
                         TCheckReport report, TExitCode exitCode);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Files, a folder or a list dropped on the window (mainform_drop.cpp).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    friend class TLongRun;
    // What tests read and arrange (tests/ui/mainform_access.h).
    friend class TMainFormAccess;
    class TWindowRun;

    TVerItemList& VerList() { return Doc.List(); }
    const TVerItemList& VerList() const { return Doc.List(); }

    // ---- Building the window (mainform_layout.cpp) ---------------------------------------
    void FormCreate();
    void CreateActions();
    void CreateMenus();
    void CreateLayout();
    QWidget* CreateTopStrip();
    QWidget* CreateToolPanel();
    void FitToolButtons();
    void FitToolArea();
    // The default size (wide enough for a whole hash in the status line), fitted to the screen
    // and centred on it.
    void PlaceOnScreen();
    QWidget* CreateMainArea();
    void ConnectActions();

    // ---- Work state and lifecycle (mainform_lifecycle.cpp) ---------------------------------
    void SetWorkState(TWorkState state);
    // The single place that decides which commands and controls are enabled, from the
    // work state and the number of entries.
    void UpdateActions();
    // Runs a command through the last-resort display: any exception is shown, and the
    // cursor, the progress bar and the ready (or no-list) state are restored.
    // Returns false when the command failed that way.
    bool RunCommand(const std::function<void()>& command);
    // A close asked for while a command ran: the window closes once the command is over.
    void CloseWhenIdle();
    // After a failure no command caught.
    void RecoverFromFailure(const std::string& message);
    // The question asked before the window closes: false when the operator cancelled.
    void FormCloseQuery(bool& canClose);
    // Ends the program with the exit code it holds: open dialogs close as if cancelled,
    // later ones do not wait, the close question is not asked.
    void RequestEnd();
    // After an unattended run (/c): ends at once, or after the time-out (/t).
    void EndAfterRun();
    void ExitActionExecute();
    void HelpActionExecute();
    void AboutActionExecute();
    void BreakBtnClick();
    // Esc breaks a run only when it is meant for this window (mainform_layout.cpp).
    void EscapeKey(QObject* watched, bool pressed);
    // The operator asked to stop the running command.
    void RequestBreak();
    void TimerTimer();
    void FormResize();

    // ---- The document (mainform_document.cpp) ---------------------------------------------
    void SetCaptionFor(const std::string& vrfFileName);
    void NewList();
    void StoreDescription();
    // True when the caller may go on: saved, answered No to "save?", or nothing to save;
    // false after Cancel, a refusal or a failed write.
    bool SaveList(TSaveOptions options);
    // Saves a changed list after asking; false when the caller must not go on.
    bool MaySetListAside();
    // The file chosen in the save dialog (CP1251), or empty when cancelled.
    std::string ChooseSaveFile(bool saveAs);
    // Where the open dialog starts: the folder of the current list, when it has a file, else
    // where the last import of this run was read, else where the last list was opened from.
    QString DialogStartDir() const;
    // Opens the list file (CP1251) as Open does, after the open list was set aside.
    void OpenListFile(const std::string& fileName);
    void CreateActionExecute();
    void OpenActionExecute();
    void SaveActionExecute();
    void SaveAsActionExecute();
    void CloseActionExecute();

    // ---- The start-up actions (mainform_startup.cpp), run at the end of FormCreate ----------
    void RunStartupActions();
    // Opens the /f file with the /d base directory; false when it could not be opened at all
    // (reported).
    bool OpenStartupList();

    // ---- List view and status (mainform_listview.cpp) ------------------------------------
    // Shows the list's header fields, rows and counters.
    void ShowList();
    // Shows the list's header fields: the base directory, the description, the creation date.
    void ShowListFields();
    void UpdateCounters();
    // Index of the current row (the focus mark, apart from the selection), or -1.
    int CurrentRow() const;
    std::string StatusText() const;              // CP1251
    void SetStatusText(const std::string& text); // CP1251
    void SetupListView();
    bool ListLBKeyDown(QKeyEvent* event);
    void ShowFilesPopup(const QPoint& position);
    void ShowItemStatus();
    void ListLBClick();
    // Takes the typed base directory into the list; false when it names no directory (the
    // operator has been told, and the field shows the program's directory again).
    bool DirEdt1Exit();
    void DirEdtButtonClick();
    void DescrEdtExit();
    // What is typed in the base-directory and description fields, taken as on leaving them:
    // a command started from a tool button, a shortcut or a menu leaves the focus in the field.
    // False when the typed base directory was refused: the command then does not run.
    bool TakeFieldTexts();
    // Puts the list's description in its field: whole and editable, or, when it is too long
    // for a line edit, in part and read-only.
    void ShowDescription(const std::string& description);
    // Makes the last row the current one (the selection stays as it is), shown and focused.
    void FocusLastRow();

    // ---- Calculate and check (mainform_calccheck.cpp) --------------------------------------
    void CalcActionExecute();
    void CalcAllActionExecute();
    void CheckActionExecute();
    void CheckAllActionExecute();
    // The rows a Calculate or Check runs on: the selected rows when two or more are selected,
    // else the current row alone.
    std::vector<int> CommandRows() const;
    // The result text in the status line; after a break it says so, also in an error dialog.
    void ShowResult(std::string_view format, int count, int errors, bool interrupted);
    // Draws every row again after entries' states changed.
    void RepaintRows();
    void EndWithResult(TLongRun& run, std::string_view format, int count);
    // Returns true when the program was told to end: the command then stops.
    bool FinishCheckUnderClose(bool passed);
    // The paths a search for new files never counts: the open list's file and the log.
    std::vector<std::string> NotNewFiles() const;
    TNewFilesResult SearchNewFiles(TLongRun& run, TEntryStates states);
    void FindNewFilesActionExecute();
    // Appends the files under their list names, marks the list modified and selects them.
    void AppendNewFiles(const std::vector<TNewFile>& files);
    // The summary of the last check of all files (CheckReport): a message when it passed, else
    // its error lines under a head.
    void ShowCheckSummary();

    // ---- Adding (mainform_adding.cpp) ------------------------------------------------------
    void AddFileActionExecute();
    // The add dialog; a folder dropped on the window (CP1251) is filled in and is where the
    // files are then taken from.
    bool RunAddForm(const std::string& droppedFolder = {});
    bool PickCandidates(std::vector<std::string>& candidates, TSkippedNames& skipped);
    bool CollectCandidates(std::vector<std::string>& candidates, TSkippedNames& skipped);
    void AddCandidates(TLongRun& run, const std::vector<std::string>& candidates);
    void EndAdding(TLongRun& run, int rowsBefore);
    using TCollect = std::function<bool(std::vector<std::string>&, TSkippedNames&)>;
    void CollectAndAdd(TSkippedNames& skipped, const TCollect& collect);
    // Adds the files (UTF-8 paths) as chosen in the add command's file dialog.
    void AddChosenFiles(const QStringList& files);
    // The chosen names as CP1251 candidates; names CP1251 cannot hold are skipped.
    static void TakeChosenFiles(const QStringList& chosen, std::vector<std::string>& candidates,
                                TSkippedNames& skipped);
    // Where the add command's dialogs start: a dropped folder, else the folder files were last
    // added from, else the list's folder, else the home folder.
    QString AddStartDir() const;
    // The folder an add dialog's files are taken from when it was dropped (CP1251).
    std::string DroppedFolder;
    // Names that CP1251 cannot hold are never stored mangled: they are named in one dialog.
    static void ReportUnrepresentableNames(const std::vector<TSysPath>& skipped);

    // ---- Editing and finding (mainform_editing.cpp) ----------------------------------------
    void DeleteFileActionExecute();
    void ClearActionExecute();
    void FindActionExecute();
    void FindDlgFind(); // the find dialog's "find next"

    // ---- What the window remembers (mainform_settings.cpp) -----------------------------------
    // The last lists, under Open in the File menu.
    void CreateRecentMenu();
    void UpdateRecentMenu();
    void OpenRecentList(int index);
    // The place the window had when it was last closed, fitted to the screen.
    void RestoreWindowPlace();
    void StoreWindowPlace();
    // The open list becomes the newest of the last lists.
    void RememberList();
    // False in a run that ends by itself: it changes nothing the window remembers.
    bool RemembersWork() const;
    // The base directory is remembered for the list's file; when the list has a file.
    void RememberBaseDir();
    // The remembered base directory of the list's file, when there is one.
    void RestoreBaseDir();
    // The folder of the list's file, when it has one.
    QString ListFolder() const;

    // ---- What the operator sees and types (mainform_look.cpp) ------------------------------
    // The shortcuts of the find dialog, the tab order and the access keys in any layout.
    void SetupKeyboard();
    // Find next: the find dialog's search again, or the find dialog when it has nothing to
    // search for yet.
    void FindNextActionExecute();
    // The current row moves to the next failed row, wrapping once around the list.
    void NextErrorActionExecute();
    // The title bar marks a list with unsaved changes.
    void ShowModifiedMark();

    // ---- Import and export (mainform_importexport.cpp) ------------------------------------
    void ImportActionExecute();
    void ExportActionExecute();
    // The unattended import of the /i list: read, calculate, save, exit code.
    void ImportAndCalc();

    // ---- Signing (mainform_signing.cpp) ----------------------------------------------------
    void SignListActionExecute();
    // Asks for the private key and signs the saved list; false when it was not signed (the
    // operator has been told why, or cancelled).
    bool SignSavedList();
    // Signs the saved list with the private key in `keyFile` (CP1251), asking for its
    // passphrase where it has one; false when it was not signed (told, or cancelled).
    bool SignSavedListWith(const std::string& keyFile);
    // After a save: a signature beside the list no longer matches it; offers to sign again.
    void OfferSigningAfterSave();

    // ---- Report (mainform_report.cpp) ------------------------------------------------------
    void PrintActionExecute();

    // ---- The document and the window's state -------------------------------------------------
    TRunOptions Options;
    TExitCode Exit = TExitCode::Ok;
    TDocument Doc;
    TAddSettings Adding;
    // Where the next open or import dialog starts (CP1251): the directory of the last
    // imported file, empty for the current directory.
    std::string OpenDlgStartDir;
    TWorkState WorkState = TWorkState::NoList;
    bool BreakAsked = false;     // the operator asked to stop the running operation
    bool EscPressedHere = false; // the last press of Esc went to this window
    bool ShowWindowOnStart = true;
    bool EndRequestedFlag = false;
    bool CloseAfterCommand = false;  // the window was closed while a command ran
    bool DescriptionEditable = true; // false while the field shows the description in part
    std::string StatusLine;          // the status line's text as written (CP1251)

    // ---- Actions -------------------------------------------------------------------------
    QAction* CreateAction = nullptr;
    QAction* OpenAction = nullptr;
    QAction* CloseAction = nullptr;
    QAction* SaveAction = nullptr;
    QAction* SaveAsAction = nullptr;
    QAction* ImportAction = nullptr;
    QAction* ExportAction = nullptr;
    QAction* PrintAction = nullptr;
    QAction* SignListAction = nullptr;
    QAction* ExitAction = nullptr;
    QAction* AddFileAction = nullptr;
    QAction* DeleteFileAction = nullptr;
    QAction* ClearAction = nullptr;
    QAction* FindAction = nullptr;
    QAction* FindNextAction = nullptr;
    QAction* NextErrorAction = nullptr;
    QAction* CalcAction = nullptr;
    QAction* CalcAllAction = nullptr;
    QAction* CheckAction = nullptr;
    QAction* CheckAllAction = nullptr;
    QAction* FindNewFilesAction = nullptr;
    QAction* HelpAction = nullptr;
    QAction* AboutAction = nullptr;
    QMenu* RecentMenu = nullptr; // the last lists, one action each (RecentListAction1 to 8)

    // ---- Components ----------------------------------------------------------------------
    QFrame* Panel1 = nullptr; // top strip
    QLabel* BaseLbl = nullptr;
    QLineEdit* DirEdt = nullptr;
    QAction* DirEdtButton = nullptr;     // the browse command of DirEdt
    QToolButton* DirBrowseBtn = nullptr; // its button at DirEdt's right
    QFrame* ToolPanel = nullptr;
    QScrollArea* ToolArea = nullptr; // holds ToolPanel
    QWidget* RightPanel = nullptr;
    QFrame* InfoPanel = nullptr;
    QLabel* UserLbl = nullptr;
    QLineEdit* DescrEdt = nullptr;
    QLabel* DateLbl = nullptr;
    QLabel* CreationDateLbl = nullptr;
    QWidget* ListPanel = nullptr;
    QFrame* Panel2 = nullptr; // counter strip
    QLabel* FileCountLbl = nullptr;
    QLabel* CheckedCountLbl = nullptr;
    QLabel* ErrorCountLbl = nullptr;
    QListView* ListLB = nullptr;
    QMenu* FilesPopup = nullptr;
    QStatusBar* InfoSB = nullptr;
    QLabel* InfoSBText = nullptr; // the status line's one panel
    QProgressBar* Gauge = nullptr;
    QToolButton* BreakBtn = nullptr;
    QToolButton* ExitBtn = nullptr;
    QTimer* Timer = nullptr; // the end timer
    // The find dialog: created at the first Find, then kept for the window's life.
    TFindDialog* FindDlg = nullptr;
    TFileListModel* Model = nullptr;
    QTimer* EndLoopTimer = nullptr;
};
