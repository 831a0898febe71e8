// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "ui/dialogs/accesskeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The Russian arrangement by key: the Latin letter of the common arrangement, the number the
// X keyboard gives the key, and the Russian letter on it.
struct TKeyPlace {
    char Latin;
    quint32 KeyNumber;
    char16_t Russian;
};
constexpr std::array<TKeyPlace, 33> kPlaces{{
    {'q', 24, u'й'}, {'w', 25, u'ц'}, {'e', 26, u'у'},  {'r', 27, u'к'}, {'t', 28, u'е'},
    {'y', 29, u'н'}, {'u', 30, u'г'}, {'i', 31, u'ш'},  {'o', 32, u'щ'}, {'p', 33, u'з'},
    {'[', 34, u'х'}, {']', 35, u'ъ'}, {'a', 38, u'ф'},  {'s', 39, u'ы'}, {'d', 40, u'в'},
    {'f', 41, u'а'}, {'g', 42, u'п'}, {'h', 43, u'р'},  {'j', 44, u'о'}, {'k', 45, u'л'},
    {'l', 46, u'д'}, {';', 47, u'ж'}, {'\'', 48, u'э'}, {'`', 49, u'ё'}, {'z', 52, u'я'},
    {'x', 53, u'ч'}, {'c', 54, u'с'}, {'v', 55, u'м'},  {'b', 56, u'и'}, {'n', 57, u'т'},
    {'m', 58, u'ь'}, {',', 59, u'б'}, {'.', 60, u'ю'},
}};

bool IsCyrillic(QChar c) {
    return c.script() == QChar::Script_Cyrillic;
}

// The access key of a caption, lower case, or a null character.
QChar AccessKeyOf(const QString& caption) {
    const QKeySequence key = QKeySequence::mnemonic(caption);
    if (key.isEmpty())
        return {};
    const auto code = static_cast<char32_t>(key[0].key());
    return code <= 0xffff ? QChar(static_cast<char16_t>(code)).toLower() : QChar();
}

// Does what the access key of the widget does: a button is pressed (a check box or radio
// button also takes the focus), a label gives the focus to its buddy, a group box to its
// first control.
bool Activate(QWidget& widget) {
    if (auto* label = qobject_cast<QLabel*>(&widget)) {
        if (!label->buddy())
            return false;
        label->buddy()->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    if (auto* group = qobject_cast<QGroupBox*>(&widget)) {
        group->setFocus(Qt::ShortcutFocusReason);
        if (group->isCheckable())
            group->setChecked(!group->isChecked());
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
            button->setFocus(Qt::ShortcutFocusReason);
        button->click();
        return true;
    }
    return false;
}

// Alt and the key in a window: its menu bar's menu, else a visible, enabled control of it.
bool ActivateInWindow(QWidget& window, QChar letter) {
    if (auto* main = qobject_cast<QMainWindow*>(&window); main && main->menuWidget()) {
        if (auto* bar = qobject_cast<QMenuBar*>(main->menuWidget())) {
            for (QAction* action : bar->actions()) {
                if (action->isVisible() && action->isEnabled() &&
                    AccessKeyOf(action->text()) == letter) {
                    bar->setActiveAction(action);
                    return true;
                }
            }
        }
    }
    // The controls with this key, in the order of the focus chain from the focused one.
    std::vector<QWidget*> matches;
    QWidget* start = window.focusWidget() ? window.focusWidget() : &window;
    QWidget* widget = start;
    do {
        widget = widget->nextInFocusChain();
        if (widget->window() != &window || !widget->isVisible() || !widget->isEnabled())
            continue;
        QString caption;
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
            caption = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            caption = button->text();
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            caption = group->title();
        if (AccessKeyOf(caption) == letter)
            matches.push_back(widget);
    } while (widget != start);
    if (matches.empty())
        return false;
    // A key that two controls share only moves the focus to the next of them.
    if (matches.size() > 1) {
        matches.front()->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return Activate(*matches.front());
}

class TAccessKeyFilter final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto& key = *static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers =
            key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        auto* widget = static_cast<QWidget*>(watched);
        // An open menu takes a letter without Alt; it matches its items itself once it sees
        // the Russian letter.
        if (auto* menu = qobject_cast<QMenu*>(widget)) {
            if (modifiers != Qt::NoModifier && modifiers != Qt::AltModifier)
                return false;
            const QChar letter = RussianLetterOnKey(key);
            if (letter.isNull() || !MenuHasKey(*menu, letter) ||
                MenuHasKey(*menu, key.text().isEmpty() ? QChar() : key.text().at(0).toLower()))
                return false;
            const QChar upper = letter.toUpper();
            QKeyEvent russian(QEvent::KeyPress, upper.unicode(), key.modifiers(), QString(letter));
            QCoreApplication::sendEvent(menu, &russian);
            return true;
        }
        // Elsewhere an access key is Alt and the key; a Latin access key is Qt's own.
        if (modifiers != Qt::AltModifier || !widget->window()->isActiveWindow())
            return false;
        const QChar letter = RussianLetterOnKey(key);
        return !letter.isNull() && ActivateInWindow(*widget->window(), letter);
    }

  private:
    static bool MenuHasKey(const QMenu& menu, QChar letter) {
        if (letter.isNull())
            return false;
        for (const QAction* action : menu.actions())
            if (action->isVisible() && AccessKeyOf(action->text()) == letter)
                return true;
        return false;
    }
};

} // namespace

QChar RussianLetterOnKey(const QKeyEvent& event) {
    const QString text = event.text();
    if (!text.isEmpty() && IsCyrillic(text.at(0)))
        return {};
    if (const quint32 number = event.nativeScanCode(); number != 0) {
        for (const TKeyPlace& place : kPlaces)
            if (place.KeyNumber == number)
                return QChar(place.Russian);
        return {};
    }
    // No key number (a synthetic event): the Latin letter typed, else the Qt key.
    char latin = 0;
    if (text.size() == 1 && text.at(0).unicode() < 0x80)
        latin = static_cast<char>(text.at(0).toLower().unicode());
    else if (event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
        latin = static_cast<char>('a' + (event.key() - Qt::Key_A));
    for (const TKeyPlace& place : kPlaces)
        if (latin != 0 && place.Latin == latin)
            return QChar(place.Russian);
    return {};
}

void InstallLayoutFreeAccessKeys() {
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    qApp->installEventFilter(new TAccessKeyFilter(qApp));
}
