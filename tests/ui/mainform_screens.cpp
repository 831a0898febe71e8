// Renders the main window to PNG files for tests/screenshots.sh (not a test):
//   ui_mainform_screens empty <png>   the window as it opens, with no list
//   ui_mainform_screens list <png>    a list of 20 entries in mixed states
//   ui_mainform_screens running <png> the same list while an operation runs
#include "core/verlist.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/mainform.h"
#include "util/ansi.h"
#include "util/datetime.h"
#include "util/runoptions.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QProgressBar>
#include <QTimer>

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
        form.ListModel().AppendItem(std::move(item));
        ++row;
    }
    TVerItemList& list = form.VerList();
    list.Description = Ansi("Ежедневная проверка сервера");
    list.CreationDate = Now();
    list.CheckedCount = 20;
    list.ErrorCount = 8;
}

void selectRows(TMainForm& form, std::initializer_list<int> rows) {
    QItemSelectionModel* selection = form.ListLB->selectionModel();
    for (const int row : rows)
        selection->select(form.ListModel().index(row), QItemSelectionModel::Select);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s empty|list|running <png>\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    RunOptions().ProgramDir = "/opt/quelt/";
    TMainForm form;
    const std::string mode = argv[1];
    if (mode != "empty") {
        form.CreateActionExecute();
        form.VrfFileName = "/srv/lists/daily.vrf";
        form.SetCaptionFor(form.VrfFileName);
        form.ListModel().ResetRows();
        fillMixedList(form);
        form.ShowList();
        selectRows(form, {6, 7, 8});
        // The focus mark on a failed row that is not selected.
        form.ListLB->selectionModel()->setCurrentIndex(form.ListModel().index(3),
                                                       QItemSelectionModel::NoUpdate);
    }
    if (mode == "running") {
        form.SetWorkState(wsRunning);
        form.Gauge->setRange(0, 20);
        form.Gauge->setValue(7);
        form.Gauge->show();
        form.SetStatusText(Ansi("Расчет 7 из 20  /srv/data/reports/weekly.csv"));
    }
    form.show();
    form.activateWindow();
    form.ListLB->setFocus();
    QTimer::singleShot(300, [&] {
        const bool saved = form.grab().save(QString::fromLocal8Bit(argv[2]));
        QApplication::exit(saved ? 0 : 1);
    });
    return QApplication::exec();
}
