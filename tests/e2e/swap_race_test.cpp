// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Another user swaps, as fast as he can, his own file and his own link to a file outside the
// folder under the name a root run is about to write: the saved list, a log entry, and the
// emptying of the log at start (/q). Whatever moment the swap hits, the outside file stays as
// it was. The writes run in this process many times and, fewer times, as the real program.
// Needs root, so that the swapper can be another user; skipped otherwise.
#include "app/startup.h"
#include "core/verlist.h"
#include "tests/e2e/run_program.h"
#include "tests/util/temp_dir.h"
#include "ui/dialogs/hooks.h"
#include "util/files.h"
#include "util/log.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

constexpr uid_t kOtherUser = 65534; // nobody
constexpr int kRunsInProcess = 200;
constexpr int kWritesPerRun = 5; // in process a write is quick: a few per run widen the net
constexpr int kProgramRuns = 20;
const std::string kVictimBytes = "root's own data\n";

enum class TWrite { Save, LogAppend, LogClear };

struct TRace {
    TWrite Write;
    mode_t FolderMode;
};

std::string RaceName(const ::testing::TestParamInfo<TRace>& info) {
    const char* write = info.param.Write == TWrite::Save        ? "Save"
                        : info.param.Write == TWrite::LogAppend ? "LogAppend"
                                                                : "LogClear";
    return std::string(write) +
           (info.param.FolderMode & S_ISVTX ? "InStickyFolder" : "InOpenFolder");
}

// The other user, started for one run: he puts his own file under `name` and his own link to
// the victim beside it, then exchanges the two without pause until he is stopped.
class TSwapper {
  public:
    TSwapper(const std::string& name, const std::string& victim) {
        const std::string bait = name + ".bait";
        int ready[2];
        if (::pipe(ready) != 0)
            throw std::runtime_error("pipe failed");
        Pid = ::fork();
        if (Pid == 0) {
            ::close(ready[0]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 ||
                ::setuid(kOtherUser) != 0)
                ::_exit(2);
            const int own = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (own < 0 || ::write(own, "his own\n", 8) != 8 || ::close(own) != 0 ||
                ::symlink(victim.c_str(), bait.c_str()) != 0)
                ::_exit(3);
            if (::write(ready[1], "r", 1) != 1)
                ::_exit(4);
            for (;;)
                ::renameat2(AT_FDCWD, bait.c_str(), AT_FDCWD, name.c_str(), RENAME_EXCHANGE);
        }
        ::close(ready[1]);
        char byte = 0;
        const bool started = Pid > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        if (!started) {
            Stop();
            throw std::runtime_error("the swapper did not start");
        }
    }
    ~TSwapper() { Stop(); }
    TSwapper(const TSwapper&) = delete;
    TSwapper& operator=(const TSwapper&) = delete;

    void Stop() {
        if (Pid > 0) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
            Pid = -1;
        }
    }

  private:
    pid_t Pid = -1;
};

class SwapRace : public ::testing::TestWithParam<TRace> {
  protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root, so that the swapping user can be another one";
        // The other user must reach the contested folder, but nothing else here.
        ASSERT_EQ(::chmod(Dir.path().c_str(), 0711), 0);
        Folder = Dir / "shared";
        Victim = Dir / "secret";
        WriteVictim();
        MessageHooks quiet;
        quiet.showErr = [](const std::string&) {};
        quiet.showErrList = [](const std::vector<std::string>&) {};
        SetMessageHooks(quiet);
    }
    void TearDown() override { SetMessageHooks({}); }

    void WriteVictim() {
        ::unlink(Victim.c_str());
        MakeFile(Victim, kVictimBytes);
        ASSERT_EQ(::chmod(Victim.c_str(), 0600), 0);
    }

    // The root-owned folder of one run, fresh, with the list an import reads.
    void MakeFolder() {
        std::filesystem::remove_all(Folder);
        MakeDir(Folder);
        ASSERT_EQ(::chmod(Folder.c_str(), GetParam().FolderMode), 0);
        MakeFile(Folder + "/a.txt", "alpha");
        MakeFile(Folder + "/list.txt", "Nightly\r\n" + Folder + "/a.txt\r\n");
    }

    // The name each kind of write goes to.
    std::string Contested() const {
        return Folder + (GetParam().Write == TWrite::Save ? "/list.txt.vrf" : "/run.log");
    }

    void WriteInProcess(const std::string& name) {
        try {
            switch (GetParam().Write) {
            case TWrite::Save: {
                TVerItemList list("/p/");
                (void)list.Write(name);
                break;
            }
            case TWrite::LogAppend:
                LogMsg(name, "caption", "text");
                break;
            case TWrite::LogClear: {
                TRunOptions options;
                options.LogEnabled = true;
                options.LogFileName = name;
                options.ClearLog = true;
                std::string failed;
                PrepareLogFile(options, failed);
                break;
            }
            }
        } catch (const EFileError&) {
            // refused: just what a planted link deserves
        }
    }

    void WriteByProgram(const std::string& name) {
        const std::string list = "/i" + Folder + "/list.txt";
        switch (GetParam().Write) {
        case TWrite::Save:
            RunProgram({list, "/c"});
            break;
        case TWrite::LogAppend:
            RunProgram({list, "/c", "/l" + name});
            break;
        case TWrite::LogClear:
            RunProgram({"/c", "/l" + name, "/q"});
            break;
        }
    }

    // Runs the write `runs` times against a fresh swapper each; counts the runs that changed
    // the victim, restoring it after each.
    template <class Write> void Race(int runs, Write write) {
        const std::string name = Contested();
        int reached = 0;
        int first = 0;
        for (int run = 1; run <= runs; ++run) {
            MakeFolder();
            {
                TSwapper swapper(name, Victim);
                write(name);
            }
            struct stat st {};
            if (ReadAll(Victim) != kVictimBytes || ::lstat(Victim.c_str(), &st) != 0 ||
                !S_ISREG(st.st_mode)) {
                if (reached++ == 0)
                    first = run;
                WriteVictim();
            }
        }
        EXPECT_EQ(reached, 0) << "the file outside the folder was changed in " << reached << " of "
                              << runs << " runs, first in run " << first;
    }

    TempDir Dir;
    std::string Folder;
    std::string Victim;
};

TEST_P(SwapRace, InProcessWritesNeverReachTheFileOutside) {
    Race(kRunsInProcess, [this](const std::string& name) {
        for (int i = 0; i < kWritesPerRun; ++i)
            WriteInProcess(name);
    });
}

TEST_P(SwapRace, ProgramRunsNeverReachTheFileOutside) {
    Race(kProgramRuns, [this](const std::string& name) { WriteByProgram(name); });
}

INSTANTIATE_TEST_SUITE_P(Writes, SwapRace,
                         ::testing::Values(TRace{TWrite::Save, 0777}, TRace{TWrite::Save, 01777},
                                           TRace{TWrite::LogAppend, 0777},
                                           TRace{TWrite::LogAppend, 01777},
                                           TRace{TWrite::LogClear, 0777},
                                           TRace{TWrite::LogClear, 01777}),
                         RaceName);

} // namespace
