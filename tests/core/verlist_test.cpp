// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "core/verlist.h"
#include "quelt_version.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

std::unique_ptr<TVerItem> Item(std::string name) {
    auto item = std::make_unique<TVerItem>();
    item->FileName = std::move(name);
    return item;
}

// prefix + i (built by appending, which also avoids a false GCC 12 -Wrestrict alarm).
std::string Numbered(const char* prefix, int i) {
    std::string name(prefix);
    name += std::to_string(i);
    return name;
}

std::vector<std::string> Names(const TVerItemList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) {
        names.push_back(list.Strings(i));
    }
    return names;
}

TEST(VerItem, StartsNeitherCalculatedNorFailed) {
    const TVerItem item;
    EXPECT_TRUE(item.FileName.empty());
    EXPECT_FALSE(item.Calculated);
    EXPECT_EQ(item.Hash, THashValue{});
    EXPECT_FALSE(item.Checked);
    EXPECT_TRUE(item.CheckPassed);
    EXPECT_TRUE(item.CalcMessage.empty());
    EXPECT_TRUE(item.CheckMessage.empty());
    EXPECT_FALSE(item.Failed());
}

TEST(VerItem, ResolvePathJoinsRelativeNamesAsTheyAre) {
    struct Case {
        const char* baseDir;
        const char* fileName;
        const char* path;
    };
    const Case cases[] = {
        {"/data", "./sub/a.exe", "/data/sub/a.exe"},
        {"/data/", "./a.exe", "/data//a.exe"}, // a typed trailing "/" stays
        {"/data", ".x.exe", "/datax.exe"},     // "." alone makes a name relative
        {"", "./a.exe", "/a.exe"},
        {"/data", "/abs/a.exe", "/abs/a.exe"},
        {"/data", "", ""},
    };
    for (const Case& c : cases) {
        TVerItem item;
        item.FileName = c.fileName;
        EXPECT_EQ(item.ResolvePath(c.baseDir), c.path) << c.baseDir << " + " << c.fileName;
    }
}

TEST(VerItemList, CreateSetsInitialValues) {
    const TVerItemList list("/opt/quelt/");
    EXPECT_EQ(list.BaseDir, "/opt/quelt");
    EXPECT_EQ(list.Version, kQueltVersion);
    EXPECT_TRUE(list.Description.empty());
    EXPECT_EQ(list.CreationDate, 0.0);
    EXPECT_EQ(list.ListHash, THashValue{});
    EXPECT_FALSE(list.ListHashCalculated);
    EXPECT_TRUE(list.NewFormat);
    EXPECT_EQ(list.CheckedCount, 0);
    EXPECT_EQ(list.ErrorCount, 0);
    EXPECT_EQ(list.Count(), 0);

    // The root keeps its only "/", and a relative name then resolves under it.
    const TVerItemList root("/");
    EXPECT_EQ(root.BaseDir, "/");
    EXPECT_EQ(Item("./a.exe")->ResolvePath(root.BaseDir), "//a.exe");
}

TEST(VerItemList, AddKeepsOrderAndDuplicatesAndLooksUpExactly) {
    TVerItemList list("/p/");
    EXPECT_EQ(list.AddItem(Item("/b")), 0);
    EXPECT_EQ(list.AddItem(Item("/A")), 1);
    EXPECT_EQ(list.AddItem(Item("/b")), 2);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"/b", "/A", "/b"}));
    EXPECT_EQ(list.Items(1).FileName, "/A");

    EXPECT_EQ(list.IndexOf("/b"), 0); // the first of two equal names
    EXPECT_EQ(list.IndexOf("/A"), 1);
    EXPECT_EQ(list.IndexOf("/a"), -1); // file names distinguish case
    EXPECT_EQ(list.IndexOf("/c"), -1);

    EXPECT_THROW(list.AddItem(nullptr), std::invalid_argument);
    EXPECT_THROW(list.Items(3), std::out_of_range);
}

TEST(VerItemList, DeleteItemIgnoresIndicesOutside) {
    TVerItemList list("/p/");
    for (const char* name : {"/0", "/1", "/2"}) {
        list.AddItem(Item(name));
    }
    list.DeleteItem(3);
    list.DeleteItem(-1);
    EXPECT_EQ(list.Count(), 3);
    list.DeleteItem(1);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"/0", "/2"}));
    list.DeleteItem(0);
    list.DeleteItem(0);
    EXPECT_EQ(list.Count(), 0);
}

