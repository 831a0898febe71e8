// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Renders the add dialog in both of its choice modes and the find dialog into PNG files.
//   quelt_editing_screenshot <out directory>
#include "tests/ui/settle.h"
#include "tests/util/ansi.h"
#include "ui/dialogs/addform.h"
#include "ui/dialogs/finddialog.h"

#include <QApplication>
#include <QLineEdit>

#include <cstdio>
#include <string>

namespace {

bool grabWindow(QWidget& window, const std::string& file) {
    window.show();
    SettleBeforeGrab();
    if (window.grab().save(QString::fromStdString(file))) {
        std::printf("%s\n", file.c_str());
        return true;
    }
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quelt_editing_screenshot <out directory>\n");
        return 2;
    }
    const std::string out = argv[1];
    bool ok = true;
    {
        TAddForm form; // absolute names, files picked
        form.Load({true, true, false, "*.*", "/home/operator"});
        ok = grabWindow(form, out + "/addform_files.png") && ok;
    }
    {
        TAddForm form; // relative names, a directory collected by masks
        form.Load({false, false, true, Ansi("*.exe; *.dll; отчёт*.txt"), Ansi("/srv/данные")});
        ok = grabWindow(form, out + "/addform_directory.png") && ok;
    }
    {
        TFindDialog dialog;
        dialog.FindEdt->setText(QString::fromUtf8("отчёт"));
        ok = grabWindow(dialog, out + "/finddialog.png") && ok;
    }
    return ok ? 0 : 1;
}
