// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Hash values: hashing files through the library, the text forms, comparison.
#include "core/hashvalue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

THashValue Filled(uint8_t byte) {
    THashValue h;
    h.fill(byte);
    return h;
}

// Bytes 0x00, 0x01, ... 0x1F: every position is distinguishable in the text forms.
THashValue Ramp() {
    THashValue h;
    for (size_t i = 0; i < h.size(); ++i) {
        h[i] = static_cast<uint8_t>(i);
    }
    return h;
}

THashValue FromHex(const std::string& hex) {
    THashValue h{};
    for (size_t i = 0; i < h.size(); ++i) {
        h[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    }
    return h;
}

const THashValue kSha256Abc =
    FromHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
const THashValue kSha256Empty =
    FromHex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

// "файл" in CP1251 (the program's texts) and in UTF-8 (the file system's names).
const std::string kCyrillicCp1251 = "\xF4\xE0\xE9\xEB";
const std::string kCyrillicUtf8 = "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB";

class FileHashTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "core_hash_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Creates dir_/name (name in UTF-8) and returns its path as the program spells it.
    std::string Write(const std::string& name, const std::string& bytes) {
        fs::path p = dir_ / name;
        std::unique_ptr<FILE, int (*)(FILE*)> f(fopen(p.c_str(), "wb"), fclose);
        EXPECT_TRUE(f);
        if (f) {
            EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), f.get()), bytes.size());
        }
        return p.string();
    }
    std::string Dir() const { return dir_.string(); }
    fs::path dir_;
};

TEST_F(FileHashTest, FileSizeOfFindsOnlyVisibleRegularFiles) {
    Write("abc", "abc");
    Write("empty", "");
    Write(".hidden", "abc");
    Write(kCyrillicUtf8, "12345");
    fs::create_directory(dir_ / ".cfg");
    Write(".cfg/inner", "1234");
    fs::create_symlink(dir_ / "abc", dir_ / "link");
    fs::create_symlink(dir_ / "abc", dir_ / ".hiddenlink");
    fs::create_directory(dir_ / "sub");
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);

    const struct {
        std::string path;
        int64_t size;
    } cases[] = {
        {Dir() + "/abc", 3},
        {Dir() + "/empty", 0},
        {Dir() + "/" + kCyrillicCp1251, 5},
        {Dir() + "/.cfg/inner", 4}, // only the file's own name counts
        {Dir() + "/link", 3},
        {Dir() + "/.hidden", -1},
        {Dir() + "/.hiddenlink", -1},
        {Dir() + "/sub", -1},
        {Dir() + "/fifo", -1},
        {Dir() + "/missing", -1},
        {"", -1},
        {Dir() + "/abc" + std::string(1, '\0') + "x", -1},
    };
    for (const auto& c : cases) {
        // A name with a zero byte has no path and so no size.
        const std::optional<TSysPath> path = TSysPath::FromCp1251(c.path);
        EXPECT_EQ(path ? FileSizeOf(*path) : -1, c.size) << c.path;
    }
}

TEST_F(FileHashTest, CalcFileHashValues) {
    const struct {
        std::string name; // UTF-8 on disk
        std::string path; // CP1251 as passed
        std::string bytes;
        THashValue expected;
    } cases[] = {
        {"abc", "abc", "abc", kSha256Abc},
        {kCyrillicUtf8, kCyrillicCp1251, "abc", kSha256Abc},
        // An empty file has the fixed value and never reaches the library...
        {"empty", "empty", "", Filled(0xFF)},
        // ...unless it is hidden: then the library hashes it like any other file.
        {".empty", ".empty", "", kSha256Empty},
    };
    for (const auto& c : cases) {
        Write(c.name, c.bytes);
        THashValue h = Filled(0x5A);
        ASSERT_TRUE(CalcFileHash(*TSysPath::FromCp1251(Dir() + "/" + c.path), h)) << c.name;
        EXPECT_EQ(h, c.expected) << c.name;
    }
}

