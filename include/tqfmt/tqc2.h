/* The TQC2 form of the printers' label format file, for types 3 to 7:
 * TqC2FmtHeaderSt (198), the item data area, then item count x TqFmtItemSt
 * (10) as in the TQ3K form. */
#pragma once
#include "tqfmt/tq3k.h"

#pragma pack(push, 1)

/* ---- TQC2 form ----------------------------------------------------------- */

#define TQC2_HEADER_SIZE  198
#define TQC2_SIGN         0xFFFF
#define TQC2_HEADER_ENDMARK 0x80

/* Laid out byte for byte under pack(1), with each field's offset in its trailing comment and tied
   by the checks below to 198 bytes. The three database references start at 20, 43 and 66, so each
   is 23 bytes and the last ends at 89, where nEndMarkItem begins. */
typedef struct TqC2FmtHeaderSt {
    uint16_t wSign;            /*   0 0xFFFF */
    uint8_t  bResolution;      /*   2 TqC2ResolutionClassFnUB */
    /* TqC2GenerationFnUB returns only 1, 2 or 3, so a header it fills never holds 4 here. */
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
    /* Each carried run is as long as the designer range it names: 122 to 140 holds the 19 bytes 9
       to 27, and 141 to 166 holds the 26 bytes 964 to 989. */
    uint8_t  abCarried122[19]; /* 122 designer header bytes 9-27 */
    uint8_t  abCarried141[26]; /* 141 designer header bytes 964-989 */
    uint8_t  bEndMarkFlag;     /* 167 */
    int16_t  nSetting862;      /* 168 */
    /* 170 plus 28 bytes ends the header at exactly 198, the TQC2_HEADER_SIZE checked below. */
    uint8_t  abReserved170[28];/* 170 */
} TqC2FmtHeaderSt;

/* Common block, bytes 0-15 of every text-like TQC2 body; the value of
 * text-like items starts at 32. */
#define TQC2_TB_BACK      0x01   /* bFlags */
/* The RM_ and KJ_ sets reuse the bits 0x02, 0x04 and 0x08 of bFlags, so a body's flags are read
   with one set or the other, never both. */
#define TQC2_TB_RM_FONT2  0x02
#define TQC2_TB_RM_OPT0   0x04
#define TQC2_TB_RM_OPT1   0x08
#define TQC2_TB_KJ_VERTICAL 0x02
#define TQC2_TB_KJ_BOLD   0x04
#define TQC2_TB_KJ_DOUBLE 0x08

/* Sixteen bytes at the start of every text-like body. Fields from offset 16 on differ by kind. */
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

/* The offset of a text-like item's value, equal to the size of TqC2TextBodySt, so the value
   follows straight after that body. */
#define TQC2_TEXT_VALUE   32

/* PKIND_TEXT, PKIND_KTEXT, PKIND_DBFIELD: the value follows at 32. */
typedef struct TqC2TextBodySt {
    TqC2TextBlockSt block;     /*  0 */
    uint8_t  abReserved16[16]; /* 16 */
} TqC2TextBodySt;

/* Thirty-two bytes, like the text body. The date settings fill 20 to 26 of the space that text
   bodies leave reserved. */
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

/* The struct is 32 bytes, but the writer gives this body TQC2_KDATE_SIZE, 38, so six zero bytes
   follow it. */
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

/* 56 bytes with day at 32, so TqDayOffsetUn takes 24 bytes. */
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

/* Same size and day offset as the plain shifted date, but the year-zero and AM/PM settings share
   bFlags at 22. That frees byte 23 for bComposition and moves bTextFlags to 29. */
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

/* Bytes the writer gives these two bodies: the kanji shifted date leaves
 * the day offset's last byte out, the kanji date keeps six zero bytes. */
#define TQC2_KSHIFTDATE_SIZE 55
/* 38 is the 32-byte struct plus six zero bytes. The 55 above is the 56-byte struct less the last
   byte of day. */
#define TQC2_KDATE_SIZE      38

/* Numeric kinds: quantity, serial, printer value, total, calc, counter. */
typedef struct TqC2NumBodySt {
    TqC2TextBlockSt block;     /*  0 */
    uint8_t  abReserved16[4];  /* 16 */
    /* Each member of the union starts at offset 20, and which one applies depends on the numeric
       kind. In serial, nStart sits at 22 after the two-byte nStep. In prtvalue, bSetting77 sits at
       26, after three single bytes and the three reserved ones. */
    union {
        struct { int16_t nStep, nStart; } serial;                     /* 20 */
        struct { uint8_t bSetting69, bSetting70, bClass4,
                 abReserved[3], bSetting77; } prtvalue;               /* 20 */
        struct { uint8_t bItem, bDecimals; } total;                   /* 20 */
        struct { uint8_t bRounding, bDecimals, bOperator,
                 bItem1, bItem2; } calc;                              /* 20 */
        /* Sets the union to 12 bytes, so the body totals 20 + 12 = 32 whatever member is used. */
        uint8_t abRaw[12];
    } u;
} TqC2NumBodySt;

