// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// bench_mainform: how long the main window takes to open a large verification list (read +
// show), to paint it, to jump to its end and to select every row. Runs offscreen.
//   bench_mainform [entries]      (default 1,000,000)
#include "core/verlist.h"
#include "tests/ui/mainform_access.h"
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/msgform.h"
#include "ui/main/filedialogs.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/mainform.h"
#include "util/runoptions.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListView>
#include <QScrollBar>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// Runs the step once and converts QElapsedTimer's nanoseconds to milliseconds; for example,
// 2,500,000 ns prints as 2.5 ms.
double Milliseconds(const std::function<void()>& step) {
    QElapsedTimer timer;
    timer.start();
    step();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Pads the label to 52 columns and the value to 10 columns, so every row's figures line up.
void Report(const char* what, double ms) {
    std::printf("  %-52s %10.1f ms\n", what, ms);
}

// A list of `count` entries, a third of them calculated, written as a verification file.
void WriteList(const std::string& programDir, const std::string& path, int count) {
    TVerItemList list(programDir);
    list.Description = "bench";
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<TVerItem>();
        // Groups a thousand names per directory, so entry 12345 becomes
        // /srv/data/archive/12/file-12345.dat; these files need not exist, because only the list
        // file is written and read.
        item->FileName =
            "/srv/data/archive/" + std::to_string(i / 1000) + "/file-" + std::to_string(i) + ".dat";
        // Entries 0, 3, 6 and so on are marked calculated.
        item->Calculated = i % 3 == 0;
        for (size_t b = 0; b < item->Hash.size(); ++b)
            item->Hash[b] = static_cast<uint8_t>(i + b);
        list.AddItem(std::move(item));
    }
    // A failed write ends the process with code 1 before anything is timed.
    if (!list.Write(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    // The count comes from atoi, so a non-numeric argument gives 0 entries.
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    // The platform must be chosen before QApplication is constructed; a value already in the
    // environment is kept.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);

    // mkdtemp rewrites the XXXXXX in place, so pattern then names the directory it created.
    char pattern[] = "/tmp/bench_mainform_XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = pattern;
    const std::string path = dir + "/big.vrf";
    const TRunOptions options{.ProgramDir = dir + "/"};
    // Set before any window exists, so messages raised while opening go through the installed
    // hooks rather than waiting on a person.
    SetHeadless(true);
    InstallMessageHooks(DialogSettingsFrom(options));

    std::printf("bench_mainform: %d entries\n", count);
    Report("writing the verification file (Write)",
           Milliseconds([&] { WriteList(options.ProgramDir, path, count); }));
    std::printf("  file size %.1f MB\n",
                static_cast<double>(std::filesystem::file_size(path)) / 1e6);

    {
        // This reads the file with no window as a baseline; the braces free the list before the
        // next measurement.
        TVerItemList alone(options.ProgramDir);
        Report("Read alone, no events processed", Milliseconds([&] { (void)alone.Read(path); }));
    }
    // The program lets pending events run once per entry while it reads.
    {
        TVerItemList alone(options.ProgramDir);
        Report("Read alone, events processed per entry", Milliseconds([&] {
                   (void)alone.Read(path, [] { QCoreApplication::processEvents(); });
               }));
    }

    TMainForm form(options);
    auto* const listView = form.findChild<QListView*>("ListLB");
    form.show();
    QCoreApplication::processEvents();
    // The open dialog is answered with the written file, so the Open action reads it without
    // asking anyone.
    SetFileDialogHook(
        [&](const TFileDialogRequest&) { return QStringList{QString::fromStdString(path)}; });

    const double open = Milliseconds([&] { form.findChild<QAction*>("OpenAction")->trigger(); });
    Report("Open command (Read + ShowList)", open);
    // The timings below mean nothing unless both the document and the view model hold every entry,
    // so a mismatch ends the run with code 1.
    if (Access(form).Document().List().Count() != count ||
        Access(form).ListModel().rowCount() != count) {
        std::fprintf(stderr, "opened %d entries, %d rows\n", Access(form).Document().List().Count(),
                     Access(form).ListModel().rowCount());
        return 1;
    }
    Report("ShowList again (fields, rows, counters)",
           Milliseconds([&] { Access(form).ShowList(); }));
    // repaint paints at once rather than scheduling, so the time includes laying out the rows.
    Report("first paint (lays out the rows, then paints)",
           Milliseconds([&] { listView->viewport()->repaint(); }));
    Report("scroll to the end and paint", Milliseconds([&] {
               listView->scrollToBottom();
               listView->viewport()->repaint();
           }));
    const QScrollBar* bar = listView->verticalScrollBar();
    // The last row's rectangle lying inside the viewport shows whether scrollToBottom really
    // reached the end.
    const QRect last = listView->visualRect(Access(form).ListModel().index(count - 1));
    std::printf("  scroll bar at %d of %d; last row %s\n", bar->value(), bar->maximum(),
                listView->viewport()->rect().contains(last) ? "in view" : "NOT in view");

    Report("End key (current row to the last) and paint", Milliseconds([&] {
               // The view gets focus and sendEvent delivers each key synchronously, so the key's
               // handling falls inside the timed step.
               listView->setFocus();
               QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
               QApplication::sendEvent(listView, &end);
               listView->viewport()->repaint();
           }));
    Report("page up 100 times, painting each", Milliseconds([&] {
               for (int i = 0; i < 100; ++i) {
                   QKeyEvent pageUp(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
                   QApplication::sendEvent(listView, &pageUp);
                   listView->viewport()->repaint();
               }
           }));
    // Ctrl+A goes to the list view, so the timing covers selecting every row and then painting the
    // selection.
    Report("Ctrl+A (select every row) and paint", Milliseconds([&] {
               QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
               QApplication::sendEvent(listView, &ctrlA);
               listView->viewport()->repaint();
           }));
    // Closing discards the list before the window goes.
    Report("Close command (discard the list)",
           Milliseconds([&] { form.findChild<QAction*>("CloseAction")->trigger(); }));
    // The temporary directory and the list file inside it are removed only on this normal path.
    std::filesystem::remove_all(dir);
    return 0;
}
