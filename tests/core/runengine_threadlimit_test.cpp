// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The run engine when the system refuses threads: the run goes on with the workers that could
// be started, down to none, when the calling thread hashes every file itself.
#include "core/runengine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

class ThreadLimitTest : public ::testing::Test {
  protected:
    void TearDown() override {
        SetStartableRunWorkers(-1);
        SetRunWorkers(-1);
        SetRunHasher({});
    }
};

TEST_F(ThreadLimitTest, RunGoesOnWithTheWorkersThatCouldBeStarted) {
    constexpr int kEntries = 24;
    for (const int startable : {0, 1}) {
        SCOPED_TRACE(std::to_string(startable) + " workers could be started");
        SetRunWorkers(8);
        SetStartableRunWorkers(startable);
        std::mutex mutex;
        std::set<std::thread::id> hashedOn;
        // Later files finish first, so that a result applied out of turn would show.
        SetRunHasher([&](const std::string& path, THashProgress&) {
            const int n = std::stoi(path.substr(path.rfind('/') + 1));
            std::this_thread::sleep_for(std::chrono::microseconds((kEntries - n) * 200));
            {
                const std::lock_guard lock(mutex);
                hashedOn.insert(std::this_thread::get_id());
            }
            TFileResult result{.Outcome = TFileResult::TOutcome::Hashed};
            result.Hash.fill(static_cast<uint8_t>(n));
            return result;
        });
        TVerItemList list("/data/");
        std::vector<int> order;
        for (int i = 0; i < kEntries; ++i) {
            auto item = std::make_unique<TVerItem>();
            item->FileName = "/data/" + std::to_string(i);
            list.AddItem(std::move(item));
            order.push_back(i);
        }

        struct : TRunObserver {
            std::vector<int> Done;
            void EntryDone(int, int index, bool) override { Done.push_back(index); }
        } observer;
        const TRunResult result = RunEntries(list, {.Kind = TRunKind::Calc}, observer);

        EXPECT_EQ(result.Processed, kEntries);
        EXPECT_EQ(result.Errors, 0);
        EXPECT_EQ(observer.Done, order);
        for (int i = 0; i < kEntries; ++i) {
            EXPECT_TRUE(list.Items(i).Calculated) << i;
            EXPECT_EQ(list.Items(i).Hash[0], i) << i;
        }
        ASSERT_EQ(hashedOn.size(), 1u);
        EXPECT_EQ(*hashedOn.begin() == std::this_thread::get_id(), startable == 0);
    }
}

} // namespace
