#include "app/startup.h"

#include "app/cmdline.h"
#include "app/display.h"
#include "app/runoutput.h"
#include "app/unattended.h"
#include "ui/dialogs/desktop.h"
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/msgform.h"
#include "ui/dialogs/qtexts.h"
#include "ui/main/mainform.h"
#include "util/ansi.h"
#include "util/ansitext.h"
#include "util/console.h"
#include "util/cp1251.h"
#include "util/files.h"

#include <QApplication>
#include <QThreadPool>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kCannotOpenDisplay = Cp1251Text<"не удается открыть дисплей ">;
constexpr std::string_view kRunningWithoutDisplay = Cp1251Text<"; запуск без дисплея">;

// Empties the log at start, in place: it is never deleted, so that a link stays a link and
// the file keeps its owner and mode. A device node (such as /dev/null) is left as it is; a
// FIFO or any other kind of file is refused. `found` is the log as it was looked at: the file
// emptied must be that very one.
bool emptyInPlace(const TFolderEntry& log, const struct stat& found) {
    if (S_ISCHR(found.st_mode) || S_ISBLK(found.st_mode))
        return true;
    if (!S_ISREG(found.st_mode))
        return false;
    TFd fd = log.Open(O_WRONLY | O_NOCTTY);
    struct stat opened {};
    return fd.Get() >= 0 && ::fstat(fd.Get(), &opened) == 0 && opened.st_dev == found.st_dev &&
           opened.st_ino == found.st_ino && ::ftruncate(fd.Get(), 0) == 0 && fd.Close();
}

// Creates the log empty when `create` and it does not exist, and empties it when `clear`.
// Nothing is opened for reading or writing before its kind is known (opening some devices
// has effects), and nothing blocks, so that nothing can hold the start.
bool prepareLog(const TFolderEntry& log, bool create, bool clear) {
    TFd found = log.Open(O_PATH);
    if (found.Get() < 0 && errno == ENOENT) {
        if (!create)
            return true; // a log that is not there has nothing to empty
        found = log.Open(O_WRONLY | O_CREAT | O_NOCTTY, 0644);
    }
    struct stat st {};
    if (found.Get() < 0 || ::fstat(found.Get(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode))
        return !create; // the default log's first entry tells
    return (!clear || emptyInPlace(log, st)) && found.Close();
}

// Without a display, standard error carries the program's dialogs; Qt's own chatter
// (such as a missing runtime directory) would only confuse a scheduled job's mail.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "quelt: %s\n", message.toLocal8Bit().constData());
}

// Without a display no operator can press a key, so the long loops need not poll the
// event queue per entry: every 20 ms keeps timers running at a fraction of the cost.
void processEventsNowAndThen() {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point last;
    const Clock::time_point now = Clock::now();
    if (now - last >= std::chrono::milliseconds(20)) {
        last = now;
        QCoreApplication::processEvents();
    }
}

