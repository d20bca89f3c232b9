/* The printers' own label format file (TqFmtFile) in its three forms, and
 * the printer item vocabulary that all printer families share.
 *
 *   TQ3K form (TQ3K and TQ7K printers, types 8 and 9):
 *       [TqfPrefixSt | 32-byte preamble] TqFmtHeaderSt (352)
 *       item data area, item count x TqFmtItemSt (10)
 *   TQ5 form (types 0 to 2 and every type no other family claims):
 *       [TqfPrefixSt | 32-byte preamble] Tq5FmtHeaderSt (86)
 *       item data area, item count x Tq5FmtItemSt (6) [TqpBlockSt]
 *   TQC2 form (types 3 to 7):
 *       [TqfPrefixSt | 32-byte preamble] TqC2FmtHeaderSt (198)
 *       item data area, item count x TqFmtItemSt (10)
 *
 * All numbers are little-endian. Every body starts at its entry's body
 * offset in the data area; body sizes in the index are multiples of 4 and
 * the bytes that make a body up to its size are 0. Positions, sizes and
 * pitches in bodies are printer dots; y is counted from the far end of the
 * label. The TQ3K form is always at 120 dots per 10 mm, the other two at the
 * head density of the printer type. */
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "fmtfile.h"

/* ---- printer item kinds ------------------------------------------------
 * Kind byte of an index entry: bits 0-4 are the kind code, which alone
 * identifies the kind when a file is read. The values below are the bytes
 * as written for an unprinted item; PKIND_PRINT is added for a printed item
 * on the kinds that take it. PKIND_KANJI is part of the byte of the kanji
 * device-font variants and of PKIND_IMAGE; the 0x20 bit of PKIND_FRAME and
 * PKIND_LINE is part of their byte, not a print bit. */
#define PKIND_CODE_MASK   0x1F
#define PKIND_PRINT       0x20
#define PKIND_KANJI       0x80
#define PKIND_CODE(b)     ((uint8_t)((b) & PKIND_CODE_MASK))

#define PKIND_NONE        0x00
#define PKIND_TEXT        0x01   /* text in a roman device font */
#define PKIND_KTEXT       0x82   /* text in a kanji device font */
#define PKIND_BARCODE     0x03
#define PKIND_FRAME       0x24   /* line or frame drawn with a pen */
#define PKIND_IMAGE       0x85
#define PKIND_BOX         0x06   /* filled box */
#define PKIND_DATE        0x07
#define PKIND_KDATE       0x88
#define PKIND_TIME        0x09
#define PKIND_KTIME       0x8A
#define PKIND_SHIFTDATE   0x0B   /* date and time shifted by a day offset */
#define PKIND_KSHIFTDATE  0x8C
#define PKIND_QUANTITY    0x0D   /* print quantity */
#define PKIND_SERIAL      0x0E
#define PKIND_COUNTER     0x0F
#define PKIND_PRTVALUE    0x10   /* a value that the printer fills in */
#define PKIND_TOTAL       0x11   /* running total */
#define PKIND_CALC        0x12   /* calculation */
#define PKIND_LINK        0x13   /* named link to another item */
#define PKIND_DBLOOKUP    0x14   /* database look-up, roman font */
#define PKIND_KDBLOOKUP   0x95   /* database look-up, kanji font */
#define PKIND_LINE        0x36   /* straight line between two points */
#define PKIND_END         0xFF   /* end marker, no body */

/* The kinds whose codes differ between the families. */
#define PKIND_PDF417      0x17   /* TQ3K, TQ7K and TQC2 */
#define PKIND_QR          0x18   /* TQ3K, TQ7K and TQC2 */
#define PKIND_IFTEXT      0x19   /* TQ3K and TQ7K only: conditional text */
#define PKIND_DBFIELD     0x19   /* TQC2: unprinted database field */
#define PKIND_TQ5_PDF417  0x18
#define PKIND_TQ5_QR      0x19
#define PKIND_TQ5_DBFIELD 0x1A
#define PKIND_TQ5_BOX_BLACK 0x26 /* TQ5 boxes: 0x26 black, 0x06 white */

/* ---- printer sources -----------------------------------------------------
 * Source of an entry's value (a 16-bit word in the TQ3K and TQC2 index, a
 * byte in the TQ5 index). */
#define PSRC_FIXED        0x00   /* the value is stored in the body */
#define PSRC_DBCOLUMN     0x10   /* 0x10 + slot code: a database column */
#define PSRC_JOIN         0x20   /* joined from other items (their numbers) */
#define PSRC_PRINTER      0x30   /* the printer makes the value */
#define PSRC_CAPTION      0x40   /* frames and lines: the shape has a caption */
#define PSRC_CLASS_MASK   0xF0
#define PSRC_SLOT_MASK    0x07

/* PKIND_COUNTER: PSRC_PRINTER plus the counter source. */
#define PSRC_COUNTER_GLOBAL  0x30
#define PSRC_COUNTER_FMT     0x31  /* format counter: its values are in the body */
#define PSRC_COUNTER_DBSLOT1 0x32
#define PSRC_COUNTER_DBSLOT2 0x33
#define PSRC_COUNTER_DBSLOT3 0x34

/* Slot code (low bits of PSRC_DBCOLUMN) for a designer database slot
 * nibble: 1, 2, 3 give 0, 1, 2; 0 gives 3; 4 gives 4; 5 gives 5 in the TQ5
 * and TQC2 forms only; anything else 0. */
static inline uint8_t PsrcSlotCodeFnUB(uint8_t nibble, int tq5Rules)
{
    switch (nibble) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    case 0: return 3;
    case 4: return 4;
    case 5: return tq5Rules ? 5 : 0;
    default: return 0;
    }
}

/* The designer slot nibble of a slot code (the inverse of the above). */
static inline uint8_t SlotNibbleFromPsrcFnUB(uint8_t slotCode)
{
    switch (slotCode & PSRC_SLOT_MASK) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 3: return 0;
    case 4: return 4;
    case 5: return 5;
    default: return 1;
    }
}

/* Printer symbology codes of barcode bodies. The TQ5 form knows 0 to 8. */
#define TQSYM_CODE39      0
#define TQSYM_ITF         1
#define TQSYM_EAN8        2
#define TQSYM_EAN13       3
#define TQSYM_UPCA        4
#define TQSYM_NW7         5
#define TQSYM_CODE128     6
#define TQSYM_MATRIX25    7
#define TQSYM_GS1_128     8
#define TQSYM_UPCE        9
#define TQSYM_DATABAR     10   /* variant in the body */
#define TQSYM_DATABAR_EXP 11

/* ---- prefix, preamble and settings block ---------------------------------- */

#define TQF_MAGIC         "TQF"
#define TQF_VERSION       4
#define TQ_PREAMBLE_SIZE  32
#define TQ_PREAMBLE_MODEL_BYTE 20   /* the only byte of the preamble read */
#define TQ_PREAMBLE_MODEL_BIT  0x04

#pragma pack(push, 1)

/* Optional prefix in front of the header. */
typedef struct TqfPrefixSt {
    char     achMagic[3];      /*  0 "TQF" */
    uint8_t  bVersion;         /*  3 4 */
    uint32_t dwTqpOffset;      /*  4 file offset of the TqpBlockSt, 0 = none (TQ5 only) */
    uint8_t  bModel;           /*  8 printer model of the format */
    uint8_t  abReserved[7];    /*  9 */
} TqfPrefixSt;

#define TQP_MAGIC         "TQP"
#define TQP_VERSION       2
#define TQP_DATA_LENGTH   8

/* TQ5 settings block after the item index (written only behind a prefix,
 * which then points at it). */
typedef struct TqpBlockSt {
    char     achMagic[3];      /*  0 "TQP" */
    uint8_t  bVersion;         /*  3 2 */
    uint16_t wLength;          /*  4 bytes of data that follow, 8 */
    uint16_t wReserved;        /*  6 */
    uint8_t  bSetting858;      /*  8 designer header byte 858 */
    uint8_t  bSetting860;      /*  9 designer header byte 860 */
    uint8_t  bSetting862;      /* 10 designer header offset 862, low byte */
    uint8_t  bPrintFlags;      /* 11 print flag byte (TqPrintFlagsFromFmtFnUB) */
    uint8_t  bFlags2;          /* 12 0x01: designer print flag 0x800 */
    uint8_t  bSetting868;      /* 13 */
    uint8_t  bSetting869;      /* 14 */
    uint8_t  bReserved15;      /* 15 */
} TqpBlockSt;

/* The GS1 value of GS1-128 and GS1 DataBar barcodes, carried whole in the
 * printer body and the designer body alike: a u16 total length (this head
 * and the strings), four parts, then the parts' strings. A part's string is
 * its Application Identifier as NUL-terminated decimal text followed by the
 * part's component bytes. */
