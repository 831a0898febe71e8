// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// For the screenshot tools: a window is laid out and painted before it is grabbed.
#include <QApplication>
#include <QElapsedTimer>

// Lets the window's pending layout and painting run for 300 ms.
inline void SettleBeforeGrab() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}
