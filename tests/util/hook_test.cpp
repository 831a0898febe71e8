// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "util/hook.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using TCall = std::function<int()>;
using TFirst = THookHolder<struct TFirstTag, TCall>;
using TSecond = THookHolder<struct TSecondTag, TCall>;

// Two holders of one hook type are set and reset apart; setting replaces the hook, and an
// empty hook leaves the holder unset again.
TEST(HookHolder, HoldersOfOneTypeStayApart) {
    EXPECT_FALSE(TFirst::IsSet());
    TFirst::Set([] { return 1; });
    EXPECT_TRUE(TFirst::IsSet());
    EXPECT_FALSE(TSecond::IsSet());

    TSecond::Set([] { return 2; });
    TFirst::Set([] { return 3; });
    EXPECT_EQ(TFirst::Get()(), 3);
    EXPECT_EQ(TSecond::Get()(), 2);

    TFirst::Set({});
    EXPECT_FALSE(TFirst::IsSet());
    EXPECT_TRUE(TSecond::IsSet());
    TSecond::Set({});
}

} // namespace
