/* The designer side of the readers of the TQ5 and TQC2 forms: the reader's
 * state, one printer entry and the designer item rebuilt from it, its value
 * from the printer source, the kinds and helpers both forms share, and the
 * placing of the items and their bodies into the caller's table and data
 * area. Each reader walks its entries through a table of kind functions
 * indexed by the printer kind code. */
#pragma once
#include "convert/tqconv.h"

struct TqConvDesignerSt {
    BYTE  ab[TQCONV_BODY_ROOM];    /* the designer body being built */
    DWORD dwSize;                  /* its size */
    BYTE  bKindSrc;
    WORD  wFlags;
    WORD  wValueLength;
    BOOL  bFixedValue;             /* the body carries a fixed value */
    BOOL  bTooLong;                /* a fixed text beyond 400 bytes was left out */
    BOOL  bDropped;                /* a fixed value beyond 400 bytes was dropped */
};

void TqConvBeginFnV(TqConvDesignerSt *d, WORD valueLength);

/* The designer source and value of a printer entry whose value lies at
 * printer offset pvAt: the designer value goes to dvAt. Fixed values copy
 * fixedLen bytes (at most what the printer body holds and 400), text
 * values may have their blanks trimmed; column names, item numbers and
 * printer sources as the sources say. isText: a fixed value beyond 400
 * bytes leaves an empty text, else no value at all. */
void TqConvSourceBackFnV(TqConvDesignerSt *d, int kind, const TqFmtEntrySt *e, const BYTE *pb, DWORD psize,
                         DWORD pvAt, DWORD dvAt, DWORD fixedLen, BOOL trimBlanks, BOOL isText);
/* Appends the zero-terminated text at printer offset at to the designer
 * body, terminator included; its offset in the body, or 0 when the text is
 * not terminated within the printer body or does not fit. */
WORD TqConvAppendTextFnUW(TqConvDesignerSt *d, const BYTE *pb, DWORD psize, DWORD at);
/* The designer shape of a printer frame or box, kind and flags given
 * (SHF_CAPTION added for a caption entry): its place and size from the
 * printer rectangle in dots (y from the top of a label of labelDmm), a
 * printed item without a value. */
ShapeItemSt *TqConvShapeBackFnP(TqConvDesignerSt *d, const TqConvUnitsSt *u, const TqFmtEntrySt *e, int labelDmm,
                                BYTE kind, DWORD flags, int x, int y, int width, int height);
/* Bytes of the printer value area of an entry by its source (fixed: the
 * value length; column: the name field; join: six item numbers). */
DWORD TqConvPrinterValueSizeFnDW(const TqFmtEntrySt *e, DWORD pvAt);

struct TqConvOutSt {
    FmtItemSt *pItems;
    BYTE      *pData;
    DWORD      dwDataSize;
};
void TqConvOutInitFnV(TqConvOutSt *o, FmtItemSt *items, BYTE *data);
/* Puts designer item i and its body behind the bodies placed so far. A
 * fixed value that would pass the data area loses its value (message
 * 20090); any other body that cannot fit fails with 20075. */
short TqConvPlaceFnSW(TqConvOutSt *o, int i, TqConvDesignerSt *d, BOOL quiet);
/* Marks a header whose items were all placed as a designer file and sets
 * its sizes from the data area; zero scale factors become 1. */
void TqConvFinishHeaderFnV(FmtHeaderSt *hdr, const TqConvOutSt *o);

/* Writes the date template of a rebuilt date item (MakeTimeStrFnSW, mode
 * 0 to 5) into out, room bytes of the same body; gives its length word, the
 * body keeping twice as many bytes from out. */
WORD TqConvDateTemplateFnUW(int mode, TextItemSt *t, BYTE *out, DWORD room, WORD printerType);

/* A picture entry to a designer image item. The picture bodies of both
 * forms hold direction, inversion, place and size at the same offsets; the
 * fixed file reference lies at refAt, the column name at valueAt. */
void TqConvImageBackFnV(TqConvDesignerSt *d, const TqConvUnitsSt *u, const TqFmtEntrySt *e, const BYTE *pb,
                        DWORD psize, DWORD refAt, DWORD valueAt);

typedef short (*TqConvReadFn)(const char *path, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data, DWORD mode);
/* Reads a printer form file taken as prefixed, quietly; when that fails,
 * reads it again from the untouched header as carrying a preamble. */
short TqConvReadRetryFnSW(const char *path, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data, TqConvReadFn read);

typedef short (*TqConvRetryFn)(const char *path, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data);
/* A printer form file to a designer FmtFile through a retrying reader.
 * 0 or 0xFFFF. */