typedef struct Tq5GsPartSt {
    uint8_t  bPresent;         /* 0 */
    uint16_t wOffset;          /* 1 of the part's string from the structure's start */
} Tq5GsPartSt;

#define TQGS_PARTS        4

typedef struct Tq5GsStructSt {
    uint16_t    wLength;               /* 0 total length, strings included */
    Tq5GsPartSt aPart[TQGS_PARTS];     /* 2 */
} Tq5GsStructSt;                       /* the strings follow at 14 */

/* ---- TQ3K form ----------------------------------------------------------- */

#define TQ3K_HEADER_SIZE  352
#define TQ3K_SIGN         0xFFFF
#define TQ3K_GENERATION   4
#define TQ3K_SUBVERSION   2        /* header byte 2 of TQ3K files */
#define TQ7K_SUBVERSION   0        /* ... and of TQ7K files */
#define TQ3K_MODEL        PRT_TYPE_TQ3000A  /* prefix model byte */
#define TQ7K_MODEL        PRT_TYPE_TQ7000
#define TQ_REF_SIZE       23       /* drive-prefixed reference "0:NAME.DBS" with its NUL */
#define TQ3K_HEADER_ENDMARK 0x80   /* bEndMarkFlag */

typedef struct TqFmtHeaderSt {
    uint16_t wSign;            /*   0 0xFFFF */
    uint8_t  bSubVersion;      /*   2 2 (TQ7K: 0) */
    uint8_t  bGeneration;      /*   3 4 */
    uint16_t wHeaderSize;      /*   4 352 */
    uint16_t wItemCount;       /*   6 */
    uint16_t wDataSize;        /*   8 bytes of the item data area */
    uint16_t wWidthMm;         /*  10 label width in millimetres */
    uint16_t wLengthMm;        /*  12 label length in millimetres */
    uint16_t wSideMm;          /*  14 designer side value / 10 */
    int16_t  nOffsetX;         /*  16 horizontal offset in dots */
    int16_t  nOffsetY;         /*  18 vertical offset in dots, sign inverted */
    char     aszDbRef[3][TQ_REF_SIZE]; /* 20, 43, 66 database references of slots 1-3 */
    int16_t  nEndMarkItem;     /*  89 index of the end-marker item, -1 none */
    uint8_t  bPrtValue;        /*  91 printer-value setting */
    uint8_t  abCarried92[23];  /*  92 designer header bytes 990-1012 */
    uint8_t  bSetting858;      /* 115 */
    uint8_t  bSetting860;      /* 116 */
    uint8_t  bReserved117;     /* 117 */
    uint8_t  bPrintFlags;      /* 118 print flag byte */
    uint8_t  bPrintFlags2;     /* 119 bit 0: designer print flag 0x1000 */
    uint8_t  bSetting868;      /* 120 */
    uint8_t  bSetting869;      /* 121 */
    uint8_t  abCarried122[19]; /* 122 designer header bytes 9-27 */
    uint8_t  abReserved141[30];/* 141 */
    uint8_t  abCarried171[153];/* 171 designer header bytes 703-855 */
    uint8_t  bEndMarkFlag;     /* 324 0x80 when the format has an end marker */
    uint8_t  bReserved325;     /* 325 */
    int16_t  nSetting862;      /* 326 */
    uint8_t  abReserved328[24];/* 328 */
} TqFmtHeaderSt;

/* Index entry of the TQ3K and TQC2 forms. */
typedef struct TqFmtItemSt {
    uint8_t  bReserved;        /* 0 */
    uint8_t  bKind;            /* 1 kind byte */
    uint16_t wSource;          /* 2 PSRC_ */
    uint16_t wValueLength;     /* 4 */
    uint16_t wBodySize;        /* 6 a multiple of 4 */
    uint16_t wBodyOffset;      /* 8 in the item data area */
} TqFmtItemSt;

/* Text head, bytes 0-31 of every text-class body of the TQ3K form. */
#define TQTH_RM_BACK      0x01   /* roman options: background (reversed) */
#define TQTH_RM_FONT2     0x02   /*   second cell size of the roman font */
#define TQTH_RM_OPT0      0x04   /*   the kind's option bit 0 */
#define TQTH_RM_OPT1      0x08   /*   the kind's option bit 1 */
#define TQTH_RM_PROP      0x10   /*   proportional roman spacing */
#define TQTH_RM_BOLD      0x20
#define TQTH_KJ_BACK      0x01   /* kanji options */
#define TQTH_KJ_VERTICAL  0x02
#define TQTH_KJ_BOLD      0x04
#define TQTH_KJ_DOUBLE    0x08
#define TQTH_LAYOUT_CHARS 0x4000 /* wLayout: block mode 1, + characters per line */
#define TQTH_LAYOUT_BOX   0x8000 /* wLayout: block mode 2 */

typedef struct TqTextHeadSt {
    uint8_t  bFont;            /*  0 device font number */
    uint8_t  bDirection;       /*  1 0-3 quarter turns */
    uint8_t  bOptions;         /*  2 TQTH_ */
    uint8_t  bReserved3;       /*  3 */
    uint16_t wCharWidth;       /*  4 percent (roman) or dots (kanji) */
    uint16_t wCharHeight;      /*  6 */
    int16_t  nX;               /*  8 */
    int16_t  nY;               /* 10 from the far end of the label */
    int16_t  nCharPitch;       /* 12 */
    int16_t  nLinePitch;       /* 14 */
    uint16_t wLength;          /* 16 text length in bytes */
    int16_t  nBlockWidth;      /* 18 */
    int16_t  nBlockHeight;     /* 20 */
    uint8_t  bCutMode;         /* 22 0-4 */
    uint8_t  bExtOption;       /* 23 0-3 */
    uint16_t wExtOptions;      /* 24 */
    uint16_t wLayout;          /* 26 TQTH_LAYOUT_ */
    uint8_t  abReserved28[4];  /* 28 */
} TqTextHeadSt;

#define TQ3K_TEXT_VALUE   48     /* value area of text-class bodies */
#define TQ_COLUMN_SIZE    21     /* column name of a database source with its NUL */
#define TQ_JOIN_ITEMS     6      /* item numbers of a joined value */

/* PKIND_TEXT, PKIND_KTEXT: the value follows at 48. */
typedef struct Tq3KTextBodySt {
    TqTextHeadSt head;         /*  0 */
    uint8_t  abReserved32[16]; /* 32 */
} Tq3KTextBodySt;

typedef struct Tq3KDateBodySt {
    TqTextHeadSt head;         /*  0 */
    uint16_t wYearBase;        /* 32 0 four-digit, 2000 two-digit, else the era's first year */
    uint8_t  bLeadZero;        /* 34 bit 0 year, bit 1 month and day */
    uint8_t  bOrder;           /* 35 0-3 */
    uint8_t  bComposition;     /* 36 */
    uint8_t  bStyle;           /* 37 0-7 */
    uint8_t  bMonthStyle;      /* 38 0-3 */
    uint8_t  abReserved39[9];  /* 39 */
} Tq3KDateBodySt;

typedef struct Tq3KKDateBodySt {
    TqTextHeadSt head;         /*  0 */
    uint16_t wYearBase;        /* 32 */
    uint8_t  bLeadZero;        /* 34 bit 0 year */
    uint8_t  bComposition;     /* 35 0-7 */
    uint8_t  bNumeral;         /* 36 bit 0 */
    char     achEra[4];        /* 37 */
    uint8_t  abReserved41[19]; /* 41 */
} Tq3KKDateBodySt;

/* PKIND_TIME and PKIND_KTIME */
typedef struct Tq3KTimeBodySt {
    TqTextHeadSt head;         /*  0 */
    uint8_t  bComposition;     /* 32 0-3 */
    uint8_t  bLeadField;       /* 33 1: the time gets its leading field */
    uint8_t  abReserved34[14]; /* 34 */
} Tq3KTimeBodySt;

/* Day offset of shifted dates at 48, by source. */
typedef union TqDayOffsetUn {
    int16_t  nDays;                    /* PSRC_FIXED */
    char     szColumn[20];             /* PSRC_DBCOLUMN */
    int16_t  nItem;                    /* PSRC_JOIN */
    uint8_t  abRaw[24];
} TqDayOffsetUn;

