/* The TQ5 form of the printers' label format file, for types 0 to 2 and
 * every type no other family claims: Tq5FmtHeaderSt (86), the item data
 * area, item count x Tq5FmtItemSt (6), then an optional TqpBlockSt. */
#pragma once
#include "tqfmt/shared.h"

#pragma pack(push, 1)

/* ---- TQ5 form ------------------------------------------------------------ */

#define TQ5_HEADER_SIZE   86
#define TQ5_MAX_ITEMS_FILE 20000 /* most items a TQ5 header may announce */
#define TQ5_HF_SIGN       0x10   /* bFlags: always set, the mark of the form */
#define TQ5_HF_ALWAYS     0x20   /* always set */
#define TQ5_HF_ENDMARK    0x80
#define TQ5_HF_CLASSES    0x07   /* printer-value classes */

typedef struct Tq5FmtHeaderSt {
    uint16_t wItemCount;       /*  0 */
    uint16_t wDataSize;        /*  2 */
    uint16_t wWidthMm;         /*  4 */
    uint16_t wLengthMm;        /*  6 */
    uint16_t wSideMm;          /*  8 */
    int16_t  nOffsetX;         /* 10 */
    int16_t  nOffsetY;         /* 12 sign inverted */
    char     aszDbRef[3][TQ_REF_SIZE]; /* 14, 37, 60 */
    int16_t  nEndMarkItem;     /* 83 -1 none */
    uint8_t  bFlags;           /* 85 TQ5_HF_ */
} Tq5FmtHeaderSt;

typedef struct Tq5FmtItemSt {
    uint8_t  bKind;            /* 0 */
    uint8_t  bSource;          /* 1 */
    uint8_t  bValueLength;     /* 2 */
    uint8_t  bBodySize;        /* 3 a multiple of 4 */
    uint16_t wBodyOffset;      /* 4 */
} Tq5FmtItemSt;

#define TQ5_BODY_VALUE    20     /* value area of most TQ5 bodies */
#define TQ5_MAX_BODY      252    /* largest body size an index entry can hold */

/* Direction bytes of the text-like bodies: bits 0-1 the direction (roman
 * bodies at 1, kanji bodies at 2), then flags by font kind. */
#define TQ5_DIR_MASK      0x03
#define TQ5_RM_OPTION     0x40   /* roman text: the kind's option */
#define TQ5_RM_TABLE2     0x80   /* roman: the second size table (numerics: always) */
#define TQ5_KJ_BOLD       0x40
#define TQ5_KJ_DOUBLE     0x80   /* kanji text: the kanji option */
#define TQ5_KJ_YEAR_ZERO  0x80   /* kanji dates: the year's leading zero */
/* Format bytes: bit 0 the background, bits 1-2 the format code. */
#define TQ5_FMT_BACK      0x01
#define TQ5_FMT_CODE_MASK 0x06
#define TQ5_VERTICAL      0x01   /* bVertical of kanji bodies */

/* Roman text fields (bytes 0 and 4-15) and kanji text fields (bytes 1 and
 * 4-13, 16) overlap in the text-like bodies; each body below spells them out. */

/* PKIND_TEXT: the value follows at 20. */
typedef struct Tq5RmTextBodySt {
    uint8_t  bFont;            /*  0 */
    uint8_t  bDirection;       /*  1 bits 0-1, 0x80 second table, 0x40 option */
    uint8_t  bFormat;          /*  2 bit 0 background, bits 1-2 format code */
    uint8_t  bReserved3;       /*  3 */
    uint16_t wMagWidth;        /*  4 percent */
    uint16_t wMagHeight;       /*  6 percent */
    int16_t  nX;               /*  8 */
    int16_t  nY;               /* 10 */
    int16_t  nPitch;           /* 12 */
    uint16_t wChars;           /* 14 */
    uint8_t  abReserved16[4];  /* 16 */
} Tq5RmTextBodySt;

