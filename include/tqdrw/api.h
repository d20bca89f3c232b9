/* Calling convention and linkage of TQDrw's exports: stdcall (WINAPI) with
 * undecorated names. Where the code is linked in rather than imported, the
 * same declarations name plain functions: in the printer server, which
 * compiles the font catalogue and the font conversions into its own program
 * (TQDRW_SERVER_BUILD), and in programs that link the library's objects
 * statically (TQDRW_STATIC). */
#pragma once
#include <windows.h>
#include <stdint.h>

#ifdef __cplusplus
#define TQDRW_EXTERN_C extern "C"
#else
#define TQDRW_EXTERN_C
#endif

#if defined(TQDRW_BUILDING) || defined(TQDRW_SERVER_BUILD) || defined(TQDRW_STATIC)
#define TQDRW_API TQDRW_EXTERN_C
#else
#define TQDRW_API TQDRW_EXTERN_C __declspec(dllimport)
#endif
