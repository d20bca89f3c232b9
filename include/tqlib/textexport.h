/* Text export of record files, and the text format setting. */
#pragma once
#include "api.h"
#include "../dbsfile.h"

/* The largest field table an export record carries. */
#define HST_EXPORT_MAX_FIELDS 100

/* What the text export reads: an open file that holds the records alone
 * (fixed-width, from offset 0), and copies of the record file's header and
 * field table. Filled by the caller. */
#pragma pack(push, 1)
typedef struct HstExportSt {
    HFILE       hRecords;    /* 0 or -1: no records file */
    DbsHeaderSt header;      /* record size, record count, field count */
    DbsFieldSt  fields[HST_EXPORT_MAX_FIELDS];
} HstExportSt;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(HstExportSt) == 4 + DBS_HEADER_SIZE + HST_EXPORT_MAX_FIELDS * DBS_FIELD_SIZE,
              "HstExportSt size");
#endif

/* [System Data] TextForm: two words "%04X,%04X". Word 1: separator choice in
 * bits 8-15, the user's separator in bits 0-7; word 2: quote choice in bits
 * 8-11, the user's quote in bits 0-7, a heading line in bit 15. */
#define TEXTFORM_SEP_TAB        0
#define TEXTFORM_SEP_COMMA      1
#define TEXTFORM_SEP_SEMICOLON  2
#define TEXTFORM_SEP_BLANK      3
#define TEXTFORM_SEP_FIXED      4   /* no separator, fixed widths, one record a line */
#define TEXTFORM_SEP_NONE       5   /* no separator and no line ends */
#define TEXTFORM_SEP_USER       6
#define TEXTFORM_QUOTE_DOUBLE   0
#define TEXTFORM_QUOTE_SINGLE   1
#define TEXTFORM_QUOTE_BLANK    2
#define TEXTFORM_QUOTE_NONE     3
#define TEXTFORM_QUOTE_USER     4
#define TEXTFORM_HEADING        0x8000

TQLIB_API short WINAPI SaveTextDatabaseFnSW(HWND owner, HstExportSt *table, char *path,
                                            BYTE overwrite, int askName);
TQLIB_API int WINAPI SetTextSeparaterFnV(HWND owner);
