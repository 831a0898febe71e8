/* SHA-256 of one regular file through OpenSSL's EVP interface. */
#define _GNU_SOURCE
#include "hash.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

/* Large blocks keep the number of system calls low on big files. */
enum { BLOCK_SIZE = 1024 * 1024, DIGEST_SIZE = 32 };

/* Opens path for reading without ever blocking (a FIFO without a writer would
   otherwise hang in open) and accepts only a regular file. */
static int16_t open_regular(const char* path, int* fd_out) {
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
    if (!S_ISREG(st.st_mode)) {
        (void)close(fd);
        return HASH_ERR_NOT_REGULAR;
    }
    /* The whole file is read once from start to end. */
    (void)posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    *fd_out = fd;
    return HASH_OK;
}

/* Feeds the file's bytes into ctx until the end of the file. */
static int16_t digest_fd(int fd, EVP_MD_CTX* ctx, unsigned char* block) {
    for (;;) {
        ssize_t got = read(fd, block, BLOCK_SIZE);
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
    }
}

static int16_t hash_open_file(int fd, uint8_t* hash) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    int16_t result = HASH_ERR_DIGEST;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char* block = malloc(BLOCK_SIZE);
    if (ctx != NULL && block != NULL && EVP_DigestInit_ex(ctx, EVP_sha256(), NULL) == 1) {
        result = digest_fd(fd, ctx, block);
        if (result == HASH_OK) {
            if (EVP_DigestFinal_ex(ctx, digest, &length) == 1 && length == DIGEST_SIZE) {
                memcpy(hash, digest, DIGEST_SIZE);
            } else {
                result = HASH_ERR_DIGEST;
            }
        }
    }
    free(block);
    EVP_MD_CTX_free(ctx);
    return result;
}

int16_t HashFile(const char* path, uint8_t* hash) {
    int fd = -1;
    int16_t result;
    if (path == NULL || hash == NULL) {
        return HASH_ERR_ARGUMENT;
    }
    result = open_regular(path, &fd);
    if (result != HASH_OK) {
        return result;
    }
    result = hash_open_file(fd, hash);
    (void)close(fd);
    return result;
}
