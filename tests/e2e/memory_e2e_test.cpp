// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The memory an unattended check takes: a failed file costs about what an intact one does, a
// long description is held once, and a list file whose lines or lengths claim more than the
// process may have is a read error like any other, never a crash.
#include "tests/e2e/lists.h"
#include "tests/e2e/run_program.h"
#include "tests/util/temp_dir.h"

#include "tests/util/ansi.h"
#include "util/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr long kMiB = 1024 * 1024;

// The address sanitizer maps memory of its own: an address-space limit or a resident peak
// would measure it rather than the program.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct PeakRun {
    int exitCode = -1;
    long peakKiB = 0; // the most resident memory the program had at any moment
};

// Runs the program from a child process of its own, so that the peak is this run's alone.
PeakRun RunForPeak(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0)
        ADD_FAILURE() << "pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const ProgramRun run = RunProgram(args);
        rusage usage{};
        ::getrusage(RUSAGE_CHILDREN, &usage);
        const std::string report =
            std::to_string(run.exitCode) + " " + std::to_string(usage.ru_maxrss);
        ::_exit(WriteAll(fds[1], report) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, static_cast<size_t>(got));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    PeakRun peak;
    if (std::sscanf(report.c_str(), "%d %ld", &peak.exitCode, &peak.peakKiB) != 2)
        ADD_FAILURE() << "no report from the measuring process: " << report;
    return peak;
}

// The failure summary's head for a list of `files` entries that all failed.
std::string FailureHead(const std::string& vrf, int files, const std::string& description,
                        const std::string& date) {
    return "Проверено файлов: " + std::to_string(files) +
           "\nЧисло ошибок, обнаруженных в результате проверки целостности : " +
           std::to_string(files) + "\nИмя файла верификации: " + vrf +
           "\nОписание: " + description + "\nДата создания: " + date + "\n\n";
}

TEST(Memory, FailedFilesTakeLittleMoreMemoryThanIntactOnes) {
    if (kSanitized)
        GTEST_SKIP() << "memory is measured without the address sanitizer";
    TempDir dir;
    MakeDir(dir / "data");
    const std::string file = dir / "data/a-file-name-of-about-sixty-bytes-in-its-folder.txt";
    MakeFile(file, "contents");
    constexpr int kEntries = 100000;
    const std::string vrf = dir / "list.vrf";
    const std::string date = WriteList(vrf, std::vector<std::string>(kEntries, file), "memory");
    const std::string log = dir / "run.log";
    const std::vector<std::string> args{"/f" + vrf, "/v", "/l" + log};

    const PeakRun passed = RunForPeak(args);
    ASSERT_EQ(passed.exitCode, 0);
    ::unlink(file.c_str());
    ::unlink(log.c_str());
    const PeakRun failed = RunForPeak(args);
    ASSERT_EQ(failed.exitCode, 1);

    EXPECT_LE(failed.peakKiB - passed.peakKiB, 300L * kEntries / 1024)
        << "passed: " << passed.peakKiB << " KiB, failed: " << failed.peakKiB << " KiB";
    // Every failed file has its line in the summary, formed from its entry.
    std::string lines;
    for (int i = 0; i < kEntries; ++i)
        lines += file + " : файл не найден\n";
    lines.pop_back();
    const std::vector<DialogEntry> entries = LogEntries(ReadAll(log));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].caption, "ОШИБКА");
    EXPECT_TRUE(entries[0].text == FailureHead(vrf, kEntries, "memory", date) + lines)
        << "the failure summary differs from its expected lines";
}

TEST(Memory, LongDescriptionIsHeldOnceByAPassingCheck) {
    if (kSanitized)
        GTEST_SKIP() << "memory is measured without the address sanitizer";
    TempDir dir;
    MakeFile(dir / "a.txt", "alpha");
    const std::string description(32 * kMiB, 'd');
    const std::string shortList = dir / "short.vrf";
    const std::string longList = dir / "long.vrf";
    WriteList(shortList, {dir / "a.txt"}, "d");
    const std::string date = WriteList(longList, {dir / "a.txt"}, description);
    const std::string log = dir / "run.log";

    const PeakRun small = RunForPeak({"/f" + shortList, "/v", "/c"});
    const PeakRun large = RunForPeak({"/f" + longList, "/v", "/c", "/l" + log});
    ASSERT_EQ(small.exitCode, 0);
    ASSERT_EQ(large.exitCode, 0);
    EXPECT_LE(large.peakKiB - small.peakKiB, 2 * 32 * kMiB / 1024)
        << "short: " << small.peakKiB << " KiB, long: " << large.peakKiB << " KiB";
    const std::vector<DialogEntry> entries = LogEntries(ReadAll(log));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].caption, "СООБЩЕНИЕ");
    EXPECT_TRUE(entries[0].text == "Проверка целостности прошла успешно\nПроверено файлов: 1\n"
                                   "Имя файла верификации: " +
                                       longList + "\nОписание: " + description +
                                       "\nДата создания: " + date)
        << "the success summary differs from its expected text";
}

// The system's text for an error (UTF-8) as the program may show it: in the user's language
// or, without one, in English.
std::vector<std::string> ReasonTexts(int error) {
    std::vector<std::string> texts{std::strerror(error)};
    const std::string previous = std::setlocale(LC_MESSAGES, nullptr);
    if (std::setlocale(LC_MESSAGES, "") != nullptr)
        texts.emplace_back(std::strerror(error));
    std::setlocale(LC_MESSAGES, previous.c_str());
    return texts;
}

TEST(Memory, ListClaimingMoreThanTheMemoryIsAReadError) {
    if (kSanitized)
        GTEST_SKIP() << "memory is measured without the address sanitizer";
    TempDir dir;
    const std::string header = "ZORVEK QUELT 2.0 " + Ansi("Список верификации") + "\r\n";
    struct Case {
        const char* what;
        std::string bytes; // followed by zero bytes up to 1 GiB
        std::vector<std::string> reasons;
    };
    const Case cases[] = {
        {"a version line of zero bytes", header, {"Строка 2 длиннее 65536 байт"}},
        {"a description larger than the memory", header + "2.0\r\n", ReasonTexts(ENOMEM)},
        // A text of the old format as long as its four length bytes can say.
        {"an old-format text longer than the file",
         std::string("\x0C\xFF\xFF\xFF\xFF", 5),
         {"Чтение за концом файла"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string vrf = dir / "claims.vrf";
        {
            std::ofstream out(vrf, std::ios::binary);
            out << c.bytes;
        }
        ASSERT_EQ(::truncate(vrf.c_str(), 1024 * kMiB), 0);
        const ProgramRun run = RunProgramWithAddressSpace({"/f" + vrf, "/v", "/e"}, 512 * kMiB);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        const std::vector<DialogEntry> entries = StderrEntries(run.err);
        if (entries.empty()) {
            ADD_FAILURE() << "nothing on standard error";
            continue;
        }
        EXPECT_EQ(entries[0].caption, "ОШИБКА");
        const std::string prefix = "Ошибка чтения из файла " + vrf + "\n";
        EXPECT_EQ(entries[0].text.substr(0, prefix.size()), prefix);
        const std::string reason =
            entries[0].text.substr(std::min(prefix.size(), entries[0].text.size()));
        EXPECT_NE(std::find(c.reasons.begin(), c.reasons.end(), reason), c.reasons.end())
            << entries[0].text;
    }
}

} // namespace