/* PKIND_KTEXT: the value follows at 20. */
typedef struct Tq5KjTextBodySt {
    uint8_t  bReserved0;       /*  0 */
    uint8_t  bFont;            /*  1 */
    uint8_t  bDirection;       /*  2 bits 0-1, 0x40 bold, 0x80 double */
    uint8_t  bFormat;          /*  3 */
    int16_t  nCharWidth;       /*  4 */
    int16_t  nCharHeight;      /*  6 */
    int16_t  nX;               /*  8 */
    int16_t  nY;               /* 10 */
    int16_t  nPitch;           /* 12 */
    uint8_t  bVertical;        /* 14 */
    uint8_t  bReserved15;      /* 15 */
    uint16_t wChars;           /* 16 two-byte characters */
    uint8_t  abReserved18[2];  /* 18 */
} Tq5KjTextBodySt;

/* PKIND_BARCODE: the value follows at 20. */
typedef struct Tq5BarcodeBodySt {
    uint8_t  bSymbology;       /*  0 TQSYM_, 0-8 */
    uint8_t  bModule;          /*  1 */
    uint8_t  bWide;            /*  2 */
    uint8_t  bReserved3;       /*  3 */
    int16_t  nBarHeight;       /*  4 */
    uint8_t  bDirection;       /*  6 */
    uint8_t  bCheck;           /*  7 bits 0-1 check character, bits 2-7 method */
    uint8_t  bOptions;         /*  8 */
    uint8_t  bReserved9;       /*  9 */
    int16_t  nX;               /* 10 */
    int16_t  nY;               /* 12 */
    uint16_t wLength;          /* 14 (Code 128: its human-readable text) */
    uint32_t dwHriOffset;      /* 16 Code 128: body offset of the text (a byte); GS1-128: 20 */
} Tq5BarcodeBodySt;

/* bOptions; bits 0-1 the text position, GS1-128 bits 0x30 its options. */
#define TQ5_BC_HRI_MASK    0x03
#define TQ5_BC_STARS       0x04  /* Code 39: "*" around its text */
#define TQ5_BC_TRIM        0x40
#define TQ5_BC_NOT_PRINTED 0x80
/* bCheck: bits 0-1 TQ_CHECK_, the designer's check-digit method above. */
#define TQ5_BC_METHOD_SHIFT 2

typedef struct Tq5FrameBodySt {
    uint8_t  bPen;             /*  0 */
    uint8_t  bWhite;           /*  1 0x80 */
    int16_t  nX;               /*  2 */
    int16_t  nY;               /*  4 */
    int16_t  nLineWidth;       /*  6 */
    uint16_t wWidth;           /*  8 */
    uint16_t wHeight;          /* 10 */
    uint8_t  abReserved12[8];  /* 12 */
} Tq5FrameBodySt;

typedef struct Tq5LineBodySt {
    uint8_t  bReserved0;       /*  0 */
    uint8_t  bWhite;           /*  1 1 when white */
    int16_t  nX1;              /*  2 */
    int16_t  nY1;              /*  4 */
    int16_t  nX2;              /*  6 */
    int16_t  nY2;              /*  8 */
    int16_t  nLineWidth;       /* 10 */
    uint8_t  abReserved12[8];  /* 12 */
} Tq5LineBodySt;

typedef struct Tq5BoxBodySt {
    int16_t  nX;               /*  0 */
    int16_t  nY;               /*  2 */
    uint16_t wWidth;           /*  4 */
    uint16_t wHeight;          /*  6 */
    uint8_t  abReserved8[12];  /*  8 */
} Tq5BoxBodySt;

/* PKIND_IMAGE: a fixed picture's reference follows at 16, a column name at 20. */
typedef struct Tq5ImageBodySt {
    uint8_t  abReserved0[4];   /*  0 */
    uint8_t  bDirection;       /*  4 */
    uint8_t  bInvert;          /*  5 */
    int16_t  nX;               /*  6 */
    int16_t  nY;               /*  8 */
    int16_t  nWidth;           /* 10 */
    int16_t  nHeight;          /* 12 */
    uint8_t  abReserved14[2];  /* 14 */
} Tq5ImageBodySt;

