/* Functions of the labeller build only (QVLIB): text fields and padding,
 * check-digit arithmetic on long digit texts, era years, record-file
 * helpers, the position files of the labeller driver, and what the print
 * engine hands the library (windows, message slots, print status). */
#pragma once
#include "api.h"
#include "../dbsfile.h"

/* ---- text ---- */

/* Byte length of the character at text[pos] in the character set: 2 for a
 * lead byte followed by a trail byte, 1 for any other character, 0 at the
 * text's end (or for a NULL text or negative position). */
TQLIB_API int WINAPI getwordlength(const char *text, int pos, UINT charset);

/* Field `field` (from 1) of text, fields parted by `separator`, into out as a
 * fixed-width text: a shorter field is filled up on the left with `pad`, so
 * that a number keeps its value ("7" -> "007"); a longer one keeps its first
 * width bytes, cut on a character boundary (a cut double-byte character
 * becomes a pad). out takes width + 1 bytes; width 0 gives the field as it
 * is. Returns the length of the field in text, or -1 when text has fewer
 * fields, in which case out is width pads (a zero number). */
TQLIB_API int WINAPI SeparateString(const char *text, int separator, int field, char *out, int width,
                                    int pad);

/* Pads the text in buf to width bytes with pad: on the left when right is 0
 * (after a leading sign when pad is '0', so "-35" becomes "-0035"), else on
 * the right. A text of width bytes or more is left as it is. buf takes
 * width + 1 bytes. */
TQLIB_API void WINAPI StrPadFnV(char *buf, int width, int pad, int right);

/* ---- numbers ---- */

TQLIB_API double WINAPI qvfloor(double x);
TQLIB_API double WINAPI qvceil(double x);
/* Remainder of the decimal number written in digits (any number of digits
 * '0' to '9', nothing else) divided by divisor (above 0). A NULL or empty
 * text, any other character, or a divisor below 1 gives -1, and qverrno()
 * then returns non-zero on the calling thread until its next qvmod. */
TQLIB_API int WINAPI qvmod(const char *digits, int divisor);
TQLIB_API int WINAPI qverrno(void);
/* The year before the first year of the current era of the character set's
 * country (the era year is year - base year): Japanese 2018, traditional
 * Chinese 1911; 0 for character sets without eras. */
TQLIB_API int WINAPI GetBaseYear(UINT charset);

/* ---- files and record files ---- */

/* One line of text from the file into buf (at most size - 1 bytes, the line
 * end removed, or kept as "\n" when keepNewline is set): the line's length,
 * or -1 at the end of the file or on an error. */
TQLIB_API int WINAPI ReadStringFnSL(char *buf, int size, HFILE file, int keepNewline);
/* Opens an existing file: mode 0 for reading (others may read and write it),
 * any other mode for reading and writing. -1 without a message when it
 * cannot be opened. The third argument is not used. */
TQLIB_API HFILE WINAPI OpenFileFnExHF(const char *path, int mode, int reserved);
/* Index from 0 of the field named name (compared exactly over the caption),
 * 0xFFFF when there is none. */
TQLIB_API WORD WINAPI SearchDataNoFnSW(const char *name, const DbsHeaderSt *header, const DbsFieldSt *fields);
/* SortMultiColumnFnV under the history list's name. */
TQLIB_API void WINAPI HstSortMultiColumnFnV(HFILE file, DbsHeaderSt header, const DbsFieldSt *fields,
                                            INT32 recordsOffset, const INT32 *keys, const BYTE *keyFlags);
/* The path of an image item's file from its stored name into out (260
 * bytes): a name with a folder is taken as it is, a bare file name is looked
 * for in the host program's folder. TRUE when that file exists. */
TQLIB_API BOOL WINAPI GetFullFileNameFnBL(const char *stored, char *out);

/* ---- position files of the labeller driver ----
 * Record files with one record per format, labeller (and for pastes,
 * product and database). The paste file is [Lm-510PrintAdjust] DbPastePos
 * (default "PastePosAdjust.adj") in the folder [Lm-510PrintAdjust]
 * ConfigPath (default: "config" in the host program's folder); the print
 * file is "PrintPosAdjust.adj" beside it. Fields are found by name without
 * regard to case: "Format", "Mac", "Product", "Database", "PastePos" and,
 * when the file has it, "ConveySpeed"; "Format", "Mac", "PrintPosPrint",
 * "PrintPosStop". mode 0 reads into the longs, leaving them as they are when
 * nothing is stored; mode 1 writes them, rewriting the matching record or
 * appending one. A NULL speed is neither read nor written. TRUE on success,
 * FALSE when the file, a field or (reading) the record is missing. */
#define POSFILE_READ  0
#define POSFILE_WRITE 1
#define POSFILE_PRINT_NAME "PrintPosAdjust.adj"
TQLIB_API BOOL WINAPI PastePosRecordIO(const char *format, const char *database, const char *product, int labeller,
                                       long *pasteOffset, long *speed, int mode);
TQLIB_API BOOL WINAPI PrintPosRecordIO(const char *format, int labeller, long *printOffset, long *stopOffset,
                                       int mode);

/* ---- what the print engine hands the library ---- */

/* 1 before a production print step: [Print Condition] Status becomes this
 * process's id ("%X"); 0 after it: Status goes back to "0" when it still
 * holds this process's id. */
TQLIB_API void WINAPI SetPrintStatus(int printing);
/* One entry of the system's event log (source "ZoLabel"): kind "E" an
 * error, "W" a warning, anything else information; code is the event id,
 * text and source its two strings. Failures are ignored. */
TQLIB_API void WINAPI SysLogMainEx(const char *kind, int code, const char *text, const char *source);
/* As ErrorMessageFnV; the caller goes on whatever it returns. */
TQLIB_API int WINAPI WarningMessageFnV(HWND owner, UINT id, const char *extra);
/* The engine's notify window (second argument 0) or the front end's message
 * window (first argument 0). */
TQLIB_API void WINAPI SetVBWndFnV(HWND notify, HWND message);
/* Three message slots of the engine, each of size bytes (NULL: none). While
 * they are set, the text of every message box the library shows is also
 * copied into the first slot, cut on a character boundary to fit. */
TQLIB_API void WINAPI SetVBMsgFnV(char *first, char *second, char *third, int size);
/* Kept for the engine, which switches them around the boxes it shows
 * itself; they do not change how the library shows its messages. */
TQLIB_API void WINAPI SetVBErrorTypeFnV(int type);
TQLIB_API void WINAPI SetErrorMessageTypeFnV(int type);
TQLIB_API void WINAPI IfChangePathFnV(int on);
/* Forgets the [System Data] DoReturn value IsNoReturnKanjiCharFnBL read,
 * so that its next call reads the settings file again. */
TQLIB_API void WINAPI DoChangeDoReturn(void);
/* Gives back its first argument: the engine passes the front end's call
 * through, and nothing is read or written. */
TQLIB_API int WINAPI VBLoadIniStrFnI(int a, int b, int c, int d);
