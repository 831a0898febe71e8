// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "tests/e2e/run_program.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Copies this process's environment without DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM, so a run
// sees no display unless asked. A name is the text before the first '='. Offscreen then adds
// QT_QPA_PLATFORM=offscreen back.
std::vector<std::string> childEnvironment(Display display) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM")
            continue;
        env.push_back(entry);
    }
    if (display == Display::Offscreen)
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
    return env;
}

// Reads both pipes to their end so that a talkative child never blocks on a full pipe.
void drain(int outFd, int errFd, std::string& out, std::string& err) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        // A failed poll, such as one a signal interrupted, is simply tried again.
        if (poll(fds, 2, -1) < 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            // A side already closed has fd -1, which poll ignores and this test skips. POLLHUP is
            // taken too, so that the hang-up leads to the read of zero that closes the side.
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0)
                continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? out : err).append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

} // namespace

// QUELT_BIN, when set, replaces the build's QUELT_BIN_DIR. When realpath fails, for instance
// because no program is there, the unresolved path is returned as it is.
std::string QueltPath() {
    const char* bin = std::getenv("QUELT_BIN");
    const std::string path = std::string(bin != nullptr ? bin : QUELT_BIN_DIR) + "/quelt";
    // Absolute, since a run may start in another working directory.
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// QueltPath is read before QUELT_BIN is changed, so the copy is of whatever program was selected
// until now. copy_file with default options throws if dir/bin/quelt already exists.
TOwnProgram::TOwnProgram(const std::string& dir) {
    if (const char* previous = std::getenv("QUELT_BIN"))
        Previous = previous;
    const std::filesystem::path bin = std::filesystem::path(dir) / "bin";
    std::filesystem::create_directories(bin);
    std::filesystem::copy_file(QueltPath(), bin / "quelt");
    ::setenv("QUELT_BIN", bin.c_str(), 1);
}

// Puts back the QUELT_BIN seen at construction, or removes it if there was none.
TOwnProgram::~TOwnProgram() {
    if (Previous)
        ::setenv("QUELT_BIN", Previous->c_str(), 1);
    else
        ::unsetenv("QUELT_BIN");
}

ProgramRun RunProgram(const std::vector<std::string>& args, Display display,
                      const std::string& workDir) {
    ProgramSetup setup;
    setup.display = display;
    setup.workDir = workDir;
    return RunProgram(args, setup);
}

namespace {

// Forks a child that takes the user and the process limit of `setup` before it becomes the
// program; only calls that are safe between fork and exec.
pid_t forkAs(const ProgramSetup& setup, const char* program, char** argv, char** envp, int outFd,
             int errFd) {
    // In the parent this returns the child's pid, or -1 when fork fails.
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // O_CLOEXEC keeps this descriptor out of the program. The dup2 copies on 0, 1 and 2 do not
    // carry the flag, so they survive execve.
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const rlimit limit{static_cast<rlim_t>(setup.maxProcesses),
                       static_cast<rlim_t>(setup.maxProcesses)};
    const auto id = static_cast<uid_t>(setup.uid);
    // setrlimit runs while the child still has the privileges to set it. setgroups and setgid come
    // before setuid, since after setuid to another user they can no longer be changed. Any failed
    // step skips execve.
    const bool ready =
        in >= 0 && dup2(in, 0) == 0 && dup2(outFd, 1) == 1 && dup2(errFd, 2) == 2 &&
        (setup.workDir.empty() || chdir(setup.workDir.c_str()) == 0) &&
        (setup.maxProcesses < 0 || setrlimit(RLIMIT_NPROC, &limit) == 0) &&
        (setup.uid < 0 || (setgroups(0, nullptr) == 0 && setgid(id) == 0 && setuid(id) == 0));
    if (ready)
        execve(program, argv, envp);
    // Reached when setup failed or execve returned; exit 127 with no output.
    _exit(127);
}

} // namespace

ProgramRun RunProgram(const std::vector<std::string>& args, const ProgramSetup& setup) {
    const Display display = setup.display;
    const std::string& workDir = setup.workDir;
    int outPipe[2];
    int errPipe[2];
    // O_CLOEXEC keeps the pipe ends out of the program; only the copies on 1 and 2 reach it.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    if (!workDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());

    const std::string program = QueltPath();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    auto env = childEnvironment(display);
    for (const std::string& entry : setup.env) {
        // The name keeps its '=', so "DISPLAY=:99" replaces an inherited DISPLAY entry but not one
        // whose name merely starts with DISPLAY. Entries are expected in the NAME=value form.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(env, [&name](const std::string& e) { return e.starts_with(name); });
        env.push_back(entry);
    }
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    int rc = 0;
    // posix_spawn has no step for a user or a process limit, so these runs go through forkAs, and
    // fork's errno becomes rc.
    if (setup.uid >= 0 || setup.maxProcesses >= 0) {
        pid = forkAs(setup, program.c_str(), argv.data(), envp.data(), outPipe[1], errPipe[1]);
        rc = pid < 0 ? errno : 0;
    } else {
        rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must be closed before drain; otherwise the pipes never reach end of
    // file and drain waits forever.
    close(outPipe[1]);
    close(errPipe[1]);
    ProgramRun run;
    if (rc != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        throw std::runtime_error(std::string("cannot start the program: ") + std::strerror(rc));
    }
    drain(outPipe[0], errPipe[0], run.out, run.err);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    // A death by signal maps as a shell does: SIGKILL (9) gives 128 + 9 = 137.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

ProgramRun RunProgramWithAddressSpace(const std::vector<std::string>& args, rlim_t bytes) {
    // Everything the child needs is prepared first: between fork and exec it only sets the
    // limit and its descriptors, as this process may already have mapped more than the limit.
    const std::string program = QueltPath();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    auto env = childEnvironment(Display::None);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    // Only the soft limit changes. The hard limit stays as read, so a value of bytes above it
    // makes setrlimit fail in the child, which then exits with 127.
    limit.rlim_cur = bytes;

    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid == 0) {
        const int input = open("/dev/null", O_RDONLY);
        if (input < 0 || dup2(input, 0) < 0 || dup2(outPipe[1], 1) < 0 || dup2(errPipe[1], 2) < 0 ||
            setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(127);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    ProgramRun run;
    // The write ends are already closed, so only the read ends remain to close before throwing.
    if (pid < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        throw std::runtime_error("cannot start the program");
    }
    drain(outPipe[0], errPipe[0], run.out, run.err);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}