short TqConvToDesignerFnSW(const char *printerPath, const char *fmtPath, int printerType, TqConvRetryFn read);

/* ---- the walk over the entries ---- */

struct TqConvReaderSt {
    TqFmtImageSt     img;
    TqConvUnitsSt    u;
    TqConvOutSt      out;
    FmtHeaderSt     *hdr;
    int              nFmtCounters;   /* format counter entries read so far */
    TqConvDesignerSt designer;       /* the item being rebuilt */
    BYTE             abBody[0x10000 + 64]; /* a copy of the printer body, 0 behind it */
};

/* One printer entry being read. */
struct TqConvEntryInSt {
    TqFmtEntrySt e;
    const BYTE  *pb;          /* its body (a copy with zero bytes behind it) */
    DWORD        dwSize;      /* bytes of the body */
    int          nIndex;      /* the entry's number, from 0 */
    FmtItemSt   *pItems;      /* the designer items rebuilt so far */
    BYTE         bCode;       /* PKIND_CODE of the kind byte */
    WORD         wPrintFlag;  /* ITEM_FLAG_PRINT when the kind byte has the print bit */
};

typedef void (*TqConvReadKindFn)(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d);

/* Printer entry i into designer item i: table[kind code] (none: an empty
 * item) rebuilds the designer item, which is then placed. The body is read
 * from a copy with zero bytes behind it, at least up to clearTo. 0 or
 * 0xFFFF. */
short TqConvReadItemFnSW(TqConvReaderSt *r, int i, FmtItemSt *items, DWORD mode, const TqConvReadKindFn table[32],
                         DWORD clearTo);

/* Kinds both forms read alike. */
void TqConvReadNoneFnV(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d);
void TqConvReadEndFnV(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d);
void TqConvReadLinkFnV(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d);
void TqConvReadPictureFnV(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d);

/* A slanted line: its ends in dots (y from the far end), pen width, white. */
void TqConvLineBackFnV(TqConvDesignerSt *d, const TqConvUnitsSt *u, const TqFmtEntrySt *e, int x1, int y1, int x2,
                       int y2, int lineWidth, BOOL white);

/* The designer barcode type of a printer symbology (TQ5: codes 0 to 8;
 * TQC2 also UPC-E and GS1 DataBar with its variant); codes without one are
 * kept. */
BYTE TqConvBarTypeBackFnUB(BYTE symbology, BYTE variant, BOOL tqc2);
/* Narrow width in micrometres and the wide:narrow ratio x 10 (25 for a
 * module of 0) of the printer's elements in dots. */
void TqConvBarModulesBackFnV(const TqConvUnitsSt *u, BYTE narrow, BYTE wide, BarcodeItemSt *bc);
/* The GS1 value block at gs, whole, behind the barcode record; its parts'
 * Application Identifiers into the record. dropTwo: each part takes two
 * off the data length (GS1-128 with its option bits). */
void TqConvGs1BackFnV(TqConvDesignerSt *d, BarcodeItemSt *bc, const BYTE *gs, BOOL dropTwo);

/* A counter entry: its subtype from the source's counter code; the first
 * two format counters give their values to the header. */
void TqConvCounterBackFnV(TqConvReaderSt *r, const TqFmtEntrySt *e, TqConvDesignerSt *d, uint32_t value, int16_t step,
                          uint32_t minimum, uint32_t maximum);
/* Serials, totals and calculations: their numbers behind the text record. */
void TqConvSerialBackFnV(TqConvDesignerSt *d, int32_t start, int32_t step);
void TqConvTotalBackFnV(TqConvDesignerSt *d, TextItemSt *t, WORD chars, BYTE decimals, WORD item);
void TqConvCalcBackFnV(TqConvDesignerSt *d, TextItemSt *t, WORD chars, BYTE decimals, BYTE rounding, BYTE op,
                       WORD item1, WORD item2);

/* A shifted date's day offset by the entry's source: a column name, an item
 * number or a fixed number of days. */
void TqConvDayBackFnV(TqConvDesignerSt *d, const TqFmtEntrySt *e, const char *column, BYTE item, int16_t days);
/* The year base of a date read back, with the year style it implies (kept
 * in the kanji or the roman field); times keep none. */
void TqConvYearBackFnV(TextDateAreaSt *dt, short year, BOOL kanji);
/* The date template of a rebuilt date item (tmplMode 0 to 5) behind its
 * text record, the body size with it. */
void TqConvDateTemplateBackFnV(TqConvDesignerSt *d, int tmplMode, BOOL shift, WORD printerType);
/* The template mode of a printer date kind code: date, kanji date, time,
 * kanji time, shifted date, kanji shifted date. */
int TqConvDateModeFnI(BYTE code);