#define TQ5_IMAGE_REF     16
#define TQ5_IMAGE_FIXED_SIZE 51  /* body bytes of a fixed picture as written */

typedef struct Tq5DateBodySt {
    uint8_t  bFont;            /*  0 */
    uint8_t  bDirection;       /*  1 bits 2-3 order, 4-5 month style, 6 year zero, 7 */
    uint8_t  bFormat;          /*  2 bits 3-5 style code */
    uint8_t  bReserved3;       /*  3 */
    uint16_t wMagWidth;        /*  4 */
    uint16_t wMagHeight;       /*  6 */
    int16_t  nX;               /*  8 */
    int16_t  nY;               /* 10 */
    int16_t  nPitch;           /* 12 */
    uint8_t  bChars;           /* 14 */
    uint8_t  bComposition;     /* 15 */
    int16_t  nYearBase;        /* 16 */
    uint8_t  abReserved18[2];  /* 18 */
} Tq5DateBodySt;

typedef struct Tq5TimeBodySt {
    uint8_t  bFont;            /*  0 */
    uint8_t  bDirection;       /*  1 */
    uint8_t  bFormat;          /*  2 bit 3 style, bits 4-5 composition */
    uint8_t  bReserved3;       /*  3 */
    uint16_t wMagWidth;        /*  4 */
    uint16_t wMagHeight;       /*  6 */
    int16_t  nX;               /*  8 */
    int16_t  nY;               /* 10 */
    int16_t  nPitch;           /* 12 */
    uint8_t  bChars;           /* 14 */
    uint8_t  bCharsHigh;       /* 15 0: the count is a byte */
    uint8_t  abReserved16[4];  /* 16 */
} Tq5TimeBodySt;

typedef struct Tq5KDateBodySt {
    uint8_t  bReserved0;       /*  0 */
    uint8_t  bFont;            /*  1 */
    uint8_t  bDirection;       /*  2 bits 2-4 composition, 0x40 bold, 0x80 year zero */
    uint8_t  bFormat;          /*  3 */
    int16_t  nCharWidth;       /*  4 */
    int16_t  nCharHeight;      /*  6 */
    int16_t  nX;               /*  8 */
    int16_t  nY;               /* 10 */
    int16_t  nPitch;           /* 12 */
    uint8_t  bVertical;        /* 14 */
    uint8_t  bReserved15;      /* 15 */
    uint16_t wChars;           /* 16 */
    uint8_t  abReserved18[2];  /* 18 */
    int16_t  nYearBase;        /* 20 */
    char     achEra[4];        /* 22 */
} Tq5KDateBodySt;

/* PKIND_KTIME */
typedef struct Tq5KTimeBodySt {
    uint8_t  bReserved0;       /*  0 */
    uint8_t  bFont;            /*  1 */
    uint8_t  bDirection;       /*  2 0x40 bold */
    uint8_t  bFormat;          /*  3 bit 3 style, bits 4-5 composition */
    int16_t  nCharWidth;       /*  4 */
    int16_t  nCharHeight;      /*  6 */
    int16_t  nX;               /*  8 */
    int16_t  nY;               /* 10 */
    int16_t  nPitch;           /* 12 */
    uint8_t  bVertical;        /* 14 */
    uint8_t  bReserved15;      /* 15 */
    uint16_t wChars;           /* 16 */
    uint8_t  abReserved18[2];  /* 18 */
} Tq5KTimeBodySt;

typedef struct Tq5ShiftDateBodySt {
    uint8_t  bFont;            /*  0 */
    uint8_t  bDirection;       /*  1 as the date */
    uint8_t  bFormat;          /*  2 as the date, bits 6-7 text flags */
    uint8_t  bReserved3;       /*  3 */
    uint16_t wMagWidth;        /*  4 */
    uint16_t wMagHeight;       /*  6 */
    int16_t  nX;               /*  8 */
    int16_t  nY;               /* 10 */
    int16_t  nPitch;           /* 12 */
    uint16_t wCharsComp;       /* 14 characters, bits 8-11 composition, 0x1000 AM/PM */
    uint8_t  abReserved16[2];  /* 16 */
    int16_t  nDays;            /* 18 PSRC_FIXED */
    char     szColumn[20];     /* 20 PSRC_DBCOLUMN */
    uint8_t  bDayItem;         /* 40 PSRC_JOIN */
    int16_t  nYearBase;        /* 41 */
    uint8_t  bReserved43;      /* 43 */
} Tq5ShiftDateBodySt;

