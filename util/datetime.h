// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
#include <string>

// Date-time: days since 30.12.1899 00:00 local time, the fraction being the time of day.
using TDateTime = double;

TDateTime Now();
// "dd.mm.yyyy hh:mm:ss"; the time is left out at exactly midnight.
std::string DateTimeToStr(TDateTime value);
