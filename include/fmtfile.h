/* The label format file (FmtFile, ".FMT"): what the label designer writes,
 * what the labeller's print engine prints from and what the printer server
 * converts into and out of the printer families' own formats.
 *
 * Layout, little-endian, no padding between the parts:
 *   FmtHeaderSt (1024 bytes)
 *   item count x FmtItemSt (16 bytes each)
 *   the item data area (data size bytes), each body at its body offset
 *   optional embedded pictures: per fixed image item with body flag 0x20,
 *   in item order, a u32 length and that many bytes (not in the total size).
 *
 * The item bodies themselves are in itembody.h. */
#pragma once
#include "recordcheck.h"
#include <stddef.h>
#include <stdint.h>

#define FMT_HEADER_SIZE      1024
#define FMT_ITEM_SIZE        16
#define FMT_SIGN_CHAR        'F'
#define FMT_VER_3            '3'
#define FMT_VER_4            '4'

#define FMT_MAX_ITEMS_FILE   20000    /* largest item count any reader accepts */
#define FMT_MAX_DATA_SIZE    0x20000  /* largest item data area */
#define FMT_SERVER_MAX_ITEMS 500      /* the server's working item table */
#define FMT_LABELLER_MAX_ITEMS 999    /* the print engine's item table */

/* Classes of TqFmtGetFileVer: what a stored format file holds. */
#define FMTVER_NONE          (-1)
#define FMTVER_TQ5_BARE      0   /* TQ5 printer format, header at 0 */
#define FMTVER_TQ5_TQF       1   /* TQ5 printer format behind the 16-byte prefix */
#define FMTVER_TQ5_PRE32     2   /* TQ5 printer format behind a 32-byte preamble */
#define FMTVER_F3            3   /* designer format '3' (or a 0xFFFF-headed printer file) */
#define FMTVER_F4            5   /* designer format '4' (or a 0xFFFF-headed file of generation 4) */

/* Printer types of FmtHeaderSt.wPrtType. The server treats any value it
 * does not know as one of the TQ5 family with the values of type 0. */
#define PRT_TYPE_TQ530R        0    /* TQ5, 200 dpi */
#define PRT_TYPE_TQ5000A       1    /* TQ5, 300 dpi */
#define PRT_TYPE_TQ530R2_OLD   2    /* TQ5, 200 dpi */
#define PRT_TYPE_TQ530R2_V2    3    /* TQC2, 200 dpi */
#define PRT_TYPE_TQ5100A_V1    4    /* TQC2, 300 dpi */
#define PRT_TYPE_RV250         5    /* TQC2 without device fonts, 200 dpi */
#define PRT_TYPE_TQ530R2_V3    6    /* TQC2, 200 dpi */
#define PRT_TYPE_TQ5100A_V3    7    /* TQC2, 300 dpi */
#define PRT_TYPE_TQ3000A       8    /* TQ3K, 300 dpi */
#define PRT_TYPE_TQ7000        9    /* TQ7K, 300 dpi */
#define PRT_TYPE_LM510_200     257  /* labeller, 200 dpi */
#define PRT_TYPE_LM510_300     262  /* labeller, 300 dpi */
#define PRT_TYPE_LM510LL       263  /* liner-less labeller, 300 dpi, bands */

/* FmtHeaderSt.bInputFlags */
#define FMT_IF_NO_INPUT_COUNTER_A 0x10
#define FMT_IF_NO_INPUT_COUNTER_B 0x20

/* FmtHeaderSt.wPrintFlags: bits 0-7 are the printer's flag byte; the
 * labeller side also reads bits 0 and 1 as "the format needs the machine
 * check". */
#define FMT_PF_PRINTER_BYTE   0x00FF
#define FMT_PF_MACHINE_CHECK  0x0003
/* The same two bits as the labeller driver reads them: the paste mode. */
#define FMT_PF_PASTE_1        0x0001
#define FMT_PF_PASTE_2        0x0002
#define FMT_PF_SETTING_800    0x0800
#define FMT_PF_SETTING_1000   0x1000

/* FmtHeaderSt.dwDateFlags */
#define FMT_DF_DATE_PER_LABEL 0x0800  /* date items recomputed for every label */

