/* The printers' database file (TqDbsFile): a header, one small record per
 * field, then the fixed-width records without separators. Printers keep
 * product databases, schedules and presets in it. Two header forms exist:
 * the short one of most printer types and the long one of types 8 and 9,
 * which is the short one behind four bytes FF FF 01 00 with wider field
 * records. A file may also carry 32 bytes before its header (a "TSD"
 * prefix or any preamble); the probes (probes.h) find the header.
 *
 * Numbers are little-endian. The title and the counter values share bytes
 * 8 to 18 of the short header: a file carries one or the other. */
#pragma once
#include <windows.h>
#include <stddef.h>
#include <stdint.h>
#include "dbsfile.h"

#define TQDBS_MAX_FIELDS   100
#define TQDBS_MAX_RECORDS  18000
#define TQDBS_TITLE_LEN    24     /* title characters before the format-name index */
#define TQDBS_END_MARK     0xFF
#define TQDBS_LONG_MARK    0xFFFF

/* Printer field types. Odd types hold half-width text, even types
 * full-width text. */
#define TQFT_NONE           0
#define TQFT_TEXT           1
#define TQFT_TEXT_ZEN       2
#define TQFT_FORMAT         3
#define TQFT_FORMAT_ZEN     4
#define TQFT_TEXT_ALT       5
#define TQFT_PRODUCT_CODE   13
#define TQFT_COUNTER1       15
#define TQFT_COUNTER2       17
#define TQFT_COUNTER3       19
#define TQFT_COUNTER4       21
#define TQFT_PRESET_CAPTION 23
#define TQFT_PRESET_TAIL    24
#define TQFT_TEXT_ZEN_PATH  31

/* Conversion modes of both directions. */
#define TQDBS_MODE_DATABASE 0
#define TQDBS_MODE_SCHEDULE 1
#define TQDBS_MODE_PRESET   2

/* Header forms. */
#define TQDBS_FORM_SHORT 0
#define TQDBS_FORM_LONG  1

#pragma pack(push, 1)

typedef struct TqDbsHeaderSt {
    uint16_t wFieldCount;        /*  0 at most 100 */
    uint16_t wRecordSize;        /*  2 sum of the field widths */
    uint16_t wRecordCount;       /*  4 at most 18000 */
    union {                      /*  6 */
        char szTitle[TQDBS_TITLE_LEN]; /* title (schedules and presets) */
        struct {
            char     cTitleHead[2];   /*  6 */
            uint8_t  bCounterIndex;   /*  8 0-based index of the first counter field */
            uint16_t wCounter2;       /*  9 DbsHeaderSt lCounterDefault[0] */
            uint32_t dwCounter3;      /* 11 DbsHeaderSt lCounterDefault[1] */
            uint32_t dwCounter4;      /* 15 DbsHeaderSt lCounterDefault[2] */
            char     cTitleTail[11];  /* 19 */
        } c;
    } u;
    uint8_t  bFormatNameIndex;   /* 30 0-based index of the format-name field, 0 = none */
    uint8_t  bEndMark;           /* 31 0xFF */
} TqDbsHeaderSt;

typedef struct TqDbsHeaderLongSt {
    uint16_t wLongMark;          /*  0 0xFFFF */
    uint8_t  bOne;               /*  2 1 */
    uint8_t  bZero;              /*  3 0 */
    TqDbsHeaderSt h;             /*  4 the short header, four bytes further on */
} TqDbsHeaderLongSt;

typedef struct TqDbsFieldSt {
    uint8_t bType;               /*  0 printer field type (schedules: top two bits attribute) */
    uint8_t bWidth;              /*  1 */
    uint8_t bNumber;             /*  2 field number */
    char    szName[21];          /*  3 NUL-padded */
} TqDbsFieldSt;

typedef struct TqDbsFieldLongSt {
    uint16_t wType;              /*  0 */
    uint16_t wWidth;             /*  2 */
    uint16_t wNumber;            /*  4 */
    char     szName[22];         /*  6 NUL-padded */
} TqDbsFieldLongSt;

/* The part of a printer database before its records, as large as it can
 * be; a file holds wFieldCount field records, the records follow them. */
typedef struct TqDbsFile {
    TqDbsHeaderSt header;
    TqDbsFieldSt  fields[TQDBS_MAX_FIELDS];
} TqDbsFile;

typedef struct TqDbsFileLong {
    TqDbsHeaderLongSt header;
    TqDbsFieldLongSt  fields[TQDBS_MAX_FIELDS];
} TqDbsFileLong;

#pragma pack(pop)

