// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// bench_stop: how soon the main window answers an Esc during Check all of a long list. The
// list names a few hundred small files, each many times over, so that the run goes on for
// seconds; Esc comes part-way through. Measures the time from Esc to the first status line
// that differs from the progress text, and from Esc to the ready state. Runs offscreen unless
// QT_QPA_PLATFORM says otherwise; events run whenever a command asks, as in the program with a
// display. Not a test.
//   bench_stop [entries] [milliseconds before Esc] [directory]
//       (default 1,000,000 entries, Esc after 1000 ms, $TMPDIR or /tmp)
#include "core/verlist.h"
#include "tests/ui/mainform_access.h"
#include "tests/util/run_list.h"
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/msgform.h"
#include "ui/main/filedialogs.h"
#include "ui/main/mainform.h"
#include "util/cp1251.h"
#include "util/runoptions.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kFiles = 500;

std::string WriteList(const std::string& dir, int count) {
    for (int i = 0; i < kFiles; ++i)
        std::ofstream(dir + "/f" + std::to_string(i)) << "contents " << i << '\n';
    TVerItemList small(dir + "/");
    for (int i = 0; i < kFiles; ++i) {
        auto item = std::make_unique<TVerItem>();
        item->FileName = dir + "/f" + std::to_string(i);
        small.AddItem(std::move(item));
    }
    CalcWholeList(small);
    TVerItemList list(dir + "/");
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<TVerItem>();
        const TVerItem& model = small.Items(i % kFiles);
        item->FileName = model.FileName;
        item->Calculated = model.Calculated;
        item->Hash = model.Hash;
        list.AddItem(std::move(item));
    }
    THashValue hash{};
    (void)list.GetHash(hash);
    list.ListHash = hash;
    const std::string vrf = dir + "/long.vrf";
    if (!list.Write(vrf)) {
        std::fprintf(stderr, "cannot write %s\n", vrf.c_str());
        std::exit(1);
    }
    return vrf;
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int escapeAfter = argc > 2 ? std::atoi(argv[2]) : 1000;
    const char* tmp = std::getenv("TMPDIR");
    std::string base = argc > 3 ? argv[3] : (tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);

    std::string pattern = base + "/bench_stop_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = pattern;
    const TRunOptions options{.ProgramDir = dir + "/"};
    SetHeadless(true);
    InstallMessageHooks(DialogSettingsFrom(options));
    SetProcessEventsHook([] { QCoreApplication::processEvents(); });

    std::printf("bench_stop: Esc %d ms into Check all of %d entries\n", escapeAfter, count);
    const std::string vrf = WriteList(dir, count);
    TMainForm form(options);
    form.show();
    QCoreApplication::processEvents();
    SetFileDialogHook(
        [&](const TFileDialogRequest&) { return QStringList{QString::fromStdString(vrf)}; });
    form.findChild<QAction*>("OpenAction")->trigger();

    QElapsedTimer sinceEscape;
    double toStatus = -1;
    double toReady = -1;
    std::string progressText;
    // Every turn of the event loop: when the status line changed after Esc, when the window
    // became ready.
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!sinceEscape.isValid())
            return;
        const double ms = static_cast<double>(sinceEscape.nsecsElapsed()) / 1e6;
        if (toStatus < 0 && Access(form).StatusText().rfind(progressText.substr(0, 8), 0) != 0)
            toStatus = ms;
    });
    QTimer escape;
    escape.setSingleShot(true);
    escape.setInterval(escapeAfter);
    QObject::connect(&escape, &QTimer::timeout, [&] {
        progressText = Access(form).StatusText();
        sinceEscape.start();
        QCoreApplication::postEvent(
            &form, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    // The interruption's message comes right after the window is ready again.
    SetMsgAnswerHook([&](TMsgForm&) {
        if (toReady < 0 && sinceEscape.isValid() && Access(form).State() == TWorkState::Ready)
            toReady = static_cast<double>(sinceEscape.nsecsElapsed()) / 1e6;
        return mrOk;
    });
    watch.start();
    escape.start();
    form.findChild<QAction*>("CheckAllAction")->trigger();
    const double toEnd = static_cast<double>(sinceEscape.nsecsElapsed()) / 1e6;
    std::printf("  progress at Esc:                 %s\n", Cp1251ToUtf8(progressText).c_str());
    std::printf("  Esc to a new status line:        %8.1f ms   (%s)\n", toStatus,
                Cp1251ToUtf8(Access(form).StatusText()).c_str());
    std::printf("  Esc to the ready state:          %8.1f ms   (bar: <= 300 ms)\n", toReady);
    std::printf("  Esc to the command's end:        %8.1f ms\n", toEnd);
    std::printf("  entries checked:                 %d\n",
                Access(form).Document().List().CheckedCount);
    std::filesystem::remove_all(dir);
    return 0;
}