typedef struct Tq5KShiftDateBodySt {
    uint8_t  bReserved0;       /*  0 */
    uint8_t  bFont;            /*  1 */
    uint8_t  bDirection;       /*  2 bits 2-5 composition, 0x40 bold, 0x80 year zero */
    uint8_t  bFormat;          /*  3 bits 4-5 text flags, 0x40 AM/PM */
    int16_t  nCharWidth;       /*  4 */
    int16_t  nCharHeight;      /*  6 */
    int16_t  nX;               /*  8 */
    int16_t  nY;               /* 10 */
    int16_t  nPitch;           /* 12 */
    uint8_t  bVertical;        /* 14 */
    uint8_t  bReserved15;      /* 15 */
    uint16_t wChars;           /* 16 */
    int16_t  nDays;            /* 18 */
    char     szColumn[20];     /* 20 */
    uint8_t  bDayItem;         /* 40 */
    int16_t  nYearBase;        /* 41 */
    char     achEra[4];        /* 43 */
} Tq5KShiftDateBodySt;

/* Numeric kinds: quantity, serial, counter, printer value, total, calc. */
typedef struct Tq5NumBodySt {
    uint8_t  bFont;            /*  0 */
    uint8_t  bDirection;       /*  1 0x80 always */
    uint8_t  bFormat;          /*  2 */
    uint8_t  bSetting3;        /*  3 printer value class 4 */
    uint16_t wMagWidth;        /*  4 */
    uint16_t wMagHeight;       /*  6 */
    int16_t  nX;               /*  8 */
    int16_t  nY;               /* 10 */
    int16_t  nPitch;           /* 12 */
    uint16_t wChars;           /* 14 */
    union {
        struct { uint16_t wStart, wStep; } serial;                  /* 16 */
        struct { uint32_t dwValue; int16_t nStep;
                 uint32_t dwMinimum, dwMaximum; } counter;          /* 16, format counters */
        struct { uint32_t dwItem; } total;                          /* 16 */
        struct { uint8_t bItem1, bOperator, bItem2; } calc;         /* 16 */
        uint8_t abRaw[14];
    } u;
} Tq5NumBodySt;

typedef struct Tq5LinkBodySt {
    uint8_t  bItem;            /*  0 */
    char     szName[19];       /*  1 NUL-terminated */
} Tq5LinkBodySt;

typedef struct Tq5LookupBodySt {
    uint8_t  bFont;            /*  0 */
    uint8_t  bDirection;       /*  1 0x80 second table */
    uint8_t  bFormat;          /*  2 */
    uint8_t  bReserved3;       /*  3 */
    uint16_t wMagWidth;        /*  4 */
    uint16_t wMagHeight;       /*  6 */
    int16_t  nX;               /*  8 */
    int16_t  nY;               /* 10 */
    int16_t  nPitch;           /* 12 */
    uint16_t wChars;           /* 14 */
    uint8_t  abReserved16[3];  /* 16 */
    uint8_t  bKeyItem;         /* 19 */
    char     szDbRef[TQ_REF_SIZE]; /* 20 */
} Tq5LookupBodySt;

typedef struct Tq5KLookupBodySt {
    uint8_t  bReserved0;       /*  0 */
    uint8_t  bFont;            /*  1 */
    uint8_t  bDirection;       /*  2 0x40 bold */
    uint8_t  bFormat;          /*  3 */
    int16_t  nCharWidth;       /*  4 */
    int16_t  nCharHeight;      /*  6 */
    int16_t  nX;               /*  8 */
    int16_t  nY;               /* 10 */
    int16_t  nPitch;           /* 12 */
    uint8_t  bVertical;        /* 14 */
    uint8_t  bReserved15;      /* 15 */
    uint16_t wChars;           /* 16 */
    uint8_t  bReserved18;      /* 18 */
    uint8_t  bKeyItem;         /* 19 */
    char     szDbRef[TQ_REF_SIZE]; /* 20 */
} Tq5KLookupBodySt;

