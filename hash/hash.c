/* SHA-256 of one regular file, or of bytes given piece by piece, through OpenSSL's EVP
   interface. */
#define _GNU_SOURCE
#include "hash.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <stdio.h>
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

/* Each thread reads through a block of its own on the heap, made on its first file and kept
   for the next ones, so hashing many small files costs no allocation per file and asks almost
   nothing of the thread's stack, which may be small (a low stack limit also shrinks the
   default stack of new threads). The block is freed when its thread ends. */
static pthread_key_t block_key;
static int block_key_made = 0;
static pthread_once_t block_key_once = PTHREAD_ONCE_INIT;

static void make_block_key(void) {
    block_key_made = pthread_key_create(&block_key, free) == 0;
}

/* The calling thread's block; *owned is set when it is a block of this call alone (no key
   could be made, or the thread's block could not be kept) that the caller must free. */
static unsigned char* thread_block(int* owned) {
    unsigned char* block;
    *owned = 0;
    (void)pthread_once(&block_key_once, make_block_key);
    if (block_key_made) {
        block = pthread_getspecific(block_key);
        if (block != NULL) {
            return block;
        }
    }
    block = malloc(BLOCK_SIZE);
    if (block != NULL && (!block_key_made || pthread_setspecific(block_key, block) != 0)) {
        *owned = 1;
    }
    return block;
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

/* Opens for reading the very object that path_fd (an O_PATH descriptor) refers to, through
   its entry in /proc/self/fd. Without /proc nothing is opened: opening the name again could
   open whatever has taken its place meanwhile, such as a device that acts on being opened. */
static int open_same_for_reading(int path_fd) {
    char name[sizeof "/proc/self/fd/" + 3 * sizeof(int)];
    (void)snprintf(name, sizeof name, "/proc/self/fd/%d", path_fd);
    /* Without blocking, should it ever be anything but a regular file after all. */
    return open_retrying(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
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
static int16_t open_regular(const char* path, int* fd_out, off_t* size_out) {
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
    fd = open_same_for_reading(path_fd);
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

static int16_t hash_open_file(int fd, uint8_t* hash, progress_t* progress) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    int16_t result = HASH_ERR_DIGEST;
    int owned_block = 0;
    unsigned char* block = thread_block(&owned_block);
    const EVP_MD* md = sha256();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (ctx != NULL && block != NULL && md != NULL && EVP_DigestInit_ex(ctx, md, NULL) == 1) {
        /* The size is only a hint: a file that grows is still read to its end. */
        result = digest_fd(fd, ctx, block, BLOCK_SIZE, progress);
        if (result == HASH_OK) {
            if (EVP_DigestFinal_ex(ctx, digest, &length) == 1 && length == DIGEST_SIZE) {
                memcpy(hash, digest, DIGEST_SIZE);
            } else {
                result = HASH_ERR_DIGEST;
            }
        }
    }
    {
        /* A read's reason stays in errno past the clean-up. */
        const int saved = errno;
        if (owned_block) {
            free(block);
        }
        EVP_MD_CTX_free(ctx);
        errno = saved;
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
    if (path == NULL || hash == NULL) {
        return HASH_ERR_ARGUMENT;
    }
    result = open_regular(path, &fd, &size);
    if (result != HASH_OK) {
        return result;
    }
    progress.size = (uint64_t)size;
    result = hash_open_file(fd, hash, &progress);
    close_keeping_errno(fd);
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
