/* The database record file (DbsFile): .DBS product databases, .BTH batch
 * files, .HST and .hdt histories, .TSP presets and every temporary copy of
 * them. A fixed header, a table of field descriptors, fixed-width records. */
#pragma once
#include "recordcheck.h"
#include <stddef.h>
#include <stdint.h>

#define DBS_HEADER_SIZE 2272
#define DBS_FIELD_SIZE  656
#define DBS_SIGN_CHAR   'D'
#define DBS_SIGN        '3'   /* version byte of the current format */

/* bAttr */
#define DBS_HA_FROM_PRINTER_DB 0x40

/* wAttr of batch files */
#define BTH_ATTR_DBS          0x0001  /* offset 156 names a format-list database */
#define BTH_ATTR_KEYS         0x0002  /* the first columns of kinds 12 to 14 hold keys */

/* The status column's first byte in a batch row */
#define BTH_ROW_SKIP          '0'     /* not to be printed (as any other byte) */
#define BTH_ROW_PENDING       '1'
#define BTH_ROW_DONE          '2'

/* dwLinkFlags */
#define DBS_LF_REFRESH        0x01
#define DBS_LF_SERVER_SAVED   0x02
#define DBS_LF_QUERY_PER_KEY  0x04

/* Field kinds (wKind) */
#define DBS_FK_NONE           0
#define DBS_FK_DATA           1
#define DBS_FK_PRODUCT_CODE   2
#define DBS_FK_COUNTER1       3
#define DBS_FK_COUNTER2       4
#define DBS_FK_COUNTER3       5
#define DBS_FK_COUNTER4       6
#define DBS_FK_FORMAT_NAME    7
#define DBS_FK_TEXT1          8
#define DBS_FK_TEXT2          9
#define DBS_FK_QUANTITY       10
#define DBS_FK_REFERENCE      12
#define DBS_FK_BTH_KEY0       12   /* batch files: 12 to 14 a key of database slot 0 to 2 */
#define DBS_FK_BTH_KEY1       13
#define DBS_FK_BTH_KEY2       14
#define DBS_FK_TIME_STAMP     19
#define DBS_FK_SEQUENCE       20
#define DBS_FK_STATUS         32
#define DBS_FK_HIST_EXTRA1    35   /* history columns other programs fill */
#define DBS_FK_HIST_EXTRA2    36
#define DBS_FK_HIST_EXTRA3    37
#define DBS_FK_FORMAT_L0      38
#define DBS_FK_FORMAT_L1      39
#define DBS_FK_FORMAT_L2      40
#define DBS_FK_FORMAT_L3      41

/* Field flags (wFlags) */
#define DBS_FF_CONVERTED      0x02
#define DBS_FF_LOOKUP         0x08
#define DBS_FF_KEY            0x10
#define DBS_FF_NUMERIC        0x40
#define DBS_FF_FULLWIDTH      0x80
#define DBS_FF_DATE           0x100
#define DBS_FF_TIME           0x200
#define DBS_FF_DATETIME       0x400
#define DBS_FF_KEY_REPLACE    0x800

/* bHistNameFlags */
#define DBS_HN_WEEKDAY        0x02
#define DBS_HN_YEAR4          0x08
#define DBS_HN_MONTH2         0x10
#define DBS_HN_DAY2           0x20
/* dwHistNameFlags (labeller side) */
#define DBS_HN_DELETE_OLD     0x40    /* delete history files past the keep period */
#define DBS_HN_KEEP_SHIFT     7       /* bits 7-9: keep period code */
#define DBS_HN_KEEP_MASK      0x380
#define DBS_HN_KEEP_DAY       0       /* 0, 6 and 7: one day */
#define DBS_HN_KEEP_WEEK      1
#define DBS_HN_KEEP_MONTH     2
#define DBS_HN_KEEP_3MONTHS   3
#define DBS_HN_KEEP_6MONTHS   4
#define DBS_HN_KEEP_YEAR      5

#pragma pack(push, 1)

