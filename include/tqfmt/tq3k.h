/* The TQ3K form of the printers' label format file, for TQ3K and TQ7K
 * printers (types 8 and 9): TqFmtHeaderSt (352), the item data area, then
 * item count x TqFmtItemSt (10). Always at 120 dots per 10 mm. The TQC2 form
 * shares its item index and several bodies. */
#pragma once
#include "tqfmt/shared.h"

#pragma pack(push, 1)

/* ---- TQ3K form ----------------------------------------------------------- */

#define TQ3K_HEADER_SIZE  352
#define TQ3K_SIGN         0xFFFF
#define TQ3K_GENERATION   4
#define TQ3K_SUBVERSION   2        /* header byte 2 of TQ3K files */
#define TQ7K_SUBVERSION   0        /* ... and of TQ7K files */
#define TQ3K_MODEL        PRT_TYPE_TQ3000A  /* prefix model byte */
#define TQ7K_MODEL        PRT_TYPE_TQ7000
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

/* bOptions */
#define TQ_BC_TRIM        0x01
#define TQ_BC_STARS       0x02   /* Code 39: "*" around its text (designer byte 32 set) */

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
#define TQ_IMAGE_VALUE_LENGTH 24  /* value length of every picture entry */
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

/* TqPdf417BodySt.bOptions */
#define TQ_PDF_ROWFACTOR  0x01   /* bRowFactor is the designer's aspect ratio */
#define TQ_PDF_SETTING33  0x02
#define TQ_PDF_SETTING34  0x04
#define TQ_PDF_ECC        0x08
#define TQ_PDF_CARRIED    0x10   /* the designer's C2P_CARRIED */

#define TQ_BODY_VALUE     32     /* value area of barcodes, pictures, QR, PDF417 */

#pragma pack(pop)

/* ---- size and offset checks ----------------------------------------------- */
RECORD_SIZE(TqFmtHeaderSt, TQ3K_HEADER_SIZE);
RECORD_OFFSET(TqFmtHeaderSt, bSubVersion, 2);
RECORD_OFFSET(TqFmtHeaderSt, bGeneration, 3);
RECORD_OFFSET(TqFmtHeaderSt, wHeaderSize, 4);
RECORD_OFFSET(TqFmtHeaderSt, wItemCount, 6);
RECORD_OFFSET(TqFmtHeaderSt, wDataSize, 8);
RECORD_OFFSET(TqFmtHeaderSt, wWidthMm, 10);
RECORD_OFFSET(TqFmtHeaderSt, wLengthMm, 12);
RECORD_OFFSET(TqFmtHeaderSt, wSideMm, 14);
RECORD_OFFSET(TqFmtHeaderSt, nOffsetX, 16);
RECORD_OFFSET(TqFmtHeaderSt, nOffsetY, 18);
RECORD_OFFSET(TqFmtHeaderSt, aszDbRef, 20);
RECORD_OFFSET(TqFmtHeaderSt, aszDbRef[1], 43);
RECORD_OFFSET(TqFmtHeaderSt, aszDbRef[2], 66);
RECORD_OFFSET(TqFmtHeaderSt, nEndMarkItem, 89);
RECORD_OFFSET(TqFmtHeaderSt, bPrtValue, 91);
RECORD_OFFSET(TqFmtHeaderSt, abCarried92, 92);
RECORD_OFFSET(TqFmtHeaderSt, bSetting858, 115);
RECORD_OFFSET(TqFmtHeaderSt, bSetting860, 116);
RECORD_OFFSET(TqFmtHeaderSt, bPrintFlags, 118);
RECORD_OFFSET(TqFmtHeaderSt, bPrintFlags2, 119);
RECORD_OFFSET(TqFmtHeaderSt, bSetting868, 120);
RECORD_OFFSET(TqFmtHeaderSt, bSetting869, 121);
RECORD_OFFSET(TqFmtHeaderSt, abCarried122, 122);
RECORD_OFFSET(TqFmtHeaderSt, abReserved141, 141);
RECORD_OFFSET(TqFmtHeaderSt, abCarried171, 171);
RECORD_OFFSET(TqFmtHeaderSt, bEndMarkFlag, 324);
RECORD_OFFSET(TqFmtHeaderSt, nSetting862, 326);
RECORD_OFFSET(TqFmtHeaderSt, abReserved328, 328);

RECORD_SIZE(TqFmtItemSt, 10);
RECORD_OFFSET(TqFmtItemSt, bKind, 1);
RECORD_OFFSET(TqFmtItemSt, wSource, 2);
RECORD_OFFSET(TqFmtItemSt, wValueLength, 4);
RECORD_OFFSET(TqFmtItemSt, wBodySize, 6);
RECORD_OFFSET(TqFmtItemSt, wBodyOffset, 8);

