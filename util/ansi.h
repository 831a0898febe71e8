// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
#include <string>
#include <string_view>

// The program's own texts are written in the sources as UTF-8 and kept as CP1251.
// Every such text is representable; a text that is not is a programming error and aborts.
std::string Ansi(std::string_view utf8);
// CP1251 -> UTF-8, for the edges (Qt, standard error, file-system calls).
std::string Utf8(std::string_view cp1251);