#define FMT_JOIN_MARK_CURRENT 255     /* FmtHeaderSt.bJoinMark */

/* FmtItemSt.bKindSrc: bits 0-4 the kind, bits 5-7 the value source. */
#define ITEM_KIND_MASK       0x1F
#define ITEM_SRC_MASK        0xE0
#define FMT_ITEM_KIND(it)    ((it)->bKindSrc & ITEM_KIND_MASK)
#define FMT_ITEM_SRC(it)     ((it)->bKindSrc & ITEM_SRC_MASK)

#define ITEM_KIND_NONE       0
#define ITEM_KIND_TEXT       1
#define ITEM_KIND_BARCODE    2
#define ITEM_KIND_LINE       3
#define ITEM_KIND_DATE       4
#define ITEM_KIND_SHIFTDATE  5
#define ITEM_KIND_IMAGE      6
#define ITEM_KIND_COUNTER    7
#define ITEM_KIND_CALC       8
#define ITEM_KIND_SERIAL     9
#define ITEM_KIND_TOTAL      10
#define ITEM_KIND_QUANTITY   11
#define ITEM_KIND_PACKQTY    12
#define ITEM_KIND_DBLOOKUP   13
#define ITEM_KIND_LINK       14
#define ITEM_KIND_BOX        15
#define ITEM_KIND_FUNC       16
#define ITEM_KIND_CIRCLE     17
#define ITEM_KIND_POLYGON    18
#define ITEM_KIND_PRTVALUE   19
#define ITEM_KIND_QR         20
#define ITEM_KIND_PDF417     21
#define ITEM_KIND_JUMP       22
#define ITEM_KIND_SUBFMT     24
#define ITEM_KIND_SELECT     25
#define ITEM_KIND_DATAMATRIX 26
#define ITEM_KIND_DBFIELD    29   /* version '3': database field not printed */
#define ITEM_KIND_RETDATA    30   /* version '3': value from the outside data source */
#define ITEM_KIND_IFTEXT     30   /* version '4': conditional text */
#define ITEM_KIND_END        31

#define ITEM_SRC_FIXED       0x00
#define ITEM_SRC_DBCOLUMN    0x20  /* flags nibble: database slot 1-3 */
#define ITEM_SRC_ITEM        0x40  /* flags nibble: part 0/1 whole, 2 right, 3 continuation */
#define ITEM_SRC_JOIN        0x60  /* flags bits 0-4: parts taken raw */
#define ITEM_SRC_PRINTER     0x80

/* FmtItemSt.wFlags. The low bits depend on kind and source. */
#define ITEM_FLAG_NIBBLE     0x000F  /* counter subtype, database slot or copy part */
#define ITEM_FLAG_JOIN_RAW   0x001F  /* ITEM_SRC_JOIN: one raw bit per part */
#define ITEM_FLAG_FUNC_GROUP 0x0003  /* ITEM_KIND_FUNC (labeller side) */
#define ITEM_FLAG_REL_MASK   0x003C  /* ITEM_KIND_JUMP, ITEM_KIND_SELECT */
#define ITEM_FLAG_ZEN_LEN_A  0x0020  /* labeller side: length counted in full-width characters */
#define ITEM_FLAG_ZEN_LEN_B  0x0040
/* The same two bits as the printer conversions read version '3' items. */
#define ITEM_FLAG_KANJI      0x0020  /* text-like kinds: a kanji device font */
#define ITEM_FLAG_ROMAN2     0x0040  /* roman text-like kinds: the second size table */
#define ITEM_FLAG_CHECK      0x0040  /* barcodes and QR Codes: a check character */
#define ITEM_FLAG_PRINT      0x0080
/* 0x100 has two roles: for ITEM_KIND_JUMP the first operand is an item
 * number; for input items the labeller does not offer the item. */
#define ITEM_FLAG_OPERAND1_ITEM 0x0100
#define ITEM_FLAG_NO_INPUT      0x0100
#define ITEM_FLAG_OPERAND2_ITEM 0x0200
/* ITEM_KIND_SELECT as the labeller reads it. */
#define ITEM_FLAG_SEL_A_ITEM    0x0001
#define ITEM_FLAG_SEL_NUMERIC   0x0002
#define ITEM_FLAG_SEL_B_ITEM    0x0040

