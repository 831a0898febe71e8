// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "app/startup.h"

#include "app/cmdline.h"
#include "app/display.h"
#include "app/runoutput.h"
#include "app/unattended.h"
#include "app/windowloader.h"
#include "quelt_version.h"
#include "util/ansitext.h"
#include "util/console.h"
#include "util/cp1251.h"
#include "util/files.h"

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
constexpr std::string_view kNothingWithoutDisplay = Cp1251Text<
    "без дисплея окно не открыть, ничего не сделано; ключи запуска без окна: quelt --help">;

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

void printUtf8(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace

bool DecideHeadless() {
    const TDisplayChoice display = ChooseDisplay();
    if (!display.Unopened.empty())
        std::fprintf(stderr, "quelt: %s%s%s\n", Cp1251ToUtf8(kCannotOpenDisplay).c_str(),
                     display.Unopened.c_str(), Cp1251ToUtf8(kRunningWithoutDisplay).c_str());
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
    const std::optional<TFolderEntry> place = WritePlaceOfName(log, TDanglingLink::CreateTarget);
    const bool prepared = place && prepareLog(*place, named, options.ClearLog);
    if (!prepared)
        failedFile = log;
    return prepared;
}

namespace {

void sayOnStandardError(std::string_view text) {
    std::fprintf(stderr, "quelt: %s\n", Cp1251ToUtf8(text).c_str());
}

// Where an unattended run shows what the window would show: without a display, standard error
// and the log; with one, the window module's dialogs, loaded when the first of them is shown.
// Without the module the run needs no window: it goes on as one without a display.
class TRunOutputChoice final : public TRunOutput {
  public:
    TRunOutputChoice(TWindowModule* window, const TRunOptions& options)
        : Window(window), Options(options) {}

    void ShowErr(const std::string& text) override { Target().ShowErr(text); }
    void ShowMsgLines(const TLineSource& lines) override { Target().ShowMsgLines(lines); }
    void ShowErrLines(const TLineSource& lines) override { Target().ShowErrLines(lines); }
    void EndOfRun() override {
        Ended = true;
        if (Chosen)
            Chosen->EndOfRun();
    }

  private:
    TRunOutput& Target() {
        if (Chosen)
            return *Chosen;
        if (TWindowSession* session = Window != nullptr ? Window->Session() : nullptr)
            Chosen = session->DialogOutput(Options);
        else
            Chosen = std::make_unique<TConsoleOutput>(Options.LogEnabled, Options.LogFileName);
        if (Ended)
            Chosen->EndOfRun();
        return *Chosen;
    }

    TWindowModule* const Window; // null without a display
    const TRunOptions Options;
    std::unique_ptr<TRunOutput> Chosen;
    bool Ended = false;
};

// Shows a start-up error. When the log named earlier on the line cannot be written, the
// error is still shown (without the log) and the log failure is told on standard error.
void showStartupError(const std::string& message, TRunOptions options, TWindowModule* window) {
    try {
        TRunOutputChoice(window, options).ShowErr(message);
    } catch (const EFileError& failure) {
        std::fprintf(stderr, "quelt: %s\n", Cp1251ToUtf8(failure.what()).c_str());
        options.LogEnabled = false;
        TRunOutputChoice(window, options).ShowErr(message);
    }
}

// A warning that is never logged: the log itself could not be prepared.
void showWarning(const std::string& text, const TRunOptions& options, TWindowModule* window) {
    if (TWindowSession* session = window != nullptr ? window->Session() : nullptr) {
        session->ShowWarning(text, options);
        return;
    }
    ConsoleShowUnlogged("Предупреждение"_cp, text);
}

// The main window, when the display and the module are there. Without a display nothing is
// done, and the exit code is the one an empty start gives; without the module the start
// stops.
TExitCode runWindow(const TRunOptions& options, TWindowModule* window) {
    if (window == nullptr) {
        sayOnStandardError(kNothingWithoutDisplay);
        return TExitCode::Ok;
    }
    TWindowSession* session = window->Session();
    if (session == nullptr) {
        sayOnStandardError(window->Problem());
        return TExitCode::StartStopped;
    }
    return session->RunWindow(options);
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
        printUtf8(std::string(kQueltVersion) + "\n");
        return TExitCode::Ok;
    }

    // The window module is for runs on a display only: without one nothing can be shown.
    const bool headless = DecideHeadless();
    TWindowModule module(argc, argv);
    TWindowModule* const window = headless ? nullptr : &module;
    TRunOptions options = commandLine.Options;
    if (commandLine.Error) {
        // An earlier /l without a name logs the error to the default file.
        if (options.LogEnabled && options.LogFileName.empty())
            options.LogFileName = programDir + "quelt.log";
        showStartupError(commandLine.Error->Message, options, window);
        return commandLine.Error->ExitCode;
    }

    std::string failedLog;
    if (!PrepareLogFile(options, failedLog)) {
        options.LogEnabled = false;
        showWarning("Ошибка открытия(создания) файла журнала: "_cp + failedLog, options, window);
        return TExitCode::StartStopped;
    }

    TStartKind kind = StartKindOf(options);
    // Without a display the window's import would end with the import all the same.
    if (headless && kind == TStartKind::Window && !options.ImportFileOption.empty())
        kind = TStartKind::UnattendedImport;
    switch (kind) {
    case TStartKind::UnattendedCheck: {
        // A failed /v /e check is shown in the window where one can be shown; elsewhere its
        // summary is shown as without a display.
        const bool windowShown = window != nullptr && window->Installed();
        TUnattendedCheck run = [&] {
            TRunOutputChoice output(window, options);
            return RunUnattendedCheck(options, !windowShown, output);
        }();
        if (!run.ShowWindow)
            return run.ExitCode;
        TWindowSession* session = window->Session();
        if (session == nullptr) {
            sayOnStandardError(window->Problem());
            return TExitCode::StartStopped;
        }
        return session->ShowFailedCheck(options, std::move(run));
    }
    case TStartKind::UnattendedImport: {
        TRunOutputChoice output(window, options);
        return RunUnattendedImport(options, output);
    }
    case TStartKind::Window:
        break;
    }
    return runWindow(options, window);
}