/* PKIND_COUNTER, with the values of a format counter. */
typedef struct TqC2CounterBodySt {
    /* The counter values start at 32, where a text value would begin. Adding 4 + 2 + 4 + 4 bytes
       gives a 46-byte body. */
    TqC2TextBlockSt block;     /*  0 */
    uint8_t  abReserved16[16]; /* 16 */
    uint32_t dwValue;          /* 32 */
    int16_t  nStep;            /* 36 */
    uint32_t dwMinimum;        /* 38 */
    uint32_t dwMaximum;        /* 42 */
} TqC2CounterBodySt;

typedef struct TqC2LinkBodySt {
    uint8_t  bItem;            /*  0 */
    /* Nineteen bytes, so a name holds at most 18 characters before its NUL. The body is 20 bytes. */
    char     szName[19];       /*  1 NUL-terminated */
} TqC2LinkBodySt;

/* The value of a joined QR Code at 32: the item numbers and the raw-part
 * flags of its 24 parts (six of them from a short designer body). */
typedef struct TqC2QrJoinSt {
    /* Part n's item number is abItem[n] and its raw-part flag is abRaw[n]. The two arrays total 48
       bytes. */
    uint8_t  abItem[24];       /*  0 */
    uint8_t  abRaw[24];        /* 24 */
} TqC2QrJoinSt;

/* PKIND_DBLOOKUP, PKIND_KDBLOOKUP */
typedef struct TqC2LookupBodySt {
    TqC2TextBlockSt block;     /*  0 */
    uint8_t  abReserved16[4];  /* 16 */
    uint8_t  bKeyItem;         /* 20 */
    uint8_t  abReserved21[11]; /* 21 */
    /* At 32, where the value of other text-like kinds begins. Its TQ_REF_SIZE of 23 makes the body
       55 bytes. */
    char     szDbRef[TQ_REF_SIZE]; /* 32 */
} TqC2LookupBodySt;

#pragma pack(pop)

/* TQC2 header byte 2: 1 for printer types 0, 2, 3, 5, 6; 2 for 1, 4, 7. */
static inline uint8_t TqC2ResolutionClassFnUB(int printerType)
{
    /* Any value other than the three named types, including one outside 0 to 7, gets 1. */
    return (printerType == PRT_TYPE_TQ5000A || printerType == PRT_TYPE_TQ5100A_V1 ||
            printerType == PRT_TYPE_TQ5100A_V3) ? 2 : 1;
}

/* TQC2 header byte 3: 1 for printer types 0 to 2, 2 for 3 to 5, 3 for 6, 7. */
static inline uint8_t TqC2GenerationFnUB(int printerType)
{
    /* The tests run from the highest threshold down, and they rely on the type constants being in
       order. A type at or above PRT_TYPE_TQ530R2_V3 gets 3 before the second test is reached.
       Anything below PRT_TYPE_TQ530R2_V2, a negative value included, falls through to 1. */
    if (printerType >= PRT_TYPE_TQ530R2_V3) return 3;
    if (printerType >= PRT_TYPE_TQ530R2_V2) return 2;
    return 1;
}

/* ---- size and offset checks ----------------------------------------------- */
RECORD_SIZE(TqC2FmtHeaderSt, TQC2_HEADER_SIZE);
RECORD_OFFSET(TqC2FmtHeaderSt, bResolution, 2);
RECORD_OFFSET(TqC2FmtHeaderSt, wItemCount, 6);
RECORD_OFFSET(TqC2FmtHeaderSt, wDataSize, 8);
RECORD_OFFSET(TqC2FmtHeaderSt, aszDbRef, 20);
RECORD_OFFSET(TqC2FmtHeaderSt, nEndMarkItem, 89);
RECORD_OFFSET(TqC2FmtHeaderSt, bPrtValue, 91);
RECORD_OFFSET(TqC2FmtHeaderSt, abCarried92, 92);
RECORD_OFFSET(TqC2FmtHeaderSt, nSetting1010, 112);
RECORD_OFFSET(TqC2FmtHeaderSt, bSetting1012, 114);
RECORD_OFFSET(TqC2FmtHeaderSt, bSetting858, 115);
RECORD_OFFSET(TqC2FmtHeaderSt, bPrintFlags, 118);
RECORD_OFFSET(TqC2FmtHeaderSt, bPrintFlags2, 119);
RECORD_OFFSET(TqC2FmtHeaderSt, bSetting869, 121);
RECORD_OFFSET(TqC2FmtHeaderSt, abCarried122, 122);
RECORD_OFFSET(TqC2FmtHeaderSt, abCarried141, 141);
RECORD_OFFSET(TqC2FmtHeaderSt, bEndMarkFlag, 167);
RECORD_OFFSET(TqC2FmtHeaderSt, nSetting862, 168);
RECORD_OFFSET(TqC2FmtHeaderSt, abReserved170, 170);

