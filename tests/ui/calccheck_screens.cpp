// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Renders Check all to PNG files for tests/screenshots.sh (not a test), on real files in a
// temporary directory:
//   ui_calccheck_screens <dir>   writes into <dir>:
//     check_running.png   the window during Check all (progress bar over the counters,
//                         break button, progress text)
//     check_failed.png    the failure summary (one file altered, one missing)
//     check_failed_main.png  the window after that check
//     check_passed.png    the success summary
//     check_large_file.png   Check all part-way through one large file: the bar inside the
//                         file, the status line naming it
#include "core/verlist.h"
#include "tests/ui/mainform_access.h"
#include "tests/ui/screens.h"
#include "tests/util/ansi.h"
#include "tests/util/run_list.h"
#include "tests/util/temp_dir.h"
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/msgform.h"
#include "ui/main/filedialogs.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/longrun.h"
#include "ui/main/mainform.h"
#include "util/runoptions.h"

#include <QAction>
#include <QApplication>
#include <QProgressBar>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output dir>\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    const std::string out = argv[1];
    TempDir dir;
    TRunOptions options{.ProgramDir = dir.path() + "/"};
    InstallMessageHooks(DialogSettingsFrom(options));
    SetProgressInterval(std::chrono::nanoseconds(0));
    bool ok = true;

    // Thirty files of a small data directory, listed relative to it, and saved.
    OpenReportList(dir, 30, options);
    TMainForm form(options);
    form.show();
    form.activateWindow();

    // 1. While entry 13 of 30 is checked.
    int step = 0;
    SetProcessEventsHook([&] {
        QCoreApplication::processEvents();
        if (++step == 13)
            ok = Save(form, out + "/check_running.png") && ok;
    });
    GrabNextDialog(out + "/check_passed.png", ok);
    form.findChild<QAction*>("CheckAllAction")->trigger(); // 2. the success summary

    // 3. One file altered, one missing: the failure summary, then the window.
    MakeFile(dir / "data/report-1007.csv", "row;7 changed\n");
    std::remove((dir / "data/report-1021.csv").c_str());
    SetProcessEventsHook([] { QCoreApplication::processEvents(); });
    GrabNextDialog(out + "/check_failed.png", ok);
    form.findChild<QAction*>("CheckAllAction")->trigger();
    QCoreApplication::processEvents();
    ok = Save(form, out + "/check_failed_main.png") && ok;
    SetMsgAnswerHook({});

    // 4. Files dropped beside the listed ones, a hidden one, a link and a new subfolder among
    //    them: all found; the files and the link added on Yes, and selected.
    MakeFile(dir / "data/report-1031.csv", "row;31\n");
    MakeFile(dir / "data/summary.txt", "total\n");
    MakeFile(dir / "data/.pending", "queued\n");
    MakeSymlink("report-1031.csv", dir / "data/latest.csv");
    MakeDir(dir / "data/incoming");
    MakeFile(dir / "data/incoming/batch-1.csv", "row;1\n");
    GrabNextDialogs({{out + "/newfiles_found.png", mrOk}, {out + "/newfiles_question.png", mrYes}},
                    ok);
    form.findChild<QAction*>("FindNewFilesAction")->trigger();
    QCoreApplication::processEvents();
    ok = Save(form, out + "/newfiles_added.png") && ok;
    SetMsgAnswerHook({});
    Access(form).Document().Modified = false; // the next Open does not ask to save

    // 5. A list whose third entry is a large (sparse) file: grabbed while that file is hashed.
    MakeDir(dir / "archive");
    TVerItemList archive(options.ProgramDir);
    archive.Description = Ansi("Архив за декабрь");
    for (const char* name : {"index.txt", "notes.txt", "archive-2026-12.tar", "readme.txt"}) {
        const std::string path = dir / (std::string("archive/") + name);
        MakeFile(path, name);
        if (std::string(name).ends_with(".tar") && ::truncate(path.c_str(), 2LL << 30) != 0)
            ok = false;
        auto item = std::make_unique<TVerItem>();
        item->FileName = path;
        archive.AddItem(std::move(item));
    }
    CalcWholeList(archive);
    const std::string archiveVrf = dir / "archive.vrf";
    (void)archive.Write(archiveVrf);
    SetFileDialogHook(
        [&](const TFileDialogRequest&) { return QStringList{QString::fromStdString(archiveVrf)}; });
    form.findChild<QAction*>("OpenAction")->trigger();
    bool grabbed = false;
    SetProcessEventsHook([&] {
        QCoreApplication::processEvents();
        const int inFile = form.findChild<QProgressBar*>("Gauge")->value() - 2000;
        if (!grabbed && inFile > 300 && inFile < 700) {
            grabbed = true;
            form.repaint();
            ok = Save(form, out + "/check_large_file.png") && ok;
        }
    });
    SetMsgAnswerHook([](TMsgForm&) { return int(mrOk); });
    form.findChild<QAction*>("CheckAllAction")->trigger();
    SetMsgAnswerHook({});
    if (!grabbed) {
        std::fprintf(stderr, "the large file went by before it could be grabbed\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