TEST(VerItemList, DeleteItemsRemovesAnyIndexSetInOnePass) {
    TVerItemList list("/p/");
    for (int i = 0; i < 8; ++i) {
        list.AddItem(Item(Numbered("/", i)));
    }
    TVerItem* kept = &list.Items(7);
    // Unsorted, with a duplicate and indices outside the list.
    const std::vector<int> doomed = {6, 0, 3, 3, -1, 8, 100};
    EXPECT_EQ(list.DeleteItems(doomed), 3);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"/1", "/2", "/4", "/5", "/7"}));
    EXPECT_EQ(&list.Items(4), kept); // items move, they are not copied

    EXPECT_EQ(list.DeleteItems({}), 0);
    std::vector<int> all(5);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(list.DeleteItems(all), 5);
    EXPECT_EQ(list.Count(), 0);
}

TEST(VerItemList, ClearKeepsHeaderFields) {
    TVerItemList list("/p/");
    list.Description = "d";
    list.Version = "1.0";
    list.CreationDate = 38412.4375;
    list.ListHash.fill(7);
    list.ListHashCalculated = true;
    list.NewFormat = false;
    list.BaseDir = "/base";
    list.CheckedCount = 2;
    list.ErrorCount = 1;
    list.AddItem(Item("./a"));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Description, "d");
    EXPECT_EQ(list.Version, "1.0");
    EXPECT_EQ(list.CreationDate, 38412.4375);
    EXPECT_EQ(list.ListHash[31], 7);
    EXPECT_TRUE(list.ListHashCalculated);
    EXPECT_FALSE(list.NewFormat);
    EXPECT_EQ(list.BaseDir, "/base");
    EXPECT_EQ(list.CheckedCount, 2);
    EXPECT_EQ(list.ErrorCount, 1);
}

TEST(VerItemList, ExistsRelative) {
    TVerItemList list("/p/");
    EXPECT_FALSE(list.ExistsRelative());
    list.AddItem(Item("")); // an empty name is not relative
    list.AddItem(Item("/abs"));
    EXPECT_FALSE(list.ExistsRelative());
    list.AddItem(Item(".rel"));
    EXPECT_TRUE(list.ExistsRelative());
}

TEST(VerItemList, HandlesAMillionEntries) {
    TVerItemList list("/p/");
    constexpr int kCount = 1'000'000;
    for (int i = 0; i < kCount; ++i) {
        list.AddItem(Item(Numbered("./f", i)));
    }
    EXPECT_EQ(list.Count(), kCount);
    EXPECT_EQ(list.IndexOf("./f999999"), kCount - 1);
    std::vector<int> everyOther;
    for (int i = 0; i < kCount; i += 2) {
        everyOther.push_back(i);
    }
    EXPECT_EQ(list.DeleteItems(everyOther), kCount / 2);
    EXPECT_EQ(list.Strings(0), "./f1");
    EXPECT_EQ(list.Strings(kCount / 2 - 1), "./f999999");
}

// An entry's messages are one of a few texts: each entry keeps only the number of its text,
// and reads back exactly the text it was given.
TEST(VerItem, MessagesReadBackTheirTextsAndCostLittle) {
    TVerItem a;
    TVerItem b;
    EXPECT_TRUE(a.CalcMessage.empty());
    EXPECT_EQ(a.CalcMessage.str(), "");
    a.CalcMessage = std::string("\xF4\xE0\xE9\xEB"); // CP1251 bytes
    b.CheckMessage = "\xF4\xE0\xE9\xEB";
    EXPECT_EQ(a.CalcMessage, b.CheckMessage);
    EXPECT_EQ(a.CalcMessage.str(), "\xF4\xE0\xE9\xEB");
    EXPECT_EQ("x : " + a.CalcMessage, "x : \xF4\xE0\xE9\xEB");
    b.CheckMessage = "other";
    EXPECT_FALSE(a.CalcMessage == b.CheckMessage);
    a.CalcMessage.clear();
    EXPECT_TRUE(a.CalcMessage.empty());
    EXPECT_FALSE(a.Failed());
    // An entry with its pointer in the list and the allocator's bookkeeping stays within
    // 120 bytes besides its name (a list of a million entries is checked in about 200 MB).
    EXPECT_LE(sizeof(TVerItem) + sizeof(std::unique_ptr<TVerItem>) + 16, 120u);
}

} // namespace