/* The block's size here is what lets every body's own fields start at 16. */
RECORD_SIZE(TqC2TextBlockSt, 16);
RECORD_OFFSET(TqC2TextBlockSt, bFlags, 2);
RECORD_OFFSET(TqC2TextBlockSt, bFormat, 3);
RECORD_OFFSET(TqC2TextBlockSt, wCharWidth, 4);
RECORD_OFFSET(TqC2TextBlockSt, nX, 8);
RECORD_OFFSET(TqC2TextBlockSt, nPitch, 12);
RECORD_OFFSET(TqC2TextBlockSt, wChars, 14);
RECORD_SIZE(TqC2TextBodySt, TQC2_TEXT_VALUE);
RECORD_SIZE(TqC2DateBodySt, 32);
RECORD_OFFSET(TqC2DateBodySt, nYearBase, 20);
RECORD_OFFSET(TqC2DateBodySt, bLeadZero, 22);
RECORD_OFFSET(TqC2DateBodySt, bOrder, 23);
RECORD_OFFSET(TqC2DateBodySt, bComposition, 24);
RECORD_OFFSET(TqC2DateBodySt, bStyle, 25);
RECORD_OFFSET(TqC2DateBodySt, bMonthStyle, 26);
RECORD_SIZE(TqC2TimeBodySt, 32);
RECORD_OFFSET(TqC2TimeBodySt, bComposition, 20);
RECORD_OFFSET(TqC2TimeBodySt, bLeadField, 21);
RECORD_SIZE(TqC2KDateBodySt, 32);
RECORD_OFFSET(TqC2KDateBodySt, bLeadZero, 22);
RECORD_OFFSET(TqC2KDateBodySt, bComposition, 23);
RECORD_OFFSET(TqC2KDateBodySt, bStyle, 24);
RECORD_OFFSET(TqC2KDateBodySt, achEra, 25);
/* Both shifted-date bodies must be 56 bytes with day at 32. That puts the kanji form's 55-byte
   written size one byte short of the struct. */
RECORD_SIZE(TqC2ShiftDateBodySt, 56);
RECORD_OFFSET(TqC2ShiftDateBodySt, bTextFlags, 27);
RECORD_OFFSET(TqC2ShiftDateBodySt, bAmPm, 28);
RECORD_OFFSET(TqC2ShiftDateBodySt, bSetting86, 30);
RECORD_OFFSET(TqC2ShiftDateBodySt, bSetting85, 31);
RECORD_OFFSET(TqC2ShiftDateBodySt, day, 32);
RECORD_SIZE(TqC2KShiftDateBodySt, 56);
RECORD_OFFSET(TqC2KShiftDateBodySt, bFlags, 22);
RECORD_OFFSET(TqC2KShiftDateBodySt, bComposition, 23);
RECORD_OFFSET(TqC2KShiftDateBodySt, bStyle, 24);
RECORD_OFFSET(TqC2KShiftDateBodySt, achEra, 25);
RECORD_OFFSET(TqC2KShiftDateBodySt, bTextFlags, 29);
RECORD_OFFSET(TqC2KShiftDateBodySt, day, 32);
RECORD_SIZE(TqC2NumBodySt, 32);
/* A check on each union member's later field confirms the single-byte packing inside the union. */
RECORD_OFFSET(TqC2NumBodySt, u.serial.nStart, 22);
RECORD_OFFSET(TqC2NumBodySt, u.prtvalue.bClass4, 22);
RECORD_OFFSET(TqC2NumBodySt, u.prtvalue.bSetting77, 26);
RECORD_OFFSET(TqC2NumBodySt, u.total.bDecimals, 21);
RECORD_OFFSET(TqC2NumBodySt, u.calc.bItem2, 24);
/* 46 is the 32-byte text area plus the counter's 14 bytes of values. */
RECORD_SIZE(TqC2CounterBodySt, 46);
RECORD_OFFSET(TqC2CounterBodySt, dwValue, 32);
RECORD_OFFSET(TqC2CounterBodySt, nStep, 36);
RECORD_OFFSET(TqC2CounterBodySt, dwMinimum, 38);
RECORD_OFFSET(TqC2CounterBodySt, dwMaximum, 42);
RECORD_SIZE(TqC2LinkBodySt, 20);
RECORD_SIZE(TqC2QrJoinSt, 48);
RECORD_OFFSET(TqC2QrJoinSt, abRaw, 24);
/* 55 is the 32 bytes before szDbRef plus one 23-byte reference. */
RECORD_SIZE(TqC2LookupBodySt, 55);
RECORD_OFFSET(TqC2LookupBodySt, bKeyItem, 20);
RECORD_OFFSET(TqC2LookupBodySt, szDbRef, 32);
