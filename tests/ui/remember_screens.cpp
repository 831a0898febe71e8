// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Renders, for tests/screenshots.sh (not a test), a list of relative names opened again in a
// new window: the base directory the operator set in the first window comes back, and Check all
// passes with its summary on the screen; or, with "menu", the File menu with its last lists.
//   ui_remember_screens <png> [menu]
#include "core/addname.h"
#include "core/verlist.h"
#include "tests/ui/mainform_access.h"
#include "tests/util/run_list.h"
#include "tests/util/temp_dir.h"
#include "ui/dialogs/desktop.h"
#include "ui/dialogs/msgform.h"
#include "ui/main/mainform.h"
#include "util/runoptions.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "menu")) {
        std::fprintf(stderr, "usage: ui_remember_screens <png> [menu]\n");
        return 2;
    }
    const bool menu = argc == 3;
    const TempDir dir;
    const TempDir config;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path()));
    QApplication application(argc, argv);
    InstallRussianQtTexts(application);

    // Thirty files under data/, listed relative to that folder and calculated.
    MakeDir(dir / "data");
    TVerItemList list(dir.path() + "/");
    list.BaseDir = dir / "data";
    list.Description = "Relative names";
    for (int i = 1; i <= 30; ++i) {
        std::string path = dir / "data/file";
        path += std::to_string(i);
        path += ".txt";
        MakeFile(path, path);
        list.AddItem(std::make_unique<TVerItem>());
        list.Items(list.Count() - 1).FileName = RelativeName(path, list.BaseDir);
    }
    CalcWholeList(list);
    if (!list.Write(dir / "relative.vrf"))
        return 1;

    TRunOptions options;
    options.ProgramDir = dir.path() + "/";
    options.BaseDirOption = dir.path();
    options.CheckFileOption = dir / "relative.vrf";
    InstallMessageHooks(DialogSettingsFrom(options));

    // The first run: the operator types the base directory and leaves the field.
    {
        TMainForm first(options);
        auto* field = first.findChild<QLineEdit*>("DirEdt");
        field->setText(QString::fromStdString(dir / "data"));
        QFocusEvent leaving(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(field, &leaving);
        QCoreApplication::sendPostedEvents();
    }
    // Another list, saved under a new name, is the newest of the last lists.
    if (menu) {
        TVerItemList second(dir.path() + "/");
        if (!second.Write(dir / "data/second & third.vrf"))
            return 1;
        TRunOptions secondOptions = options;
        secondOptions.CheckFileOption = dir / "data/second & third.vrf";
        const TMainForm opened(secondOptions);
    }
    // The next run opens the list again and checks it.
    TMainForm form(options);
    form.show();
    QTimer::singleShot(300, &form, [&form, menu] {
        if (!menu) {
            form.findChild<QAction*>("CheckAllAction")->trigger();
            return;
        }
        auto* file = form.findChild<QMenu*>("FileMI");
        auto* recent = form.findChild<QMenu*>("RecentMenu");
        file->popup(form.mapToGlobal(QPoint(0, 20)));
        file->setActiveAction(recent->menuAction());
        recent->popup(file->geometry().topRight() + QPoint(0, 60));
    });
    QTimer::singleShot(2000, &form, [&] {
        form.screen()->grabWindow(0).save(QString::fromLocal8Bit(argv[1]));
        Access(form).RequestEnd();
    });
    return application.exec();
}
