/* Scrambled data files: a marker and a running XOR over the plain bytes. */
#pragma once
#include "api.h"

/* 1 scrambled, 0 plain (or shorter than the marker), -1 cannot be opened. */
TQLIB_API int WINAPI IsEncodedFnBL(const char *path);
TQLIB_API BOOL WINAPI EncodeFnBL(const char *src, const char *dst);
TQLIB_API BOOL WINAPI DecodeFnBL(const char *src, const char *dst);