RECORD_SIZE(TqTextHeadSt, 32);
RECORD_OFFSET(TqTextHeadSt, bDirection, 1);
RECORD_OFFSET(TqTextHeadSt, bOptions, 2);
RECORD_OFFSET(TqTextHeadSt, wCharWidth, 4);
RECORD_OFFSET(TqTextHeadSt, wCharHeight, 6);
RECORD_OFFSET(TqTextHeadSt, nX, 8);
RECORD_OFFSET(TqTextHeadSt, nY, 10);
RECORD_OFFSET(TqTextHeadSt, nCharPitch, 12);
RECORD_OFFSET(TqTextHeadSt, nLinePitch, 14);
RECORD_OFFSET(TqTextHeadSt, wLength, 16);
RECORD_OFFSET(TqTextHeadSt, nBlockWidth, 18);
RECORD_OFFSET(TqTextHeadSt, nBlockHeight, 20);
RECORD_OFFSET(TqTextHeadSt, bCutMode, 22);
RECORD_OFFSET(TqTextHeadSt, bExtOption, 23);
RECORD_OFFSET(TqTextHeadSt, wExtOptions, 24);
RECORD_OFFSET(TqTextHeadSt, wLayout, 26);

RECORD_SIZE(Tq3KTextBodySt, TQ3K_TEXT_VALUE);
RECORD_SIZE(Tq3KDateBodySt, 48);
RECORD_OFFSET(Tq3KDateBodySt, wYearBase, 32);
RECORD_OFFSET(Tq3KDateBodySt, bLeadZero, 34);
RECORD_OFFSET(Tq3KDateBodySt, bOrder, 35);
RECORD_OFFSET(Tq3KDateBodySt, bComposition, 36);
RECORD_OFFSET(Tq3KDateBodySt, bStyle, 37);
RECORD_OFFSET(Tq3KDateBodySt, bMonthStyle, 38);
RECORD_SIZE(Tq3KKDateBodySt, 60);
RECORD_OFFSET(Tq3KKDateBodySt, bLeadZero, 34);
RECORD_OFFSET(Tq3KKDateBodySt, bComposition, 35);
RECORD_OFFSET(Tq3KKDateBodySt, bNumeral, 36);
RECORD_OFFSET(Tq3KKDateBodySt, achEra, 37);
RECORD_SIZE(Tq3KTimeBodySt, 48);
RECORD_OFFSET(Tq3KTimeBodySt, bComposition, 32);
RECORD_OFFSET(Tq3KTimeBodySt, bLeadField, 33);
RECORD_SIZE(TqDayOffsetUn, 24);
RECORD_SIZE(Tq3KShiftDateBodySt, 72);
RECORD_OFFSET(Tq3KShiftDateBodySt, bTextFlags, 39);
RECORD_OFFSET(Tq3KShiftDateBodySt, bAmPm, 40);
RECORD_OFFSET(Tq3KShiftDateBodySt, abShift, 42);
RECORD_OFFSET(Tq3KShiftDateBodySt, day, 48);
RECORD_SIZE(Tq3KKShiftDateBodySt, 72);
RECORD_OFFSET(Tq3KKShiftDateBodySt, bFlags, 34);
RECORD_OFFSET(Tq3KKShiftDateBodySt, bComposition, 35);
RECORD_OFFSET(Tq3KKShiftDateBodySt, bNumeral, 36);
RECORD_OFFSET(Tq3KKShiftDateBodySt, achEra, 37);
RECORD_OFFSET(Tq3KKShiftDateBodySt, bTextFlags, 41);
RECORD_OFFSET(Tq3KKShiftDateBodySt, abShift, 42);
RECORD_OFFSET(Tq3KKShiftDateBodySt, day, 48);
RECORD_SIZE(Tq3KQuantityBodySt, 48);
RECORD_OFFSET(Tq3KQuantityBodySt, abOperandSize, 36);
RECORD_OFFSET(Tq3KQuantityBodySt, abOperandSlot, 38);
RECORD_SIZE(Tq3KSerialBodySt, 48);
RECORD_OFFSET(Tq3KSerialBodySt, nStep, 32);
RECORD_OFFSET(Tq3KSerialBodySt, wStart, 34);
RECORD_SIZE(Tq3KCounterBodySt, 48);
RECORD_OFFSET(Tq3KCounterBodySt, dwValue, 32);
RECORD_OFFSET(Tq3KCounterBodySt, nStep, 36);
RECORD_OFFSET(Tq3KCounterBodySt, dwMinimum, 38);
RECORD_OFFSET(Tq3KCounterBodySt, dwMaximum, 42);
RECORD_SIZE(Tq3KPrtValueBodySt, 48);
RECORD_OFFSET(Tq3KPrtValueBodySt, dwSetting34, 34);
RECORD_OFFSET(Tq3KPrtValueBodySt, bSetting38, 38);
RECORD_SIZE(Tq3KTotalBodySt, 48);
RECORD_OFFSET(Tq3KTotalBodySt, wItem, 32);
RECORD_OFFSET(Tq3KTotalBodySt, bDecimals, 34);
RECORD_SIZE(Tq3KCalcBodySt, 64);
RECORD_OFFSET(Tq3KCalcBodySt, bOperator, 34);
RECORD_OFFSET(Tq3KCalcBodySt, bKind1, 35);
RECORD_OFFSET(Tq3KCalcBodySt, bKind2, 36);
RECORD_OFFSET(Tq3KCalcBodySt, dwSetting, 37);
RECORD_OFFSET(Tq3KCalcBodySt, abOperand1, 48);
RECORD_OFFSET(Tq3KCalcBodySt, abOperand2, 56);
RECORD_SIZE(Tq3KLookupBodySt, 71);
RECORD_OFFSET(Tq3KLookupBodySt, nKey, 32);
RECORD_OFFSET(Tq3KLookupBodySt, nSetting, 34);
RECORD_OFFSET(Tq3KLookupBodySt, szDbRef, 48);
RECORD_SIZE(Tq3KLinkBodySt, 24);
RECORD_OFFSET(Tq3KLinkBodySt, szName, 2);
RECORD_SIZE(TqIfOperandUn, 20);
RECORD_SIZE(Tq3KIfTextBodySt, 52);
RECORD_OFFSET(Tq3KIfTextBodySt, a, 4);
RECORD_OFFSET(Tq3KIfTextBodySt, b, 24);
RECORD_OFFSET(Tq3KIfTextBodySt, bAIsText, 44);
RECORD_OFFSET(Tq3KIfTextBodySt, bRelation, 46);
RECORD_OFFSET(Tq3KIfTextBodySt, bFlag11, 50);

