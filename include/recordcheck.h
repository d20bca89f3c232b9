/* Compile-time checks of the packed records' layout, for C and C++ alike:
 * a record's size and the offsets of its fields as the files and peers have
 * them. */
#pragma once
#include <stddef.h>

#ifdef __cplusplus
#define RECORD_ASSERT(c, m) static_assert(c, m)
#else
#define RECORD_ASSERT(c, m) _Static_assert(c, m)
#endif
#define RECORD_SIZE(st, n)           RECORD_ASSERT(sizeof(st) == (n), "sizeof " #st)
#define RECORD_OFFSET(st, field, off) RECORD_ASSERT(offsetof(st, field) == (off), #st "." #field)
