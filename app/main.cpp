// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "app/startup.h"

int main(int argc, char** argv) {
    return static_cast<int>(RunQuelt(argc, argv));
}