typedef struct Tq3KShiftDateBodySt {
    TqTextHeadSt head;         /*  0 */
    uint16_t wYearBase;        /* 32 */
    uint8_t  bLeadZero;        /* 34 bit 0 year, bit 1 month and day */
    uint8_t  bOrder;           /* 35 */
    uint8_t  bComposition;     /* 36 */
    uint8_t  bStyle;           /* 37 */
    uint8_t  bMonthStyle;      /* 38 */
    uint8_t  bTextFlags;       /* 39 two bits of the designer text flags */
    uint8_t  bAmPm;            /* 40 bit 0 */
    uint8_t  bReserved41;      /* 41 */
    uint8_t  abShift[3];       /* 42 shift settings */
    uint8_t  abReserved45[3];  /* 45 */
    TqDayOffsetUn day;         /* 48 */
} Tq3KShiftDateBodySt;

typedef struct Tq3KKShiftDateBodySt {
    TqTextHeadSt head;         /*  0 */
    uint16_t wYearBase;        /* 32 */
    uint8_t  bFlags;           /* 34 bit 0 year leading zero, bit 1 AM/PM */
    uint8_t  bComposition;     /* 35 */
    uint8_t  bNumeral;         /* 36 */
    char     achEra[4];        /* 37 */
    uint8_t  bTextFlags;       /* 41 */
    uint8_t  abShift[3];       /* 42 */
    uint8_t  abReserved45[3];  /* 45 */
    TqDayOffsetUn day;         /* 48 */
} Tq3KKShiftDateBodySt;

/* PKIND_QUANTITY: the operands follow at 48, each of its size. */
typedef struct Tq3KQuantityBodySt {
    TqTextHeadSt head;         /*  0 */
    uint8_t  abSettings[4];    /* 32 (33 and 34: kinds of operands 1 and 2) */
    uint8_t  abOperandSize[2]; /* 36 */
    uint8_t  abOperandSlot[2]; /* 38 database slot digit of a field-name operand */
    uint8_t  abReserved40[8];  /* 40 */
} Tq3KQuantityBodySt;

typedef struct Tq3KSerialBodySt {
    TqTextHeadSt head;         /*  0 */
    int16_t  nStep;            /* 32 */
    uint16_t wStart;           /* 34 */
    uint8_t  abReserved36[12]; /* 36 */
} Tq3KSerialBodySt;

/* PKIND_COUNTER; the values only for a format counter (PSRC_COUNTER_FMT). */
typedef struct Tq3KCounterBodySt {
    TqTextHeadSt head;         /*  0 */
    uint32_t dwValue;          /* 32 */
    int16_t  nStep;            /* 36 */
    uint32_t dwMinimum;        /* 38 */
    uint32_t dwMaximum;        /* 42 */
    uint8_t  abReserved46[2];  /* 46 */
} Tq3KCounterBodySt;

typedef struct Tq3KPrtValueBodySt {
    TqTextHeadSt head;         /*  0 */
    uint8_t  bSetting32;       /* 32 */
    uint8_t  bSetting33;       /* 33 */
    uint32_t dwSetting34;      /* 34 */
    uint8_t  bSetting38;       /* 38 */
    uint8_t  abReserved39[9];  /* 39 */
} Tq3KPrtValueBodySt;

typedef struct Tq3KTotalBodySt {
    TqTextHeadSt head;         /*  0 */
    uint16_t wItem;            /* 32 number of the summed item */
    uint8_t  bDecimals;        /* 34 bits 0-2 */
    uint8_t  abReserved35[13]; /* 35 */
} Tq3KTotalBodySt;

typedef struct Tq3KCalcBodySt {
    TqTextHeadSt head;         /*  0 */
    uint8_t  bRounding;        /* 32 */
    uint8_t  bDecimals;        /* 33 */
    uint8_t  bOperator;        /* 34 0-7 */
    uint8_t  bKind1;           /* 35 operand 1 kind (1: constant at 48) */
    uint8_t  bKind2;           /* 36 operand 2 kind (1: constant at 56) */
    uint32_t dwSetting;        /* 37 */
    uint8_t  abReserved41[7];  /* 41 */
    uint8_t  abOperand1[6];    /* 48 */
    uint8_t  abReserved54[2];  /* 54 */
    uint8_t  abOperand2[6];    /* 56 */
    uint8_t  abReserved62[2];  /* 62 */
} Tq3KCalcBodySt;

/* PKIND_DBLOOKUP, PKIND_KDBLOOKUP */
typedef struct Tq3KLookupBodySt {
    TqTextHeadSt head;         /*  0 */
    int16_t  nKey;             /* 32 key item */
    int16_t  nSetting;         /* 34 */
    uint8_t  abReserved36[12]; /* 36 */
    char     szDbRef[TQ_REF_SIZE]; /* 48 */
} Tq3KLookupBodySt;

typedef struct Tq3KLinkBodySt {
    uint16_t wItem;            /*  0 linked item number, 1-based, 0 none */
    char     szName[22];       /*  2 NUL-terminated */
} Tq3KLinkBodySt;

/* PKIND_IFTEXT: the result text follows at 52, NUL-terminated. */
typedef union TqIfOperandUn {
    int16_t  nItem;
    char     szText[20];
} TqIfOperandUn;

typedef struct Tq3KIfTextBodySt {
    uint16_t wResultLength;    /*  0 */
    uint8_t  bFlags12;         /*  2 designer flag bits 12-13 */
    uint8_t  bFlag0Clear;      /*  3 */
    TqIfOperandUn a;           /*  4 */
    TqIfOperandUn b;           /* 24 */
    uint8_t  bAIsText;         /* 44 */
    uint8_t  bBIsText;         /* 45 */
    uint8_t  bRelation;        /* 46 0-5: =, <>, <=, >=, <, > */
    uint8_t  bFlag1Clear;      /* 47 */
    uint8_t  bFlag14;          /* 48 */
    uint8_t  bFlag15;          /* 49 */
    uint8_t  bFlag11;          /* 50 */
    uint8_t  bReserved51;      /* 51 */
} Tq3KIfTextBodySt;

/* Bodies of the non-text kinds, the same in the TQ3K and TQC2 forms. */

/* PKIND_BARCODE: the value follows at 32. */
typedef struct TqBarcodeBodySt {
    uint8_t  bSymbology;       /*  0 TQSYM_ */
    uint8_t  bModule;          /*  1 narrow module in dots */
    uint8_t  bWide;            /*  2 wide element in dots */
    uint8_t  bDirection;       /*  3 */
    int16_t  nBarHeight;       /*  4 dots (GS1 DataBar: 0.1 mm) */
    uint8_t  bCheck;           /*  6 0 none, 1 added, 2 added, variant */
    uint8_t  bCheckMethod;     /*  7 */
    int16_t  nX;               /*  8 */
    int16_t  nY;               /* 10 */
    uint16_t wLength;          /* 12 data length (Code 128: its human-readable text) */
    uint8_t  bHri;             /* 14 text position, GS1 bits 0x30 */
    uint8_t  bOptions;         /* 15 */
    uint8_t  bPrinted;         /* 16 */
    uint8_t  bDataBarSetting;  /* 17 */
    int16_t  nExtentAlong;     /* 18 */
    int16_t  nExtentAcross;    /* 20 */
    uint8_t  bDataBarVariant;  /* 22 */
    uint8_t  bReserved23;      /* 23 */
    uint8_t  bDataBarModule;   /* 24 */
    uint8_t  bDataBarSegment;  /* 25 */
    uint8_t  bWrap;            /* 26 */
    uint8_t  bReserved27;      /* 27 */
    uint8_t  bHriOffset;       /* 28 Code 128: body offset of its human-readable text */
    uint8_t  abReserved29[3];  /* 29 */
} TqBarcodeBodySt;

#define TQ_SHAPE_WHITE    0x80

typedef struct TqFrameBodySt {
    uint8_t  bPen;             /*  0 pen style */
    uint8_t  bWhite;           /*  1 TQ_SHAPE_WHITE */
    int16_t  nX;               /*  2 */
    int16_t  nY;               /*  4 */
    int16_t  nLineWidth;       /*  6 */
    int16_t  nWidth;           /*  8 */
    int16_t  nHeight;          /* 10 */
    uint8_t  abReserved12[20]; /* 12 */
} TqFrameBodySt;

typedef struct TqBoxBodySt {
    uint8_t  bReserved0;       /*  0 */
    uint8_t  bWhite;           /*  1 */
    int16_t  nX;               /*  2 */
    int16_t  nY;               /*  4 */
    int16_t  nReserved6;       /*  6 */
    int16_t  nWidth;           /*  8 */
    int16_t  nHeight;          /* 10 */
    uint8_t  abReserved12[20]; /* 12 */
} TqBoxBodySt;

