/* SHA-256 of one regular file through OpenSSL's EVP interface. */
#define _GNU_SOURCE
#include "hash.h"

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

/* Large blocks keep the number of system calls low on big files; a small file is read
   through a buffer on the stack, sparing an allocation per file. */
enum { BLOCK_SIZE = 1024 * 1024, SMALL_BLOCK_SIZE = 256 * 1024, DIGEST_SIZE = 32 };

/* The digest is fetched once: an implicit fetch per file costs a provider look-up. */
static EVP_MD* sha256_md = NULL;
static pthread_once_t sha256_once = PTHREAD_ONCE_INIT;

static void fetch_sha256(void) {
    sha256_md = EVP_MD_fetch(NULL, "SHA256", NULL);
}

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

/* Opens path for reading without ever blocking (a FIFO without a writer would
   otherwise hang in open) and accepts only a regular file. */
static int16_t open_regular(const char* path, int* fd_out, off_t* size_out) {
    int fd;
    struct stat st;
    do {
        fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return HASH_ERR_OPEN;
    }
    if (fstat(fd, &st) != 0) {
        (void)close(fd);
        return HASH_ERR_OPEN;
    }
    if (!S_ISREG(st.st_mode) || on_pseudo_file_system(fd, &st)) {
        (void)close(fd);
        return HASH_ERR_NOT_REGULAR;
    }
    /* The whole file is read once from start to end. */
    if (st.st_size > BLOCK_SIZE) {
        (void)posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    *fd_out = fd;
    *size_out = st.st_size;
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

static int16_t hash_open_file(int fd, off_t size, uint8_t* hash, progress_t* progress) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned char small_block[SMALL_BLOCK_SIZE];
    unsigned int length = 0;
    int16_t result = HASH_ERR_DIGEST;
    /* The size is only a hint: a file that grows is still read to its end. */
    const int small = size < SMALL_BLOCK_SIZE;
    unsigned char* heap_block = small ? NULL : malloc(BLOCK_SIZE);
    unsigned char* block = small ? small_block : heap_block;
    const size_t block_size = small ? SMALL_BLOCK_SIZE : BLOCK_SIZE;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    (void)pthread_once(&sha256_once, fetch_sha256);
    if (ctx != NULL && block != NULL && sha256_md != NULL &&
        EVP_DigestInit_ex(ctx, sha256_md, NULL) == 1) {
        result = digest_fd(fd, ctx, block, block_size, progress);
        if (result == HASH_OK) {
            if (EVP_DigestFinal_ex(ctx, digest, &length) == 1 && length == DIGEST_SIZE) {
                memcpy(hash, digest, DIGEST_SIZE);
            } else {
                result = HASH_ERR_DIGEST;
            }
        }
    }
    free(heap_block);
    EVP_MD_CTX_free(ctx);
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
    result = hash_open_file(fd, size, hash, &progress);
    (void)close(fd);
    return result;
}