typedef struct DbsHeaderSt {
    char     cSign;              /*    0 'D' */
    char     cVersion;           /*    1 '3'; '1' and '2' are older formats */
    union {                      /*    2 */
        uint8_t  bAttr;          /*      DBS_HA_ */
        uint16_t wAttr;          /*      labeller side: attribute word of batch files */
    };
    int32_t  lFileSize;          /*    4 total size in bytes */
    uint8_t  bReserved8[20];     /*    8 */
    char     szUserId[20];       /*   28 ODBC user id of a linked file */
    char     szPassword[20];     /*   48 ODBC password of a linked file */
    uint32_t dwLinkFlags;        /*   68 DBS_LF_ */
    int32_t  lRecordSize;        /*   72 bytes per record */
    int32_t  lRecordCount;       /*   76 */
    int32_t  lCounterDefault[3]; /*   80 start values of database counters 2 to 4 */
    uint16_t wFieldCount;        /*   92 */
    /* DbsRoleColumns: 1-based column numbers, 0 = none */
    uint16_t wProductCodeCol;    /*   94 */
    uint16_t wCounterCol[4];     /*   96 */
    uint16_t wFormatNameCol;     /*  104 */
    uint16_t wTextCol;           /*  106 labeller side: column naming the next slot's database */
    uint16_t wPrintCountCol;     /*  108 */
    uint16_t wQuantityCol;       /*  110 */
    uint8_t  bReserved112[28];   /*  112 */
    uint16_t wHistTailFields;    /*  140 labeller side: fields after the history key field */
    uint8_t  bReserved142[6];    /*  142 */
    union {                      /*  148 */
        uint8_t  bHistNameFlags; /*      DBS_HN_ */
        uint32_t dwHistNameFlags;/*      labeller side: also deletion and keep period */
    };
    int32_t  lHistMark;          /*  152 */
    union {                      /*  156 */
        char szTitle[26];        /*      at most 25 characters */
        char szFormatName[3][86];/*      labeller side: format names of labellers 0 to 2 */
    };
    uint8_t  bReserved414[2];    /*  414 */
    char     szDataSource[32];   /*  416 not empty: linked to a data source */
    union {                      /*  448 */
        char szTable[1024];      /*      source table as owner.table, unquoted */
        struct {
            char szTableHead[32];
            char szCaption[8][128]; /* 480: preset files: page captions */
        } preset;
        struct {
            char szTableHead[32];
            char szJoinCond[10][128]; /* 480: labeller side: SQL conditions */
        } join;
    } u;
    uint8_t  bReserved1760[346]; /* 1760 */
    union {                      /* 2106 batch files: next line to print */
        int32_t lBthLineNo;
        int32_t lBthRemain;
    };
    union {                      /* 2110 batch files: labels printed */
        int32_t lBthPrintedNo;
        int32_t lBthRowNo;
    };
    uint8_t  bReserved2114[158]; /* 2114 */
} DbsHeaderSt;

typedef struct DbsFieldSt {
    uint16_t wKind;              /*   0 DBS_FK_ */
    uint16_t wFlags;             /*   2 DBS_FF_ */
    int32_t  lLength;            /*   4 bytes of the value */
    int32_t  lOffset;            /*   8 offset of the value in a record */
    char     szName[32];         /*  12 column caption */
    char     szSourceTable[32];  /*  44 labeller side: source table, empty = the header's */
    char     szSourceColumn[32]; /*  76 ODBC column of a linked file */
    char     szLinkTable[260];   /* 108 record file or table of a lookup */
    char     szLinkColumn[32];   /* 368 column of szLinkTable */
    uint8_t  bReserved400[2];    /* 400 */
    union {                      /* 402 */
        uint16_t wColumnSeq;     /*     written by the server's history conversions */
        uint8_t  bColumnSeq;     /*     labeller side: 0xFF = hidden */
    };
    uint16_t wHistRole;          /* 404 labeller side: 1-5 condition or group row, 6 summed
                                        (shown at least 20 characters wide) */
    uint16_t wDateFormat;        /* 406 bits 4-15 date form, bits 0-3 time form */
    union {                      /* 408 */
        uint16_t wPrtAttr;       /*     printer attribute code */
        uint16_t wTimeFormat;    /*     labeller side: date/time output form of a list column */
    };
    uint8_t  bPrtAttr[2];        /* 410 printer attribute bytes, low and high */
    uint8_t  bReserved412[244];  /* 412 */
} DbsFieldSt;

#pragma pack(pop)

/* Where things lie in a record file, in 64-bit sums so that no count or size
 * a header may hold wraps: field entry i (DbsFieldAtFnLL of the field count
 * is where the table ends and the records start), the first record, row r
 * (from 0), the value of field f in row r, and the size of the whole file. */
static inline int64_t DbsFieldAtFnLL(unsigned index)
{
    return (int64_t)DBS_HEADER_SIZE + (int64_t)index * DBS_FIELD_SIZE;
}

static inline int64_t DbsRecordsAtFnLL(const DbsHeaderSt *h)
{
    return DbsFieldAtFnLL(h->wFieldCount);
}