/* PKIND_TQ5_QR: the value follows at 20. */
typedef struct Tq5QrBodySt {
    uint8_t  bMark;            /*  0 25 */
    uint8_t  bModule;          /*  1 */
    uint8_t  bRatio;           /*  2 */
    uint8_t  bReserved3;       /*  3 */
    int16_t  nHeight;          /*  4 */
    uint8_t  bDirection;       /*  6 */
    uint8_t  bCheck;           /*  7 bits 0-1 TQ_CHECK_ (read back, never written) */
    uint8_t  bOptions;         /*  8 TQ5_QR_ */
    uint8_t  bReserved9;       /*  9 */
    int16_t  nX;               /* 10 */
    int16_t  nY;               /* 12 */
    uint16_t wLength;          /* 14 */
    uint8_t  abReserved16[4];  /* 16 */
} Tq5QrBodySt;

#define TQ5_QR_PRINTED    0x01
#define TQ5_QR_OPTION2    0x02   /* the designer's C2F_QR_OPTION2 */
#define TQ5_QR_ECC_SHIFT  2      /* bits 2-3 the error correction level */
#define TQ5_QR_DBCOLUMN   0x40
#define TQ5_QR_JOIN       0x80

/* PKIND_TQ5_PDF417: the value follows at 20. */
typedef struct Tq5Pdf417BodySt {
    uint8_t  bModule;          /*  0 */
    uint8_t  bRowFactor;       /*  1 */
    int16_t  nRows;            /*  2 */
    uint8_t  bEcc;             /*  4 */
    uint8_t  bSetting33;       /*  5 */
    uint8_t  bSetting34;       /*  6 */
    uint8_t  bReserved7;       /*  7 */
    uint8_t  bOptions;         /*  8 */
    uint8_t  bJoin;            /*  9 */
    uint8_t  bDirection;       /* 10 */
    uint8_t  bReserved11;      /* 11 */
    int16_t  nX;               /* 12 */
    int16_t  nY;               /* 14 */
    uint16_t wLength;          /* 16 */
    uint8_t  abReserved18[2];  /* 18 */
} Tq5Pdf417BodySt;

/* Tq5Pdf417BodySt.bOptions */
#define TQ5_PDF_PRINTED   0x01
#define TQ5_PDF_ROWFACTOR 0x02   /* bRowFactor is the designer's aspect ratio */
#define TQ5_PDF_SETTING33 0x04   /* bSetting33 given */
#define TQ5_PDF_SETTING34 0x08   /* bSetting34 given */
#define TQ5_PDF_ECC       0x10   /* bEcc given */
#define TQ5_PDF_CARRIED   0x20   /* the designer's C2P_CARRIED */
#define TQ5_PDF_DBCOLUMN  0x80

/* PKIND_TQ5_DBFIELD is a roman text body whose value is a column name. */

#pragma pack(pop)

/* Model byte of a TQ5 prefix: printer types 0 and 2 to 7 as they are,
 * 1 and every other type 1. */
static inline uint8_t Tq5PrefixModelFnUB(int printerType)
{
    return (printerType == PRT_TYPE_TQ530R ||
            (printerType >= PRT_TYPE_TQ530R2_OLD && printerType <= PRT_TYPE_TQ5100A_V3))
               ? (uint8_t)printerType
               : PRT_TYPE_TQ5000A;
}

