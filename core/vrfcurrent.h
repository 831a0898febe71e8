// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The current text format of the verification file: its reader and writer. Internal to core.
#include "core/hashvalue.h"
#include "core/vrfbuffer.h"

#include <functional>
#include <string>

class TVerItemList;

// Reads a list of the current format from just after its header: the rest of the header
// line, version, description, date, count, the entries and the list hash. `turn` runs
// before every entry. Throws EReadError, or EConvertError for a hash word that is not
// hexadecimal.
void ReadCurrentFormat(TVerItemList& list, TFileInput& input, const std::function<void()>& turn);
// Writes lines 1 to 5 + 3n of the current format, everything but the list hash; `turn` runs
// before every entry. Throws EWriteError, also for a text the format cannot hold.
void WriteCurrentFormat(const TVerItemList& list, TFileOutput& out,
                        const std::function<void()>& turn);
// The hash's line in the file: 32 groups "XX ".
std::string HashLine(const THashValue& hash);
