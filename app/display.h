// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Whether the display the environment names for Qt can be opened. Qt ends the process when
// it cannot connect to the display it was given, so the display is tried first; a run whose
// display cannot be opened then goes on as a run without one.
#include <string>

struct TDisplayChoice {
    bool Headless = false; // no display to open: Qt's offscreen platform, nobody waited for
    std::string Unopened;  // the displays named but not opened, ", " between them
};

// Reads QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY and tries each display named once.
// Without a platform asked for, a display that cannot be opened while another can is
// removed from the environment, so that Qt does not choose it.
TDisplayChoice ChooseDisplay();