typedef struct TqLineBodySt {
    uint8_t  bReserved0;       /*  0 */
    uint8_t  bWhite;           /*  1 */
    int16_t  nX1;              /*  2 */
    int16_t  nY1;              /*  4 */
    int16_t  nLineWidth;       /*  6 */
    int16_t  nX2;              /*  8 */
    int16_t  nY2;              /* 10 */
    uint8_t  abReserved12[20]; /* 12 */
} TqLineBodySt;

/* PKIND_IMAGE: the picture reference or column name follows at 32. */
typedef struct TqImageBodySt {
    uint16_t wReserved0;       /*  0 */
    uint16_t wReserved2;       /*  2 */
    uint8_t  bDirection;       /*  4 */
    uint8_t  bInvert;          /*  5 */
    int16_t  nX;               /*  6 */
    int16_t  nY;               /*  8 */
    int16_t  nWidth;           /* 10 */
    int16_t  nHeight;          /* 12 */
    uint8_t  abReserved14[18]; /* 14 */
} TqImageBodySt;

#define TQ_QR_MARK        25

/* PKIND_QR: the value follows at 32. */
typedef struct TqQrBodySt {
    uint8_t  bMark;            /*  0 25 */
    uint8_t  bModule;          /*  1 cell in dots */
    uint8_t  bRatio;           /*  2 */
    uint8_t  bDirection;       /*  3 */
    int16_t  nHeight;          /*  4 */
    uint8_t  abReserved6[2];   /*  6 */
    int16_t  nX;               /*  8 */
    int16_t  nY;               /* 10 */
    uint16_t wLength;          /* 12 */
    uint8_t  bEcc;             /* 14 0-3 */
    uint8_t  bOptions;         /* 15 */
    uint8_t  bPrinted;         /* 16 bit 0 */
    uint8_t  bReserved17;      /* 17 */
    int16_t  nWidth;           /* 18 */
    int16_t  nHeightDots;      /* 20 */
    uint8_t  abReserved22[10]; /* 22 */
} TqQrBodySt;

/* PKIND_PDF417: the value follows at 32. */
typedef struct TqPdf417BodySt {
    uint8_t  bReserved0;       /*  0 */
    uint8_t  bModule;          /*  1 */
    uint8_t  bRowFactor;       /*  2 */
    uint8_t  bDirection;       /*  3 */
    uint16_t wRows;            /*  4 */
    uint8_t  bSetting33;       /*  6 */
    uint8_t  bSetting34;       /*  7 */
    int16_t  nX;               /*  8 */
    int16_t  nY;               /* 10 */
    uint16_t wLength;          /* 12 */
    uint8_t  bOptions;         /* 14 */
    uint8_t  bEcc;             /* 15 */
    uint8_t  bPrinted;         /* 16 bit 0 */
    uint8_t  abReserved17[15]; /* 17 */
} TqPdf417BodySt;

#define TQ_BODY_VALUE     32     /* value area of barcodes, pictures, QR, PDF417 */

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

#define TQ5_BC_NOT_PRINTED 0x80  /* bOptions */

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
    uint8_t  abReserved15[5];  /* 15 */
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
    uint8_t  bReserved7;       /*  7 */
    uint8_t  bOptions;         /*  8 bit 0 printed, 0x40 database, 0x80 join */
    uint8_t  bReserved9;       /*  9 */
    int16_t  nX;               /* 10 */
    int16_t  nY;               /* 12 */
    uint16_t wLength;          /* 14 */
    uint8_t  abReserved16[4];  /* 16 */
} Tq5QrBodySt;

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

/* PKIND_TQ5_DBFIELD is a roman text body whose value is a column name. */

/* ---- TQC2 form ----------------------------------------------------------- */

#define TQC2_HEADER_SIZE  198
#define TQC2_SIGN         0xFFFF
#define TQC2_HEADER_ENDMARK 0x80

typedef struct TqC2FmtHeaderSt {
    uint16_t wSign;            /*   0 0xFFFF */
    uint8_t  bResolution;      /*   2 TqC2ResolutionClassFnUB */
    uint8_t  bGeneration;      /*   3 TqC2GenerationFnUB, never 4 */
    uint16_t wHeaderSize;      /*   4 198 */
    uint16_t wItemCount;       /*   6 */
    uint16_t wDataSize;        /*   8 */
    uint16_t wWidthMm;         /*  10 */
    uint16_t wLengthMm;        /*  12 */
    uint16_t wSideMm;          /*  14 */
    int16_t  nOffsetX;         /*  16 */
    int16_t  nOffsetY;         /*  18 sign inverted */
    char     aszDbRef[3][TQ_REF_SIZE]; /* 20, 43, 66 */
    int16_t  nEndMarkItem;     /*  89 */
    uint8_t  bPrtValue;        /*  91 */
    uint8_t  abCarried92[20];  /*  92 designer header bytes 990-1009 */
    int16_t  nSetting1010;     /* 112 */
    uint8_t  bSetting1012;     /* 114 */
    uint8_t  bSetting858;      /* 115 */
    uint8_t  bSetting860;      /* 116 */
    uint8_t  bReserved117;     /* 117 */
    uint8_t  bPrintFlags;      /* 118 */
    uint8_t  bPrintFlags2;     /* 119 */
    uint8_t  bSetting868;      /* 120 */
    uint8_t  bSetting869;      /* 121 */
    uint8_t  abCarried122[19]; /* 122 designer header bytes 9-27 */
    uint8_t  abCarried141[26]; /* 141 designer header bytes 964-989 */
    uint8_t  bEndMarkFlag;     /* 167 */
    int16_t  nSetting862;      /* 168 */
    uint8_t  abReserved170[28];/* 170 */
} TqC2FmtHeaderSt;

/* Common block, bytes 0-15 of every text-like TQC2 body; the value of
 * text-like items starts at 32. */
#define TQC2_TB_BACK      0x01   /* bFlags */
#define TQC2_TB_RM_FONT2  0x02
#define TQC2_TB_RM_OPT0   0x04
#define TQC2_TB_RM_OPT1   0x08
#define TQC2_TB_KJ_VERTICAL 0x02
#define TQC2_TB_KJ_BOLD   0x04
#define TQC2_TB_KJ_DOUBLE 0x08

typedef struct TqC2TextBlockSt {
    uint8_t  bFont;            /*  0 */
    uint8_t  bDirection;       /*  1 */
    uint8_t  bFlags;           /*  2 TQC2_TB_ */
    uint8_t  bFormat;          /*  3 0-4 */
    uint16_t wCharWidth;       /*  4 percent (roman) or dots (kanji) */
    uint16_t wCharHeight;      /*  6 */
    int16_t  nX;               /*  8 */
    int16_t  nY;               /* 10 */
    int16_t  nPitch;           /* 12 */
    uint16_t wChars;           /* 14 (kanji: two-byte characters) */
} TqC2TextBlockSt;

#define TQC2_TEXT_VALUE   32

/* PKIND_TEXT, PKIND_KTEXT, PKIND_DBFIELD: the value follows at 32. */
typedef struct TqC2TextBodySt {
    TqC2TextBlockSt block;     /*  0 */
    uint8_t  abReserved16[16]; /* 16 */
} TqC2TextBodySt;

typedef struct TqC2DateBodySt {
    TqC2TextBlockSt block;     /*  0 */
    uint8_t  abReserved16[4];  /* 16 */
    int16_t  nYearBase;        /* 20 */
    uint8_t  bLeadZero;        /* 22 */
    uint8_t  bOrder;           /* 23 */
    uint8_t  bComposition;     /* 24 */
    uint8_t  bStyle;           /* 25 */
    uint8_t  bMonthStyle;      /* 26 */
    uint8_t  abReserved27[5];  /* 27 */
} TqC2DateBodySt;

/* PKIND_TIME and PKIND_KTIME */
typedef struct TqC2TimeBodySt {
    TqC2TextBlockSt block;     /*  0 */
    uint8_t  abReserved16[4];  /* 16 */
    uint8_t  bComposition;     /* 20 */
    uint8_t  bLeadField;       /* 21 */
    uint8_t  abReserved22[10]; /* 22 */
} TqC2TimeBodySt;

typedef struct TqC2KDateBodySt {
    TqC2TextBlockSt block;     /*  0 */
    uint8_t  abReserved16[4];  /* 16 */
    int16_t  nYearBase;        /* 20 */
    uint8_t  bLeadZero;        /* 22 */
    uint8_t  bComposition;     /* 23 */
    uint8_t  bStyle;           /* 24 */
    char     achEra[4];        /* 25 */
    uint8_t  abReserved29[3];  /* 29 */
} TqC2KDateBodySt;

