/* QVBPRDLL.dll: values that the host installation supplies to the print
 * engine's returned-data items, and the history status mode of a print.
 *
 * Where the values come from: the section [Return Data] of the labeller
 * settings file ("ZoLabel.ini" beside the host program). An item's key is
 * a text (the bytes up to the first zero byte, at most
 * QVBPR_KEY_MAX - 1 of them); its value is the entry of that name in the
 * section, read afresh at every call, or the empty text when the key is
 * empty or has no entry.
 *
 * QvGetReturnData writes the value and a zero byte into out and returns
 * its length. The caller's buffer must hold QVBPR_VALUE_MAX bytes: a
 * longer value is cut there on a character boundary.
 *
 * SetHstStatusModeFnV takes the history status mode of the print that
 * follows (the engine passes 0 before every print job). The values do not
 * depend on it; the library only keeps it. */
#pragma once
#include <windows.h>

#ifdef QVBPRDLL_BUILDING
#define QVBPRDLL_API __declspec(dllexport)
#else
#define QVBPRDLL_API __declspec(dllimport)
#endif

#define QVBPR_SECTION   "Return Data"
#define QVBPR_KEY_MAX   64
#define QVBPR_VALUE_MAX 1024

#ifdef __cplusplus
extern "C" {
#endif
QVBPRDLL_API int WINAPI QvGetReturnData(const char *key, char *out);
QVBPRDLL_API void WINAPI SetHstStatusModeFnV(int mode);
#ifdef __cplusplus
}
#endif
