// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The verification file: the header of its current format and the text form of the creation
// date. Texts are CP1251. Reading and writing a list are TVerItemList's (core/verlist.h).
#include "util/ansitext.h"
#include "util/datetime.h"

#include <string>
#include <string_view>

// The first 35 bytes of a verification file of the current format.
inline constexpr std::string_view kVrfHeader = Cp1251Text<"ZORVEK QUELT 2.0 Список верификации">;

// The 8 bytes of the date-time in memory order (least significant first), each as "XX ".
std::string DateToHexStr(TDateTime date);
// The reverse of DateToHexStr; 0 for a text that is not 8 hexadecimal bytes. Never fails.
TDateTime HexStrToDate(std::string_view text);