#define ITEM_REL_EQ          4
#define ITEM_REL_NE          8
#define ITEM_REL_LE          12
#define ITEM_REL_GE          16
#define ITEM_REL_LT          20
#define ITEM_REL_GT          24

#define COUNTER_GLOBAL1      0
#define COUNTER_GLOBAL2      1
#define COUNTER_FMT_A        2
#define COUNTER_FMT_B        3
#define COUNTER_DBSLOT1      4   /* 4 to 6: database slots 1 to 3 */

/* FmtItemSt.wBodySize: the labeller side reads bit 0x2000 (bit 0x20 of the
 * high byte) of a database column item as "read-only column"; everything
 * else reads the whole word as the body size. */
#define FMT_BODYSIZE_RO_COLUMN 0x2000

/* Offset within an item's body where its value text starts, by kind. */
#define FMT_VALUE_AT_TEXT    128
#define FMT_VALUE_AT_CODE    64
#define FMT_VALUE_AT_IMAGE   32
#define FMT_VALUE_AT_CAPTION 192
#define FMT_VALUE_AT_JUMP    2
#define FMT_VALUE_AT_SUBFMT  18

#pragma pack(push, 1)

/* Two counters A and B, interleaved field by field. Advancing adds the step;
 * below the minimum wraps to the maximum, above the maximum to the minimum.
 * The server reads the steps as 16-bit values. */
typedef struct FmtCountersSt {
    int32_t lValue[2];           /* 40 A, 44 B */
    int32_t lStep[2];            /* 48, 52 */
    int32_t lMin[2];             /* 56, 60 */
    int32_t lMax[2];             /* 64, 68 */
} FmtCountersSt;

/* Header bytes 88 to 855. Three database paths of 256 bytes; in version '4'
 * files the third path is short and its tail holds the printer settings
 * block that goes whole into the TQ3K/TQ7K printer header. */
typedef struct FmtDbsAreaV4St {
    char     szDbsFile12[2][256];  /*  88, 344 */
    char     szDbsFile3[103];      /* 600 */
    uint8_t  bPrtBlock[152];       /* 703 */
    uint8_t  bPrtSetting855;       /* 855 */
} FmtDbsAreaV4St;

/* Header bytes 964 to 1009: the bands of the liner-less labeller (type
 * 263) and, for the TQ3K/TQ7K printers, 20 bytes of printer settings at
 * 990. The two belong to different printer types and overlap. */
typedef struct FmtBandAreaSt {
    uint16_t wBandTop[6];          /* 964 */
    uint16_t wBandBottom[6];       /* 976, 0 = band unused */
    uint8_t  bBandDir[6];          /* 988 */
    uint8_t  bReserved994[16];     /* 994 */
} FmtBandAreaSt;

typedef struct FmtTq3kAreaSt {
    uint8_t  bReserved964[26];     /* 964 */
    uint8_t  bPrtBlock990[20];     /* 990 */
} FmtTq3kAreaSt;

