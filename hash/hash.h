// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#ifndef QUELT_HASH_H
#define QUELT_HASH_H
/* The hashing library: the 32-byte hash value (SHA-256) of one regular file, or of bytes given
   piece by piece, and the library's version (HashLibraryVersion). All functions are
   thread-safe: any number of threads may hash at once, each with its own stream. */
#include <stddef.h>
#include <stdint.h>

#if defined(HASH_BUILDING_LIBRARY)
#define HASH_API __attribute__((visibility("default")))
#else
#define HASH_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes: 0 is success, every other value a failure. After HASH_ERR_OPEN and
   HASH_ERR_READ errno holds the system's reason. */
enum {
    HASH_OK = 0,
    HASH_ERR_ARGUMENT = 1,    /* a null path, buffer or stream, or a stream already finished */
    HASH_ERR_OPEN = 2,        /* the file cannot be opened or examined */
    HASH_ERR_NOT_REGULAR = 3, /* a directory, FIFO, socket or device, or a file of a pseudo
                                 file system (proc, sysfs, debugfs, tracefs, cgroup) */
    HASH_ERR_READ = 4,        /* reading the file failed part way */
    HASH_ERR_DIGEST = 5,      /* the digest engine failed (out of memory and the like) */
    HASH_STOPPED = 6,         /* HashFileProgress: the progress callback asked to stop */
    HASH_ERR_REPLACED = 7     /* what was opened for reading is not the file whose type was
                                 checked: another file took its place in between */
};

/* Told the bytes of the file hashed so far and the file's size when it was opened: once before
   the first read (0 bytes done), then after every block. A non-zero return stops the hashing
   at once. */
typedef int (*HashProgressFn)(void* context, uint64_t bytes_done, uint64_t file_size);

/* Hashes the regular file named by path (UTF-8, passed to the system as given; symbolic links
   are followed) and writes the 32-byte digest to hash. On a non-zero result hash is left
   untouched.
   The path is looked up once: the file's type is judged on the object found, before anything
   is opened for reading, and only that same object is then read (through /proc/self/fd, which
   must be mounted; without it every file gives HASH_ERR_OPEN). Anything but a regular file is
   refused without ever being opened for reading, so it never blocks waiting for a writer and
   opening a device has no effect. */
HASH_API int16_t HashFile(const char* path, uint8_t* hash);

/* HashFile that reports its progress to progress (with context passed through) and can be
   stopped by it, with HASH_STOPPED and hash untouched. A null progress is HashFile. */
HASH_API int16_t HashFileProgress(const char* path, uint8_t* hash, HashProgressFn progress,
                                  void* context);

/* Hashing bytes given piece by piece: HashStreamFinal gives the SHA-256 of all the bytes passed
   to HashStreamUpdate since HashStreamNew, in order, however they were split. No bytes at all
   give the SHA-256 of empty input: there is no special value for emptiness here.

       HashStream* stream = HashStreamNew();
       HashStreamUpdate(stream, first, first_size);
       HashStreamUpdate(stream, second, second_size);
       if (HashStreamFinal(stream, hash) == HASH_OK) ... use the 32 bytes in hash ...
       HashStreamFree(stream);

   A stream is used by one thread at a time. The first failure sticks: every later call on the
   stream returns it, so checking HashStreamFinal alone is enough. After a successful
   HashStreamFinal the stream is finished, and further updates give HASH_ERR_ARGUMENT. */
typedef struct HashStream HashStream;

/* A new stream, or NULL when there is no memory or no digest engine for one. */
HASH_API HashStream* HashStreamNew(void);

/* Adds size bytes from data (which may be NULL when size is 0). */
HASH_API int16_t HashStreamUpdate(HashStream* stream, const void* data, size_t size);

/* Writes the 32-byte digest to hash and finishes the stream; on a non-zero result hash is
   left untouched. */
HASH_API int16_t HashStreamFinal(HashStream* stream, uint8_t* hash);

/* Frees a stream; NULL is allowed. */
HASH_API void HashStreamFree(HashStream* stream);

/* The version the library was built as, the program's ("2.0.5" and the like: major, minor and
   patch numbers joined by dots), in static storage. A program can compare it with its own to
   find a library of another build. */
HASH_API const char* HashLibraryVersion(void);

#ifdef __cplusplus
}
#endif

#endif