// Every failure keeps the caller's previous value.
TEST_F(FileHashTest, CalcFileHashFailuresKeepTheValue) {
    Write("abc", "abc");
    fs::create_directory(dir_ / "sub");
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir_ / ".fifo").c_str(), 0600), 0);
    const std::vector<std::string> paths = {
        Dir() + "/missing", Dir() + "/sub", Dir() + "/fifo", Dir() + "/.fifo", "",
        // Cut at the zero byte the path would name "abc", a different file.
        Dir() + "/abc" + std::string(1, '\0') + "x"};
    for (const std::string& p : paths) {
        // An entry's path is not hashed either, nor one that names no file at all.
        EXPECT_NE(HashEntryFile(p).Outcome, TFileResult::TOutcome::Hashed) << p;
        const std::optional<TSysPath> path = TSysPath::FromCp1251(p);
        if (!path)
            continue;
        THashValue h = Ramp();
        EXPECT_FALSE(CalcFileHash(*path, h)) << p;
        EXPECT_EQ(h, Ramp()) << p;
    }
}

TEST(HashValue, ClearAndSame) {
    THashValue a = Ramp();
    THashValue b = Ramp();
    EXPECT_TRUE(SameHash(a, b));
    b[31] ^= 1;
    EXPECT_FALSE(SameHash(a, b));
    ClearHash(a);
    EXPECT_EQ(a, Filled(0));
}

TEST(HashValue, HashToStrLongForm) {
    std::string zeros;
    for (int i = 0; i < 16; ++i) {
        zeros += "00 ";
    }
    EXPECT_EQ(HashToStr(Filled(0)), zeros + "\r\n" + zeros);
    EXPECT_EQ(HashToStr(Ramp()), "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \r\n"
                                 "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F ");
    EXPECT_EQ(HashToStr(Filled(0xAB)).size(), 98u);
}

TEST(HashValue, StrToHashReadsBothStoredForms) {
    const std::string longForm = HashToStr(Ramp());
    std::string oneLine = longForm;
    oneLine.erase(oneLine.find("\r\n"), 2);
    for (const std::string& text :
         {longForm, oneLine, "  " + oneLine + "\n", std::string("\n") + longForm + " \r\n"}) {
        THashValue h{};
        StrToHash(text, h);
        EXPECT_EQ(h, Ramp()) << text;
    }
}

TEST(HashValue, StrToHashWordValues) {
    // Digits in either case; only the low 8 bits of a word are kept, however long.
    std::string text = "1FF ab Cd 0 123456789ABCDEF0123456789abcdef0123";
    for (int i = 5; i < 32; ++i) {
        text += " 00";
    }
    THashValue h{};
    StrToHash(text, h);
    EXPECT_EQ(h[0], 0xFF);
    EXPECT_EQ(h[1], 0xAB);
    EXPECT_EQ(h[2], 0xCD);
    EXPECT_EQ(h[3], 0x00);
    EXPECT_EQ(h[4], 0x23);
}

// A wrong number of words is no error: the value simply becomes empty.
TEST(HashValue, StrToHashWrongWordCountGivesZero) {
    std::string oneLine = HashToStr(Ramp());
    oneLine.erase(oneLine.find("\r\n"), 2);
    for (const std::string& text : {oneLine.substr(3), oneLine + "FF", std::string(),
                                    std::string(" \r\n "), std::string("ZZ")}) {
        THashValue h = Ramp();
        EXPECT_NO_THROW(StrToHash(text, h)) << text;
        EXPECT_EQ(h, Filled(0)) << text;
    }
}

TEST(HashValue, StrToHashRejectsWordsThatAreNotHexadecimal) {
    for (const std::string bad : {"ZZ", "0x1F", "-1", "1F\t", "+A", "\xC0\xC1"}) {
        std::string text = bad;
        for (int i = 1; i < 32; ++i) {
            text += " 7F";
        }
        THashValue h = Ramp();
        try {
            StrToHash(text, h);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const EConvertError& e) {
            EXPECT_NE(std::string(e.what()).find("'" + bad + "'"), std::string::npos) << e.what();
        }
        EXPECT_EQ(h, Filled(0)) << bad;
    }
}

} // namespace
