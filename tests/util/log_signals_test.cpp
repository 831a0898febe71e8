// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// A log entry being appended when the program is told to stop (kill, Ctrl+C, a closed
// terminal) is written whole, and the program then stops as it was told.
#include "util/log.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr size_t kEntryText = 64 << 20; // long enough to be caught half written

// Appends one large entry in a child process and sends it the signal while the entry is being
// written; the child has `threads` idle threads beside the one that appends. Gives the log's
// bytes and how the child ended.
std::string AppendWhileStopped(const std::string& log, int signal, int threads, int& status) {
    const pid_t child = ::fork();
    if (child == 0) {
        for (int i = 0; i < threads; ++i)
            std::thread([] {
                for (;;)
                    ::pause();
            }).detach();
        LogMsg(log, "caption", std::string(kEntryText, 'x'));
        for (;;)
            ::pause(); // only the signal ends the child
    }
    struct stat st {};
    while (::waitpid(child, &status, WNOHANG) == 0 &&
           (::stat(log.c_str(), &st) != 0 || st.st_size == 0))
        ;
    ::kill(child, signal);
    ::waitpid(child, &status, 0);
    return ReadAll(log);
}

TEST(LogEntryWhenStopped, IsWrittenWholeAndThenTheSignalEndsTheProgram) {
    const struct {
        int signal;
        int threads;
    } cases[] = {{SIGTERM, 0}, {SIGINT, 0}, {SIGHUP, 0}, {SIGTERM, 2}};
    const std::string tail = std::string(kEntryText, 'x') + "\r\n\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "signal " << c.signal << ", " << c.threads << " other threads");
        TempDir dir;
        int status = 0;
        const std::string log = AppendWhileStopped(dir / "run.log", c.signal, c.threads, status);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        // One head line, then the text and the empty line, complete.
        if (log.size() <= tail.size()) {
            ADD_FAILURE() << "the entry was cut after " << log.size() << " bytes";
            continue;
        }
        EXPECT_EQ(log.compare(log.size() - tail.size(), tail.size(), tail), 0)
            << "the entry was cut after " << log.size() << " bytes";
        const std::string head = log.substr(0, log.size() - tail.size());
        EXPECT_EQ(head.find("\r\n"), head.size() - 2);
        EXPECT_NE(head.find("  CAPTION"), std::string::npos);
    }
}

} // namespace
