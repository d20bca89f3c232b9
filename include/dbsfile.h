/* The database record file (DbsFile): .DBS product databases, .BTH batch
 * files, .HST and .hdt histories, .TSP presets and every temporary copy of
 * them. A fixed header, a table of field descriptors, fixed-width records. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#define DBS_HEADER_SIZE 2272
#define DBS_FIELD_SIZE  656
#define DBS_SIGN_CHAR   'D'
#define DBS_SIGN        '3'   /* version byte of the current format */

/* bAttr */
#define DBS_HA_FROM_PRINTER_DB 0x40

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
#define DBS_FK_TIME_STAMP     19
#define DBS_FK_SEQUENCE       20
#define DBS_FK_STATUS         32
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

#ifdef __cplusplus
#define DBS_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define DBS_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif
DBS_STATIC_ASSERT(sizeof(DbsHeaderSt) == DBS_HEADER_SIZE, "DbsHeaderSt size");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, cVersion) == 1, "cVersion");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, bAttr) == 2, "bAttr");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, wAttr) == 2, "wAttr");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, lFileSize) == 4, "lFileSize");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, szUserId) == 28, "szUserId");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, szPassword) == 48, "szPassword");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, dwLinkFlags) == 68, "dwLinkFlags");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, lRecordSize) == 72, "lRecordSize");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, lRecordCount) == 76, "lRecordCount");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, lCounterDefault) == 80, "lCounterDefault");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, lCounterDefault[2]) == 88, "lCounterDefault[2]");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, wFieldCount) == 92, "wFieldCount");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, wProductCodeCol) == 94, "wProductCodeCol");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, wCounterCol) == 96, "wCounterCol");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, wCounterCol[3]) == 102, "wCounterCol[3]");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, wFormatNameCol) == 104, "wFormatNameCol");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, wTextCol) == 106, "wTextCol");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, wPrintCountCol) == 108, "wPrintCountCol");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, wQuantityCol) == 110, "wQuantityCol");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, wHistTailFields) == 140, "wHistTailFields");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, bHistNameFlags) == 148, "bHistNameFlags");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, dwHistNameFlags) == 148, "dwHistNameFlags");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, lHistMark) == 152, "lHistMark");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, szTitle) == 156, "szTitle");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, szFormatName[1]) == 242, "szFormatName[1]");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, szFormatName[2]) == 328, "szFormatName[2]");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, szDataSource) == 416, "szDataSource");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, u.szTable) == 448, "szTable");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, u.preset.szCaption) == 480, "preset captions");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, u.join.szJoinCond) == 480, "join conditions");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, bReserved1760) == 1760, "end of the table block");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, lBthLineNo) == 2106, "lBthLineNo");
DBS_STATIC_ASSERT(offsetof(DbsHeaderSt, lBthPrintedNo) == 2110, "lBthPrintedNo");
DBS_STATIC_ASSERT(sizeof(DbsFieldSt) == DBS_FIELD_SIZE, "DbsFieldSt size");
DBS_STATIC_ASSERT(offsetof(DbsFieldSt, wFlags) == 2, "wFlags");
DBS_STATIC_ASSERT(offsetof(DbsFieldSt, lLength) == 4, "lLength");
DBS_STATIC_ASSERT(offsetof(DbsFieldSt, lOffset) == 8, "lOffset");
DBS_STATIC_ASSERT(offsetof(DbsFieldSt, szName) == 12, "szName");
DBS_STATIC_ASSERT(offsetof(DbsFieldSt, szSourceTable) == 44, "szSourceTable");
DBS_STATIC_ASSERT(offsetof(DbsFieldSt, szSourceColumn) == 76, "szSourceColumn");
DBS_STATIC_ASSERT(offsetof(DbsFieldSt, szLinkTable) == 108, "szLinkTable");
DBS_STATIC_ASSERT(offsetof(DbsFieldSt, szLinkColumn) == 368, "szLinkColumn");
DBS_STATIC_ASSERT(offsetof(DbsFieldSt, wColumnSeq) == 402, "wColumnSeq");
DBS_STATIC_ASSERT(offsetof(DbsFieldSt, wHistRole) == 404, "wHistRole");
DBS_STATIC_ASSERT(offsetof(DbsFieldSt, wDateFormat) == 406, "wDateFormat");
DBS_STATIC_ASSERT(offsetof(DbsFieldSt, wPrtAttr) == 408, "wPrtAttr");
DBS_STATIC_ASSERT(offsetof(DbsFieldSt, bPrtAttr) == 410, "bPrtAttr");
