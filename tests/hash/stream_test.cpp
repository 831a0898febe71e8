// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The hashing library's streams: known values, any split of the input giving the same value,
// agreement with hashing a file of the same bytes, and failures that stick.
#include "hash/hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Digest = std::array<uint8_t, 32>;

struct StreamDeleter {
    void operator()(HashStream* stream) const { HashStreamFree(stream); }
};
using Stream = std::unique_ptr<HashStream, StreamDeleter>;

Stream NewStream() {
    Stream stream(HashStreamNew());
    EXPECT_NE(stream, nullptr);
    return stream;
}

std::string ToHex(const Digest& d) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : d) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// The value of `bytes` fed in pieces of the given sizes, repeated until the bytes run out.
std::string HashInPieces(const std::string& bytes, const std::vector<size_t>& pieces) {
    Stream stream = NewStream();
    size_t at = 0;
    for (size_t i = 0; at < bytes.size(); ++i) {
        const size_t size = std::min(pieces[i % pieces.size()], bytes.size() - at);
        EXPECT_EQ(HashStreamUpdate(stream.get(), bytes.data() + at, size), HASH_OK);
        at += size;
    }
    Digest d;
    EXPECT_EQ(HashStreamFinal(stream.get(), d.data()), HASH_OK);
    return ToHex(d);
}

std::string Pseudorandom(size_t size) {
    std::string bytes(size, '\0');
    uint32_t seed = 2024;
    for (char& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// Published SHA-256 values; empty input has no special value in a stream.
TEST(HashStream, KnownValues) {
    struct Case {
        std::string input;
        std::string hex;
    };
    const std::vector<Case> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HashInPieces(c.input, {c.input.size() + 1}), c.hex) << c.input.size();
    }
    // No update at all, and updates of nothing (also without data), are the empty input.
    Stream stream = NewStream();
    EXPECT_EQ(HashStreamUpdate(stream.get(), nullptr, 0), HASH_OK);
    EXPECT_EQ(HashStreamUpdate(stream.get(), "x", 0), HASH_OK);
    Digest d;
    ASSERT_EQ(HashStreamFinal(stream.get(), d.data()), HASH_OK);
    EXPECT_EQ(ToHex(d), cases[0].hex);
}

// Pieces that cut the digest's 64-byte blocks anywhere give the value of the whole.
TEST(HashStream, AnySplitGivesTheValueOfTheWhole) {
    const std::string bytes = Pseudorandom(100'003);
    const std::string whole = HashInPieces(bytes, {bytes.size()});
    const std::vector<std::vector<size_t>> splits = {
        {1}, {3}, {55}, {56}, {63}, {64}, {65}, {127, 1, 64}, {4096}, {65536 + 7}, {0, 5, 0, 1}};
    for (const auto& pieces : splits) {
        EXPECT_EQ(HashInPieces(bytes, pieces), whole) << pieces.front();
    }
    // One cut at every position around the first blocks.
    for (size_t cut = 0; cut <= 200; ++cut) {
        Stream stream = NewStream();
        ASSERT_EQ(HashStreamUpdate(stream.get(), bytes.data(), cut), HASH_OK);
        ASSERT_EQ(HashStreamUpdate(stream.get(), bytes.data() + cut, bytes.size() - cut), HASH_OK);
        Digest d;
        ASSERT_EQ(HashStreamFinal(stream.get(), d.data()), HASH_OK);
        EXPECT_EQ(ToHex(d), whole) << cut;
    }
}

// A stream gives what HashFile gives for a file of the same bytes.
TEST(HashStream, AgreesWithHashFile) {
    char dir[] = "/tmp/hash_stream.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/bytes";
    const std::string bytes = Pseudorandom(3 * 1024 * 1024 + 11);
    {
        std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
        ASSERT_TRUE(f);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f.get()), bytes.size());
    }
    Digest fromFile;
    ASSERT_EQ(HashFile(path.c_str(), fromFile.data()), HASH_OK);
    EXPECT_EQ(HashInPieces(bytes, {1000, 1}), ToHex(fromFile));
    ::unlink(path.c_str());
    ::rmdir(dir);
}

// A piece that could not be added would make a wrong value: the stream fails from then on and
// never writes a digest. A finished stream takes no more bytes.
TEST(HashStream, FailuresStick) {
    Digest d;
    d.fill(0xAA);
    const Digest untouched = d;
    EXPECT_EQ(HashStreamUpdate(nullptr, "abc", 3), HASH_ERR_ARGUMENT);
    EXPECT_EQ(HashStreamFinal(nullptr, d.data()), HASH_ERR_ARGUMENT);
    HashStreamFree(nullptr);

    Stream failed = NewStream();
    EXPECT_EQ(HashStreamUpdate(failed.get(), "abc", 3), HASH_OK);
    EXPECT_EQ(HashStreamUpdate(failed.get(), nullptr, 3), HASH_ERR_ARGUMENT);
    EXPECT_EQ(HashStreamUpdate(failed.get(), "abc", 3), HASH_ERR_ARGUMENT);
    EXPECT_EQ(HashStreamFinal(failed.get(), d.data()), HASH_ERR_ARGUMENT);
    EXPECT_EQ(d, untouched);

    Stream finished = NewStream();
    EXPECT_EQ(HashStreamFinal(finished.get(), nullptr), HASH_ERR_ARGUMENT);
    ASSERT_EQ(HashStreamFinal(finished.get(), d.data()), HASH_OK); // a null buffer spoilt nothing
    const Digest first = d;
    EXPECT_EQ(HashStreamUpdate(finished.get(), "abc", 3), HASH_ERR_ARGUMENT);
    EXPECT_EQ(HashStreamFinal(finished.get(), d.data()), HASH_ERR_ARGUMENT);
    EXPECT_EQ(d, first);
}

} // namespace
