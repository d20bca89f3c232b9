/* The printer vocabulary that every form of the printers' label format file
 * (TqFmtFile) shares: item kinds, sources, symbologies, the prefix, the
 * preamble, the TQP settings block and the print flag bits. */
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "fmtfile.h"
#include "recordcheck.h"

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

/* Check character byte of the barcode bodies (TQ5: its bits 0-1). */
#define TQ_CHECK_NONE     0
#define TQ_CHECK_ADDED    1
#define TQ_CHECK_VARIANT  2    /* added, in its variant */
#define TQ_CHECK_MASK     0x03

/* ---- prefix, preamble and settings block ---------------------------------- */

#define TQ_REF_SIZE       23       /* drive-prefixed reference "0:NAME.DBS" with its NUL */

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

/* ---- size and offset checks ----------------------------------------------- */
RECORD_SIZE(TqfPrefixSt, 16);
RECORD_OFFSET(TqfPrefixSt, bVersion, 3);
RECORD_OFFSET(TqfPrefixSt, dwTqpOffset, 4);
RECORD_OFFSET(TqfPrefixSt, bModel, 8);
RECORD_OFFSET(TqfPrefixSt, abReserved, 9);

RECORD_SIZE(TqpBlockSt, 16);
RECORD_OFFSET(TqpBlockSt, bVersion, 3);
RECORD_OFFSET(TqpBlockSt, wLength, 4);
RECORD_OFFSET(TqpBlockSt, wReserved, 6);
RECORD_OFFSET(TqpBlockSt, bSetting858, 8);
RECORD_OFFSET(TqpBlockSt, bSetting860, 9);
RECORD_OFFSET(TqpBlockSt, bSetting862, 10);
RECORD_OFFSET(TqpBlockSt, bPrintFlags, 11);
RECORD_OFFSET(TqpBlockSt, bFlags2, 12);
RECORD_OFFSET(TqpBlockSt, bSetting868, 13);
RECORD_OFFSET(TqpBlockSt, bSetting869, 14);

RECORD_SIZE(Tq5GsPartSt, 3);
RECORD_SIZE(Tq5GsStructSt, 14);
RECORD_OFFSET(Tq5GsStructSt, aPart, 2);
