// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Texts and pictures of the main window at the Qt edge. The program keeps its texts in
// CP1251; Qt sees them as QString.
#include "ui/dialogs/qtexts.h"
#include "util/ansitext.h"

#include <QIcon>
#include <QString>

#include <string>
#include <string_view>

// The picture at this position of the window's image list (16 x 16).
QIcon Picture(int position);

// The status text (and error) after the operator broke off a long command.
inline constexpr std::string_view kInterrupted =
    Cp1251Text<"Операция была прервана пользователем. ">;

// Asked by Add and Import before a name is added (CP1251).
inline std::string CurrentVrfFileQuestion(const std::string& path) {
    std::string text = "Файл "_cp;
    text += path;
    text += Cp1251Text<" является текущим файлом верификации. Добавить?">;
    return text;
}
inline std::string AlreadyListedQuestion(const std::string& name) {
    std::string text = "Файл "_cp;
    text += name;
    text += Cp1251Text<" уже имеется в списке верификации. Добавить?">;
    return text;
}