typedef struct FmtHeaderSt {
    char     cSign;                /*    0 'F' */
    char     cVersion;             /*    1 '3' or '4' */
    uint16_t wItemCount;           /*    2 */
    uint32_t dwTotalSize;          /*    4 1024 + 16 x items + data size */
    uint8_t  bReserved8;           /*    8 */
    uint32_t dwPrtValue[4];        /*    9 carried into the TQ3K/TQ7K header */
    int16_t  sPrtValue25;          /*   25 likewise */
    uint8_t  bPrtValue27;          /*   27 likewise */
    uint8_t  bInputFlags;          /*   28 FMT_IF_ */
    uint8_t  bReserved29[3];       /*   29 */
    uint32_t dwDataSize;           /*   32 at most 0x20000 */
    uint16_t wLabelWidth;          /*   36 0.1 mm */
    uint16_t wLabelLength;         /*   38 0.1 mm, feed direction */
    FmtCountersSt counters;        /*   40 */
    uint16_t wFactorX;             /*   72 repeat count across, 0 = 1 */
    uint16_t wFactorY;             /*   74 repeat count along, 0 = 1 */
    int16_t  sOffsetX;             /*   76 added to every item's x */
    int16_t  sOffsetY;             /*   78 added to every item's y */
    int16_t  sSide80;              /*   80 turned with 76, 78, 82 */
    int16_t  sPrePrintHeight;      /*   82 0 to 990 */
    uint16_t wSide84;              /*   84 at most 990 */
    int16_t  sEndItem;             /*   86 index of ITEM_KIND_END, -1 none */
    union {                        /*   88 */
        char szDbsFile[3][256];    /*      database slots 1 to 3 */
        FmtDbsAreaV4St v4;         /*      version '4' reading of the same bytes */
    };
    uint16_t wPrtType;             /*  856 PRT_TYPE_ */
    uint8_t  bPrtSetting858;       /*  858 */
    uint8_t  bReserved859;         /*  859 */
    uint8_t  bPrtSetting860;       /*  860 */
    uint8_t  bReserved861;         /*  861 */
    int16_t  sPrtSetting862;       /*  862 */
    uint8_t  bReserved864[4];      /*  864 */
    uint8_t  bPrtSetting868;       /*  868 */
    uint8_t  bPrtSetting869;       /*  869 */
    uint16_t wPrintFlags;          /*  870 FMT_PF_ */
    uint8_t  bReserved872[4];      /*  872 */
    uint32_t dwDateFlags;          /*  876 FMT_DF_ */
    uint8_t  bReserved880[2];      /*  880 */
    uint16_t wLabellerSetting882;  /*  882 copied by the labeller on loading */
    uint8_t  bJoinMark;            /*  884 255: join flags in the current form */
    uint8_t  bReserved885[67];     /*  885 */
    uint16_t wGapX;                /*  952 labeller: gap between repeats across */
    uint16_t wGapY;                /*  954 labeller: gap between repeats along */
    uint8_t  bReserved956[4];      /*  956 */
    uint8_t  bPrePrintArea;        /*  960 type 263: 1 = pre-print area */
    uint8_t  bReserved961[2];      /*  961 */
    uint8_t  bPrtSetting963;       /*  963 TQ3K/TQ7K */
    union {                        /*  964 */
        FmtBandAreaSt ll;          /*      type 263 */
        FmtTq3kAreaSt tq3k;        /*      TQ3K/TQ7K */
    };
    int16_t  sPrtSetting1010;      /* 1010 TQ3K/TQ7K */
    uint8_t  bPrtSetting1012;      /* 1012 TQ3K/TQ7K */
    uint8_t  bReserved1013[11];    /* 1013 */
} FmtHeaderSt;

typedef struct FmtItemSt {
    uint8_t  bKindSrc;             /*  0 ITEM_KIND_ | ITEM_SRC_ */
    uint8_t  bReserved1;           /*  1 carried unchanged */
    uint16_t wFlags;               /*  2 ITEM_FLAG_ */
    uint16_t wValueLength;         /*  4 length of the value text */
    uint16_t wBodySize;            /*  6 bytes of the body (FMT_BODYSIZE_RO_COLUMN) */
    uint32_t dwBodyOffset;         /*  8 from the start of the data area */
    uint32_t dwReserved12;         /* 12 0 */
} FmtItemSt;

#pragma pack(pop)

