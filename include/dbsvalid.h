/* The one test of whether a record file's header and field table can be
 * trusted before anything is read or allocated by them: every reader of
 * record files from disk on the labeller side (the utility library's
 * loaders, the print engine's look-ups, refreshes and history files) asks
 * it. The signature ('D', '3') is each reader's own concern. */
#pragma once
#include "dbsfile.h"
#include <stdint.h>

/* No reader holds more columns (the widest tables of the labeller side, the
 * ODBC import's limit), and no record is larger than 1 MB (250 columns of
 * the import's 1000-byte values fit in a quarter of it). */
#define DBS_FIELDS_MAX      250
#define DBS_RECORD_SIZE_MAX 0x100000

/* Bytes the header says its file has: header, field table, records. */
static inline int64_t DbsSizeOfHeaderFn(const DbsHeaderSt *h)
{
    return DbsFileSizeFnLL(h);
}

/* At most DBS_FIELDS_MAX fields, a record size of 0 to DBS_RECORD_SIZE_MAX,
 * a record count that is not negative, records of at least one byte when
 * there are any (rows of no bytes take no room in the file, so any count of
 * them would add up and a walk over them would never end), a file size field
 * equal to what the counts add up to, and a file of fileSize bytes (-1: not
 * known) holding at least that. A field count of 0 passes: readers that need
 * a field say so. */
static inline int DbsHeaderIsSoundFnB(const DbsHeaderSt *h, int64_t fileSize)
{
    if (h->wFieldCount > DBS_FIELDS_MAX || h->lRecordSize < 0 || h->lRecordSize > DBS_RECORD_SIZE_MAX ||
        h->lRecordCount < 0 || (h->lRecordCount > 0 && h->lRecordSize == 0))
        return 0;
    int64_t expected = DbsSizeOfHeaderFn(h);
    return h->lFileSize == expected && (fileSize < 0 || fileSize >= expected);
}

/* The field lies inside the record of a sound header. */
static inline int DbsFieldIsSoundFnB(const DbsHeaderSt *h, const DbsFieldSt *f)
{
    return f->lLength >= 0 && f->lOffset >= 0 && (int64_t)f->lOffset + f->lLength <= h->lRecordSize;
}

static inline int DbsFieldsAreSoundFnB(const DbsHeaderSt *h, const DbsFieldSt *fields)
{
    for (unsigned i = 0; i < h->wFieldCount; i++)
        if (!DbsFieldIsSoundFnB(h, &fields[i])) return 0;
    return 1;
}

/* A column (from 1) whose values a reader needs, such as the key column of a
 * search: one of the fields, lying inside the record and at least one byte
 * wide. */
static inline int DbsColumnIsSoundFnB(const DbsHeaderSt *h, const DbsFieldSt *fields, unsigned column)
{
    return column >= 1 && column <= h->wFieldCount && fields[column - 1].lLength > 0 &&
           DbsFieldIsSoundFnB(h, &fields[column - 1]);
}