typedef struct TqC2ShiftDateBodySt {
    TqC2TextBlockSt block;     /*  0 (wChars: the designer value length) */
    uint8_t  abReserved16[4];  /* 16 */
    int16_t  nYearBase;        /* 20 */
    uint8_t  bLeadZero;        /* 22 */
    uint8_t  bOrder;           /* 23 */
    uint8_t  bComposition;     /* 24 */
    uint8_t  bStyle;           /* 25 */
    uint8_t  bMonthStyle;      /* 26 */
    uint8_t  bTextFlags;       /* 27 */
    uint8_t  bAmPm;            /* 28 */
    uint8_t  bReserved29;      /* 29 */
    uint8_t  bSetting86;       /* 30 */
    uint8_t  bSetting85;       /* 31 */
    TqDayOffsetUn day;         /* 32 (PSRC_JOIN: the item number byte) */
} TqC2ShiftDateBodySt;

typedef struct TqC2KShiftDateBodySt {
    TqC2TextBlockSt block;     /*  0 */
    uint8_t  abReserved16[4];  /* 16 */
    int16_t  nYearBase;        /* 20 */
    uint8_t  bFlags;           /* 22 bit 0 year zero, bit 1 AM/PM */
    uint8_t  bComposition;     /* 23 */
    uint8_t  bStyle;           /* 24 */
    char     achEra[4];        /* 25 */
    uint8_t  bTextFlags;       /* 29 */
    uint8_t  bSetting86;       /* 30 */
    uint8_t  bSetting85;       /* 31 */
    TqDayOffsetUn day;         /* 32 */
} TqC2KShiftDateBodySt;

/* Numeric kinds: quantity, serial, printer value, total, calc, counter. */
typedef struct TqC2NumBodySt {
    TqC2TextBlockSt block;     /*  0 */
    uint8_t  abReserved16[4];  /* 16 */
    union {
        struct { int16_t nStep, nStart; } serial;                     /* 20 */
        struct { uint8_t bSetting69, bSetting70, bClass4,
                 abReserved[3], bSetting77; } prtvalue;               /* 20 */
        struct { uint8_t bItem, bDecimals; } total;                   /* 20 */
        struct { uint8_t bRounding, bDecimals, bOperator,
                 bItem1, bItem2; } calc;                              /* 20 */
        uint8_t abRaw[12];
    } u;
} TqC2NumBodySt;

/* PKIND_COUNTER, with the values of a format counter. */
typedef struct TqC2CounterBodySt {
    TqC2TextBlockSt block;     /*  0 */
    uint8_t  abReserved16[16]; /* 16 */
    uint32_t dwValue;          /* 32 */
    int16_t  nStep;            /* 36 */
    uint32_t dwMinimum;        /* 38 */
    uint32_t dwMaximum;        /* 42 */
} TqC2CounterBodySt;

typedef struct TqC2LinkBodySt {
    uint8_t  bItem;            /*  0 */
    char     szName[19];       /*  1 NUL-terminated */
} TqC2LinkBodySt;

/* PKIND_DBLOOKUP, PKIND_KDBLOOKUP */
typedef struct TqC2LookupBodySt {
    TqC2TextBlockSt block;     /*  0 */
    uint8_t  abReserved16[4];  /* 16 */
    uint8_t  bKeyItem;         /* 20 */
    uint8_t  abReserved21[11]; /* 21 */
    char     szDbRef[TQ_REF_SIZE]; /* 32 */
} TqC2LookupBodySt;

#pragma pack(pop)

/* ---- mappings that the headers and blocks carry ------------------------ */

/* Where each bit of the designer print flags (low byte) stands in the print
 * flag byte of the TQ3K and TQC2 headers and of the TqpBlockSt. */
static const uint8_t g_TqPrintFlagBits[8][2] = {
    {0x01, 0x01}, {0x02, 0x08}, {0x04, 0x04}, {0x08, 0x10},
    {0x10, 0x20}, {0x20, 0x40}, {0x40, 0x02}, {0x80, 0x80},
};

/* Print flag byte from the low byte of the designer print flags. */
static inline uint8_t TqPrintFlagsFromFmtFnUB(uint16_t f)
{
    uint8_t b = 0;
    for (int i = 0; i < 8; i++)
        if (f & g_TqPrintFlagBits[i][0]) b |= g_TqPrintFlagBits[i][1];
    return b;
}

/* The designer print flags (low byte) of a print flag byte. */
static inline uint16_t FmtPrintFlagsFromTqFnUW(uint8_t b)
{
    uint16_t f = 0;
    for (int i = 0; i < 8; i++)
        if (b & g_TqPrintFlagBits[i][1]) f |= g_TqPrintFlagBits[i][0];
    return f;
}

/* Model byte of a TQ5 prefix: printer types 0 and 2 to 7 as they are,
 * 1 and every other type 1. */
static inline uint8_t Tq5PrefixModelFnUB(int printerType)
{
    return (printerType == PRT_TYPE_TQ530R ||
            (printerType >= PRT_TYPE_TQ530R2_OLD && printerType <= PRT_TYPE_TQ5100A_V3))
               ? (uint8_t)printerType
               : PRT_TYPE_TQ5000A;
}

/* TQC2 header byte 2: 1 for printer types 0, 2, 3, 5, 6; 2 for 1, 4, 7. */
static inline uint8_t TqC2ResolutionClassFnUB(int printerType)
{
    return (printerType == PRT_TYPE_TQ5000A || printerType == PRT_TYPE_TQ5100A_V1 ||
            printerType == PRT_TYPE_TQ5100A_V3) ? 2 : 1;
}

/* TQC2 header byte 3: 1 for printer types 0 to 2, 2 for 3 to 5, 3 for 6, 7. */
static inline uint8_t TqC2GenerationFnUB(int printerType)
{
    if (printerType >= PRT_TYPE_TQ530R2_V3) return 3;
    if (printerType >= PRT_TYPE_TQ530R2_V2) return 2;
    return 1;
}

/* ---- size and offset checks ----------------------------------------------- */
#ifdef __cplusplus
#define TQFMT_CHECK(st, field, off) static_assert(offsetof(st, field) == (off), #st "." #field)
#define TQFMT_SIZE(st, n)           static_assert(sizeof(st) == (n), "sizeof " #st)

TQFMT_SIZE(TqfPrefixSt, 16);
TQFMT_CHECK(TqfPrefixSt, bVersion, 3);
TQFMT_CHECK(TqfPrefixSt, dwTqpOffset, 4);
TQFMT_CHECK(TqfPrefixSt, bModel, 8);
TQFMT_CHECK(TqfPrefixSt, abReserved, 9);

TQFMT_SIZE(TqpBlockSt, 16);
TQFMT_CHECK(TqpBlockSt, bVersion, 3);
TQFMT_CHECK(TqpBlockSt, wLength, 4);
TQFMT_CHECK(TqpBlockSt, wReserved, 6);
TQFMT_CHECK(TqpBlockSt, bSetting858, 8);
TQFMT_CHECK(TqpBlockSt, bSetting860, 9);
TQFMT_CHECK(TqpBlockSt, bSetting862, 10);
TQFMT_CHECK(TqpBlockSt, bPrintFlags, 11);
TQFMT_CHECK(TqpBlockSt, bFlags2, 12);
TQFMT_CHECK(TqpBlockSt, bSetting868, 13);
TQFMT_CHECK(TqpBlockSt, bSetting869, 14);

TQFMT_SIZE(Tq5GsPartSt, 3);
TQFMT_SIZE(Tq5GsStructSt, 14);
TQFMT_CHECK(Tq5GsStructSt, aPart, 2);

TQFMT_SIZE(TqFmtHeaderSt, TQ3K_HEADER_SIZE);
TQFMT_CHECK(TqFmtHeaderSt, bSubVersion, 2);
TQFMT_CHECK(TqFmtHeaderSt, bGeneration, 3);
TQFMT_CHECK(TqFmtHeaderSt, wHeaderSize, 4);
TQFMT_CHECK(TqFmtHeaderSt, wItemCount, 6);
TQFMT_CHECK(TqFmtHeaderSt, wDataSize, 8);
TQFMT_CHECK(TqFmtHeaderSt, wWidthMm, 10);
TQFMT_CHECK(TqFmtHeaderSt, wLengthMm, 12);
TQFMT_CHECK(TqFmtHeaderSt, wSideMm, 14);
TQFMT_CHECK(TqFmtHeaderSt, nOffsetX, 16);
TQFMT_CHECK(TqFmtHeaderSt, nOffsetY, 18);
TQFMT_CHECK(TqFmtHeaderSt, aszDbRef, 20);
TQFMT_CHECK(TqFmtHeaderSt, aszDbRef[1], 43);
TQFMT_CHECK(TqFmtHeaderSt, aszDbRef[2], 66);
TQFMT_CHECK(TqFmtHeaderSt, nEndMarkItem, 89);
TQFMT_CHECK(TqFmtHeaderSt, bPrtValue, 91);
TQFMT_CHECK(TqFmtHeaderSt, abCarried92, 92);
TQFMT_CHECK(TqFmtHeaderSt, bSetting858, 115);
TQFMT_CHECK(TqFmtHeaderSt, bSetting860, 116);
TQFMT_CHECK(TqFmtHeaderSt, bPrintFlags, 118);
TQFMT_CHECK(TqFmtHeaderSt, bPrintFlags2, 119);
TQFMT_CHECK(TqFmtHeaderSt, bSetting868, 120);
TQFMT_CHECK(TqFmtHeaderSt, bSetting869, 121);
TQFMT_CHECK(TqFmtHeaderSt, abCarried122, 122);
TQFMT_CHECK(TqFmtHeaderSt, abReserved141, 141);
TQFMT_CHECK(TqFmtHeaderSt, abCarried171, 171);
TQFMT_CHECK(TqFmtHeaderSt, bEndMarkFlag, 324);
TQFMT_CHECK(TqFmtHeaderSt, nSetting862, 326);
TQFMT_CHECK(TqFmtHeaderSt, abReserved328, 328);