/* ---- size and offset checks ----------------------------------------------- */
RECORD_SIZE(Tq5FmtHeaderSt, TQ5_HEADER_SIZE);
RECORD_OFFSET(Tq5FmtHeaderSt, wDataSize, 2);
RECORD_OFFSET(Tq5FmtHeaderSt, wWidthMm, 4);
RECORD_OFFSET(Tq5FmtHeaderSt, wLengthMm, 6);
RECORD_OFFSET(Tq5FmtHeaderSt, wSideMm, 8);
RECORD_OFFSET(Tq5FmtHeaderSt, nOffsetX, 10);
RECORD_OFFSET(Tq5FmtHeaderSt, nOffsetY, 12);
RECORD_OFFSET(Tq5FmtHeaderSt, aszDbRef, 14);
RECORD_OFFSET(Tq5FmtHeaderSt, aszDbRef[1], 37);
RECORD_OFFSET(Tq5FmtHeaderSt, aszDbRef[2], 60);
RECORD_OFFSET(Tq5FmtHeaderSt, nEndMarkItem, 83);
RECORD_OFFSET(Tq5FmtHeaderSt, bFlags, 85);
RECORD_SIZE(Tq5FmtItemSt, 6);
RECORD_OFFSET(Tq5FmtItemSt, bSource, 1);
RECORD_OFFSET(Tq5FmtItemSt, bValueLength, 2);
RECORD_OFFSET(Tq5FmtItemSt, bBodySize, 3);
RECORD_OFFSET(Tq5FmtItemSt, wBodyOffset, 4);

