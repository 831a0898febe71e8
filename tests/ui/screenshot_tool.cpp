// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Renders the program's windows and pictures into PNG files, so that they can be looked at.
//   quelt_screenshot_tool about <out.png>
//   quelt_screenshot_tool about-hover <out.png>       (the link under the pointer)
//   quelt_screenshot_tool help <help file> <anchor> <out.png>
//   quelt_screenshot_tool pictures <out.png>          (contact sheet of all pictures)
//   quelt_screenshot_tool render <picture.svg> <size> <out.png>
//   quelt_screenshot_tool msg|err|query|savequery|errlist <out.png>
//                                                    (the message dialog's kinds)
#include "tests/ui/settle.h"
#include "tests/util/ansi.h"
#include "ui/dialogs/aboutform.h"
#include "ui/dialogs/helpviewer.h"
#include "ui/dialogs/msgform.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

bool save(const QImage& image, const char* file) {
    if (image.save(QString::fromLocal8Bit(file)))
        return true;
    std::fprintf(stderr, "cannot write %s\n", file);
    return false;
}

bool grabWindow(QWidget& window, const char* file) {
    window.show();
    SettleBeforeGrab();
    return save(window.grab().toImage(), file);
}

QImage renderSvg(const QString& path, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

int about(char** args, bool hover) {
    TAboutForm form;
    if (hover) {
        QLabel* link = form.WWWLbl;
        const QPointF inside(link->rect().center());
        QEnterEvent enter(inside, link->mapTo(&form, inside), link->mapToGlobal(inside));
        QApplication::sendEvent(link, &enter);
    }
    return grabWindow(form, args[0]) ? 0 : 1;
}

int help(char** args) {
    ShowHelpTopic(nullptr, QString::fromLocal8Bit(args[0]), QString::fromLocal8Bit(args[1]));
    THelpForm* form = OpenHelpForm();
    if (form == nullptr)
        return 1;
    return grabWindow(*form, args[2]) ? 0 : 1;
}

// Each picture at 4x (every pixel of its 16 x 16 form a 4 x 4 block), then at its own size
// on white, on the button face and on the selection colour.
int pictures(char** args) {
    QStringList paths;
    for (int position = 0; position < 22; ++position)
        paths << QString(":/images/%1.svg").arg(position, 2, 10, QChar('0'));
    paths << ":/quelt.svg";

    constexpr int columns = 6, cellWidth = 100, cellHeight = 118;
    const int rows = (static_cast<int>(paths.size()) + columns - 1) / columns;
    QImage sheet(columns * cellWidth, rows * cellHeight, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0xf4, 0xf4, 0xf4));
    QPainter painter(&sheet);
    const QColor backgrounds[] = {Qt::white, QColor(0xef, 0xef, 0xef), QColor(0x30, 0x8c, 0xc6)};
    for (int i = 0; i < paths.size(); ++i) {
        const QPoint cell((i % columns) * cellWidth, (i / columns) * cellHeight);
        const QImage small = renderSvg(paths[i], 16);
        painter.setPen(Qt::black);
        painter.drawText(QRect(cell.x(), cell.y() + 2, cellWidth, 14), Qt::AlignCenter,
                         paths[i].mid(2));
        const QRect big(cell.x() + 18, cell.y() + 18, 64, 64);
        painter.fillRect(big, Qt::white);
        painter.drawImage(big, small.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        painter.setPen(QColor(0xc0, 0xc0, 0xc0));
        painter.drawRect(big.adjusted(-1, -1, 0, 0));
        for (int b = 0; b < 3; ++b) {
            const QRect box(cell.x() + 18 + b * 22, cell.y() + 90, 20, 20);
            painter.fillRect(box, backgrounds[b]);
            painter.drawImage(box.topLeft() + QPoint(2, 2), small);
        }
    }
    painter.end();
    return save(sheet, args[0]) ? 0 : 1;
}

int render(char** args) {
    const int size = std::stoi(args[1]);
    return save(renderSvg(QString::fromLocal8Bit(args[0]), size), args[2]) ? 0 : 1;
}

// Each kind of the message dialog, grabbed while it is open, with its first button focused.
int message(char** args, const std::string& kind) {
    int result = 1;
    SetMsgAnswerHook([&](TMsgForm& form) {
        form.show();
        SettleBeforeGrab();
        result = save(form.grab().toImage(), args[0]) ? 0 : 1;
        return int(mrCancel);
    });
    if (kind == "msg")
        MsgShowMsg(Ansi("Список верификации сохранен.\r\nФайлов: 20"));
    else if (kind == "err")
        MsgShowErr(Ansi("Ошибка параметра 1: недопустимый параметр: /x"));
    else if (kind == "query")
        MsgAskQuery(Ansi("Файл /srv/lists/daily.vrf существует. Переписать?"));
    else if (kind == "savequery")
        MsgAskQueryOrCancel(Ansi("Сохранить файл верификации?"));
    else {
        std::vector<std::string> lines;
        for (int i = 1; i <= 14; ++i)
            lines.push_back(Ansi("/srv/data/file") + std::to_string(i) +
                            Ansi(".txt - файл искажен"));
        MsgShowErrList(lines);
    }
    return result;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const std::map<std::string, std::pair<int, std::function<int(char**)>>> commands = {
        {"about", {1, [](char** a) { return about(a, false); }}},
        {"about-hover", {1, [](char** a) { return about(a, true); }}},
        {"help", {3, help}},
        {"pictures", {1, pictures}},
        {"render", {3, render}},
        {"msg", {1, [](char** a) { return message(a, "msg"); }}},
        {"err", {1, [](char** a) { return message(a, "err"); }}},
        {"query", {1, [](char** a) { return message(a, "query"); }}},
        {"savequery", {1, [](char** a) { return message(a, "savequery"); }}},
        {"errlist", {1, [](char** a) { return message(a, "errlist"); }}},
    };
    const auto command = argc > 1 ? commands.find(argv[1]) : commands.end();
    if (command == commands.end() || argc != command->second.first + 2) {
        std::fprintf(stderr, "usage: %s about|about-hover|help|pictures|render <args>\n", argv[0]);
        return 2;
    }
    return command->second.second(argv + 2);
}
