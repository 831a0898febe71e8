// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Runs a step when the scope is left, however it is left (also by an exception).
#include <utility>

template <class F> class TScopeExit {
  public:
    explicit TScopeExit(F step) : Step(std::move(step)) {}
    ~TScopeExit() { Step(); }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

  private:
    F Step;
};
