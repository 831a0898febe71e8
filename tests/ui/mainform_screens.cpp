// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Renders the main window to PNG files for tests/screenshots.sh (not a test):
//   ui_mainform_screens empty <png>   the window as it opens, with no list
//   ui_mainform_screens list <png>    a list of 20 entries in mixed states
//   ui_mainform_screens running <png> the same list while an operation runs
// and, grabbing the whole screen:
//   ui_mainform_screens screen <png>  the list as the window opens on the screen (run it with
//                                     QT_SCALE_FACTOR=2 to see it fit a small screen)
//   ui_mainform_screens dark <png>    the list under a dark palette
//   ui_mainform_screens find <png>    the find dialog beside the window, the found row marked
//   ui_mainform_screens filedialog <png>  the open dialog, with Qt's texts in Russian
//   ui_mainform_screens look <png>    the list with unsaved changes (the title's mark) and a
//                                     long name shortened, its tooltip shown
//   ui_mainform_screens summary <png> a failed check's error list of twelve lines, resized
// (run "screen" and "summary" with QT_FONT_DPI=144 to see them at a larger desktop font)
#include "core/verlist.h"
#include "tests/ui/mainform_access.h"
#include "tests/util/ansi.h"
#include "ui/dialogs/desktop.h"
#include "ui/dialogs/finddialog.h"
#include "ui/dialogs/msgform.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/mainform.h"
#include "util/datetime.h"
#include "util/runoptions.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

#include <cstdio>
#include <cstring>

