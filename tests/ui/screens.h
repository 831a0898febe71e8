// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// What the screenshot tools share: grabbing a widget or the next message dialogs into PNG
// files, and the list they show.
#include "core/verlist.h"
#include "tests/util/ansi.h"
#include "tests/util/run_list.h"
#include "tests/util/temp_dir.h"
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/msgform.h"
#include "util/runoptions.h"

#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The widget as it is painted, into a PNG file; its name is printed.
inline bool Save(QWidget& widget, const std::string& file) {
    if (!widget.grab().toImage().save(QString::fromStdString(file))) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return false;
    }
    std::printf("%s\n", file.c_str());
    return true;
}

// The next message dialogs are shown for real and grabbed in turn once they are laid out and
// painted, each answered with its answer (an empty name is answered without a grab).
inline void GrabNextDialogs(std::vector<std::pair<std::string, int>> shots, bool& ok) {
    SetMsgAnswerHook([shots = std::move(shots), next = size_t(0), &ok](TMsgForm& form) mutable {
        const auto [file, answer] = next < shots.size() ? shots[next++] : std::pair{"", mrOk};
        QTimer::singleShot(300, &form, [&form, file, answer, &ok] {
            if (!file.empty())
                ok = Save(form, file) && ok;
            form.done(answer);
        });
        return form.exec();
    });
}
// The next message dialog, grabbed and answered OK.
inline void GrabNextDialog(const std::string& file, bool& ok) {
    GrabNextDialogs({{file, mrOk}}, ok);
}

// The list the tools show: `files` report files of a small data directory, listed relative to
// it, calculated and saved as daily.vrf; the run options then open it at start.

inline void OpenReportList(const TempDir& dir, int files, TRunOptions& options) {
    MakeDir(dir / "data");
    TVerItemList list(options.ProgramDir);
    list.BaseDir = dir / "data";
    list.Description = Ansi("Ежедневная проверка каталога данных");
    for (int i = 1; i <= files; ++i) {
        const std::string name = "report-" + std::to_string(1000 + i) + ".csv";
        MakeFile(dir / ("data/" + name), "row;" + std::to_string(i) + "\n");
        auto item = std::make_unique<TVerItem>();
        item->FileName = "./" + name;
        list.AddItem(std::move(item));
    }
    CalcWholeList(list);
    const std::string vrf = dir / "daily.vrf";
    (void)list.Write(vrf);
    options.CheckFileOption = vrf;
    options.BaseDirOption = dir / "data";
}
