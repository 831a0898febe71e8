// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// bench_responsiveness: how alive the main window stays while Check all hashes one large file,
// offscreen. Measures the longest gap between two turns of the event loop during the whole
// command (a 1 ms timer records every turn), and the time from an Esc pressed part-way
// through the file to the end of the command. Not a test.
//   bench_responsiveness [GiB] [directory]      (default 2 GiB, $TMPDIR or /tmp)
#include "core/verlist.h"
#include "tests/ui/mainform_access.h"
#include "tests/util/run_list.h"
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/msgform.h"
#include "ui/main/filedialogs.h"
#include "ui/main/mainform.h"
#include "util/runoptions.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// `gib` GiB of pseudo-random bytes: the digest cannot take a short cut through them.
void WriteLargeFile(const std::string& path, int gib) {
    std::ofstream out(path, std::ios::binary);
    std::mt19937_64 random(42);
    std::vector<uint64_t> block(1 << 17); // 1 MiB
    for (int mib = 0; mib < gib * 1024; ++mib) {
        for (uint64_t& word : block)
            word = random();
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(block.size() * sizeof(uint64_t)));
    }
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// Every turn of the event loop while a command runs, seen through a 1 ms timer.
class TTurnRecorder {
  public:
    TTurnRecorder() {
        Timer.setInterval(1);
        QObject::connect(&Timer, &QTimer::timeout,
                         [this] { Turns.push_back(Clock.nsecsElapsed()); });
    }
    void Start() {
        Turns.clear();
        Clock.start();
        Turns.push_back(0);
        Timer.start();
    }
    // The longest gap between two turns, the end of the command counting as the last.
    double LongestGapMs() {
        Timer.stop();
        Turns.push_back(Clock.nsecsElapsed());
        qint64 longest = 0;
        for (size_t i = 1; i < Turns.size(); ++i)
            longest = std::max(longest, Turns[i] - Turns[i - 1]);
        return static_cast<double>(longest) / 1e6;
    }
    size_t TurnCount() const { return Turns.size(); }

  private:
    QTimer Timer;
    QElapsedTimer Clock;
    std::vector<qint64> Turns;
};

} // namespace

int main(int argc, char** argv) {
    const int gib = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    const char* tmp = std::getenv("TMPDIR");
    std::string base = argc > 2 ? argv[2] : (tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);

    std::string pattern = base + "/bench_responsiveness_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = pattern;
    const std::string large = dir + "/large.bin";
    const std::string vrf = dir + "/large.vrf";
    const TRunOptions options{.ProgramDir = dir + "/"};
    // Dialogs are written to standard error and close at once; the window lets events run
    // whenever a command asks, as the program does with a display.
    SetHeadless(true);
    InstallMessageHooks(DialogSettingsFrom(options));
    SetProcessEventsHook([] { QCoreApplication::processEvents(); });

    std::printf("bench_responsiveness: Check all of one file of %d GiB\n", gib);
    WriteLargeFile(large, gib);
    {
        TVerItemList list(options.ProgramDir);
        auto item = std::make_unique<TVerItem>();
        item->FileName = large;
        list.AddItem(std::move(item));
        CalcWholeList(list);
        if (!list.Write(vrf)) {
            std::fprintf(stderr, "cannot write %s\n", vrf.c_str());
            return 1;
        }
    }

    TMainForm form(options);
    form.show();
    QCoreApplication::processEvents();
    SetFileDialogHook(
        [&](const TFileDialogRequest&) { return QStringList{QString::fromStdString(vrf)}; });
    form.findChild<QAction*>("OpenAction")->trigger();

    TTurnRecorder recorder;
    QElapsedTimer whole;
    recorder.Start();
    whole.start();
    form.findChild<QAction*>("CheckAllAction")->trigger();
    const double gap = recorder.LongestGapMs();
    std::printf("  Check all, whole file:             %8.0f ms, %zu event-loop turns\n",
                static_cast<double>(whole.nsecsElapsed()) / 1e6, recorder.TurnCount());
    std::printf("  longest gap between two turns:     %8.1f ms   (bar: <= 50 ms)\n", gap);

    // Esc a third of the way through, as an operator presses it.
    double escapeToEnd = 0;
    QElapsedTimer sinceEscape;
    QTimer escape;
    escape.setSingleShot(true);
    escape.setInterval(static_cast<int>(whole.nsecsElapsed() / 3'000'000));
    QObject::connect(&escape, &QTimer::timeout, [&] {
        sinceEscape.start();
        QCoreApplication::postEvent(
            &form, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    escape.start();
    Access(form).Document().List().Items(0).Checked = false;
    form.findChild<QAction*>("CheckAllAction")->trigger();
    escapeToEnd = static_cast<double>(sinceEscape.nsecsElapsed()) / 1e6;
    std::printf("  Esc after %4d ms to the command's end: %5.1f ms   (bar: <= 100 ms)\n",
                escape.interval(), escapeToEnd);
    std::printf("  entry after the break: %s\n", Access(form).Document().List().Items(0).Checked
                                                     ? "checked (NOT left as it was)"
                                                     : "left as it was");
    std::filesystem::remove_all(dir);
    return 0;
}
