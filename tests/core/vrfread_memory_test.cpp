// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Reading a list takes memory for what the file really holds, once: each file is read in a
// child process whose address space may grow only a little beyond what it already uses.
#include "core/verlist.h"
#include "core/vrffile.h"
#include "tests/util/ansi.h"
#include "tests/util/temp_dir.h"
#include "util/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr size_t kMiB = 1024 * 1024;

// The address sanitizer maps memory of its own: an address-space limit or a resident peak
// would measure it rather than the program.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

const std::string kHeader = "ZORVEK QUELT 2.0 " + Ansi("Список верификации");
const std::string kHashLine = [] {
    std::string line;
    for (int i = 0; i < 32; ++i)
        line += "00 ";
    return line;
}();
const std::string kDateLine = "00 00 00 00 8E C1 E2 40 ";

std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// An old-format text value of the tag for long texts.
std::string OldLongText(const std::string& text) {
    std::string bytes(1, '\x0C');
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((text.size() >> (8 * i)) & 0xFF);
    return bytes + text;
}

// The rest of an old-format list after its description: a date, no entries, a list hash of
// 32 one-character texts.
std::string OldTail() {
    std::string bytes = "\x11";
    bytes.append(8, '\0');
    bytes += "\x02";
    bytes += '\0';
    for (int i = 0; i < 32; ++i) {
        bytes += "\x06\x01";
        bytes += '\0';
    }
    return bytes;
}

// The file's bytes, then zero bytes up to `size` that the file system need not store.
void WriteFile(const std::string& path, const std::string& bytes, off_t size = 0) {
    {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    if (size > 0) {
        ASSERT_EQ(::truncate(path.c_str(), size), 0);
    }
}

size_t AddressSpaceInUse() {
    unsigned long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm != nullptr) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

struct ReadOutcome {
    bool escaped = false; // an exception left Read
    bool read = false;    // what Read returned
    int entries = 0;
    size_t description = 0;
    std::string error; // the error Read showed
};

// Reads the list in a child whose address space may grow by `headroom` bytes.
ReadOutcome ReadUnderLimit(const std::string& path, size_t headroom) {
    int fds[2];
    if (::pipe(fds) != 0)
        ADD_FAILURE() << "pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string error;
        std::string report;
        {
            TVerItemList list("/");
            rlimit limit{};
            ::getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = AddressSpaceInUse() + headroom;
            ::setrlimit(RLIMIT_AS, &limit);
            try {
                const TStatus status = list.Read(path);
                const bool read = status.Ok();
                error = status.Text();
                report = "0 " + std::to_string(read) + " " + std::to_string(list.Count()) + " " +
                         std::to_string(list.Description.size()) + "\n" + error;
            } catch (...) {
                report = "1 0 0 0\n";
            }
        }
        const bool written = WriteAll(fds[1], report);
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, static_cast<size_t>(got));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ReadOutcome outcome;
    int escaped = 0;
    int read = 0;
    if (std::sscanf(report.c_str(), "%d %d %d %zu", &escaped, &read, &outcome.entries,
                    &outcome.description) != 4)
        ADD_FAILURE() << "no report from the child: " << report;
    outcome.escaped = escaped != 0;
    outcome.read = read != 0;
    const size_t newline = report.find('\n');
    outcome.error = newline == std::string::npos ? "" : report.substr(newline + 1);
    return outcome;
}

std::string ReadError(const std::string& path, const std::string& reason) {
    return std::string(kFileReadError) + path + "\r\n" + reason;
}

TEST(VrfReadMemory, ListIsHeldAtTheSizeTheFileGivesIt) {
    if (kSanitized)
        GTEST_SKIP() << "memory is measured without the address sanitizer";
    TempDir dir;
    const std::string description(48 * kMiB, 'd');
    const std::string longName = "./" + std::string(64 * 1024, 'n');
    const std::string longestName = "./" + std::string(64 * 1024 - 3, 'n') + "\r";
    struct Case {
        const char* what;
        std::string bytes;
        off_t sparseSize;
        size_t headroom;
        bool read;
        int entries;
        size_t description;
        std::string reason; // of the read error, when it is one
    };
    const Case cases[] = {
        {"a count of two thousand million reserves nothing",
         Lines({kHeader, "2.0", "d", kDateLine, "2147483647", "./a", "1", kHashLine}), 0, 16 * kMiB,
         false, 1, 1,
         Ansi("Файл закончился раньше, чем указано в его заголовке: прочитано записей 1 из "
              "2147483647")},
        {"a long description is held once",
         Lines({kHeader, "2.0", description, kDateLine, "0", kHashLine}), 0, 64 * kMiB, true, 0,
         description.size(), ""},
        {"a long description of the old format is held once", OldLongText(description) + OldTail(),
         0, 64 * kMiB, true, 0, description.size(), ""},
        {"a description larger than the memory the process may have", Lines({kHeader, "2.0"}) + "d",
         256 * kMiB, 64 * kMiB, false, 0, 0, SystemErrorText(ENOMEM)},
        {"a name as long as a name may be, ending in a CR of its own",
         Lines({kHeader, "2.0", "d", kDateLine, "2", "./a", "1", kHashLine, longestName, "1",
                kHashLine, kHashLine}),
         0, 16 * kMiB, true, 2, 1, ""},
        {"a name longer than any path",
         Lines({kHeader, "2.0", "d", kDateLine, "2", "./a", "1", kHashLine, longName, "1",
                kHashLine, kHashLine}),
         0, 16 * kMiB, false, 1, 1, Ansi("Строка 9 длиннее 65536 байт")},
        {"a name of the old format longer than any path",
         OldLongText("d") + "\x11" + std::string(8, '\0') + "\x02\x01" + OldLongText(longName), 0,
         16 * kMiB, false, 0, 1, Ansi("Текст длиннее 65536 байт")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir / "list.vrf";
        WriteFile(path, c.bytes, c.sparseSize);
        const ReadOutcome outcome = ReadUnderLimit(path, c.headroom);
        EXPECT_FALSE(outcome.escaped);
        EXPECT_EQ(outcome.read, c.read);
        EXPECT_EQ(outcome.entries, c.entries);
        EXPECT_EQ(outcome.description, c.description);
        EXPECT_EQ(outcome.error, c.read ? "" : ReadError(path, c.reason));
    }
}

} // namespace