static inline int64_t DbsRowAtFnLL(const DbsHeaderSt *h, int64_t row)
{
    return DbsRecordsAtFnLL(h) + row * (int64_t)h->lRecordSize;
}

static inline int64_t DbsCellAtFnLL(const DbsHeaderSt *h, int64_t row, const DbsFieldSt *f)
{
    return DbsRowAtFnLL(h, row) + (int64_t)f->lOffset;
}

static inline int64_t DbsFileSizeFnLL(const DbsHeaderSt *h)
{
    return DbsRowAtFnLL(h, (int64_t)h->lRecordCount);
}


RECORD_SIZE(DbsHeaderSt, DBS_HEADER_SIZE);
RECORD_OFFSET(DbsHeaderSt, cVersion, 1);
RECORD_OFFSET(DbsHeaderSt, bAttr, 2);
RECORD_OFFSET(DbsHeaderSt, wAttr, 2);
RECORD_OFFSET(DbsHeaderSt, lFileSize, 4);
RECORD_OFFSET(DbsHeaderSt, szUserId, 28);
RECORD_OFFSET(DbsHeaderSt, szPassword, 48);
RECORD_OFFSET(DbsHeaderSt, dwLinkFlags, 68);
RECORD_OFFSET(DbsHeaderSt, lRecordSize, 72);
RECORD_OFFSET(DbsHeaderSt, lRecordCount, 76);
RECORD_OFFSET(DbsHeaderSt, lCounterDefault, 80);
RECORD_OFFSET(DbsHeaderSt, lCounterDefault[2], 88);
RECORD_OFFSET(DbsHeaderSt, wFieldCount, 92);
RECORD_OFFSET(DbsHeaderSt, wProductCodeCol, 94);
RECORD_OFFSET(DbsHeaderSt, wCounterCol, 96);
RECORD_OFFSET(DbsHeaderSt, wCounterCol[3], 102);
RECORD_OFFSET(DbsHeaderSt, wFormatNameCol, 104);
RECORD_OFFSET(DbsHeaderSt, wTextCol, 106);
RECORD_OFFSET(DbsHeaderSt, wPrintCountCol, 108);
RECORD_OFFSET(DbsHeaderSt, wQuantityCol, 110);
RECORD_OFFSET(DbsHeaderSt, wHistTailFields, 140);
RECORD_OFFSET(DbsHeaderSt, bHistNameFlags, 148);
RECORD_OFFSET(DbsHeaderSt, dwHistNameFlags, 148);
RECORD_OFFSET(DbsHeaderSt, lHistMark, 152);
RECORD_OFFSET(DbsHeaderSt, szTitle, 156);
RECORD_OFFSET(DbsHeaderSt, szFormatName[1], 242);
RECORD_OFFSET(DbsHeaderSt, szFormatName[2], 328);
RECORD_OFFSET(DbsHeaderSt, szDataSource, 416);
RECORD_OFFSET(DbsHeaderSt, u.szTable, 448);
RECORD_OFFSET(DbsHeaderSt, u.preset.szCaption, 480);
RECORD_OFFSET(DbsHeaderSt, u.join.szJoinCond, 480);
RECORD_OFFSET(DbsHeaderSt, bReserved1760, 1760);
RECORD_OFFSET(DbsHeaderSt, lBthLineNo, 2106);
RECORD_OFFSET(DbsHeaderSt, lBthPrintedNo, 2110);
RECORD_SIZE(DbsFieldSt, DBS_FIELD_SIZE);
RECORD_OFFSET(DbsFieldSt, wFlags, 2);
RECORD_OFFSET(DbsFieldSt, lLength, 4);
RECORD_OFFSET(DbsFieldSt, lOffset, 8);
RECORD_OFFSET(DbsFieldSt, szName, 12);
RECORD_OFFSET(DbsFieldSt, szSourceTable, 44);
RECORD_OFFSET(DbsFieldSt, szSourceColumn, 76);
RECORD_OFFSET(DbsFieldSt, szLinkTable, 108);
RECORD_OFFSET(DbsFieldSt, szLinkColumn, 368);
RECORD_OFFSET(DbsFieldSt, wColumnSeq, 402);
RECORD_OFFSET(DbsFieldSt, wHistRole, 404);
RECORD_OFFSET(DbsFieldSt, wDateFormat, 406);
RECORD_OFFSET(DbsFieldSt, wPrtAttr, 408);
RECORD_OFFSET(DbsFieldSt, bPrtAttr, 410);
