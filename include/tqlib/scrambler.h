/* Scrambled data files: a marker and a running XOR over the plain bytes. */
#pragma once
#include "api.h"

/* The bytes a scrambled file begins with: the 32-bit value 0x3F434421,
 * little-endian. */
#define SCRAMBLE_MARKER      "\x21\x44\x43\x3F"
#define SCRAMBLE_MARKER_SIZE 4

/* 1 scrambled, 0 plain (or shorter than the marker), -1 cannot be opened. */
TQLIB_API int WINAPI IsEncodedFnBL(const char *path);
TQLIB_API BOOL WINAPI EncodeFnBL(const char *src, const char *dst);
TQLIB_API BOOL WINAPI DecodeFnBL(const char *src, const char *dst);
