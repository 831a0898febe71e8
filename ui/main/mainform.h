#pragma once
// The main window: the open verification list, its commands, work states and views.
// The commands live in one source file per concern (mainform_*.cpp).
#include "core/verlist.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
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

// Work states of the window.
inline constexpr int wsNoList = 0;  // no list open: only Create, Open, Exit, Help, About
inline constexpr int wsReady = 1;   // a list is open and nothing runs
inline constexpr int wsRunning = 2; // an interruptible operation runs (break button shown)
inline constexpr int wsBusy = 3;    // a verification file is being read or written

// How the last-resort display shows a failure no command caught (CP1251 text). Tests
// replace it; an empty hook restores the message box.
using TErrorDisplayHook = std::function<void(const std::string&)>;
void SetErrorDisplayHook(TErrorDisplayHook hook);

class TMainForm : public QMainWindow {
    Q_OBJECT
  public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- The document ----------------------------------------------------------------
    // There is always a list: an empty one while none is open.
    TVerItemList& VerList() { return *VerListPtr; }
    std::string VrfFileName;              // CP1251; empty while the list has no file
    bool Modified = false;                // unsaved changes of the entries or their hash values
    std::vector<std::string> CheckErrors; // failure lines of the last check of all files
    // Where the next open or import dialog starts (CP1251): the directory of the last
    // imported file, empty for the current directory.
    std::string OpenDlgStartDir;

    // The add dialog's remembered choices.
    bool AddAbsolute = true;
    bool AddFiles = true;
    bool AddSubDirs = false;
    std::string AddMasks = "*.*";
    std::string AddLastDir;

    // ---- Work state ------------------------------------------------------------------
    int WorkState = wsNoList;
    bool BreakRequested = false; // the operator asked to stop the running operation
    // False when the start-up asked to keep the window hidden (unattended check).
    bool ShowOnStart = true;

    void SetWorkState(int state);
    // The single place that decides which commands and controls are enabled, from the
    // work state and the number of entries.
    void UpdateActions();

    // ---- Document lifecycle (mainform_lifecycle.cpp) -----------------------------------
    void NewList();
    void ShowList();
    void StoreDescription();
    // True when the caller may go on: saved, answered No to "save?", or nothing to save.
    bool SaveList(bool askFirst, bool saveAs, bool keepLocked);
    // Ends the program with the exit code it holds: open dialogs close as if cancelled,
    // later ones do not wait, the close question is not asked.
    void RequestEnd();
    bool EndRequested() const { return EndRequestedFlag; }
    void SetCaptionFor(const std::string& vrfFileName);

    void CreateActionExecute();
    void OpenActionExecute();
    void SaveActionExecute();
    void SaveAsActionExecute();
    void CloseActionExecute();
    void ExitActionExecute();
    void HelpActionExecute();
    void AboutActionExecute();
    void BreakBtnClick();
    void TimerTimer();
    void FormCloseQuery(bool& canClose);
    void FormResize();

    // The unattended start (mainform_startup.cpp), run at the end of FormCreate.
    void RunStartupActions();

    // ---- List view and status (mainform_listview.cpp) ---------------------------------
    void UpdateCounters();
    void ShowItemStatus();
    void ListLBClick();
    void DirEdt1Exit();
    void DirEdtButtonClick();
    void DescrEdtExit();
    // Puts the list's description in its field: whole and editable, or, when it is too long
    // for a line edit, in part and read-only.
    void ShowDescription(const std::string& description);
    // Index of the current row (the focus mark, apart from the selection), or -1.
    int CurrentRow() const;
    void SetStatusText(const std::string& text); // CP1251
    std::string StatusText() const;              // CP1251
    // The model behind ListLB; its helpers keep the rows aligned with VerList.
    TFileListModel& ListModel() { return *Model; }

    // ---- Commands ------------------------------------------------------------------------
    void CalcActionExecute();       // mainform_calccheck.cpp
    void CalcAllActionExecute();    // mainform_calccheck.cpp
    void CheckActionExecute();      // mainform_calccheck.cpp
    void CheckAllActionExecute();   // mainform_calccheck.cpp
    void AddFileActionExecute();    // mainform_adding.cpp
    void DeleteFileActionExecute(); // mainform_editing.cpp
    void ClearActionExecute();      // mainform_editing.cpp
    void FindActionExecute();       // mainform_editing.cpp
    void ImportActionExecute();     // mainform_importexport.cpp
    void ExportActionExecute();     // mainform_importexport.cpp
    void PrintActionExecute();      // mainform_report.cpp

    // Adding and finding (mainform_adding.cpp, mainform_editing.cpp).
    bool IsCurrentVrfFile(const std::string& path) const; // names the open verification file
    void FindDlgFind();                                   // the find dialog's "find next"

    // The summary of a check of all files: a message when it passed, else the failure
    // lines of CheckErrors under a head (mainform_calccheck.cpp).
    void ShowCheckSummary(bool passed);
    // The unattended import of the /i list: read, calculate, save, exit code
    // (mainform_importexport.cpp).
    void ImportAndCalc();

    // Runs a command through the last-resort display: any exception is shown, and the
    // cursor, the progress bar and the ready (or no-list) state are restored.
    // Returns false when the command failed that way.
    bool RunCommand(const std::function<void()>& command);

    // ---- Actions -------------------------------------------------------------------------
    QAction* CreateAction = nullptr;
    QAction* OpenAction = nullptr;
    QAction* CloseAction = nullptr;
    QAction* SaveAction = nullptr;
    QAction* SaveAsAction = nullptr;
    QAction* ImportAction = nullptr;
    QAction* ExportAction = nullptr;
    QAction* PrintAction = nullptr;
    QAction* ExitAction = nullptr;
    QAction* AddFileAction = nullptr;
    QAction* DeleteFileAction = nullptr;
    QAction* ClearAction = nullptr;
    QAction* FindAction = nullptr;
    QAction* CalcAction = nullptr;
    QAction* CalcAllAction = nullptr;
    QAction* CheckAction = nullptr;
    QAction* CheckAllAction = nullptr;
    QAction* HelpAction = nullptr;
    QAction* AboutAction = nullptr;

    // ---- Components ----------------------------------------------------------------------
    QFrame* Panel1 = nullptr; // top strip
    QLabel* BaseLbl = nullptr;
    QLineEdit* DirEdt = nullptr;
    QAction* DirEdtButton = nullptr; // the browse button at DirEdt's right end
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

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();
    // Building the window (mainform_layout.cpp).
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
    // List view (mainform_listview.cpp).
    void SetupListView();
    bool ListLBKeyDown(QKeyEvent* event);
    void ShowFilesPopup(const QPoint& position);
    // After a failure no command caught.
    void RecoverFromFailure(const std::string& message);
    // The file chosen in the save dialog (CP1251), or empty when cancelled.
    std::string ChooseSaveFile(bool saveAs);
    // Where the open and save dialogs start: the folder of the current list, when it has a
    // file, else where the last import was read.
    QString DialogStartDir() const;

    std::unique_ptr<TVerItemList> VerListPtr;
    TFileListModel* Model = nullptr;
    bool EndRequestedFlag = false;
    bool DescriptionEditable = true; // false while the field shows the description in part
    std::string StatusLine;          // the status line's text as written (CP1251)
    QTimer* EndLoopTimer = nullptr;
};
