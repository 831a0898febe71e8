// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Renders Check all as it runs, grabbing the whole screen, for tests/screenshots.sh (not a
// test), on real files in a temporary directory:
//   ui_running_screens running <png>  part-way through the run (run it with QT_SCALE_FACTOR=2
//                                     on a short screen to see the break button in view)
//   ui_running_screens about <png>    the About box opened during the run, the run going on
//                                     behind it
#include "core/verlist.h"
#include "tests/ui/mainform_access.h"
#include "tests/ui/screens.h"
#include "tests/ui/settle.h"
#include "tests/util/ansi.h"
#include "tests/util/run_list.h"
#include "tests/util/temp_dir.h"
#include "ui/dialogs/hooks.h"
#include "ui/main/longrun.h"
#include "ui/main/mainform.h"
#include "util/runoptions.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode != "running" && mode != "about") {
        std::fprintf(stderr, "usage: %s running|about <png>\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    TempDir dir;
    TRunOptions options{.ProgramDir = dir.path() + "/"};
    // Every entry is a turn of its own, so that the shots fall on known entries.
    SetProgressInterval(std::chrono::nanoseconds(0));

    constexpr int kFiles = 60;
    OpenReportList(dir, kFiles, options);

    TMainForm form(options);
    form.show();
    form.activateWindow();
    SettleBeforeGrab();

    bool saved = false;
    int step = 0;
    SetProcessEventsHook([&] {
        QCoreApplication::processEvents();
        if (Access(form).State() != TWorkState::Running)
            return;
        ++step;
        if (mode == "about" && step == 15)
            form.findChild<QAction*>("AboutAction")->trigger();
        if (step == 40) {
            SettleBeforeGrab();
            const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
            saved = shot.save(QString::fromLocal8Bit(argv[2]));
            std::printf("%s: entry %d of %d, window %dx%d on a screen of %dx%d\n", argv[2], step,
                        kFiles, form.width(), form.height(),
                        QGuiApplication::primaryScreen()->geometry().width(),
                        QGuiApplication::primaryScreen()->geometry().height());
        }
    });
    // Questions and messages after the run are answered at once.
    SetMessageHooks({[](const std::string&) {}, [](const std::string&) {},
                     [](const std::vector<std::string>&) {},
                     [](const std::string&) { return false; }});
    form.findChild<QAction*>("CheckAllAction")->trigger();
    std::printf("checked %d entries\n", Access(form).Document().List().CheckedCount);
    return saved ? 0 : 1;
}