void printUtf8(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace

bool DecideHeadless() {
    const TDisplayChoice display = ChooseDisplay();
    if (!display.Unopened.empty())
        std::fprintf(stderr, "quelt: %s%s%s\n", Utf8(kCannotOpenDisplay).c_str(),
                     display.Unopened.c_str(), Utf8(kRunningWithoutDisplay).c_str());
    return display.Headless;
}

bool PrepareLogFile(TRunOptions& options, std::string& failedFile) {
    if (!options.LogEnabled)
        return true;
    // The default log is created by its first entry; a named one must be creatable now.
    const bool named = !options.LogFileName.empty();
    if (!named)
        options.LogFileName = options.ProgramDir + "quelt.log";
    const std::string& log = options.LogFileName;
    // The log is decided once and used through the folder that was looked at, so that a link
    // another user plants or swaps in cannot choose the file this run writes.
    const std::optional<TFolderEntry> place =
        WritePlace(Cp1251ToUtf8(log), TDanglingLink::CreateTarget);
    const bool prepared = place && prepareLog(*place, named, options.ClearLog);
    if (!prepared)
        failedFile = log;
    return prepared;
}

namespace {

// Qt, started only where something is to be drawn: the main window, or a dialog on a display.
// An unattended run without a display never starts it, nor loads a platform plugin.
class TQtStart {
  public:
    TQtStart(int& argc, char** argv, bool headless) : Argc(argc), Argv(argv), Headless(headless) {}

    // Starts Qt once; the dialogs read the log and the time-out of these run options.
    void Start(const TRunOptions& options) {
        if (Application) {
            SetDialogSettings(DialogSettingsFrom(options));
            return;
        }
        if (Headless) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            qInstallMessageHandler(&quietQtMessages);
        }
        Application = std::make_unique<QApplication>(Argc, Argv);
        if (Headless) {
            // Qt paints with helper threads of this pool and waits for each of them: a thread
            // the system refuses (a process limit) would hold the run for ever. One thread is
            // enough for what nobody sees.
            QThreadPool::globalInstance()->setMaxThreadCount(1);
        }
        InstallRussianQtTexts(*Application);
        SetHeadless(Headless);
        InstallMessageHooks(DialogSettingsFrom(options));
        SetProcessEventsHook(Headless
                                 ? ProcessEventsHook(&processEventsNowAndThen)
                                 : ProcessEventsHook([] { QCoreApplication::processEvents(); }));
    }

    // The main window with the /f list or the /i import in it, as the switches ask.
    TExitCode RunWindow(const TRunOptions& options) {
        Start(options);
        auto mainForm = std::make_unique<TMainForm>(options);
        if (Headless)
            return mainForm->ExitCode(); // nobody to wait for: the start-up actions are done
        if (mainForm->ShowOnStart())
            mainForm->show();
        Application->exec();
        return mainForm->ExitCode();
    }

    // The window with a list an unattended check found failed, until the operator closes it.
    TExitCode ShowFailedCheck(const TRunOptions& options, TUnattendedCheck run) {
        TRunOptions windowOptions = options;
        windowOptions.HiddenCheck = false;
        windowOptions.CheckFileOption.clear(); // opened already
        Start(windowOptions);
        auto mainForm = std::make_unique<TMainForm>(windowOptions);
        mainForm->ShowFailedCheck(std::move(run.List), options.CheckFileOption,
                                  std::move(run.Report), run.ExitCode);
        if (mainForm->ShowOnStart())
            mainForm->show();
        Application->exec();
        return mainForm->ExitCode();
    }

    bool IsHeadless() const { return Headless; }

  private:
    int& Argc;
    char** Argv;
    const bool Headless;
    std::unique_ptr<QApplication> Application;
};

// An unattended run's dialogs on a display: the program's own.
class TDialogOutput final : public TRunOutput {
  public:
    TDialogOutput(TQtStart& qt, const TRunOptions& options)
        : EndsAtOnce(options.TimeoutSeconds == 0) {
        qt.Start(options);
    }

    void ShowErr(const std::string& text) override { ::ShowErr(text); }
    void ShowMsgLines(const TLineSource& lines) override { ::ShowMsgLines(lines); }
    void ShowErrLines(const TLineSource& lines) override { ::ShowErrLines(lines); }
    void EndOfRun() override {
        if (EndsAtOnce)
            CloseDialogsForEnd();
    }

  private:
    const bool EndsAtOnce;
};

// Standard error and the log without a display, the dialogs with one.
std::unique_ptr<TRunOutput> OutputFor(TQtStart& qt, const TRunOptions& options) {
    if (qt.IsHeadless())
        return std::make_unique<TConsoleOutput>(options.LogEnabled, options.LogFileName);
    return std::make_unique<TDialogOutput>(qt, options);
}

// Shows a start-up error. When the log named earlier on the line cannot be written, the
// error is still shown (without the log) and the log failure is told on standard error.
void showStartupError(const std::string& message, TRunOptions options, TQtStart& qt) {
    try {
        OutputFor(qt, options)->ShowErr(message);
    } catch (const EFileError& failure) {
        std::fprintf(stderr, "quelt: %s\n", Utf8(failure.what()).c_str());
        options.LogEnabled = false;
        OutputFor(qt, options)->ShowErr(message);
    }
}

// A warning that is never logged: the log itself could not be prepared.
void showWarning(const std::string& text, const TRunOptions& options, TQtStart& qt) {
    if (qt.IsHeadless()) {
        ConsoleShowUnlogged("Предупреждение"_cp, text);
        return;
    }
    qt.Start(options);
    ShowPlatformWarning(text);
}

} // namespace

TExitCode RunQuelt(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::string programDir = ExecutableDir();
    TCommandLine commandLine = ParseCommandLine(args, programDir);
    if (commandLine.Info == TInfoRequest::Help) {
        printUtf8(UsageText());
        return TExitCode::Ok;
    }
    if (commandLine.Info == TInfoRequest::Version) {
        printUtf8(std::string(kProgramVersion) + "\n");
        return TExitCode::Ok;
    }

    TQtStart qt(argc, argv, DecideHeadless());
    TRunOptions options = commandLine.Options;
    if (commandLine.Error) {
        // An earlier /l without a name logs the error to the default file.
        if (options.LogEnabled && options.LogFileName.empty())
            options.LogFileName = programDir + "quelt.log";
        showStartupError(commandLine.Error->Message, options, qt);
        return commandLine.Error->ExitCode;
    }

    std::string failedLog;
    if (!PrepareLogFile(options, failedLog)) {
        options.LogEnabled = false;
        showWarning("Ошибка открытия(создания) файла журнала: "_cp + failedLog, options, qt);
        return TExitCode::StartStopped;
    }

    switch (StartKindOf(options)) {
    case TStartKind::UnattendedCheck: {
        TUnattendedCheck run =
            RunUnattendedCheck(options, qt.IsHeadless(), *OutputFor(qt, options));
        if (!run.ShowWindow)
            return run.ExitCode;
        return qt.ShowFailedCheck(options, std::move(run));
    }
    case TStartKind::UnattendedImport:
        return RunUnattendedImport(options, *OutputFor(qt, options));
    case TStartKind::Window:
        break;
    }
    return qt.RunWindow(options);
}
