// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// How the hashing library opens a file: what is not a regular file is refused without ever
// being opened for reading, and only the object whose type was judged is read, whatever
// takes its name in between. Read opens are seen through inotify, which O_PATH lookups do not
// trigger.
#include "hash/hash.h"
#include "hash/hash_testing.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Digest = std::array<uint8_t, 32>;

Digest ValueOf(const std::string& bytes) {
    Digest d{};
    HashStream* stream = HashStreamNew();
    EXPECT_EQ(HashStreamUpdate(stream, bytes.data(), bytes.size()), HASH_OK);
    EXPECT_EQ(HashStreamFinal(stream, d.data()), HASH_OK);
    HashStreamFree(stream);
    return d;
}

// Counts the opens of watched objects themselves (not of what a watched folder holds).
class OpenWatch {
  public:
    OpenWatch() : Fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) { EXPECT_GE(Fd, 0); }
    ~OpenWatch() { ::close(Fd); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    void Watch(const fs::path& path) {
        const int wd = inotify_add_watch(Fd, path.c_str(), IN_OPEN);
        ASSERT_GE(wd, 0) << path;
        Names[wd] = path.string();
    }
    // The watched objects opened since the last call.
    std::vector<std::string> Opened() {
        std::vector<std::string> opened;
        alignas(inotify_event) char buffer[4096];
        ssize_t got;
        while ((got = ::read(Fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len == 0 && (event->mask & IN_OPEN) != 0) {
                    opened.push_back(Names[event->wd]);
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return opened;
    }

  private:
    int Fd;
    std::map<int, std::string> Names;
};

// Runs the hook between the library's type check and its read open.
class ReadOpenHook {
  public:
    explicit ReadOpenHook(std::function<void(int pathFd)> hook) : Hook(std::move(hook)) {
        HashSetBeforeReadOpen(&Call, this);
    }
    ~ReadOpenHook() { HashSetBeforeReadOpen(nullptr, nullptr); }
    ReadOpenHook(const ReadOpenHook&) = delete;
    ReadOpenHook& operator=(const ReadOpenHook&) = delete;
    int Calls = 0;

  private:
    static void Call(void* context, int pathFd) {
        auto& self = *static_cast<ReadOpenHook*>(context);
        ++self.Calls;
        self.Hook(pathFd);
    }
    std::function<void(int)> Hook;
};

class HashOpenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "hash_open.XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        Dir = tmpl;
    }
    void TearDown() override {
        if (Socket >= 0) {
            ::close(Socket);
        }
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
    fs::path Write(const std::string& name, const std::string& bytes) {
        const fs::path p = Dir / name;
        std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(p.c_str(), "wb"), std::fclose);
        EXPECT_TRUE(f && std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size());
        return p;
    }
    fs::path Fifo(const std::string& name) {
        const fs::path p = Dir / name;
        EXPECT_EQ(mkfifo(p.c_str(), 0600), 0);
        return p;
    }
    fs::path BoundSocket(const std::string& name) {
        const fs::path p = Dir / name;
        Socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", p.c_str());
        EXPECT_EQ(bind(Socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        return p;
    }
    // HashFile, checking that a failure leaves the caller's buffer alone.
    static int16_t Hash(const fs::path& path, Digest& out) {
        out.fill(0xAA);
        const int16_t rc = HashFile(path.c_str(), out.data());
        if (rc != HASH_OK) {
            Digest untouched;
            untouched.fill(0xAA);
            EXPECT_EQ(out, untouched) << path;
        }
        return rc;
    }

    fs::path Dir;
    int Socket = -1;
};

// A FIFO without a writer, also through a link, a device, a folder and a socket: each refused
// for its type, and none of them opened for reading (opening some devices has effects).
TEST_F(HashOpenTest, WhatIsNotARegularFileIsNeverOpenedForReading) {
    const fs::path fifo = Fifo("fifo");
    fs::create_symlink(fifo, Dir / "fifolink");
    fs::create_directory(Dir / "folder");
    const std::vector<fs::path> refused = {fifo, Dir / "fifolink", "/dev/null", Dir / "folder",
                                           BoundSocket("socket")};
    OpenWatch watch;
    for (const fs::path& p : {fifo, Dir / "folder", Dir / "socket"}) {
        watch.Watch(p);
    }
    for (const fs::path& p : refused) {
        Digest d;
        EXPECT_EQ(Hash(p, d), HASH_ERR_NOT_REGULAR) << p;
    }
    EXPECT_EQ(watch.Opened(), std::vector<std::string>{});

    // A regular file is opened, once.
    const fs::path file = Write("file", "abc");
    watch.Watch(file);
    Digest d;
    ASSERT_EQ(Hash(file, d), HASH_OK);
    EXPECT_EQ(d, ValueOf("abc"));
    EXPECT_EQ(watch.Opened(), std::vector<std::string>{file.string()});
}

// The name is taken over by something else after the type check: by a FIFO, or by another
// regular file. What is read is still the file that was judged, and what took the name is
// neither opened nor hashed.
TEST_F(HashOpenTest, ANameTakenOverAfterTheCheckIsNotFollowed) {
    struct Case {
        const char* what;
        std::function<fs::path()> make;
    };
    const std::vector<Case> cases = {
        {"fifo", [this] { return Fifo("intruder"); }},
        {"regular file", [this] { return Write("intruder", "intruder bytes"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path target = Write("target", "judged bytes");
        const fs::path intruder = c.make();
        OpenWatch watch;
        watch.Watch(intruder);
        const ReadOpenHook hook([&](int) { fs::rename(intruder, target); });
        Digest d;
        ASSERT_EQ(Hash(target, d), HASH_OK);
        EXPECT_EQ(hook.Calls, 1);
        EXPECT_EQ(d, ValueOf("judged bytes"));
        EXPECT_EQ(watch.Opened(), std::vector<std::string>{});
        fs::remove(target);
    }
}

// When what the read open reaches is not the object that was judged, nothing is hashed; when
// the judged object cannot be reached again (as without /proc), the name is not opened
// instead.
TEST_F(HashOpenTest, OnlyTheJudgedObjectIsRead) {
    const fs::path target = Write("target", "judged bytes");
    const fs::path other = Write("other", "other bytes");
    OpenWatch watch;
    watch.Watch(target);
    {
        const int otherFd = ::open(other.c_str(), O_PATH | O_CLOEXEC);
        ASSERT_GE(otherFd, 0);
        const ReadOpenHook hook([&](int pathFd) { ASSERT_GE(::dup2(otherFd, pathFd), 0); });
        Digest d;
        EXPECT_EQ(Hash(target, d), HASH_ERR_REPLACED);
        EXPECT_EQ(hook.Calls, 1);
        ::close(otherFd);
    }
    {
        const ReadOpenHook hook([](int pathFd) { ::close(pathFd); });
        Digest d;
        EXPECT_EQ(Hash(target, d), HASH_ERR_OPEN);
        EXPECT_EQ(hook.Calls, 1);
    }
    EXPECT_EQ(watch.Opened(), std::vector<std::string>{});
}

} // namespace