RECORD_SIZE(FmtHeaderSt, FMT_HEADER_SIZE);
RECORD_OFFSET(FmtHeaderSt, wItemCount, 2);
RECORD_OFFSET(FmtHeaderSt, dwTotalSize, 4);
RECORD_OFFSET(FmtHeaderSt, dwPrtValue, 9);
RECORD_OFFSET(FmtHeaderSt, sPrtValue25, 25);
RECORD_OFFSET(FmtHeaderSt, bPrtValue27, 27);
RECORD_OFFSET(FmtHeaderSt, bInputFlags, 28);
RECORD_OFFSET(FmtHeaderSt, dwDataSize, 32);
RECORD_OFFSET(FmtHeaderSt, wLabelWidth, 36);
RECORD_OFFSET(FmtHeaderSt, wLabelLength, 38);
RECORD_OFFSET(FmtHeaderSt, counters.lValue, 40);
RECORD_OFFSET(FmtHeaderSt, counters.lStep, 48);
RECORD_OFFSET(FmtHeaderSt, counters.lMin, 56);
RECORD_OFFSET(FmtHeaderSt, counters.lMax, 64);
RECORD_OFFSET(FmtHeaderSt, wFactorX, 72);
RECORD_OFFSET(FmtHeaderSt, wFactorY, 74);
RECORD_OFFSET(FmtHeaderSt, sOffsetX, 76);
RECORD_OFFSET(FmtHeaderSt, sOffsetY, 78);
RECORD_OFFSET(FmtHeaderSt, sSide80, 80);
RECORD_OFFSET(FmtHeaderSt, sPrePrintHeight, 82);
RECORD_OFFSET(FmtHeaderSt, wSide84, 84);
RECORD_OFFSET(FmtHeaderSt, sEndItem, 86);
RECORD_OFFSET(FmtHeaderSt, szDbsFile, 88);
RECORD_OFFSET(FmtHeaderSt, szDbsFile[1], 344);
RECORD_OFFSET(FmtHeaderSt, szDbsFile[2], 600);
RECORD_OFFSET(FmtHeaderSt, v4.szDbsFile3, 600);
RECORD_OFFSET(FmtHeaderSt, v4.bPrtBlock, 703);
RECORD_OFFSET(FmtHeaderSt, v4.bPrtSetting855, 855);
RECORD_OFFSET(FmtHeaderSt, wPrtType, 856);
RECORD_OFFSET(FmtHeaderSt, bPrtSetting858, 858);
RECORD_OFFSET(FmtHeaderSt, bPrtSetting860, 860);
RECORD_OFFSET(FmtHeaderSt, sPrtSetting862, 862);
RECORD_OFFSET(FmtHeaderSt, bPrtSetting868, 868);
RECORD_OFFSET(FmtHeaderSt, bPrtSetting869, 869);
RECORD_OFFSET(FmtHeaderSt, wPrintFlags, 870);
RECORD_OFFSET(FmtHeaderSt, dwDateFlags, 876);
RECORD_OFFSET(FmtHeaderSt, wLabellerSetting882, 882);
RECORD_OFFSET(FmtHeaderSt, bJoinMark, 884);
RECORD_OFFSET(FmtHeaderSt, wGapX, 952);
RECORD_OFFSET(FmtHeaderSt, wGapY, 954);
RECORD_OFFSET(FmtHeaderSt, bPrePrintArea, 960);
RECORD_OFFSET(FmtHeaderSt, bPrtSetting963, 963);
RECORD_OFFSET(FmtHeaderSt, ll.wBandTop, 964);
RECORD_OFFSET(FmtHeaderSt, ll.wBandBottom, 976);
RECORD_OFFSET(FmtHeaderSt, ll.bBandDir, 988);
RECORD_OFFSET(FmtHeaderSt, tq3k.bPrtBlock990, 990);
RECORD_OFFSET(FmtHeaderSt, sPrtSetting1010, 1010);
RECORD_OFFSET(FmtHeaderSt, bPrtSetting1012, 1012);
RECORD_SIZE(FmtItemSt, FMT_ITEM_SIZE);
RECORD_OFFSET(FmtItemSt, wFlags, 2);
RECORD_OFFSET(FmtItemSt, wValueLength, 4);
RECORD_OFFSET(FmtItemSt, wBodySize, 6);
RECORD_OFFSET(FmtItemSt, dwBodyOffset, 8);
RECORD_OFFSET(FmtItemSt, dwReserved12, 12);

/* Whether an item's body lies wholly inside the item data area of dataSize
 * bytes: its offset at most the size and its body size within what is
 * left after it. Readers of both sides apply it before they use a body. */
static inline int FmtItemBodyInside(uint32_t dataSize, const FmtItemSt *item)
{
    return item && item->dwBodyOffset <= dataSize && item->wBodySize <= dataSize - item->dwBodyOffset;
}
