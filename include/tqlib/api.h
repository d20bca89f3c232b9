/* Calling convention and linkage of the utility library's exports.
 * Every export of the suite is stdcall (WINAPI) with an undecorated name;
 * the few with a variable argument list are cdecl. */
#pragma once
#include <windows.h>
#include <stdint.h>

#ifdef __cplusplus
#define TQ_EXTERN_C extern "C"
#else
#define TQ_EXTERN_C
#endif

#if defined(TQLIB_BUILDING)
#define TQLIB_API TQ_EXTERN_C
#else
#define TQLIB_API TQ_EXTERN_C __declspec(dllimport)
#endif

/* A few exports take other arguments in the labeller build (QVLIB) than in
 * TqLib and ZSLib. QVLIB's target defines TQLIB_QVLIB for every program and
 * library that links it, so they see the labeller forms. */

/* Result values of the suffix convention: SW is a 16-bit status (0 success,
 * 0xFFFF failure or cancel), HF and HL handles are -1 on failure. */
#define SW_OK      ((short)0)
#define SW_ERROR   ((short)-1)
#define HF_ERROR   ((HFILE)-1)
#define HL_ERROR   INVALID_HANDLE_VALUE
