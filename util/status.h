// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The outcome of an operation that can fail with a text for the user: the layers below the
// window return it, and the caller shows the text (or writes it where an unattended run writes
// its messages).
#include <string>
#include <utility>

class [[nodiscard]] TStatus {
  public:
    // Success.
    TStatus() = default;
    // A failure whose text (CP1251, exactly as it is shown) says why; it may be empty when
    // there is nothing to tell the user.
    static TStatus Error(std::string text) {
        TStatus status;
        status.Failed = true;
        status.Message = std::move(text);
        return status;
    }

    bool Ok() const { return !Failed; }
    explicit operator bool() const { return !Failed; }
    // Empty for a success.
    const std::string& Text() const { return Message; }

  private:
    bool Failed = false;
    std::string Message;
};
