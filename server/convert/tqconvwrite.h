/* The printer side of the writers of the TQ5 and TQC2 forms: the writer's
 * state, one designer item on its way into a printer entry, and the kind
 * functions and helpers both forms use. Each writer walks its items through
 * a table of kind functions indexed by ITEM_KIND_; a kind function fills
 * the printer body and says what the entry gets. */
#pragma once
#include "convert/tqconv.h"

struct TqConvWriterSt {
    TqFmtImageSt  img;
    TqConvUnitsSt u;
    FmtHeaderSt  *hdr;
    BYTE          bPrtValueClasses;  /* TQ5: the classes its printer values use */
};

struct TqConvItemSt {
    const FmtItemSt *pItem;        /* the designer item */
    int          nIndex;           /* its number, from 0 */
    int          nKind;            /* ITEM_KIND_ */
    int          nSource;          /* ITEM_SRC_ */
    BYTE         bPrintBit;        /* PKIND_PRINT for a printed item, else 0 */
    BOOL         bKanji;           /* text-like kinds: a kanji device font */
    BOOL         bRomanTable2;     /* roman kinds: the second size table */
    TqConvBodySt body;             /* the designer body */
    TextItemSt   text;             /* its text record, as the font transfer leaves it */
    BYTE        *pOut;             /* the printer body being filled */
    DWORD        dwRoom;           /* bytes of it that may be used */
    /* What the entry gets. */
    BYTE         bEntryKind;       /* PKIND_, print bit included */
    WORD         wEntrySource;     /* PSRC_ */
    DWORD        dwValueLength;    /* of the entry (its low byte is kept) */
    DWORD        dwUsed;           /* bytes of the body */
    int          nResult;          /* VAL_ */
};

typedef void (*TqConvKindFn)(TqConvWriterSt *w, TqConvItemSt *x);

/* Designer item i into the next entry of the writer's image: the kind
 * function of table[kind] (none: an entry without a value) between loading
 * the designer body and ending the entry. need: bytes of body room to clear
 * (0: all the image offers, at most maxBody). 0 or 0xFFFF. */
short TqConvWriteItemFnSW(TqConvWriterSt *w, const FmtItemSt *items, int i, const BYTE *data,
                          const TqConvKindFn table[32], DWORD need, DWORD maxBody);

/* The value of x at the printer offset at, from designer offset valueOff
 * (TqConvPutValueFnI with the item's own source). */
void TqConvPutItemValueFnV(TqConvItemSt *x, DWORD at, DWORD valueOff, DWORD length, BOOL blanks);

/* Kinds both forms write alike: an empty entry, a link, a picture. */
void TqConvWriteNoneFnV(TqConvWriterSt *w, TqConvItemSt *x);
void TqConvWriteLinkFnV(TqConvWriterSt *w, TqConvItemSt *x);
void TqConvWritePictureFnV(TqConvWriterSt *w, TqConvItemSt *x);

/* ---- barcodes ---- */

/* The printer symbology of a designer barcode type, or -1 when the form
 * has none; variant: the GS1 DataBar variant byte. */
int TqConvSymbologyFnI(int barcodeType, BOOL tqc2, BYTE *variant);
/* Narrow and wide elements in dots. */
void TqConvBarModulesFnV(const TqConvUnitsSt *u, const BarcodeItemSt *bc, BYTE *narrow, BYTE *wide);
/* The check character code of the printer bodies: 0 none, 1 added, 2 its variant. */
BYTE TqConvCheckCodeFnUB(const BarcodeItemSt *bc);
/* The bar anchor turned to the printer's side: h the bar height in dots,
 * with the room of the human-readable text when it is shown. */
void TqConvPlaceBarFnV(const TqConvUnitsSt *u, const BarcodeItemSt *bc, short h, short *x, short *y);
/* The data length of a GS1-128 body: two more for each part when the GS1
 * option bits are set. */
WORD TqConvGs1LengthFnUW(const BarcodeItemSt *bc);
/* The GS1 value block of the designer body, whole, at printer offset at;
 * a joined value of one byte more than the designer's. */
void TqConvPutGs1ValueFnV(TqConvItemSt *x, DWORD at);
/* The designer's Code 128 human-readable text: its offset and length. */
void TqConvCode128TextFnV(const TqConvItemSt *x, DWORD *at, DWORD *length);
/* Appends that text (length bytes from designer offset textAt) and a NUL
 * at the end of the body; the offset where it starts (kept in a byte by
 * both forms), or 0 with VAL_FAIL when it does not fit. */
DWORD TqConvAppendCode128TextFnDW(TqConvItemSt *x, DWORD textAt, DWORD length);

/* ---- shapes ---- */

/* A frame or box in dots: the left edge, the far-end y of its near edge,
 * width and height. */
struct TqConvRectSt {
    short nX, nY, nWidth, nHeight;
};
void TqConvShapeRectFnV(const TqConvUnitsSt *u, const ShapeItemSt *s, TqConvRectSt *r);
/* A slanted line's two ends in dots, y from the far end. */
struct TqConvSegmentSt {
    short nX1, nY1, nX2, nY2;
};
void TqConvShapeSegmentFnV(const TqConvUnitsSt *u, const ShapeItemSt *s, TqConvSegmentSt *g);
/* PSRC_CAPTION for a frame or line whose shape has a caption, else 0. */
WORD TqConvCaptionSourceFnUW(const ShapeItemSt *s);

/* ---- dates and numbers ---- */

/* The day offset of a shifted date by its designer source, into the
 * fields of the form's body: a fixed number of days (an i16), a column name
 * (at most 19 bytes) or an item number (at most 255), and the entry's
 * source. VAL_FAIL when the form cannot hold it. */
int TqConvDaySourceFnI(TqConvItemSt *x, void *days, char *column, BYTE *item);
/* The year base of a date body: the designer's base year for the year
 * styles that use one (1 era, 2 two digits), else 0. */
short TqConvYearBaseFnS(const TextDateAreaSt *d, BYTE yearStyle);
/* A serial's start and step; FALSE when either leaves 16 bits. */
BOOL TqConvSerialFnBL(const TqConvItemSt *x, int32_t *start, int32_t *step);
/* The entry source of a counter item (PSRC_COUNTER_); fmtCounter: the
 * format counter (0 A, 1 B) whose values a format counter carries. */
WORD TqConvCounterSourceFnUW(const TqConvItemSt *x, int *fmtCounter);
/* A look-up's key item and record file path; FALSE when they do not fit. */
BOOL TqConvLookupFnBL(const TqConvItemSt *x, BYTE *key, char path[MAX_PATH]);

/* The database references of the header's three slots, each path trimmed
 * of blanks in the designer header first. 0, or 0xFFFF when one does not
 * fit the printer's field. */
short TqConvDbRefsFnSW(FmtHeaderSt *hdr, char refs[3][TQ_REF_SIZE]);
