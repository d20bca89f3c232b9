/* Storage layout of the server: every file the printers exchange lives
 * under the storage directory ([SYSTEM DATA] Directory of the settings
 * file), in the common folder COMMON\ or in the folder of one printer slot,
 * MAC01\ to MAC15\. Printers name files without folders, optionally behind
 * a drive prefix "0:" to "2:" (also in full-width characters); the drive
 * selects the section of the transfer log, not a folder.
 *
 * A name that reaches a path from outside (a printer, a printer file, a
 * dropped file) must be a bare file name: no separator, no "..", no drive,
 * no device name, no character a file name cannot hold. Every path built
 * here from such a name lies directly inside the common folder or the
 * slot's folder; a name that fails is refused like a missing file. */
#pragma once
#include <windows.h>
#include "driveprefix.h"

#define TQS_SLOT_COUNT       15
#define TQS_COMMON_SLOT      (-1)
#define PRINTER_BASE_NAME_MAX 20   /* characters of a file name for a printer, without extension */
#define PRINTER_FILE_REF_SIZE 23   /* "0:" + 20 + NUL: the reference fields of printer files */

/* A request word as it travels: its two letters, the first in the low byte. */
#define TQS_WORD(a, b) ((WORD)((BYTE)(a) | ((WORD)(BYTE)(b) << 8)))

/* Filters of the listing beside the printer types 0 to 9. */
#define TQS_FILTER_LABELLER  0x81  /* formats of printer types 257, 262, 263 */
#define TQS_FILTER_TYPE270   0x82  /* formats of printer type 270 */
#define TQS_FILTER_ANY       0x90  /* every format (push worker) */

typedef struct MachinePathSt {
    int nSlot;   /* -1 for the common folder */
    int nDrive;  /* 0 to 2 */
} MachinePathSt;

/* True for a bare file name that can be put safely behind a storage
 * folder. */
BOOL IsSafeBareFileName(const char *name);

/* Whether name is that of a staging file the server makes beside stored
 * files with GetTempFileNameA: an upload's ("TQU"), a text import's
 * ("TQI"), a history conversion's or drop merge's ("TQH"), a history
 * merge's ("TQM") or the record of text exports' ("TQX", exportrecord.h),
 * followed by one to four hexadecimal digits and ".tmp", in any case. */
BOOL IsStagingFileNameFnBL(const char *name);

/* Extension of a request word (".TSF" for DF, LF, UF, ...), NULL for words
 * without one. The text stays valid until the next call on this thread. */
const char *TQSGetWordExtension(WORD word);

/* Maps a requested name to Directory\COMMON\name (when it exists and
 * tryCommon is set; *folderFlag 0) or Directory\MACnn\name (*folderFlag 1),
 * with the extension replaced by ext when given. Returns the length of the
 * path, 0 when a pointer is missing or the name is refused (system error
 * ERROR_INVALID_NAME) or the path does not fit. */
int TQSGetFullFilename(char *out, int outSize, const char *reqName, int reqLen,
                       const char *directory, const char *ext, int slot, int *folderFlag,
                       int tryCommon);

/* Lists the files of a kind for a slot. *list is allocated with malloc and
 * belongs to the caller; it is NULL when no list could be made. Returns the
 * entry count. */
long TQSDirA(char **list, DWORD *length, WORD word, int slot, int drive, int allFlag, int filter,
             const char *ext, void *reserved);
/* TQSDirA for a list name such as "0:ALL" or "1:MOD". 0 and no list when
 * the name does not start with a decimal digit. */
long TQSDirRequest(char **list, DWORD *length, WORD word, int slot, const char *listName,
                   int filter, const char *ext, void *reserved);

/* base (or Directory) + COMMON\ or MACnn\ + name + ext. Returns the length,
 * 0 when it does not fit, the slot is not -1 or 0 to 14, Directory is not
 * set, or the name is not a bare file name. */
int MakeMachinePath(char *out, int size, const char *base, int slot, void *reserved,
                    const char *name, const char *ext);
/* Replaces a reference (MAX_PATH buffer) by the full path of its file:
 * COMMON\name[ext] when it exists, else MACnn\name[ext]. 0 when Directory
 * is not set or the name is refused (the reference is then emptied). */
int ResolveMachineFile(int slot, char *ref, const char *ext, int folderOnly);
int FindInMachineFolders(int slot, int drive, const char *ref, const char *ext);
int SplitMachinePath(const char *path, MachinePathSt *out);
/* 1 when the base name of path has at most 20 characters; else shows
 * message 20119 and gives 0. */
int CheckPrinterNameLen(const char *path);
int MakePrinterFileRef(int slot, char *path, int withPrefix);
/* The folder of the current slot (0 unless set; -1 the common folder),
 * with its backslash, in buf or, without buf, in a buffer of the calling
 * session (of the calling thread off sessions). NULL when Directory is not
 * set or buf is too small. The current slot is the calling session's own
 * (the calling thread's off sessions). */
char *GetCurrentMachineFolder(char *buf, int size);
void SetCurrentMachineSlot(int slot);
int IsUnderDirectory(const char *path, const char *ext);

/* Printer file references in full-width characters. */

/* Writes the drive-prefixed printer form of a file reference into out, a
 * field of PRINTER_FILE_REF_SIZE bytes. 1, or 0 when refused: a reference
 * that does not fit the field, or (check existing) a stored file whose name
 * is not in full-width characters (message 20118 unless quiet). */
int NormalizePrinterFileRef(char *out, const char *in, const char *ext, int reserved1, int quiet,
                            int toFullWidth, int clearWhenInvalid, int checkExisting,
                            int reserved2, int fullWidthPrefix);
/* Directory\連動ラベラー\n\name.tsf (n 1 or 2) becomes n:name, or its
 * full-width form. 1 when the path was turned, else 0 and unchanged. */
int LinkedLabellerPathToRef(char *path, int fullWidth);
int IsFullWidthBaseName(const char *path);
int IsFullWidthFileRef(const char *ref);
/* The base name of path (MAX_PATH buffer) in full-width characters within
 * 20 bytes; folder and extension kept. */
int ToFullWidthBaseName(char *path);
