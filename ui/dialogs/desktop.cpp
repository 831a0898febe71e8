// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "ui/dialogs/desktop.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QTranslator>

#include <memory>

bool InstallRussianQtTexts(QCoreApplication& application) {
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // Owned by the application, which keeps using it until it ends.
    translator->setParent(&application);
    return QCoreApplication::installTranslator(translator.release());
}

QColor FailureRed(const QPalette& palette) {
    constexpr int kDarkBelow = 128;
    const bool dark = palette.color(QPalette::Active, QPalette::Base).lightness() < kDarkBelow;
    return dark ? QColor(255, 110, 110) : QColor(255, 0, 0);
}
