#ifndef QUELT_HASH_H
#define QUELT_HASH_H
/* The hashing library: the 32-byte hash value (SHA-256) of one regular file. All functions
   are thread-safe: any number of threads may hash files at once. */
#include <stdint.h>

#if defined(HASH_BUILDING_LIBRARY)
#define HASH_API __attribute__((visibility("default")))
#else
#define HASH_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of HashFile: 0 is success, every other value a failure. */
enum {
    HASH_OK = 0,
    HASH_ERR_ARGUMENT = 1,    /* a null path or a null output buffer */
    HASH_ERR_OPEN = 2,        /* the file cannot be opened or examined */
    HASH_ERR_NOT_REGULAR = 3, /* a directory, FIFO, socket or device, or a file of a pseudo
                                 file system (proc, sysfs, debugfs, tracefs, cgroup) */
    HASH_ERR_READ = 4,        /* reading the file failed part way */
    HASH_ERR_DIGEST = 5,      /* the digest engine failed (out of memory and the like) */
    HASH_STOPPED = 6          /* HashFileProgress: the progress callback asked to stop */
};

/* Told the bytes of the file hashed so far and the file's size when it was opened: once before
   the first read (0 bytes done), then after every block. A non-zero return stops the hashing
   at once. */
typedef int (*HashProgressFn)(void* context, uint64_t bytes_done, uint64_t file_size);

/* Hashes the regular file named by path (UTF-8, passed to the system as given) and
   writes the 32-byte digest to hash. On a non-zero result hash is left untouched.
   Never blocks waiting for a writer: anything but a regular file is refused at once. */
HASH_API int16_t HashFile(const char* path, uint8_t* hash);

/* HashFile that reports its progress to progress (with context passed through) and can be
   stopped by it, with HASH_STOPPED and hash untouched. A null progress is HashFile. */
HASH_API int16_t HashFileProgress(const char* path, uint8_t* hash, HashProgressFn progress,
                                  void* context);

#ifdef __cplusplus
}
#endif

#endif
