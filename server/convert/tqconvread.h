/* The designer side of the readers of the TQ5 and TQC2 forms: one rebuilt
 * designer item, its value from the printer source, and the placing of
 * the items and their bodies into the caller's table and data area. */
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
