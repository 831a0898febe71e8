// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Hashes every file named on the command line (or, with the single argument "-", every
// file named on a line of standard input) through the hashing library, one process for
// all, and prints "<hex>  <name>" lines in the shape sha256sum prints them.
#include "hash/hash.h"

#include <array>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Returns false when the library refused the file.
bool HashOne(const std::string& name) {
    std::array<uint8_t, 32> digest{};
    if (HashFile(name.c_str(), digest.data()) != 0) {
        std::fprintf(stderr, "bench_hash: cannot hash %s\n", name.c_str());
        return false;
    }
    char hex[65];
    for (size_t i = 0; i < digest.size(); ++i) {
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    }
    std::printf("%s  %s\n", hex, name.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_hash FILE... | bench_hash - < list\n");
        return 2;
    }
    bool ok = true;
    if (argc == 2 && std::string(argv[1]) == "-") {
        std::string line;
        while (std::getline(std::cin, line)) {
            ok = HashOne(line) && ok;
        }
    } else {
        for (int i = 1; i < argc; ++i) {
            ok = HashOne(argv[i]) && ok;
        }
    }
    return ok ? 0 : 1;
}
