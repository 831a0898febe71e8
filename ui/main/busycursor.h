// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The hourglass from construction until Restore or the end of the scope, whichever comes
// first, so that a failure never leaves it behind.
#include <QApplication>

class TBusyCursor {
  public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { Restore(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

    void Restore() {
        if (Active)
            QApplication::restoreOverrideCursor();
        Active = false;
    }

  private:
    bool Active = true;
};
