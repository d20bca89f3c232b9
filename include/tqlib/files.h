/* File dialogs, opening wrappers, temporary files, paths, text lines. */
#pragma once
#include "api.h"
#include <commdlg.h>

/* Open modes of OpenFileFnHF. */
#define TQ_OPEN_READ      0x0000
/* Mode values of OpenFileFnHF; TQ_OPEN_READ is zero, so a mode with no bits set asks for reading. */
#define TQ_OPEN_CREATE    0x1000

/* Bits of the option byte of the file dialogs. */
#define FILEDLG_OVERWRITE_ENABLED 0x01
/* The dialog functions take this option byte through a writable pointer, not by value. */
#define FILEDLG_OVERWRITE_CHECKED 0x02

/* The first two dialogs take the filter as a string resource id (filterId); GetFileNameExFnSW
   takes the filter text itself, plus a starting folder. */
TQLIB_API short WINAPI GetFileNameFnSW(char *path, UINT filterId, BYTE *options); /* TqLib only */
TQLIB_API short WINAPI GetFileNameSFnSW(char *path, UINT filterId, BYTE *options);
TQLIB_API short WINAPI GetFileNameExFnSW(char *path, const char *filter, BYTE *options,
                                         const char *initialFolder);
TQLIB_API short WINAPI InputFileNameFnSW(OPENFILENAMEA *ofn, int open);
TQLIB_API short WINAPI GetDirNameFnSW(char *path);

/* mode takes the TQ_OPEN_* values above. The FnHF functions work on HFILE handles and the FnHL
   ones on Win32 HANDLEs, so a caller must pass each handle only to helpers of its own kind, such
   as CopyFileDataFnSW for HFILE or CopyFileDataFn32SW for HANDLE. */
TQLIB_API HFILE WINAPI OpenFileFnHF(const char *name, WORD mode);
TQLIB_API HFILE WINAPI CreateFileFnHF(const char *name);
TQLIB_API HANDLE WINAPI OpenFileFnHL(const char *name, DWORD access);
TQLIB_API HANDLE WINAPI OpenFileExFnHL(const char *name, DWORD access, DWORD share, DWORD disposition);
TQLIB_API HANDLE WINAPI OpenFile2FnHL(const char *name, DWORD access, DWORD disposition);
TQLIB_API HANDLE WINAPI CreateFileFnHL(const char *name);
/* Unlike the const names of the openers above, name here is a writable buffer. */
TQLIB_API HFILE WINAPI CreateTmpFileFnHF(char *name);
TQLIB_API HANDLE WINAPI CreateTmpFileFnHL(char *name);

TQLIB_API const char *WINAPI GetTempPathFnPUB(void);
TQLIB_API char *WINAPI GetTempFileNameFnPUB(char *name);

TQLIB_API char *WINAPI GetFileNameOfTempFileFnPCH(const char *path);
TQLIB_API void WINAPI GetPureFileNameFnV(const char *path, char *out);
TQLIB_API void WINAPI GetPathFromFileNameFnV(const char *path, char *out);
TQLIB_API void WINAPI GetFileExtFnV(const char *path, char *out);
TQLIB_API char *WINAPI ChangeExtendFnPUB(char *dst, const char *src, const char *ext);
TQLIB_API BOOL WINAPI IsCharValidInFileNameFnBL(int c);

/* The HFILE and HANDLE forms take the same byte count n as a signed 32-bit value. */
TQLIB_API short WINAPI CopyFileDataFnSW(HFILE in, HFILE out, INT32 n);
TQLIB_API short WINAPI CopyFileDataFn32SW(HANDLE in, HANDLE out, INT32 n);
TQLIB_API BOOL WINAPI IsFileExistFnBL(const char *nameOrPattern);
TQLIB_API BYTE WINAPI IsFileCanReadFnB(const char *name);
TQLIB_API BOOL WINAPI QvFindOneFile(const char *name, WIN32_FIND_DATAA *data);
TQLIB_API BOOL WINAPI TestFileShare(const char *name, DWORD share); /* TqLib only */
TQLIB_API BYTE WINAPI ChangeFileSizeFnB(HANDLE h, INT32 size);
TQLIB_API BYTE WINAPI IsEndOfFileFnB(HANDLE h);
TQLIB_API BYTE WINAPI DeltreeFnB(const char *folder, int removeFolder);
TQLIB_API BOOL WINAPI CheckDirL(const char *path); /* TqLib only */
TQLIB_API BOOL WINAPI MakeDir(const char *path);   /* TqLib only */
TQLIB_API int WINAPI OutputDebugBinary(const char *path, const void *data, DWORD n); /* ZSLib only */

/* Works on a Win32 HANDLE; buf holds size bytes, and keepNewline chooses whether the line end is
   kept. */
TQLIB_API DWORD WINAPI ReadStringFnUL(char *buf, DWORD size, HANDLE h, int keepNewline);
TQLIB_API DWORD WINAPI WriteStringFnUL(const char *text, HANDLE h, int addCRLF);
TQLIB_API BYTE WINAPI WriteCharFnB(BYTE c, HANDLE h);
