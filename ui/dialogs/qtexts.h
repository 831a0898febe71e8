// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The program's texts and widgets at the Qt edge: the program keeps its texts in CP1251,
// Qt sees them as QString; dialogs laid out to fixed pixel positions place their parts here.
#include "util/ansitext.h"
#include "util/console.h"
#include "util/cp1251.h"

#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>

// The program's title (kProgramTitle, util/console.h) is also the main window's caption, the
// about box's and the report's heading.

// Asked before an existing file is replaced by one the program writes (CP1251).
inline std::string OverwriteQuestion(const std::string& fileName) {
    std::string text = "Файл "_cp;
    text += fileName;
    text += Cp1251Text<" существует. Переписать?">;
    return text;
}

// A CP1251 text for Qt.
inline QString Q(const std::string& cp1251) {
    return QString::fromStdString(Cp1251ToUtf8(cp1251));
}

// One of the program's own texts, written UTF-8 in the sources. It is made only from a
// constant (a literal) that the build checks: a text that is not valid UTF-8 or holds a
// character CP1251 lacks fails the build, as the program keeps its texts in CP1251.
// Texts known only at run time go through Q.
class TFixedText {
  public:
    consteval TFixedText(const char* utf8) : Utf8(utf8) { // NOLINT: made from a literal
        NAnsiText::ToCp1251(Utf8, nullptr);
    }
    std::string_view View() const { return Utf8; }

  private:
    std::string_view Utf8;
};

inline QString Text(TFixedText text) {
    const std::string_view utf8 = text.View();
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A child widget with its object name at a fixed place in its parent (owned by the parent).
template <typename Widget>
Widget* PlaceWidget(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* widget = new Widget(parent);
    widget->setObjectName(name);
    widget->setGeometry(left, top, width, height);
    return widget;
}

inline void CentreOnScreen(QWidget& window) {
    if (const QScreen* screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}
