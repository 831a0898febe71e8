#pragma once
// Texts and pictures of the main window at the Qt edge. The program keeps its texts in
// CP1251; Qt sees them as QString.
#include "ui/dialogs/qtexts.h"
#include "util/ansi.h"
#include "util/ansitext.h"

#include <QIcon>
#include <QString>

#include <string>
#include <string_view>

// The picture at this position of the window's image list (16 x 16).
QIcon Picture(int position);

// The window's caption without a file, and the application's title.
inline constexpr const char* kMainTitle = "Контроль целостности файлов";

// The status text (and error) after the operator broke off a long command.
inline constexpr std::string_view kInterrupted =
    Cp1251Text<"Операция была прервана пользователем. ">;