namespace {

// Twenty entries: calculated, never calculated, failed calculations and failed checks.
void fillMixedList(TMainForm& form) {
    const char* const names[] = {"/srv/data/contracts/2026/january.odt",
                                 "./bin/quelt",
                                 "./lib/libhash.so",
                                 "/etc/ssh/sshd_config",
                                 "/etc/fstab",
                                 "./share/quelt/quelt.hlp",
                                 "/srv/data/reports/weekly.csv",
                                 "/srv/data/reports/monthly.csv",
                                 "/usr/local/bin/backup.sh",
                                 "./conf/settings.ini",
                                 "/srv/data/contracts/2026/february.odt",
                                 "/srv/data/Отчёт за квартал.txt",
                                 "/home/operator/notes.txt",
                                 "./logs/quelt.log",
                                 "/opt/tools/checker",
                                 "/srv/data/images/scan-0001.png",
                                 "/srv/data/images/scan-0002.png",
                                 "/var/backups/passwd.bak",
                                 "./doc/README",
                                 "/srv/data/archive.tar.gz"};
    const std::string missing = Ansi("файл не найден");
    const std::string altered = Ansi("файл искажен");
    int row = 0;
    for (const char* name : names) {
        auto item = std::make_unique<TVerItem>();
        item->FileName = Ansi(name);
        for (size_t i = 0; i < item->Hash.size(); ++i)
            item->Hash[i] = static_cast<uint8_t>(row * 31 + i * 7);
        switch (row % 5) {
        case 0:
        case 1: // calculated and checked with success
            item->Calculated = true;
            item->Checked = row % 2 == 0;
            break;
        case 2: // never calculated
            break;
        case 3: // the check found the file altered
            item->Calculated = true;
            item->Checked = true;
            item->CheckPassed = false;
            item->CheckMessage = altered;
            break;
        case 4: // the calculation found no file
            item->CalcMessage = missing;
            break;
        }
        Access(form).ListModel().AppendItem(std::move(item));
        ++row;
    }
    TVerItemList& list = Access(form).Document().List();
    list.Description = Ansi("Ежедневная проверка сервера");
    list.CreationDate = Now();
    list.CheckedCount = 20;
    list.ErrorCount = 8;
}

void selectRows(TMainForm& form, std::initializer_list<int> rows) {
    QItemSelectionModel* selection = form.findChild<QListView*>("ListLB")->selectionModel();
    for (const int row : rows)
        selection->select(Access(form).ListModel().index(row), QItemSelectionModel::Select);
}

// A dark palette, as a dark desktop theme gives.
QPalette DarkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
    dark.setColor(QPalette::Text, QColor(220, 220, 220));
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, QColor(220, 220, 220));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    dark.setColor(QPalette::Link, QColor(100, 170, 255));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, QColor(127, 127, 127));
    return dark;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(
            stderr, "usage: %s empty|list|running|screen|dark|find|filedialog|look|summary <png>\n",
            argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    InstallRussianQtTexts(application);
    const std::string mode = argv[1];
    if (mode == "dark") {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(DarkPalette());
    }
    TMainForm form(TRunOptions{.ProgramDir = "/opt/quelt/"});
    if (mode != "empty") {
        form.findChild<QAction*>("CreateAction")->trigger();
        Access(form).Document().FileName = "/srv/lists/daily.vrf";
        Access(form).SetCaptionFor(Access(form).Document().FileName);
        Access(form).ListModel().ResetRows();
        fillMixedList(form);
        Access(form).ShowList();
        selectRows(form, {6, 7, 8});
        // The focus mark on a failed row that is not selected.
        form.findChild<QListView*>("ListLB")->selectionModel()->setCurrentIndex(
            Access(form).ListModel().index(3), QItemSelectionModel::NoUpdate);
    }
    const std::string longName =
        "/srv/data/archive/2026/contracts/suppliers/northern-region/signed/scanned-copies/"
        "with-appendices/final/contract-0042-appendix-b.pdf";
    if (mode == "look") {
        Access(form).ListModel().AppendItem(std::make_unique<TVerItem>());
        Access(form).Document().List().Items(20).FileName = Ansi(longName);
        Access(form).Document().Modified = true;
        Access(form).SetCaptionFor(Access(form).Document().FileName);
        Access(form).UpdateCounters();
    }
    if (mode == "running") {
        Access(form).SetWorkState(TWorkState::Running);
        form.findChild<QProgressBar*>("Gauge")->setRange(0, 20);
        form.findChild<QProgressBar*>("Gauge")->setValue(7);
        form.findChild<QProgressBar*>("Gauge")->show();
        Access(form).SetStatusText(Ansi("Расчет 7 из 20  /srv/data/reports/weekly.csv"));
    }
    form.show();
    form.activateWindow();
    form.findChild<QListView*>("ListLB")->setFocus();
    const bool wholeScreen = mode == "screen" || mode == "dark" || mode == "find" ||
                             mode == "filedialog" || mode == "look" || mode == "summary";
    if (mode == "look") {
        QTimer::singleShot(400, [&] {
            auto* list = form.findChild<QListView*>("ListLB");
            const QModelIndex last = Access(form).ListModel().index(20);
            list->scrollTo(last);
            const QRect row = list->visualRect(last);
            QToolTip::showText(list->viewport()->mapToGlobal(row.center()),
                               last.data(Qt::ToolTipRole).toString(), list->viewport());
        });
    }
    if (mode == "summary") {
        QTimer::singleShot(200, [&] {
            QTimer::singleShot(300, [] {
                if (auto* dialog = qobject_cast<TMsgForm*>(QApplication::activeModalWidget()))
                    dialog->resize(dialog->size() + QSize(160, 60));
            });
            std::vector<std::string> lines = {
                Ansi("Проверка файла верификации /srv/lists/daily.vrf"),
                Ansi("Проверено файлов: 20, ошибок: 11")};
            for (int i = 0; i < 10; ++i)
                lines.push_back(
                    Ansi((i == 4 ? longName
                                 : "/srv/data/reports/week-" + std::to_string(i + 10) + ".csv")) +
                    Ansi(" : файл искажен"));
            MsgShowErrList(lines);
        });
    }
    if (mode == "find") {
        QTimer::singleShot(200, [&] {
            form.findChild<QAction*>("FindAction")->trigger();
            auto* text = form.findChild<TFindDialog*>()->findChild<QLineEdit*>();
            text->setText(QStringLiteral("february"));
            form.findChild<TFindDialog*>()->FindNextBtn->click();
            form.findChild<TFindDialog*>()->activateWindow();
        });
    }
    if (mode == "filedialog") {
        QTimer::singleShot(200, [&] {
            auto* dialog = new QFileDialog(&form, QString::fromUtf8("Открыть файл верификации"),
                                           QStringLiteral("/usr/share"));
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setOption(QFileDialog::DontUseNativeDialog);
            dialog->setNameFilter(QString::fromUtf8("Файлы верификации (*.vrf)"));
            dialog->show();
        });
    }
    QTimer::singleShot(wholeScreen ? 900 : 300, [&] {
        const QPixmap shot =
            wholeScreen ? QGuiApplication::primaryScreen()->grabWindow(0) : form.grab();
        std::printf("window at %d,%d size %dx%d on a screen of %dx%d\n", form.x(), form.y(),
                    form.frameGeometry().width(), form.frameGeometry().height(),
                    QGuiApplication::primaryScreen()->geometry().width(),
                    QGuiApplication::primaryScreen()->geometry().height());
        QApplication::exit(shot.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1);
    });
    return QApplication::exec();
}
