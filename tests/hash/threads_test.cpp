// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Hashing files on threads of their own: a small stack is enough, the read block a thread
// keeps from one file to the next never mixes files, what a thread keeps goes with it, and a
// child made by fork hashes its own files.
#include "hash/hash.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <pthread.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Digest = std::array<uint8_t, 32>;

Digest StreamValue(const std::string& bytes) {
    Digest d{};
    HashStream* stream = HashStreamNew();
    EXPECT_EQ(HashStreamUpdate(stream, bytes.data(), bytes.size()), HASH_OK);
    EXPECT_EQ(HashStreamFinal(stream, d.data()), HASH_OK);
    HashStreamFree(stream);
    return d;
}

struct File {
    std::string path;
    Digest expected;
};

// Files of sizes that leave stale bytes in a reused block when a shorter file follows a longer
// one, in the order they are hashed.
class Files {
  public:
    Files() {
        char dir[] = "/tmp/hash_threads.XXXXXX";
        if (mkdtemp(dir) == nullptr) {
            ADD_FAILURE() << "mkdtemp";
            return;
        }
        Dir = dir;
        for (const size_t size : {size_t{2 << 20} + 5, size_t{10}, size_t{300 << 10}, size_t{1}}) {
            const std::string bytes(size, static_cast<char>('a' + List.size()));
            const std::string path = Dir + "/f" + std::to_string(List.size());
            std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
            EXPECT_TRUE(f && std::fwrite(bytes.data(), 1, size, f.get()) == size);
            List.push_back({path, StreamValue(bytes)});
        }
    }
    ~Files() {
        for (const File& file : List) {
            ::unlink(file.path.c_str());
        }
        ::rmdir(Dir.c_str());
    }
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    std::string Dir;
    std::vector<File> List;
};

struct Work {
    const Files* files;
    std::vector<int> results;
    std::vector<Digest> values;
};

void* HashAll(void* context) {
    auto& work = *static_cast<Work*>(context);
    for (int round = 0; round < 2; ++round) {
        for (const File& file : work.files->List) {
            Digest d{};
            work.results.push_back(HashFile(file.path.c_str(), d.data()));
            work.values.push_back(d);
        }
    }
    return nullptr;
}

int OpenDescriptors() {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc/self/fd"), ::closedir);
    int count = 0;
    while (dir && ::readdir(dir.get()) != nullptr) {
        ++count;
    }
    return count;
}

// A low stack limit gives new threads small stacks too: hashing must fit in one of 64 KiB.
// A thread that ended leaves no descriptor behind.
TEST(HashThreads, SmallStackAndReusedBlockGiveTheRightValues) {
    const Files files;
    ASSERT_FALSE(files.List.empty());
    const int descriptors = OpenDescriptors();
    std::vector<Work> works(3, Work{&files, {}, {}});
    std::vector<pthread_t> threads(works.size());
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 64 * 1024), 0);
    for (size_t i = 0; i < works.size(); ++i) {
        ASSERT_EQ(pthread_create(&threads[i], &attr, HashAll, &works[i]), 0);
    }
    pthread_attr_destroy(&attr);
    for (const pthread_t thread : threads) {
        pthread_join(thread, nullptr);
    }
    EXPECT_EQ(OpenDescriptors(), descriptors);
    for (const Work& work : works) {
        ASSERT_EQ(work.values.size(), 2 * files.List.size());
        for (size_t i = 0; i < work.values.size(); ++i) {
            const File& file = files.List[i % files.List.size()];
            EXPECT_EQ(work.results[i], HASH_OK) << file.path;
            EXPECT_EQ(work.values[i], file.expected) << file.path;
        }
    }
}

// What the parent's thread kept to reach its own descriptors is of no use in a child: the
// child's files are hashed all the same.
TEST(HashThreads, AChildMadeByForkHashesItsOwnFiles) {
    const Files files;
    ASSERT_FALSE(files.List.empty());
    Digest d{};
    ASSERT_EQ(HashFile(files.List[0].path.c_str(), d.data()), HASH_OK);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (const File& file : files.List) {
            Digest value{};
            if (HashFile(file.path.c_str(), value.data()) != HASH_OK || value != file.expected) {
                ::_exit(1);
            }
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
