// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The atomic save of a verification file: the new file is completed beside the target and
// renamed over it. Internal to core, but for the step hook that tests use.
#include "core/vrfbuffer.h"
#include "util/status.h"
#include "util/syspath.h"

#include <functional>
#include <string>
#include <string_view>

// The path of a CP1251 file name; a name that names no file (it holds a zero byte) throws
// EFileError beginning with `failure`.
TSysPath SysPathOrThrow(const std::string& fileName, std::string_view failure);

// Replaces the file `fileName` (CP1251) by the bytes `write` puts out, so that the old file
// stays as it was until the new one is whole, and after any failure. The scratch file takes
// over the owner and mode of the file it replaces, and the folder is synchronised after the
// rename. An EWriteError from `write` or the writing itself fails with its reason; a file
// that cannot be created at all throws EFileError.
TStatus SaveReplacing(const std::string& fileName,
                      const std::function<void(TFileOutput& out)>& write);

// Tests stop a save at one of its steps ("created", "written", "before rename") to see what an
// interrupted save leaves behind. Empty restores the plain save.
void SetSaveStepHook(std::function<void(const char* step)> hook);