static_assert(sizeof(TqDbsHeaderSt) == 32, "TqDbsHeaderSt size");
static_assert(offsetof(TqDbsHeaderSt, wRecordSize) == 2, "wRecordSize");
static_assert(offsetof(TqDbsHeaderSt, wRecordCount) == 4, "wRecordCount");
static_assert(offsetof(TqDbsHeaderSt, u.szTitle) == 6, "szTitle");
static_assert(offsetof(TqDbsHeaderSt, u.c.bCounterIndex) == 8, "bCounterIndex");
static_assert(offsetof(TqDbsHeaderSt, u.c.wCounter2) == 9, "wCounter2");
static_assert(offsetof(TqDbsHeaderSt, u.c.dwCounter3) == 11, "dwCounter3");
static_assert(offsetof(TqDbsHeaderSt, u.c.dwCounter4) == 15, "dwCounter4");
static_assert(offsetof(TqDbsHeaderSt, bFormatNameIndex) == 30, "bFormatNameIndex");
static_assert(offsetof(TqDbsHeaderSt, bEndMark) == 31, "bEndMark");
static_assert(sizeof(TqDbsHeaderLongSt) == 36, "TqDbsHeaderLongSt size");
static_assert(offsetof(TqDbsHeaderLongSt, h.wFieldCount) == 4, "long field count");
static_assert(offsetof(TqDbsHeaderLongSt, h.wRecordCount) == 8, "long record count");
static_assert(offsetof(TqDbsHeaderLongSt, h.u.szTitle) == 10, "long title");
static_assert(offsetof(TqDbsHeaderLongSt, h.u.c.bCounterIndex) == 12, "long counter index");
static_assert(offsetof(TqDbsHeaderLongSt, h.u.c.dwCounter4) == 19, "long counter 4");
static_assert(offsetof(TqDbsHeaderLongSt, h.bFormatNameIndex) == 34, "long format-name index");
static_assert(offsetof(TqDbsHeaderLongSt, h.bEndMark) == 35, "long end mark");
static_assert(sizeof(TqDbsFieldSt) == 24, "TqDbsFieldSt size");
static_assert(offsetof(TqDbsFieldSt, szName) == 3, "short field name");
static_assert(sizeof(TqDbsFieldLongSt) == 28, "TqDbsFieldLongSt size");
static_assert(offsetof(TqDbsFieldLongSt, wNumber) == 4, "long field number");
static_assert(offsetof(TqDbsFieldLongSt, szName) == 6, "long field name");
static_assert(offsetof(TqDbsFile, fields) == 32, "short field records");
static_assert(offsetof(TqDbsFileLong, fields) == 36, "long field records");

/* ---- PC database <-> printer database ---- */

/* Writes a printer database from a DbsFile header, its field table and an
 * open record file (read from its start), in a conversion mode and header
 * form. Refuses (20075) what the printer form cannot hold, before the
 * target is created. 0 or -1 with the last error set. */
short SaveTQDatabaseFnSW(const char *printerPath, const DbsHeaderSt *hdr, const DbsFieldSt *fields,
                         HFILE recordFile, int mode, int form);
/* Reads a printer database into a DbsFile header, a field table (room for
 * 100 entries, may be NULL) and a record file created anew (may be NULL).
 * 0, or -1 with the last error: the system error code when the file cannot
 * be opened, 20085 when it is no printer database of the form, 20077 when
 * its counts, widths or length are out of bounds. */
short LoadTqDbsFnSW(const char *printerPath, DbsHeaderSt *hdr, DbsFieldSt *fields,
                    const char *recordFile, int mode, int form);

/* ---- presets ---- */

/* Reads a PC preset (a DbsFile of the twelve preset columns) into a header,
 * a field table (room for 100 entries, may be NULL) and a record file (may
 * be NULL). 0, or -1 with last error 20081 (cannot open) or 20085. */
short ReadZolPreFnSW(const char *path, DbsHeaderSt *hdr, DbsFieldSt *fields, const char *recordFile);
/* Writes a printer preset from a PC preset's parts. 0 or -1. */
short SaveTQPresetFnSW(const char *printerPath, const DbsHeaderSt *hdr, const DbsFieldSt *fields,
                       HFILE recordFile, int mode, int form);
/* Reads a printer preset of the header form into the parts of a PC preset.
 * 0, or -1 with the last error (the system error code, 20077, or 0 when the
 * file is no printer database at all). */
short LoadTqPreFnSW(const char *printerPath, DbsHeaderSt *hdr, DbsFieldSt *fields,
                    const char *recordFile, int form);
/* Writes a PC preset from its parts. 0, or -1 after a short write (message
 * 20074 shown) or when the file cannot be created. */
short WriteZolPreFnSW(const char *path, DbsHeaderSt *hdr, const DbsFieldSt *fields, HFILE recordFile);
/* Reads a file as a PC preset, or else as a printer preset (either form). */
short LoadZolOrTqPreFnSW(const char *path, DbsHeaderSt *hdr, DbsFieldSt *fields, const char *recordFile);
/* A printer preset back to a PC preset (long header form for types 8, 9). */
short TqPre2ZolPre(const char *printerPath, const char *presetPath, int mode, int printerType);
