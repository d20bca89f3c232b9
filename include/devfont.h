/* The printers' device font files as the PC keeps them. Little-endian,
 * byte-packed; every offset is part of the file format.
 *
 * KjFontFile (one kanji font, extension ".fon"):
 *   KjFontHeaderSt (64 bytes)
 *   row table: one u24 per JIS row (R rows by code layout), the start of the
 *     row's glyph area counted from offset 64
 *   code table at 64 + 3 x R: one u16 per code, 94 a row, the glyph's offset
 *     within its row's area; KJF_NO_GLYPH for a code without glyph
 *   glyph data at 64 + row start + code offset, coded by the header's method
 *
 * RmFontFile "TQ5000.FNT" (every roman font):
 *   RmFontFileHeaderSt (24 bytes)
 *   per font: RmFontDirEntrySt (24 bytes)
 *   at each font's position: RmFontHeaderSt (10 bytes), the 96 glyph entries
 *     RmGlyphEntrySt of codes 0x20-0x7F, and the glyph bits at offsets
 *     counted from the font header's end. Code 0x7F is drawn with the entry
 *     of 0x78. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#define KJF_SIGNATURE        "TQ-1500 PRINTER"
#define KJF_SIGNATURE_SIZE   15
#define KJF_FONT_TEXT_SIZE   20
#define KJF_DATA_BASE        64      /* row starts count from here */
#define KJF_CODES_PER_ROW    94
#define KJF_NO_GLYPH         0xFFFF
#define KJF_GLYPH_MAX        16384   /* largest glyph bitmap and work buffer */

/* KjGlyphHeaderSt.bFlags */
#define KJF_VALID            0x80    /* a file without it is refused */
#define KJF_COLUMNS          0x40    /* delta decoding runs over columns */
#define KJF_METHOD_MASK      0x07    /* glyph coding method 0-7 */

/* Code layouts: rows of the row table and the adjustment of JIS codes. */
#define KJF_LAYOUT_STANDARD  0       /* 132 rows; vertical forms in row 0x77 */
#define KJF_LAYOUT_COMPACT   1       /* 92 rows; compacted row ranges */
#define KJF_LAYOUT_SHORT     2       /* 75 rows */
#define KJF_ROWS_LAYOUT0     132
#define KJF_ROWS_LAYOUT1     92
#define KJF_ROWS_LAYOUT2     75

#define RMF_FILE_NAME        "TQ5000.FNT"
#define RMF_MARKER0          0x55
#define RMF_MARKER1          0xAA
#define RMF_MAX_FONTS        24
#define RMF_NAME_SIZE        20
#define RMF_POSITION_BIAS    0xA00000u  /* added to every stored font position */
#define RMF_FIRST_CODE       0x20
#define RMF_LAST_CODE        0x7F
#define RMF_CODE_7F_ENTRY    0x78     /* 0x7F has no entry of its own */
#define RMF_GLYPH_ENTRIES    96

#pragma pack(push, 1)

/* The 7 bytes at offset 57 of a KjFontFile. */
typedef struct KjGlyphHeaderSt {
    uint8_t  bFlags;           /* 0 KJF_VALID, KJF_COLUMNS, method */
    uint16_t wGlyphLength;     /* 1 methods 0, 5-7: stored bytes; 1-4: top-level flag bytes */
    uint16_t wCellWidth;       /* 3 dots */
    uint16_t wCellHeight;      /* 5 dots */
} KjGlyphHeaderSt;

typedef struct KjFontHeaderSt {
    char     szSignature[KJF_SIGNATURE_SIZE]; /*  0 no terminator */
    uint8_t  abReserved15[7];                 /* 15 */
    char     szFontText[KJF_FONT_TEXT_SIZE];  /* 22 shown after the cell size */
    uint8_t  abReserved42[15];                /* 42 */
    KjGlyphHeaderSt glyph;                    /* 57 */
} KjFontHeaderSt;

typedef struct RmFontFileHeaderSt {
    uint8_t  abMarker[2];      /*  0 0x55 0xAA */
    uint8_t  abReserved2[2];   /*  2 */
    uint8_t  bFontCount;       /*  4 at most RMF_MAX_FONTS */
    uint8_t  abReserved5[19];  /*  5 */
} RmFontFileHeaderSt;

typedef struct RmFontDirEntrySt {
    char     szName[RMF_NAME_SIZE]; /*  0 zero-padded; 20 characters have no terminator */
    uint32_t dwPosition;            /* 20 file position + RMF_POSITION_BIAS */
} RmFontDirEntrySt;

typedef struct RmFontHeaderSt {
    uint16_t wReserved;        /* 0 */
    uint16_t wWidth1;          /* 2 cell W1 */
    uint16_t wHeight1;         /* 4 cell H1 */
    uint16_t wWidth2;          /* 6 second cell W2 */
    uint16_t wHeight2;         /* 8 second cell H2 */
} RmFontHeaderSt;

typedef struct RmGlyphEntrySt {
    uint16_t wOffset;          /* 0 of the glyph bits, from the font header's end */
    int8_t   cLeft;            /* 2 left offset */
    int8_t   cVertical;        /* 3 top = cell height - glyph height - this */
    uint8_t  bWidth;           /* 4 dots */
    uint8_t  bHeight;          /* 5 dots */
} RmGlyphEntrySt;

#pragma pack(pop)

#ifdef __cplusplus
#define DF_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define DF_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif
DF_STATIC_ASSERT(sizeof(KjGlyphHeaderSt) == 7, "KjGlyphHeaderSt size");
DF_STATIC_ASSERT(sizeof(KjFontHeaderSt) == KJF_DATA_BASE, "KjFontHeaderSt size");
DF_STATIC_ASSERT(offsetof(KjFontHeaderSt, szFontText) == 22, "szFontText");
DF_STATIC_ASSERT(offsetof(KjFontHeaderSt, glyph) == 57, "glyph header");
DF_STATIC_ASSERT(offsetof(KjFontHeaderSt, glyph.wGlyphLength) == 58, "wGlyphLength");
DF_STATIC_ASSERT(offsetof(KjFontHeaderSt, glyph.wCellWidth) == 60, "wCellWidth");
DF_STATIC_ASSERT(offsetof(KjFontHeaderSt, glyph.wCellHeight) == 62, "wCellHeight");
DF_STATIC_ASSERT(sizeof(RmFontFileHeaderSt) == 24, "RmFontFileHeaderSt size");
DF_STATIC_ASSERT(offsetof(RmFontFileHeaderSt, bFontCount) == 4, "bFontCount");
DF_STATIC_ASSERT(sizeof(RmFontDirEntrySt) == 24, "RmFontDirEntrySt size");
DF_STATIC_ASSERT(offsetof(RmFontDirEntrySt, dwPosition) == 20, "dwPosition");
DF_STATIC_ASSERT(sizeof(RmFontHeaderSt) == 10, "RmFontHeaderSt size");
DF_STATIC_ASSERT(sizeof(RmGlyphEntrySt) == 6, "RmGlyphEntrySt size");
DF_STATIC_ASSERT(offsetof(RmGlyphEntrySt, bWidth) == 4, "bWidth");
