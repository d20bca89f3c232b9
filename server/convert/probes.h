/* What a stored format or database file holds, judged by its first bytes.
 * Every probe tests a fixed series of layouts from the start of the file
 * and returns the class of the first that fits (FMTVER_ for formats, see
 * fmtfile.h; DBSVER_ below for databases) and the offset of the recognised
 * header. The probes move the file position and show nothing. */
#pragma once
#include <windows.h>

#define DBSVER_NONE        (-1)
#define DBSVER_TQ_BARE     0   /* printer database, 32-byte header at 0 */
#define DBSVER_TQ_TSD      1   /* behind the "TSD" prefix, or the long header at 0 */
#define DBSVER_TQ_PRE32    2   /* behind a 32-byte preamble */
#define DBSVER_DBSFILE     3   /* a DbsFile of the current version */

int TqFmtGetFileVer(HANDLE h, int *headerOffset);
int TqFmtGetFileVerByName(const char *path, int *headerOffset);
/* Short and long printer-database headers (printer types other than 8, 9). */
int TqDbsGetFileVer(HANDLE h, int *headerOffset);
/* Long printer-database headers only (printer types 8 and 9). */
int TqDbsGetFileVerEx(HANDLE h, int *headerOffset);
int TqDbsGetFileVerByName(const char *path, int *headerOffset);
/* The file begins with the signature of a DbsFile ('D', '3') or of a
 * designer format ('F', '3' or '4'), whatever the rest of its header
 * holds; FALSE also when it cannot be read. */
BOOL HasDbsSignatureFnBL(const char *path);
BOOL HasFmtSignatureFnBL(const char *path);
/* The file begins with the marker of a scrambled data file (tqlib's
 * scrambler); FALSE also when it cannot be read. Unlike the library's own
 * test, it leaves the file open to others meanwhile. */
BOOL HasScrambleMarkerFnBL(const char *path);
/* 0 when the DbsFile header reads whole and holds at most 10 records. */
short CheckDbsRecordCountFnSW(const char *path);