RECORD_SIZE(Tq5RmTextBodySt, TQ5_BODY_VALUE);
RECORD_OFFSET(Tq5RmTextBodySt, wMagWidth, 4);
RECORD_OFFSET(Tq5RmTextBodySt, nX, 8);
RECORD_OFFSET(Tq5RmTextBodySt, nPitch, 12);
RECORD_OFFSET(Tq5RmTextBodySt, wChars, 14);
RECORD_SIZE(Tq5KjTextBodySt, TQ5_BODY_VALUE);
RECORD_OFFSET(Tq5KjTextBodySt, bFont, 1);
RECORD_OFFSET(Tq5KjTextBodySt, bDirection, 2);
RECORD_OFFSET(Tq5KjTextBodySt, bFormat, 3);
RECORD_OFFSET(Tq5KjTextBodySt, bVertical, 14);
RECORD_OFFSET(Tq5KjTextBodySt, wChars, 16);
RECORD_SIZE(Tq5BarcodeBodySt, TQ5_BODY_VALUE);
RECORD_OFFSET(Tq5BarcodeBodySt, nBarHeight, 4);
RECORD_OFFSET(Tq5BarcodeBodySt, bDirection, 6);
RECORD_OFFSET(Tq5BarcodeBodySt, bCheck, 7);
RECORD_OFFSET(Tq5BarcodeBodySt, bOptions, 8);
RECORD_OFFSET(Tq5BarcodeBodySt, nX, 10);
RECORD_OFFSET(Tq5BarcodeBodySt, nY, 12);
RECORD_OFFSET(Tq5BarcodeBodySt, wLength, 14);
RECORD_OFFSET(Tq5BarcodeBodySt, dwHriOffset, 16);
RECORD_SIZE(Tq5FrameBodySt, 20);
RECORD_OFFSET(Tq5FrameBodySt, nLineWidth, 6);
RECORD_OFFSET(Tq5FrameBodySt, wHeight, 10);
RECORD_SIZE(Tq5LineBodySt, 20);
RECORD_OFFSET(Tq5LineBodySt, nX2, 6);
RECORD_OFFSET(Tq5LineBodySt, nLineWidth, 10);
RECORD_SIZE(Tq5BoxBodySt, 20);
RECORD_OFFSET(Tq5BoxBodySt, wHeight, 6);
RECORD_SIZE(Tq5ImageBodySt, TQ5_IMAGE_REF);
RECORD_OFFSET(Tq5ImageBodySt, bInvert, 5);
RECORD_OFFSET(Tq5ImageBodySt, nHeight, 12);
RECORD_SIZE(Tq5DateBodySt, 20);
RECORD_OFFSET(Tq5DateBodySt, bChars, 14);
RECORD_OFFSET(Tq5DateBodySt, bComposition, 15);
RECORD_OFFSET(Tq5DateBodySt, nYearBase, 16);
RECORD_SIZE(Tq5TimeBodySt, 20);
RECORD_OFFSET(Tq5TimeBodySt, bChars, 14);
RECORD_OFFSET(Tq5TimeBodySt, bCharsHigh, 15);
RECORD_SIZE(Tq5KDateBodySt, 26);
RECORD_OFFSET(Tq5KDateBodySt, wChars, 16);
RECORD_OFFSET(Tq5KDateBodySt, nYearBase, 20);
RECORD_OFFSET(Tq5KDateBodySt, achEra, 22);
RECORD_SIZE(Tq5KTimeBodySt, 20);
RECORD_SIZE(Tq5ShiftDateBodySt, 44);
RECORD_OFFSET(Tq5ShiftDateBodySt, wCharsComp, 14);
RECORD_OFFSET(Tq5ShiftDateBodySt, nDays, 18);
RECORD_OFFSET(Tq5ShiftDateBodySt, szColumn, 20);
RECORD_OFFSET(Tq5ShiftDateBodySt, bDayItem, 40);
RECORD_OFFSET(Tq5ShiftDateBodySt, nYearBase, 41);
RECORD_SIZE(Tq5KShiftDateBodySt, 47);
RECORD_OFFSET(Tq5KShiftDateBodySt, wChars, 16);
RECORD_OFFSET(Tq5KShiftDateBodySt, nDays, 18);
RECORD_OFFSET(Tq5KShiftDateBodySt, bDayItem, 40);
RECORD_OFFSET(Tq5KShiftDateBodySt, nYearBase, 41);
RECORD_OFFSET(Tq5KShiftDateBodySt, achEra, 43);
RECORD_SIZE(Tq5NumBodySt, 30);
RECORD_OFFSET(Tq5NumBodySt, bSetting3, 3);
RECORD_OFFSET(Tq5NumBodySt, wChars, 14);
RECORD_OFFSET(Tq5NumBodySt, u.serial.wStep, 18);
RECORD_OFFSET(Tq5NumBodySt, u.counter.nStep, 20);
RECORD_OFFSET(Tq5NumBodySt, u.counter.dwMinimum, 22);
RECORD_OFFSET(Tq5NumBodySt, u.counter.dwMaximum, 26);
RECORD_OFFSET(Tq5NumBodySt, u.calc.bItem2, 18);
RECORD_SIZE(Tq5LinkBodySt, 20);
RECORD_SIZE(Tq5LookupBodySt, 43);
RECORD_OFFSET(Tq5LookupBodySt, bKeyItem, 19);
RECORD_OFFSET(Tq5LookupBodySt, szDbRef, 20);
RECORD_SIZE(Tq5KLookupBodySt, 43);
RECORD_OFFSET(Tq5KLookupBodySt, wChars, 16);
RECORD_OFFSET(Tq5KLookupBodySt, bKeyItem, 19);
RECORD_SIZE(Tq5QrBodySt, TQ5_BODY_VALUE);
RECORD_OFFSET(Tq5QrBodySt, nHeight, 4);
RECORD_OFFSET(Tq5QrBodySt, bDirection, 6);
RECORD_OFFSET(Tq5QrBodySt, bCheck, 7);
RECORD_OFFSET(Tq5QrBodySt, bOptions, 8);
RECORD_OFFSET(Tq5QrBodySt, nX, 10);
RECORD_OFFSET(Tq5QrBodySt, wLength, 14);
RECORD_SIZE(Tq5Pdf417BodySt, TQ5_BODY_VALUE);
RECORD_OFFSET(Tq5Pdf417BodySt, nRows, 2);
RECORD_OFFSET(Tq5Pdf417BodySt, bEcc, 4);
RECORD_OFFSET(Tq5Pdf417BodySt, bOptions, 8);
RECORD_OFFSET(Tq5Pdf417BodySt, bJoin, 9);
RECORD_OFFSET(Tq5Pdf417BodySt, bDirection, 10);
RECORD_OFFSET(Tq5Pdf417BodySt, nX, 12);
RECORD_OFFSET(Tq5Pdf417BodySt, wLength, 16);
