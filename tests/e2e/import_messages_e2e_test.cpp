// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// What an unattended import (/i) says when it fails: the system's reason of a failed save, and
// the files whose hash was not calculated, on standard error and in the log.
#include "tests/e2e/lists.h"
#include "tests/e2e/run_program.h"
#include "tests/util/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// The largest file this process and the programs it starts may write, while the object
// lives; a write beyond it fails with EFBIG (its signal ignored), as on a full disk.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        SavedHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &Saved);
        rlimit limit = Saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, SavedHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit Saved{};
    void (*SavedHandler)(int) = SIG_DFL;
};

class ImportMessages : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDir(Dir / "data");
        MakeFile(Dir / "data/a.txt", "alpha");
        List = Dir / "files.txt";
    }
    std::string Vrf() const { return List + ".vrf"; }

    TempDir Dir;
    std::string List;
};

TEST_F(ImportMessages, ASaveCutShortNamesTheSystemsReason) {
    MakeFile(List, "d\r\n" + Dir / "data/a.txt" + "\r\n");
    MakeFile(Vrf(), "an older list");
    ProgramRun run;
    {
        const FileSizeLimit limit(64); // less than the list's header line
        run = RunProgram({"/i" + List, "/c"});
    }
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(ReadAll(Vrf()), "an older list");
    const auto entries = StderrEntries(run.err);
    ASSERT_EQ(entries.size(), 1u) << run.err;
    EXPECT_EQ(entries[0].caption, "ОШИБКА");
    // The reason on the second line: the system's text, in whatever language it speaks.
    const std::string head = "Ошибка записи в файл " + Vrf() + "\n";
    ASSERT_EQ(entries[0].text.substr(0, head.size()), head);
    EXPECT_FALSE(entries[0].text.substr(head.size()).empty());
    EXPECT_EQ(entries[0].text.find('\n', head.size()), std::string::npos);
}

TEST_F(ImportMessages, AFailedImportNamesEachFileWithoutAHashAndWhy) {
    // Line 3 names a missing file, line 4 is blank.
    MakeFile(List, "d\r\n" + Dir / "data/a.txt" + "\r\n" + Dir / "data/gone.txt" + "\r\n\r\n");
    const std::string summary = "Файл верификации не сохранен: " + Vrf() +
                                "\nЗначение Хэш-функции не рассчитано для файлов: 2\n\n" +
                                Dir / "data/gone.txt" +
                                " : файл не найден\nСтрока 4 списка импорта : имя файла не задано";
    struct Case {
        const char* name;
        std::vector<std::string> switches;
        Display display;
    };
    const Case cases[] = {
        {"headless", {}, Display::None},
        {"headless, /c", {"/c"}, Display::None},
        {"display, /c", {"/c"}, Display::Offscreen},
    };
    int run = 0;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const std::string log = Dir / ("run" + std::to_string(++run) + ".log");
        std::vector<std::string> args{"/i" + List, "/l" + log};
        args.insert(args.end(), each.switches.begin(), each.switches.end());
        const ProgramRun result = RunProgram(args, each.display);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_FALSE(std::filesystem::exists(Vrf()));
        const auto logged = LogEntries(ReadAll(log));
        ASSERT_EQ(logged.size(), 1u) << ReadAll(log);
        EXPECT_EQ(logged[0].caption, "ОШИБКА");
        EXPECT_EQ(logged[0].text, summary);
        if (each.display == Display::None) {
            const auto printed = StderrEntries(result.err);
            ASSERT_EQ(printed.size(), 1u) << result.err;
            EXPECT_EQ(printed[0].caption, "ОШИБКА");
            EXPECT_EQ(printed[0].text, summary);
        }
    }
}

} // namespace
