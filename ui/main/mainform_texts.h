#pragma once
// Texts and pictures of the main window at the Qt edge. The program keeps its texts in
// CP1251; Qt sees them as QString.
#include "util/ansi.h"

#include <QIcon>
#include <QString>

#include <string>

// A CP1251 text for Qt.
inline QString Q(const std::string& cp1251) {
    return QString::fromStdString(Utf8(cp1251));
}
// One of the program's own texts (written UTF-8 in the sources, kept as CP1251).
inline QString Text(const char* utf8) {
    return Q(Ansi(utf8));
}
// The picture at this position of the window's image list (16 x 16).
QIcon Picture(int position);

// The window's caption without a file, and the application's title.
inline constexpr const char* kMainTitle = "Контроль целостности файлов";
