#pragma once
// Texts and pictures of the main window at the Qt edge. The program keeps its texts in
// CP1251; Qt sees them as QString.
#include "ui/dialogs/qtexts.h"
#include "util/ansi.h"

#include <QIcon>
#include <QString>

#include <string>

// The picture at this position of the window's image list (16 x 16).
QIcon Picture(int position);

// The window's caption without a file, and the application's title.
inline constexpr const char* kMainTitle = "Контроль целостности файлов";
