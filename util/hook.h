// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// A hook that replaces a default behaviour, set by the program at start or by a test: empty
// until set, and empty again when an empty hook is set. The hook is made on first use, so it
// may be set or read before main and from any module; `Tag` keeps holders of the same hook
// type apart (each holder names its own, usually a type declared for it alone).
#include <utility>

template <typename Tag, typename Hook> class THookHolder {
  public:
    THookHolder() = delete;

    static void Set(Hook hook) { Slot() = std::move(hook); }
    static const Hook& Get() { return Slot(); }
    static bool IsSet() { return static_cast<bool>(Slot()); }

  private:
    static Hook& Slot() {
        static Hook hook;
        return hook;
    }
};
