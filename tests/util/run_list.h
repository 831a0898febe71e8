// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Calculating and checking a whole list the way the commands do, for tests and benchmarks that
// need a calculated list or a check's report without a window.
#include "core/check.h"
#include "core/runengine.h"

#include <functional>
#include <utility>

// Runs `turn` at every turn of the run; never stops.
class TTurningObserver final : public TCheckObserver {
  public:
    explicit TTurningObserver(std::function<void()> turn = {}) : OnTurn(std::move(turn)) {}
    void Turn() override {
        if (OnTurn)
            OnTurn();
    }

  private:
    std::function<void()> OnTurn;
};

// Calculate all: every entry and the list's own hash, the counters as the command leaves them.
inline TRunResult CalcWholeList(TVerItemList& list, std::function<void()> turn = {}) {
    TTurningObserver observer(std::move(turn));
    list.ErrorCount = 0;
    const TRunResult result =
        RunEntries(list, {.Kind = TRunKind::Calc, .ListHash = true}, observer);
    list.CheckedCount = 0;
    return result;
}

// Check all, without the search for new files.
inline TCheckReport CheckWholeList(TVerItemList& list, std::function<void()> turn = {}) {
    TTurningObserver observer(std::move(turn));
    return RunCheck(list, {}, observer);
}
