/* Calling convention and linkage of QvDrw's exports: stdcall (WINAPI) with
 * undecorated names. Programs that link the library's objects statically
 * (QVDRW_STATIC, the tests) see the same declarations as plain functions.
 *
 * Many exports carry the names of the printer-family library's (tqdrw.h)
 * with other arguments or values, so no translation unit includes this
 * header together with tqdrw.h, tqdrw/pictures.h or tqbarcode.h. */
#pragma once
#include <windows.h>
#include <stdint.h>

#if defined(TQDRW_API) || defined(BT_LAST)
#error "qvdrw.h and the printer-family rendering headers do not meet in one translation unit"
#endif
#define QVDRW_HEADERS_INCLUDED 1

#ifdef __cplusplus
#define QVDRW_EXTERN_C extern "C"
#else
#define QVDRW_EXTERN_C
#endif

#if defined(QVDRW_BUILDING) || defined(QVDRW_STATIC)
#define QVDRW_API QVDRW_EXTERN_C
#else
#define QVDRW_API QVDRW_EXTERN_C __declspec(dllimport)
#endif