TQFMT_SIZE(TqFmtItemSt, 10);
TQFMT_CHECK(TqFmtItemSt, bKind, 1);
TQFMT_CHECK(TqFmtItemSt, wSource, 2);
TQFMT_CHECK(TqFmtItemSt, wValueLength, 4);
TQFMT_CHECK(TqFmtItemSt, wBodySize, 6);
TQFMT_CHECK(TqFmtItemSt, wBodyOffset, 8);

TQFMT_SIZE(TqTextHeadSt, 32);
TQFMT_CHECK(TqTextHeadSt, bDirection, 1);
TQFMT_CHECK(TqTextHeadSt, bOptions, 2);
TQFMT_CHECK(TqTextHeadSt, wCharWidth, 4);
TQFMT_CHECK(TqTextHeadSt, wCharHeight, 6);
TQFMT_CHECK(TqTextHeadSt, nX, 8);
TQFMT_CHECK(TqTextHeadSt, nY, 10);
TQFMT_CHECK(TqTextHeadSt, nCharPitch, 12);
TQFMT_CHECK(TqTextHeadSt, nLinePitch, 14);
TQFMT_CHECK(TqTextHeadSt, wLength, 16);
TQFMT_CHECK(TqTextHeadSt, nBlockWidth, 18);
TQFMT_CHECK(TqTextHeadSt, nBlockHeight, 20);
TQFMT_CHECK(TqTextHeadSt, bCutMode, 22);
TQFMT_CHECK(TqTextHeadSt, bExtOption, 23);
TQFMT_CHECK(TqTextHeadSt, wExtOptions, 24);
TQFMT_CHECK(TqTextHeadSt, wLayout, 26);

TQFMT_SIZE(Tq3KTextBodySt, TQ3K_TEXT_VALUE);
TQFMT_SIZE(Tq3KDateBodySt, 48);
TQFMT_CHECK(Tq3KDateBodySt, wYearBase, 32);
TQFMT_CHECK(Tq3KDateBodySt, bLeadZero, 34);
TQFMT_CHECK(Tq3KDateBodySt, bOrder, 35);
TQFMT_CHECK(Tq3KDateBodySt, bComposition, 36);
TQFMT_CHECK(Tq3KDateBodySt, bStyle, 37);
TQFMT_CHECK(Tq3KDateBodySt, bMonthStyle, 38);
TQFMT_SIZE(Tq3KKDateBodySt, 60);
TQFMT_CHECK(Tq3KKDateBodySt, bLeadZero, 34);
TQFMT_CHECK(Tq3KKDateBodySt, bComposition, 35);
TQFMT_CHECK(Tq3KKDateBodySt, bNumeral, 36);
TQFMT_CHECK(Tq3KKDateBodySt, achEra, 37);
TQFMT_SIZE(Tq3KTimeBodySt, 48);
TQFMT_CHECK(Tq3KTimeBodySt, bComposition, 32);
TQFMT_CHECK(Tq3KTimeBodySt, bLeadField, 33);
TQFMT_SIZE(TqDayOffsetUn, 24);
TQFMT_SIZE(Tq3KShiftDateBodySt, 72);
TQFMT_CHECK(Tq3KShiftDateBodySt, bTextFlags, 39);
TQFMT_CHECK(Tq3KShiftDateBodySt, bAmPm, 40);
TQFMT_CHECK(Tq3KShiftDateBodySt, abShift, 42);
TQFMT_CHECK(Tq3KShiftDateBodySt, day, 48);
TQFMT_SIZE(Tq3KKShiftDateBodySt, 72);
TQFMT_CHECK(Tq3KKShiftDateBodySt, bFlags, 34);
TQFMT_CHECK(Tq3KKShiftDateBodySt, bComposition, 35);
TQFMT_CHECK(Tq3KKShiftDateBodySt, bNumeral, 36);
TQFMT_CHECK(Tq3KKShiftDateBodySt, achEra, 37);
TQFMT_CHECK(Tq3KKShiftDateBodySt, bTextFlags, 41);
TQFMT_CHECK(Tq3KKShiftDateBodySt, abShift, 42);
TQFMT_CHECK(Tq3KKShiftDateBodySt, day, 48);
TQFMT_SIZE(Tq3KQuantityBodySt, 48);
TQFMT_CHECK(Tq3KQuantityBodySt, abOperandSize, 36);
TQFMT_CHECK(Tq3KQuantityBodySt, abOperandSlot, 38);
TQFMT_SIZE(Tq3KSerialBodySt, 48);
TQFMT_CHECK(Tq3KSerialBodySt, nStep, 32);
TQFMT_CHECK(Tq3KSerialBodySt, wStart, 34);
TQFMT_SIZE(Tq3KCounterBodySt, 48);
TQFMT_CHECK(Tq3KCounterBodySt, dwValue, 32);
TQFMT_CHECK(Tq3KCounterBodySt, nStep, 36);
TQFMT_CHECK(Tq3KCounterBodySt, dwMinimum, 38);
TQFMT_CHECK(Tq3KCounterBodySt, dwMaximum, 42);
TQFMT_SIZE(Tq3KPrtValueBodySt, 48);
TQFMT_CHECK(Tq3KPrtValueBodySt, dwSetting34, 34);
TQFMT_CHECK(Tq3KPrtValueBodySt, bSetting38, 38);
TQFMT_SIZE(Tq3KTotalBodySt, 48);
TQFMT_CHECK(Tq3KTotalBodySt, wItem, 32);
TQFMT_CHECK(Tq3KTotalBodySt, bDecimals, 34);
TQFMT_SIZE(Tq3KCalcBodySt, 64);
TQFMT_CHECK(Tq3KCalcBodySt, bOperator, 34);
TQFMT_CHECK(Tq3KCalcBodySt, bKind1, 35);
TQFMT_CHECK(Tq3KCalcBodySt, bKind2, 36);
TQFMT_CHECK(Tq3KCalcBodySt, dwSetting, 37);
TQFMT_CHECK(Tq3KCalcBodySt, abOperand1, 48);
TQFMT_CHECK(Tq3KCalcBodySt, abOperand2, 56);
TQFMT_SIZE(Tq3KLookupBodySt, 71);
TQFMT_CHECK(Tq3KLookupBodySt, nKey, 32);
TQFMT_CHECK(Tq3KLookupBodySt, nSetting, 34);
TQFMT_CHECK(Tq3KLookupBodySt, szDbRef, 48);
TQFMT_SIZE(Tq3KLinkBodySt, 24);
TQFMT_CHECK(Tq3KLinkBodySt, szName, 2);
TQFMT_SIZE(TqIfOperandUn, 20);
TQFMT_SIZE(Tq3KIfTextBodySt, 52);
TQFMT_CHECK(Tq3KIfTextBodySt, a, 4);
TQFMT_CHECK(Tq3KIfTextBodySt, b, 24);
TQFMT_CHECK(Tq3KIfTextBodySt, bAIsText, 44);
TQFMT_CHECK(Tq3KIfTextBodySt, bRelation, 46);
TQFMT_CHECK(Tq3KIfTextBodySt, bFlag11, 50);

