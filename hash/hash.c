// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
/* SHA-256 of one regular file, or of bytes given piece by piece, through OpenSSL's EVP
   interface. */
#define _GNU_SOURCE
#include "hash.h"
#include "quelt_version.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <openssl/evp.h>

#if defined(HASH_TEST_HOOKS)
#include "hash_testing.h"
#endif

/* Large blocks keep the number of system calls low on big files. */
enum { BLOCK_SIZE = 1024 * 1024, DIGEST_SIZE = 32 };

/* The digest is fetched once: an implicit fetch per file costs a provider look-up. */
static EVP_MD* sha256_md = NULL;
static pthread_once_t sha256_once = PTHREAD_ONCE_INIT;

static void fetch_sha256(void) {
    sha256_md = EVP_MD_fetch(NULL, "SHA256", NULL);
}

static const EVP_MD* sha256(void) {
    (void)pthread_once(&sha256_once, fetch_sha256);
    return sha256_md;
}

/* What each thread keeps from one file to the next, so that hashing many small files costs no
   allocation and as few system calls per file as possible: the block it reads through (on the
   heap, as the thread's stack may be small: a low stack limit also shrinks the default stack
   of new threads), its digest context, and the process's descriptor folder in /proc, opened
   once, in which a descriptor is found by its number alone instead of by a walk down
   /proc/self/fd/N. Made on the thread's first file, freed when the thread ends. */
typedef struct {
    unsigned char* block;
    EVP_MD_CTX* ctx;
    int fd_folder;          /* -1 until opened */
    unsigned fd_generation; /* the fork generation fd_folder was opened in */
} thread_state_t;

static pthread_key_t state_key;
static int state_key_made = 0;
static pthread_once_t state_key_once = PTHREAD_ONCE_INIT;

/* Changes in a child made by fork: the folder a thread opened before names the parent's
   descriptors, not the child's, and is opened again there. */
static unsigned fork_generation = 0;

static void forked_child(void) {
    fork_generation = fork_generation + 1;
}

static void free_state(void* data) {
    thread_state_t* state = data;
    if (state == NULL) {
        return;
    }
    if (state->fd_folder >= 0) {
        (void)close(state->fd_folder);
    }
    EVP_MD_CTX_free(state->ctx);
    free(state->block);
    free(state);
}

static void make_state_key(void) {
    state_key_made = pthread_key_create(&state_key, free_state) == 0;
    (void)pthread_atfork(NULL, NULL, forked_child);
}

/* The calling thread's state; *owned is set when it is a state of this call alone (no key
   could be made, or the thread's state could not be kept) that the caller must free. NULL when
   there is no memory for it. */
static thread_state_t* thread_state(int* owned) {
    thread_state_t* state;
    *owned = 0;
    (void)pthread_once(&state_key_once, make_state_key);
    if (state_key_made) {
        state = pthread_getspecific(state_key);
        if (state != NULL) {
            return state;
        }
    }
    state = calloc(1, sizeof *state);
    if (state == NULL) {
        return NULL;
    }
    state->fd_folder = -1;
    state->block = malloc(BLOCK_SIZE);
    state->ctx = EVP_MD_CTX_new();
    if (state->block == NULL || state->ctx == NULL) {
        free_state(state);
        return NULL;
    }
    if (!state_key_made || pthread_setspecific(state_key, state) != 0) {
        *owned = 1;
    }
    return state;
}

#if defined(HASH_TEST_HOOKS)
static HashBeforeReadOpenFn before_read_open = NULL;
static void* before_read_open_context = NULL;

void HashSetBeforeReadOpen(HashBeforeReadOpenFn hook, void* context) {
    before_read_open = hook;
    before_read_open_context = context;
}

static void call_before_read_open(int path_fd) {
    if (before_read_open != NULL) {
        before_read_open(before_read_open_context, path_fd);
    }
}
#else
static void call_before_read_open(int path_fd) {
    (void)path_fd;
}
#endif

/* True for a file of the kernel's pseudo file systems: what they show are values made when they
   are read, not contents that can be kept, and some never end (/proc/self/pagemap reads as
   hundreds of gigabytes). Only a file system without a block device can be one, so the others
   cost no extra system call. */
static int on_pseudo_file_system(int fd, const struct stat* st) {
    struct statfs fs;
    if (major(st->st_dev) != 0) {
        return 0;
    }
    if (fstatfs(fd, &fs) != 0) {
        return 0;
    }
    switch ((unsigned long)fs.f_type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
        return 1;
    default:
        return 0;
    }
}

