// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "util/log.h"

#include "temp_dir.h"
#include "tests/util/ansi.h"
#include "util/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// A log failure reaches the last-resort display, which shows the program's CP1251 texts;
// a FIFO nobody reads fails at once instead of holding an unattended run.
TEST(Log, FailuresNameTheLogInTheProgramsCodePage) {
    TempDir dir;
    MakeDir(dir / "sub");
    MakeFifo(dir / "pipe");
    for (const std::string& name :
         {Ansi(dir / "нет/журнал.log"), Ansi(dir / "sub"), Ansi(dir / "pipe")}) {
        try {
            LogMsg(name, Ansi(" Ошибка"), "x");
            ADD_FAILURE() << "no failure for " << name;
        } catch (const EFileError& error) {
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        }
    }
}

// A log read through a pipe gets every byte of an entry larger than the pipe holds.
TEST(Log, EntryLargerThanAPipeReachesItsReader) {
    TempDir dir;
    MakeFifo(dir / "pipe");
    const int reader = ::open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::fcntl(reader, F_SETFL, 0), 0);
    // A writer of our own keeps the pipe open until the log's writer has come and gone.
    const int holder = ::open((dir / "pipe").c_str(), O_WRONLY);
    ASSERT_GE(holder, 0);
    std::string received;
    std::thread drain([&] {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(reader, buffer, sizeof buffer)) != 0) {
            if (got > 0)
                received.append(buffer, static_cast<size_t>(got));
        }
    });
    const std::vector<std::string> lines(20000, std::string(40, 'a'));
    EXPECT_NO_THROW(LogMsgList(dir / "pipe", Ansi(" Ошибка"), lines));
    ::close(holder);
    drain.join();
    ::close(reader);
    EXPECT_EQ(received.size(), FormatLogListEntry(Ansi(" Ошибка"), lines).size());
}

} // namespace
