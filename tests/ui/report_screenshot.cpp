// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Renders the report preview of a sample list into a PNG and prints the same report into a
// PDF, so that both can be looked at (tests/screenshots.sh). Not a test.
//   quelt_report_screenshot <preview.png> <report.pdf>
#include "tests/util/ansi.h"
#include "ui/dialogs/printform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPrinter>

#include <cstdio>
#include <memory>

namespace {

// A list with a description, its own hash, and entries calculated and not.
void FillSample(TVerItemList& list) {
    list.Description = Ansi("Программы и настройки сервера");
    list.CreationDate = 46000.75;
    for (size_t i = 0; i < list.ListHash.size(); ++i) {
        list.ListHash[i] = static_cast<uint8_t>(0x11 * i + 3);
    }
    list.ListHashCalculated = true;
    const char* const names[] = {"/usr/bin/quelt", "./conf/main.ini", "./conf/users.lst",
                                 "/srv/данные/отчет за год.xls", "./logs/old.log"};
    int n = 0;
    for (const char* name : names) {
        auto item = std::make_unique<TVerItem>();
        item->FileName = Ansi(name);
        item->Calculated = n != 2;
        for (size_t i = 0; item->Calculated && i < item->Hash.size(); ++i) {
            item->Hash[i] = static_cast<uint8_t>(0x37 * (i + 1) + 0x1D * n);
        }
        list.AddItem(std::move(item));
        ++n;
    }
}

// Lets the window be laid out and painted before it is grabbed.
void settle() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <preview.png> <report.pdf>\n", argv[0]);
        return 2;
    }
    TVerItemList list("/opt/quelt/");
    FillSample(list);
    const std::string vrfFileName = Ansi("/home/оператор/сервер.vrf");
    TReport report;
    BuildReport(list, vrfFileName, report);

    TPrintForm form;
    form.ShowReport(report);
    form.show();
    settle();
    if (!form.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromLocal8Bit(argv[2]));
    form.Print(printer, vrfFileName);
    return 0;
}
