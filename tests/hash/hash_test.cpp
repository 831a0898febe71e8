// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The hashing library against the system's sha256sum, and its refusals.
#include "hash/hash.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Digest = std::array<uint8_t, 32>;

std::string ToHex(const Digest& d) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : d) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Output of a shell command; the command's exit status must be 0.
std::string RunCommand(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    std::string out;
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, pipe.get())) > 0) {
        out.append(buf, got);
    }
    EXPECT_EQ(pclose(pipe.release()), 0) << command;
    return out;
}

std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// The reference value: the first word printed by sha256sum.
std::string Sha256sum(const fs::path& file) {
    std::string out = RunCommand("sha256sum -b -- " + ShellQuote(file.string()));
    return out.substr(0, out.find(' '));
}

// A progress callback that keeps every report and never stops.
// A progress callback that keeps every report (bytes done, and the size after them) and never
// stops.
int RecordProgress(void* context, uint64_t done, uint64_t size) {
    auto& reports = *static_cast<std::vector<uint64_t>*>(context);
    reports.push_back(done);
    reports.push_back(size);
    return 0;
}

class HashFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "hash_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    fs::path Write(const std::string& name, const std::string& bytes) {
        fs::path p = dir_ / name;
        std::unique_ptr<FILE, int (*)(FILE*)> f(fopen(p.c_str(), "wb"), fclose);
        EXPECT_TRUE(f);
        if (f) {
            EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), f.get()), bytes.size());
        }
        return p;
    }
    // Hashes path and checks that a failure leaves the caller's buffer alone.
    int16_t Hash(const char* path, Digest& out) {
        out.fill(0xAA);
        int16_t rc = HashFile(path, out.data());
        if (rc != 0) {
            Digest untouched;
            untouched.fill(0xAA);
            EXPECT_EQ(out, untouched) << "buffer written on failure for " << path;
        }
        return rc;
    }
    fs::path dir_;
};