static int open_retrying(const char* path, int flags) {
    int fd;
    do {
        fd = open(path, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

static int open_at_retrying(int folder, const char* name, int flags) {
    int fd;
    do {
        fd = openat(folder, name, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

/* The decimal digits of a descriptor's number into name (room for any int). */
static void descriptor_name(int fd, char name[3 * sizeof(int) + 1]) {
    char digits[3 * sizeof(int)];
    size_t count = 0;
    unsigned value = (unsigned)fd;
    do {
        digits[count++] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (size_t i = 0; i < count; ++i) {
        name[i] = digits[count - 1 - i];
    }
    name[count] = '\0';
}

/* Opens for reading the very object that path_fd (an O_PATH descriptor) refers to, through
   its entry in the process's descriptor folder (/proc/self/fd). Without /proc nothing is
   opened: opening the name again could open whatever has taken its place meanwhile, such as a
   device that acts on being opened. */
static int open_same_for_reading(thread_state_t* state, int path_fd) {
    char name[3 * sizeof(int) + 1];
    const unsigned generation = fork_generation;
    if (state->fd_folder >= 0 && state->fd_generation != generation) {
        (void)close(state->fd_folder);
        state->fd_folder = -1;
    }
    if (state->fd_folder < 0) {
        state->fd_folder = open_retrying("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (state->fd_folder < 0) {
            return -1;
        }
        state->fd_generation = generation;
    }
    descriptor_name(path_fd, name);
    /* Without blocking, should it ever be anything but a regular file after all. */
    return open_at_retrying(state->fd_folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

/* Closes fd without disturbing errno: a failure's reason outlives the clean-up. */
static void close_keeping_errno(int fd) {
    const int saved = errno;
    (void)close(fd);
    errno = saved;
}

static int same_object(const struct stat* a, const struct stat* b) {
    return a->st_dev == b->st_dev && a->st_ino == b->st_ino;
}

/* Looks path up once, without opening what it names (links are followed), and judges the
   object found by its type; only a regular file is then opened for reading, through the same
   lookup. What is read is verified to be what was judged. */
static int16_t open_regular(thread_state_t* state, const char* path, int* fd_out, off_t* size_out) {
    struct stat judged;
    struct stat opened;
    int fd;
    const int path_fd = open_retrying(path, O_PATH | O_CLOEXEC);
    if (path_fd < 0) {
        return HASH_ERR_OPEN;
    }
    if (fstat(path_fd, &judged) != 0) {
        close_keeping_errno(path_fd);
        return HASH_ERR_OPEN;
    }
    if (!S_ISREG(judged.st_mode) || on_pseudo_file_system(path_fd, &judged)) {
        (void)close(path_fd);
        return HASH_ERR_NOT_REGULAR;
    }
    call_before_read_open(path_fd);
    fd = open_same_for_reading(state, path_fd);
    close_keeping_errno(path_fd);
    if (fd < 0) {
        return HASH_ERR_OPEN;
    }
    if (fstat(fd, &opened) != 0) {
        close_keeping_errno(fd);
        return HASH_ERR_OPEN;
    }
    if (!S_ISREG(opened.st_mode) || !same_object(&opened, &judged)) {
        (void)close(fd);
        return HASH_ERR_REPLACED;
    }
    /* The whole file is read once from start to end. */
    if (opened.st_size > BLOCK_SIZE) {
        (void)posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    *fd_out = fd;
    *size_out = opened.st_size;
    return HASH_OK;
}

/* Where the bytes done are reported, and whether to go on. */
typedef struct {
    HashProgressFn fn;
    void* context;
    uint64_t done;
    uint64_t size;
} progress_t;

static int should_stop(progress_t* progress) {
    return progress->fn != NULL &&
           progress->fn(progress->context, progress->done, progress->size) != 0;
}

/* Feeds the file's bytes into ctx until the end of the file. */
static int16_t digest_fd(int fd, EVP_MD_CTX* ctx, unsigned char* block, size_t block_size,
                         progress_t* progress) {
    if (should_stop(progress)) {
        return HASH_STOPPED;
    }
    for (;;) {
        ssize_t got = read(fd, block, block_size);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return HASH_ERR_READ;
        }
        if (got == 0) {
            return HASH_OK;
        }
        if (EVP_DigestUpdate(ctx, block, (size_t)got) != 1) {
            return HASH_ERR_DIGEST;
        }
        progress->done += (uint64_t)got;
        if (should_stop(progress)) {
            return HASH_STOPPED;
        }
        /* A short read that ends where the opened file ended is its end: asking again only to
           be told so costs a system call per file, a good part of hashing a small one. A file
           that grew meanwhile is read on, and one that shrank reads to its new end. */
        if ((size_t)got < block_size && progress->done == progress->size) {
            return HASH_OK;
        }
    }
}

static int16_t hash_open_file(thread_state_t* state, int fd, uint8_t* hash, progress_t* progress) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    int16_t result = HASH_ERR_DIGEST;
    const EVP_MD* md = sha256();
    if (md != NULL && EVP_DigestInit_ex(state->ctx, md, NULL) == 1) {
        /* The size is only a hint: a file that grows is still read to its end. */
        result = digest_fd(fd, state->ctx, state->block, BLOCK_SIZE, progress);
        if (result == HASH_OK) {
            if (EVP_DigestFinal_ex(state->ctx, digest, &length) != 1 || length != DIGEST_SIZE) {
                result = HASH_ERR_DIGEST;
            } else {
                memcpy(hash, digest, DIGEST_SIZE);
            }
        }
    }
    return result;
}

int16_t HashFile(const char* path, uint8_t* hash) {
    return HashFileProgress(path, hash, NULL, NULL);
}

int16_t HashFileProgress(const char* path, uint8_t* hash, HashProgressFn progress_fn,
                         void* context) {
    progress_t progress = {progress_fn, context, 0, 0};
    int fd = -1;
    off_t size = 0;
    int16_t result;
    int owned = 0;
    thread_state_t* state;
    if (path == NULL || hash == NULL) {
        return HASH_ERR_ARGUMENT;
    }
    state = thread_state(&owned);
    if (state == NULL) {
        return HASH_ERR_DIGEST;
    }
    result = open_regular(state, path, &fd, &size);
    if (result == HASH_OK) {
        progress.size = (uint64_t)size;
        result = hash_open_file(state, fd, hash, &progress);
        close_keeping_errno(fd);
    }
    if (owned) {
        /* A failure's reason stays in errno past the clean-up. */
        const int saved = errno;
        free_state(state);
        errno = saved;
    }
    return result;
}

/* ---- Streams ---------------------------------------------------------------------------- */

struct HashStream {
    EVP_MD_CTX* ctx;
    int16_t failure; /* the first failure, which every later call returns */
    int finished;
};

HashStream* HashStreamNew(void) {
    const EVP_MD* md = sha256();
    HashStream* stream = calloc(1, sizeof *stream);
    if (stream == NULL || md == NULL) {
        free(stream);
        return NULL;
    }
    stream->ctx = EVP_MD_CTX_new();
    if (stream->ctx == NULL || EVP_DigestInit_ex(stream->ctx, md, NULL) != 1) {
        HashStreamFree(stream);
        return NULL;
    }
    return stream;
}

static int16_t stream_state(const HashStream* stream) {
    if (stream == NULL) {
        return HASH_ERR_ARGUMENT;
    }
    if (stream->failure != HASH_OK) {
        return stream->failure;
    }
    return stream->finished ? HASH_ERR_ARGUMENT : HASH_OK;
}

int16_t HashStreamUpdate(HashStream* stream, const void* data, size_t size) {
    const int16_t state = stream_state(stream);
    if (state != HASH_OK) {
        return state;
    }
    if (size == 0) {
        return HASH_OK;
    }
    /* Bytes that were not added would make a wrong value, so the stream fails from here on. */
    if (data == NULL) {
        stream->failure = HASH_ERR_ARGUMENT;
    } else if (EVP_DigestUpdate(stream->ctx, data, size) != 1) {
        stream->failure = HASH_ERR_DIGEST;
    }
    return stream->failure;
}

int16_t HashStreamFinal(HashStream* stream, uint8_t* hash) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const int16_t state = stream_state(stream);
    if (state != HASH_OK) {
        return state;
    }
    if (hash == NULL) {
        return HASH_ERR_ARGUMENT;
    }
    if (EVP_DigestFinal_ex(stream->ctx, digest, &length) != 1 || length != DIGEST_SIZE) {
        stream->failure = HASH_ERR_DIGEST;
        return stream->failure;
    }
    memcpy(hash, digest, DIGEST_SIZE);
    stream->finished = 1;
    return HASH_OK;
}

void HashStreamFree(HashStream* stream) {
    if (stream != NULL) {
        EVP_MD_CTX_free(stream->ctx);
        free(stream);
    }
}

/* ---- Version ---------------------------------------------------------------------------- */

const char* HashLibraryVersion(void) {
    return QUELT_VERSION_TEXT;
}
