/* The server's own routines on database record files (dbsfile.h): reading a
 * header and field table with a copy of the records into a bare record file,
 * writing a record file back out as a DbsFile, appending the records of one
 * file to another, trimming values; and the machine drive prefixes ("0:" to
 * "2:", also in full-width characters) that requested file names carry.
 *
 * A record file is the bare sequence of fixed-width records of a DbsFile
 * (record count x record size bytes, no header). Field tables always have
 * room for DBS_MAX_FIELDS entries; entries beyond the field count are 0. */
#pragma once
#include <windows.h>
#include "dbsfile.h"
#include "driveprefix.h"

#define DBS_MAX_FIELDS 100

/* Modes of WriteDbs */
#define WRITEDBS_DATABASE 0
#define WRITEDBS_SCHEDULE 1
#define WRITEDBS_PRESET   2   /* the last three bytes of a record become FF FF n */

/* Opens a DbsFile read-only and reads its header (and field table when
 * fields is given); with recordFile, copies the records into that file,
 * created anew. Returns the handle positioned after the field table, or
 * HFILE_ERROR with the last error set (20081 cannot open, 20085 not a
 * database record file, or one whose counts do not fit the file (the record
 * file check of dbsvalid.h) or whose fields do not fit its records). */
HFILE OpenDbs(const char *path, DbsHeaderSt *hdr, DbsFieldSt *fields, const char *recordFile);
/* OpenDbs, then closes the file. 0 or -1. */
short ReadDbsHeader(const char *path, DbsHeaderSt *hdr, DbsFieldSt *fields, const char *recordFile);
/* A header and field table (fields may be NULL) that the routines below may
 * size their work by: at most DBS_MAX_FIELDS fields, counts that pass the
 * record file check of dbsvalid.h with the file size they add up to, and
 * every field inside the record. */
BOOL DbsLayoutIsSoundFnBL(const DbsHeaderSt *hdr, const DbsFieldSt *fields);
/* Writes a DbsFile from a header, a field table and the records of an open
 * record file (read from its start). Sets the signature, the file size and
 * DBS_LF_SERVER_SAVED in the caller's header. 0, or -1 when the layout is
 * not sound (nothing written), the file cannot be created or is not
 * written whole (message shown). */
short WriteDbs(const char *path, DbsHeaderSt *hdr, const DbsFieldSt *fields, HFILE recordFile, int mode);
/* Adds the records of source to target (replace: instead of target's own).
 * The field tables must agree. 0 when every record was written, the target
 * header's count and size then following them; -1 otherwise, with the last
 * error set: a copy cut short (a full disk, a stop) leaves both headers
 * counting the old records, and the caller drops the target. */
short AppendDbsRecords(const char *target, const char *source, DbsHeaderSt *tgtHdr,
                       const DbsFieldSt *tgtFields, const DbsHeaderSt *srcHdr,
                       const DbsFieldSt *srcFields, int replace);
/* Within width bytes: everything from the first NUL on becomes NUL, then the
 * trailing blanks before it. */
void TrimFieldFnV(char *value, int width);
/* A stored ".TSF" or ".DBS" file whose header carries version '3' or '4'. */
BOOL IsValidServerFileFnBL(const char *path, int quiet);

char *FindCharInFieldFnP(char *field, int ch, int size);
/* Removes the first mark "◎" from a Shift-JIS text. */
void RemoveMarkFnV(char *text);