TQFMT_SIZE(TqBarcodeBodySt, TQ_BODY_VALUE);
TQFMT_CHECK(TqBarcodeBodySt, nBarHeight, 4);
TQFMT_CHECK(TqBarcodeBodySt, bCheck, 6);
TQFMT_CHECK(TqBarcodeBodySt, bCheckMethod, 7);
TQFMT_CHECK(TqBarcodeBodySt, nX, 8);
TQFMT_CHECK(TqBarcodeBodySt, nY, 10);
TQFMT_CHECK(TqBarcodeBodySt, wLength, 12);
TQFMT_CHECK(TqBarcodeBodySt, bHri, 14);
TQFMT_CHECK(TqBarcodeBodySt, bOptions, 15);
TQFMT_CHECK(TqBarcodeBodySt, bPrinted, 16);
TQFMT_CHECK(TqBarcodeBodySt, bDataBarSetting, 17);
TQFMT_CHECK(TqBarcodeBodySt, nExtentAlong, 18);
TQFMT_CHECK(TqBarcodeBodySt, nExtentAcross, 20);
TQFMT_CHECK(TqBarcodeBodySt, bDataBarVariant, 22);
TQFMT_CHECK(TqBarcodeBodySt, bDataBarModule, 24);
TQFMT_CHECK(TqBarcodeBodySt, bDataBarSegment, 25);
TQFMT_CHECK(TqBarcodeBodySt, bWrap, 26);
TQFMT_CHECK(TqBarcodeBodySt, bHriOffset, 28);
TQFMT_SIZE(TqFrameBodySt, 32);
TQFMT_CHECK(TqFrameBodySt, nLineWidth, 6);
TQFMT_CHECK(TqFrameBodySt, nHeight, 10);
TQFMT_SIZE(TqBoxBodySt, 32);
TQFMT_CHECK(TqBoxBodySt, nWidth, 8);
TQFMT_SIZE(TqLineBodySt, 32);
TQFMT_CHECK(TqLineBodySt, nLineWidth, 6);
TQFMT_CHECK(TqLineBodySt, nX2, 8);
TQFMT_CHECK(TqLineBodySt, nY2, 10);
TQFMT_SIZE(TqImageBodySt, TQ_BODY_VALUE);
TQFMT_CHECK(TqImageBodySt, bDirection, 4);
TQFMT_CHECK(TqImageBodySt, nX, 6);
TQFMT_CHECK(TqImageBodySt, nHeight, 12);
TQFMT_SIZE(TqQrBodySt, TQ_BODY_VALUE);
TQFMT_CHECK(TqQrBodySt, nHeight, 4);
TQFMT_CHECK(TqQrBodySt, nX, 8);
TQFMT_CHECK(TqQrBodySt, wLength, 12);
TQFMT_CHECK(TqQrBodySt, bEcc, 14);
TQFMT_CHECK(TqQrBodySt, bPrinted, 16);
TQFMT_CHECK(TqQrBodySt, nWidth, 18);
TQFMT_CHECK(TqQrBodySt, nHeightDots, 20);
TQFMT_SIZE(TqPdf417BodySt, TQ_BODY_VALUE);
TQFMT_CHECK(TqPdf417BodySt, wRows, 4);
TQFMT_CHECK(TqPdf417BodySt, bSetting33, 6);
TQFMT_CHECK(TqPdf417BodySt, nX, 8);
TQFMT_CHECK(TqPdf417BodySt, wLength, 12);
TQFMT_CHECK(TqPdf417BodySt, bOptions, 14);
TQFMT_CHECK(TqPdf417BodySt, bEcc, 15);
TQFMT_CHECK(TqPdf417BodySt, bPrinted, 16);

TQFMT_SIZE(Tq5FmtHeaderSt, TQ5_HEADER_SIZE);
TQFMT_CHECK(Tq5FmtHeaderSt, wDataSize, 2);
TQFMT_CHECK(Tq5FmtHeaderSt, wWidthMm, 4);
TQFMT_CHECK(Tq5FmtHeaderSt, wLengthMm, 6);
TQFMT_CHECK(Tq5FmtHeaderSt, wSideMm, 8);
TQFMT_CHECK(Tq5FmtHeaderSt, nOffsetX, 10);
TQFMT_CHECK(Tq5FmtHeaderSt, nOffsetY, 12);
TQFMT_CHECK(Tq5FmtHeaderSt, aszDbRef, 14);
TQFMT_CHECK(Tq5FmtHeaderSt, aszDbRef[1], 37);
TQFMT_CHECK(Tq5FmtHeaderSt, aszDbRef[2], 60);
TQFMT_CHECK(Tq5FmtHeaderSt, nEndMarkItem, 83);
TQFMT_CHECK(Tq5FmtHeaderSt, bFlags, 85);
TQFMT_SIZE(Tq5FmtItemSt, 6);
TQFMT_CHECK(Tq5FmtItemSt, bSource, 1);
TQFMT_CHECK(Tq5FmtItemSt, bValueLength, 2);
TQFMT_CHECK(Tq5FmtItemSt, bBodySize, 3);
TQFMT_CHECK(Tq5FmtItemSt, wBodyOffset, 4);

TQFMT_SIZE(Tq5RmTextBodySt, TQ5_BODY_VALUE);
TQFMT_CHECK(Tq5RmTextBodySt, wMagWidth, 4);
TQFMT_CHECK(Tq5RmTextBodySt, nX, 8);
TQFMT_CHECK(Tq5RmTextBodySt, nPitch, 12);
TQFMT_CHECK(Tq5RmTextBodySt, wChars, 14);
TQFMT_SIZE(Tq5KjTextBodySt, TQ5_BODY_VALUE);
TQFMT_CHECK(Tq5KjTextBodySt, bFont, 1);
TQFMT_CHECK(Tq5KjTextBodySt, bDirection, 2);
TQFMT_CHECK(Tq5KjTextBodySt, bFormat, 3);
TQFMT_CHECK(Tq5KjTextBodySt, bVertical, 14);
TQFMT_CHECK(Tq5KjTextBodySt, wChars, 16);
TQFMT_SIZE(Tq5BarcodeBodySt, TQ5_BODY_VALUE);
TQFMT_CHECK(Tq5BarcodeBodySt, nBarHeight, 4);
TQFMT_CHECK(Tq5BarcodeBodySt, bDirection, 6);
TQFMT_CHECK(Tq5BarcodeBodySt, bCheck, 7);
TQFMT_CHECK(Tq5BarcodeBodySt, bOptions, 8);
TQFMT_CHECK(Tq5BarcodeBodySt, nX, 10);
TQFMT_CHECK(Tq5BarcodeBodySt, nY, 12);
TQFMT_CHECK(Tq5BarcodeBodySt, wLength, 14);
TQFMT_CHECK(Tq5BarcodeBodySt, dwHriOffset, 16);
TQFMT_SIZE(Tq5FrameBodySt, 20);
TQFMT_CHECK(Tq5FrameBodySt, nLineWidth, 6);
TQFMT_CHECK(Tq5FrameBodySt, wHeight, 10);
TQFMT_SIZE(Tq5LineBodySt, 20);
TQFMT_CHECK(Tq5LineBodySt, nX2, 6);
TQFMT_CHECK(Tq5LineBodySt, nLineWidth, 10);
TQFMT_SIZE(Tq5BoxBodySt, 20);
TQFMT_CHECK(Tq5BoxBodySt, wHeight, 6);
TQFMT_SIZE(Tq5ImageBodySt, TQ5_IMAGE_REF);
TQFMT_CHECK(Tq5ImageBodySt, bInvert, 5);
TQFMT_CHECK(Tq5ImageBodySt, nHeight, 12);
TQFMT_SIZE(Tq5DateBodySt, 20);
TQFMT_CHECK(Tq5DateBodySt, bChars, 14);
TQFMT_CHECK(Tq5DateBodySt, bComposition, 15);
TQFMT_CHECK(Tq5DateBodySt, nYearBase, 16);
TQFMT_SIZE(Tq5TimeBodySt, 20);
TQFMT_CHECK(Tq5TimeBodySt, bChars, 14);
TQFMT_SIZE(Tq5KDateBodySt, 26);
TQFMT_CHECK(Tq5KDateBodySt, wChars, 16);
TQFMT_CHECK(Tq5KDateBodySt, nYearBase, 20);
TQFMT_CHECK(Tq5KDateBodySt, achEra, 22);
TQFMT_SIZE(Tq5KTimeBodySt, 20);
TQFMT_SIZE(Tq5ShiftDateBodySt, 44);
TQFMT_CHECK(Tq5ShiftDateBodySt, wCharsComp, 14);
TQFMT_CHECK(Tq5ShiftDateBodySt, nDays, 18);
TQFMT_CHECK(Tq5ShiftDateBodySt, szColumn, 20);
TQFMT_CHECK(Tq5ShiftDateBodySt, bDayItem, 40);
TQFMT_CHECK(Tq5ShiftDateBodySt, nYearBase, 41);
TQFMT_SIZE(Tq5KShiftDateBodySt, 47);
TQFMT_CHECK(Tq5KShiftDateBodySt, wChars, 16);
TQFMT_CHECK(Tq5KShiftDateBodySt, nDays, 18);
TQFMT_CHECK(Tq5KShiftDateBodySt, bDayItem, 40);
TQFMT_CHECK(Tq5KShiftDateBodySt, nYearBase, 41);
TQFMT_CHECK(Tq5KShiftDateBodySt, achEra, 43);
TQFMT_SIZE(Tq5NumBodySt, 30);
TQFMT_CHECK(Tq5NumBodySt, bSetting3, 3);
TQFMT_CHECK(Tq5NumBodySt, wChars, 14);
TQFMT_CHECK(Tq5NumBodySt, u.serial.wStep, 18);
TQFMT_CHECK(Tq5NumBodySt, u.counter.nStep, 20);
TQFMT_CHECK(Tq5NumBodySt, u.counter.dwMinimum, 22);
TQFMT_CHECK(Tq5NumBodySt, u.counter.dwMaximum, 26);
TQFMT_CHECK(Tq5NumBodySt, u.calc.bItem2, 18);
TQFMT_SIZE(Tq5LinkBodySt, 20);
TQFMT_SIZE(Tq5LookupBodySt, 43);
TQFMT_CHECK(Tq5LookupBodySt, bKeyItem, 19);
TQFMT_CHECK(Tq5LookupBodySt, szDbRef, 20);
TQFMT_SIZE(Tq5KLookupBodySt, 43);
TQFMT_CHECK(Tq5KLookupBodySt, wChars, 16);
TQFMT_CHECK(Tq5KLookupBodySt, bKeyItem, 19);
TQFMT_SIZE(Tq5QrBodySt, TQ5_BODY_VALUE);
TQFMT_CHECK(Tq5QrBodySt, nHeight, 4);
TQFMT_CHECK(Tq5QrBodySt, bDirection, 6);
TQFMT_CHECK(Tq5QrBodySt, bOptions, 8);
TQFMT_CHECK(Tq5QrBodySt, nX, 10);
TQFMT_CHECK(Tq5QrBodySt, wLength, 14);
TQFMT_SIZE(Tq5Pdf417BodySt, TQ5_BODY_VALUE);
TQFMT_CHECK(Tq5Pdf417BodySt, nRows, 2);
TQFMT_CHECK(Tq5Pdf417BodySt, bEcc, 4);
TQFMT_CHECK(Tq5Pdf417BodySt, bOptions, 8);
TQFMT_CHECK(Tq5Pdf417BodySt, bJoin, 9);
TQFMT_CHECK(Tq5Pdf417BodySt, bDirection, 10);
TQFMT_CHECK(Tq5Pdf417BodySt, nX, 12);
TQFMT_CHECK(Tq5Pdf417BodySt, wLength, 16);