TEST_F(HashFileTest, FixedVectorAbc) {
    Digest d;
    ASSERT_EQ(Hash(Write("abc", "abc").c_str(), d), 0);
    EXPECT_EQ(ToHex(d), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Sizes around the library's read blocks (small files use a smaller one) and a non-ASCII
// name, each against sha256sum.
TEST_F(HashFileTest, MatchesSha256sum) {
    const size_t block = 1024 * 1024;
    struct Case {
        std::string name;
        size_t size;
    };
    const std::vector<Case> cases = {
        {"empty", 0},
        {"one", 1},
        {"small_block_minus_one", 256 * 1024 - 1},
        {"small_block", 256 * 1024},
        {"small_block_plus_one", 256 * 1024 + 1},
        {"block", block},
        {"block_plus_one", block + 1},
        {"three_blocks", 3 * block - 7},
        {"\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb name.bin", 1000},
    };
    uint32_t seed = 12345;
    for (const Case& c : cases) {
        std::string bytes(c.size, '\0');
        for (char& ch : bytes) {
            seed = seed * 1664525u + 1013904223u;
            ch = static_cast<char>(seed >> 24);
        }
        fs::path p = Write(c.name, bytes);
        Digest d;
        ASSERT_EQ(Hash(p.c_str(), d), 0) << c.name;
        EXPECT_EQ(ToHex(d), Sha256sum(p)) << c.name;
        // The reporting variant gives the same value and counts up to the file's size.
        std::vector<uint64_t> reports;
        Digest reported;
        ASSERT_EQ(HashFileProgress(p.c_str(), reported.data(), &RecordProgress, &reports), 0);
        EXPECT_EQ(reported, d) << c.name;
        std::vector<uint64_t> done;
        for (size_t i = 0; i < reports.size(); i += 2) {
            done.push_back(reports[i]);
            EXPECT_EQ(reports[i + 1], c.size) << c.name;
        }
        ASSERT_FALSE(done.empty());
        EXPECT_EQ(done.front(), 0u) << c.name;
        EXPECT_EQ(done.back(), c.size) << c.name;
        EXPECT_TRUE(std::is_sorted(done.begin(), done.end())) << c.name;
    }
}

// A stop asked before the first byte, and one part-way through a file of several blocks:
// HASH_STOPPED, the caller's buffer untouched, and nothing read after the stop.
TEST_F(HashFileTest, ProgressCallbackStopsTheHashing) {
    const fs::path p = Write("four_blocks", std::string(4 * 1024 * 1024, 'x'));
    for (const uint64_t stopAt : {uint64_t{0}, uint64_t{1024 * 1024}}) {
        struct Stop {
            uint64_t At;
            uint64_t Last = 0;
            int Calls = 0;
        } stop{stopAt};
        const auto stopper = [](void* context, uint64_t done, uint64_t) {
            auto& s = *static_cast<Stop*>(context);
            ++s.Calls;
            s.Last = done;
            return done >= s.At ? 1 : 0;
        };
        Digest d;
        d.fill(0xAA);
        EXPECT_EQ(HashFileProgress(p.c_str(), d.data(), stopper, &stop), HASH_STOPPED);
        Digest untouched;
        untouched.fill(0xAA);
        EXPECT_EQ(d, untouched) << stopAt;
        EXPECT_EQ(stop.Last, stopAt);
        EXPECT_EQ(stop.Calls, stopAt == 0 ? 1 : 2);
    }
    // Without a callback it is HashFile.
    Digest d;
    ASSERT_EQ(HashFileProgress(p.c_str(), d.data(), nullptr, nullptr), 0);
    EXPECT_EQ(ToHex(d), Sha256sum(p));
    EXPECT_EQ(HashFileProgress(nullptr, d.data(), &RecordProgress, nullptr), HASH_ERR_ARGUMENT);
}

TEST_F(HashFileTest, FollowsSymlinkToRegularFile) {
    fs::path target = Write("target", "linked contents");
    fs::create_symlink(target, dir_ / "link");
    Digest viaLink;
    ASSERT_EQ(Hash((dir_ / "link").c_str(), viaLink), 0);
    EXPECT_EQ(ToHex(viaLink), Sha256sum(target));
}

// A FIFO without a writer, a socket, a character device and a directory are refused at
// once; a library that waited for data here would never return.
TEST_F(HashFileTest, RefusesWhatIsNotARegularFile) {
    fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    fs::path sock = dir_ / "sock";
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(sock.string().size(), sizeof addr.sun_path);
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    fs::create_symlink(dir_, dir_ / "dirlink");
    for (fs::path p : {fifo, fs::path("/dev/zero"), dir_, dir_ / "dirlink"}) {
        Digest d;
        EXPECT_EQ(Hash(p.c_str(), d), HASH_ERR_NOT_REGULAR) << p;
    }
    // A socket cannot even be opened as a file.
    Digest d;
    EXPECT_NE(Hash(sock.c_str(), d), 0);
    close(s);
}

TEST_F(HashFileTest, FailsOnMissingOrUnopenableFiles) {
    Digest d;
    EXPECT_NE(Hash((dir_ / "missing").c_str(), d), 0);
    EXPECT_NE(Hash((dir_ / "missing" / "below").c_str(), d), 0);
    EXPECT_NE(Hash("", d), 0);
    EXPECT_NE(HashFile(nullptr, d.data()), 0);
    EXPECT_NE(HashFile(Write("x", "x").c_str(), nullptr), 0);
}

TEST_F(HashFileTest, FailsOnUnreadableFile) {
    fs::path p = Write("secret", "secret");
    ASSERT_EQ(chmod(p.c_str(), 0), 0);
    if (access(p.c_str(), R_OK) == 0) {
        GTEST_SKIP() << "this user can read files without read permission";
    }
    Digest d;
    EXPECT_NE(Hash(p.c_str(), d), 0);
    // The system's reason is left in errno for the caller to report.
    errno = 0;
    const int16_t code = HashFile(p.c_str(), d.data());
    const int error = errno;
    EXPECT_EQ(code, HASH_ERR_OPEN);
    EXPECT_EQ(error, EACCES);
}

// "Regular" files of the kernel's pseudo file systems are refused before any byte is read:
// one whose size reads as 0 but has content, one that reads as an I/O error at offset 0, one
// of hundreds of gigabytes, a sysfs value, also through a link.
TEST_F(HashFileTest, PseudoFilesAreRefusedBeforeReading) {
    const fs::path link = dir_ / "pagemap";
    fs::create_symlink("/proc/self/pagemap", link);
    for (const char* path : {"/proc/uptime", "/proc/self/mem", "/proc/self/pagemap",
                             "/sys/kernel/mm/transparent_hugepage/enabled", link.c_str()}) {
        struct stat st {};
        if (stat(path, &st) != 0) {
            continue; // not on this kernel
        }
        ASSERT_TRUE(S_ISREG(st.st_mode)) << path;
        Digest d;
        EXPECT_EQ(Hash(path, d), HASH_ERR_NOT_REGULAR) << path;
    }
}

// A sparse file past 4 GiB with marks on both sides of the 32-bit boundary.
TEST_F(HashFileTest, FileLargerThan4GiB) {
    const off_t size = (off_t{1} << 32) + 4097;
    fs::path p = dir_ / "big";
    int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    for (off_t at : {off_t{0}, (off_t{1} << 32) - 1, off_t{1} << 32, size - 1}) {
        ASSERT_EQ(pwrite(fd, "Q", 1, at), 1);
    }
    close(fd);
    Digest d;
    ASSERT_EQ(Hash(p.c_str(), d), 0);
    EXPECT_EQ(ToHex(d), Sha256sum(p));
}

// Only the entry points are visible to the library's users, each bound to the version node
// that brought it; OpenSSL and helpers stay inside.
TEST(HashLibrary, ExportsOnlyItsEntryPoints) {
    std::string out =
        RunCommand(std::string(NM_PROGRAM) + " -D --defined-only " + ShellQuote(HASH_LIBRARY_PATH));
    std::set<std::string> names;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty()) {
            names.insert(line.substr(line.rfind(' ') + 1));
        }
    }
    EXPECT_EQ(names,
              (std::set<std::string>{"HASH_2.2", "HashFile@@HASH_2.2", "HashFileProgress@@HASH_2.2",
                                     "HashStreamNew@@HASH_2.2", "HashStreamUpdate@@HASH_2.2",
                                     "HashStreamFinal@@HASH_2.2", "HashStreamFree@@HASH_2.2",
                                     "HASH_2.3", "HashLibraryVersion@@HASH_2.3"}))
        << out;
}

// The library reports the project's version, and its file is named with it.
TEST(HashLibrary, ItsVersionIsTheProjects) {
    ASSERT_NE(HashLibraryVersion(), nullptr);
    EXPECT_STREQ(HashLibraryVersion(), QUELT_PROJECT_VERSION);
    const std::string file = fs::path(HASH_LIBRARY_PATH).filename();
    EXPECT_EQ(file, "libhash.so." QUELT_PROJECT_VERSION);
}

} // namespace
