// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#ifndef QUELT_HASH_TESTING_H
#define QUELT_HASH_TESTING_H
/* A hook into the hashing library for tests only: it exists in the library's test build
   (HASH_TEST_HOOKS), never in the shipped one. */
#ifdef __cplusplus
extern "C" {
#endif

/* Called by HashFile after the file's type was judged on its O_PATH descriptor path_fd and
   before it is opened for reading: a test may swap the file or the descriptor here. */
typedef void (*HashBeforeReadOpenFn)(void* context, int path_fd);

/* Sets the hook for every later call; NULL removes it. Not thread-safe. */
void HashSetBeforeReadOpen(HashBeforeReadOpenFn hook, void* context);

#ifdef __cplusplus
}
#endif

#endif