RECORD_SIZE(TqBarcodeBodySt, TQ_BODY_VALUE);
RECORD_OFFSET(TqBarcodeBodySt, nBarHeight, 4);
RECORD_OFFSET(TqBarcodeBodySt, bCheck, 6);
RECORD_OFFSET(TqBarcodeBodySt, bCheckMethod, 7);
RECORD_OFFSET(TqBarcodeBodySt, nX, 8);
RECORD_OFFSET(TqBarcodeBodySt, nY, 10);
RECORD_OFFSET(TqBarcodeBodySt, wLength, 12);
RECORD_OFFSET(TqBarcodeBodySt, bHri, 14);
RECORD_OFFSET(TqBarcodeBodySt, bOptions, 15);
RECORD_OFFSET(TqBarcodeBodySt, bPrinted, 16);
RECORD_OFFSET(TqBarcodeBodySt, bDataBarSetting, 17);
RECORD_OFFSET(TqBarcodeBodySt, nExtentAlong, 18);
RECORD_OFFSET(TqBarcodeBodySt, nExtentAcross, 20);
RECORD_OFFSET(TqBarcodeBodySt, bDataBarVariant, 22);
RECORD_OFFSET(TqBarcodeBodySt, bDataBarModule, 24);
RECORD_OFFSET(TqBarcodeBodySt, bDataBarSegment, 25);
RECORD_OFFSET(TqBarcodeBodySt, bWrap, 26);
RECORD_OFFSET(TqBarcodeBodySt, bHriOffset, 28);
RECORD_SIZE(TqFrameBodySt, 32);
RECORD_OFFSET(TqFrameBodySt, nLineWidth, 6);
RECORD_OFFSET(TqFrameBodySt, nHeight, 10);
RECORD_SIZE(TqBoxBodySt, 32);
RECORD_OFFSET(TqBoxBodySt, nWidth, 8);
RECORD_SIZE(TqLineBodySt, 32);
RECORD_OFFSET(TqLineBodySt, nLineWidth, 6);
RECORD_OFFSET(TqLineBodySt, nX2, 8);
RECORD_OFFSET(TqLineBodySt, nY2, 10);
RECORD_SIZE(TqImageBodySt, TQ_BODY_VALUE);
RECORD_OFFSET(TqImageBodySt, bDirection, 4);
RECORD_OFFSET(TqImageBodySt, nX, 6);
RECORD_OFFSET(TqImageBodySt, nHeight, 12);
RECORD_SIZE(TqQrBodySt, TQ_BODY_VALUE);
RECORD_OFFSET(TqQrBodySt, nHeight, 4);
RECORD_OFFSET(TqQrBodySt, nX, 8);
RECORD_OFFSET(TqQrBodySt, wLength, 12);
RECORD_OFFSET(TqQrBodySt, bEcc, 14);
RECORD_OFFSET(TqQrBodySt, bPrinted, 16);
RECORD_OFFSET(TqQrBodySt, nWidth, 18);
RECORD_OFFSET(TqQrBodySt, nHeightDots, 20);
RECORD_SIZE(TqPdf417BodySt, TQ_BODY_VALUE);
RECORD_OFFSET(TqPdf417BodySt, wRows, 4);
RECORD_OFFSET(TqPdf417BodySt, bSetting33, 6);
RECORD_OFFSET(TqPdf417BodySt, nX, 8);
RECORD_OFFSET(TqPdf417BodySt, wLength, 12);
RECORD_OFFSET(TqPdf417BodySt, bOptions, 14);
RECORD_OFFSET(TqPdf417BodySt, bEcc, 15);
RECORD_OFFSET(TqPdf417BodySt, bPrinted, 16);