TQFMT_SIZE(TqC2FmtHeaderSt, TQC2_HEADER_SIZE);
TQFMT_CHECK(TqC2FmtHeaderSt, bResolution, 2);
TQFMT_CHECK(TqC2FmtHeaderSt, wItemCount, 6);
TQFMT_CHECK(TqC2FmtHeaderSt, wDataSize, 8);
TQFMT_CHECK(TqC2FmtHeaderSt, aszDbRef, 20);
TQFMT_CHECK(TqC2FmtHeaderSt, nEndMarkItem, 89);
TQFMT_CHECK(TqC2FmtHeaderSt, bPrtValue, 91);
TQFMT_CHECK(TqC2FmtHeaderSt, abCarried92, 92);
TQFMT_CHECK(TqC2FmtHeaderSt, nSetting1010, 112);
TQFMT_CHECK(TqC2FmtHeaderSt, bSetting1012, 114);
TQFMT_CHECK(TqC2FmtHeaderSt, bSetting858, 115);
TQFMT_CHECK(TqC2FmtHeaderSt, bPrintFlags, 118);
TQFMT_CHECK(TqC2FmtHeaderSt, bPrintFlags2, 119);
TQFMT_CHECK(TqC2FmtHeaderSt, bSetting869, 121);
TQFMT_CHECK(TqC2FmtHeaderSt, abCarried122, 122);
TQFMT_CHECK(TqC2FmtHeaderSt, abCarried141, 141);
TQFMT_CHECK(TqC2FmtHeaderSt, bEndMarkFlag, 167);
TQFMT_CHECK(TqC2FmtHeaderSt, nSetting862, 168);
TQFMT_CHECK(TqC2FmtHeaderSt, abReserved170, 170);

TQFMT_SIZE(TqC2TextBlockSt, 16);
TQFMT_CHECK(TqC2TextBlockSt, bFlags, 2);
TQFMT_CHECK(TqC2TextBlockSt, bFormat, 3);
TQFMT_CHECK(TqC2TextBlockSt, wCharWidth, 4);
TQFMT_CHECK(TqC2TextBlockSt, nX, 8);
TQFMT_CHECK(TqC2TextBlockSt, nPitch, 12);
TQFMT_CHECK(TqC2TextBlockSt, wChars, 14);
TQFMT_SIZE(TqC2TextBodySt, TQC2_TEXT_VALUE);
TQFMT_SIZE(TqC2DateBodySt, 32);
TQFMT_CHECK(TqC2DateBodySt, nYearBase, 20);
TQFMT_CHECK(TqC2DateBodySt, bLeadZero, 22);
TQFMT_CHECK(TqC2DateBodySt, bOrder, 23);
TQFMT_CHECK(TqC2DateBodySt, bComposition, 24);
TQFMT_CHECK(TqC2DateBodySt, bStyle, 25);
TQFMT_CHECK(TqC2DateBodySt, bMonthStyle, 26);
TQFMT_SIZE(TqC2TimeBodySt, 32);
TQFMT_CHECK(TqC2TimeBodySt, bComposition, 20);
TQFMT_CHECK(TqC2TimeBodySt, bLeadField, 21);
TQFMT_SIZE(TqC2KDateBodySt, 32);
TQFMT_CHECK(TqC2KDateBodySt, bLeadZero, 22);
TQFMT_CHECK(TqC2KDateBodySt, bComposition, 23);
TQFMT_CHECK(TqC2KDateBodySt, bStyle, 24);
TQFMT_CHECK(TqC2KDateBodySt, achEra, 25);
TQFMT_SIZE(TqC2ShiftDateBodySt, 56);
TQFMT_CHECK(TqC2ShiftDateBodySt, bTextFlags, 27);
TQFMT_CHECK(TqC2ShiftDateBodySt, bAmPm, 28);
TQFMT_CHECK(TqC2ShiftDateBodySt, bSetting86, 30);
TQFMT_CHECK(TqC2ShiftDateBodySt, bSetting85, 31);
TQFMT_CHECK(TqC2ShiftDateBodySt, day, 32);
TQFMT_SIZE(TqC2KShiftDateBodySt, 56);
TQFMT_CHECK(TqC2KShiftDateBodySt, bFlags, 22);
TQFMT_CHECK(TqC2KShiftDateBodySt, bComposition, 23);
TQFMT_CHECK(TqC2KShiftDateBodySt, bStyle, 24);
TQFMT_CHECK(TqC2KShiftDateBodySt, achEra, 25);
TQFMT_CHECK(TqC2KShiftDateBodySt, bTextFlags, 29);
TQFMT_CHECK(TqC2KShiftDateBodySt, day, 32);
TQFMT_SIZE(TqC2NumBodySt, 32);
TQFMT_CHECK(TqC2NumBodySt, u.serial.nStart, 22);
TQFMT_CHECK(TqC2NumBodySt, u.prtvalue.bClass4, 22);
TQFMT_CHECK(TqC2NumBodySt, u.prtvalue.bSetting77, 26);
TQFMT_CHECK(TqC2NumBodySt, u.total.bDecimals, 21);
TQFMT_CHECK(TqC2NumBodySt, u.calc.bItem2, 24);
TQFMT_SIZE(TqC2CounterBodySt, 46);
TQFMT_CHECK(TqC2CounterBodySt, dwValue, 32);
TQFMT_CHECK(TqC2CounterBodySt, nStep, 36);
TQFMT_CHECK(TqC2CounterBodySt, dwMinimum, 38);
TQFMT_CHECK(TqC2CounterBodySt, dwMaximum, 42);
TQFMT_SIZE(TqC2LinkBodySt, 20);
TQFMT_SIZE(TqC2LookupBodySt, 55);
TQFMT_CHECK(TqC2LookupBodySt, bKeyItem, 20);
TQFMT_CHECK(TqC2LookupBodySt, szDbRef, 32);

#undef TQFMT_CHECK
#undef TQFMT_SIZE
#endif
