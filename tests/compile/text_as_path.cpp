// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// A CP1251 text where a file-system path is expected. Built as it stands it must not compile:
// a text reaches a system call only through TSysPath's named conversion. With
// QUELT_CONVERTED the same call goes through that conversion and must compile, which shows that
// the failure is the type's and not some other fault of this file.
#include "util/files.h"

#include <fcntl.h>
#include <string>

int OpenListFile(const std::string& cp1251Name) {
#ifdef QUELT_CONVERTED
    const TFd fd = OpenWithoutBlocking(TSysPath::FromCp1251(cp1251Name).value(), O_RDONLY);
#else
    const TFd fd = OpenWithoutBlocking(cp1251Name, O_RDONLY);
#endif
    return fd.Get();
}
