/* What the conversions between designer formats and the TQ5 and TQC2
 * printer forms share: the view of a designer item's body, the unit and
 * axis arithmetic, the format-code maps and the refusals. */
#pragma once
#include "convert/tqfmtfile.h"
#include "itembody.h"
#include "tqlib.h"
#include <string.h>

/* Designer bodies are copied into this room before they are read: bytes
 * past the item's own body read as 0, so no field read strays outside it. */
#define TQCONV_BODY_ROOM   2048
#define TQCONV_VALUE_MAX   400     /* longest fixed value carried */

struct TqConvBodySt {
    BYTE  ab[TQCONV_BODY_ROOM];
    DWORD dwSize;                  /* bytes of the item's own body */
};

/* Loads the body of a designer item; FALSE when it lies outside the data area. */
BOOL TqConvLoadBodyFnBL(const FmtHeaderSt *hdr, const FmtItemSt *item, const BYTE *data, TqConvBodySt *out);
/* Length of the NUL-terminated text at off, within the item's own body. */
DWORD TqConvTextLenFnDW(const TqConvBodySt *b, DWORD off);
/* The u16 at off of a designer body (item numbers and keys behind the
 * item record). */
static inline WORD TqConvBodyWordFnUW(const TqConvBodySt *b, DWORD off)
{
    return (WORD)(b->ab[off] | b->ab[off + 1] << 8);
}

/* Room of a barcode's human-readable text under or over its bars, 0.1 mm. */
#define TQCONV_HRI_HEIGHT  28
/* Joined values of 2-D codes in the designer body: 24 u16 item numbers at
 * 64 and, in the wide form, a raw-part byte each at 112. */
#define CODE2D_AT_JOIN_ITEMS  CODE2D_ITEM_SIZE
#define CODE2D_AT_JOIN_RAW    112
#define CODE2D_JOIN_WIDE      24
/* Body bytes of a calculation read back from a printer file. */
#define TQCONV_CALC_SIZE      148
/* Code2DItemSt.bPdfOptions as the conversions carry it. */
#define C2P_CARRIED           0x04   /* carried to the printers and back */
#define C2P_ASPECT            0x10   /* PDF417: pdf.bAspectRatio gives the row height */
#define C2P_QR_FROM_PRINTER   0x09   /* the byte of a QR Code read from a printer file */

/* Lengths in 0.1 mm to dots at the printer's density and back. */
struct TqConvUnitsSt {
    WORD  wPrinterType;
    WORD  wDensity;                /* dots per 10 mm */
    short nLabelDots;              /* L: label length in dots */
    short nLabelDmm;               /* L: label length in 0.1 mm */
};
void TqConvUnitsFnV(TqConvUnitsSt *u, WORD printerType, const FmtHeaderSt *hdr);
static inline short TqDots(const TqConvUnitsSt *u, int dmm) { return dmm2dot((short)dmm, (short)u->wDensity); }
static inline short TqDmm(const TqConvUnitsSt *u, int dots) { return dot2dmm((short)dots, (short)u->wDensity); }
/* Module size in dots of a width in micrometres, rounded up. */
static inline BYTE TqModuleDots(const TqConvUnitsSt *u, unsigned um)
{
    return (BYTE)((um * u->wDensity + 9999) / 10000);
}

/* The y axis of bars and pictures: the anchor of an item of height h (dots)
 * turned to the printer's side and back; e is the room of the
 * human-readable text. Positions in dots both ways. */
void TqFlipToPrinterFnV(int dir, int L, int h, int e, short *x, short *y);
void TqFlipFromPrinterFnV(int dir, int L, int h, int e, short *x, short *y);

/* Format codes (bits 1-2) of the TQ5 form from the designer text flags. */
BYTE Tq5TextFormatCodeFnUB(DWORD textFlags);
BYTE Tq5DateFormatCodeFnUB(DWORD textFlags);
BYTE Tq5LookupFormatCodeFnUB(DWORD textFlags);
BYTE Tq5NumFormatCodeFnUB(DWORD textFlags, BYTE option);
/* The option byte that goes with a numeric designer kind. */
BYTE TqNumOptionFnUB(const TextItemSt *t, int kind);

/* A drive-prefixed printer reference ("0:NAME.EXT") of a designer path into
 * a 23-byte field; FALSE when it does not fit or is refused. */
BOOL TqConvPrinterRefFnBL(const char *path, const char *ext, char *field);
/* A reference from a printer file back into a designer path: at most the
 * field is read, and only a drive prefix with a safe base name of at most
 * 20 characters is kept; anything else clears the path and is logged. */
void TqConvRefFromPrinterFnV(const char *field, DWORD fieldSize, char *path, DWORD pathSize);

enum { VAL_DONE = 0, VAL_FAIL = -1, VAL_UNHANDLED = 1 };
/* The value area of a body at `at` (room bytes of body) by the designer
 * source: a fixed value of length bytes (blank-filled when asked), a
 * column name, six item numbers or nothing. VAL_FAIL when the form cannot
 * hold it, VAL_UNHANDLED for a source the kind does not take. */
int TqConvPutValueFnI(BYTE *body, DWORD room, DWORD at, const FmtItemSt *it, const TqConvBodySt *b, DWORD valueOff,
                      DWORD length, BOOL blanks, WORD *source, DWORD *used);
/* The body of the link entry of item i (the linked item's number and a
 * name of at most 18 bytes, laid out alike in both forms): VAL_FAIL when
 * the form cannot hold it; the value length is that of the linked entry
 * when it comes before item i, else 0. */
int TqConvPutLinkFnI(TqFmtImageSt *img, const TqConvBodySt *b, int i, BYTE *body, DWORD *valueLength);
/* Completes the entry of item i begun in img after its value was put with
 * result r: a value the form cannot hold fails the conversion (logged and
 * shown), a source the kind does not take leaves no value bytes. */
short TqConvEndItemFnSW(TqFmtImageSt *img, int i, int r, BYTE kind, WORD source, WORD valueLength, DWORD used);
/* Part flags of joined 2-D code values: the six bytes at 112 when wide is
 * allowed and the body holds them, else the nibbles of bytes 54 to 56. */
void TqConvJoinFlagsFnV(const TqConvBodySt *b, BOOL wideAllowed, BYTE flags[6]);

/* Fails a conversion: sets the last error and shows the message (logged on
 * a session thread), unless quiet. Gives 0xFFFF. */
short TqConvFailFnSW(UINT id, const char *extra, BOOL quiet);
/* Shows a message about item i (extra text "(i + 1)"). */
void TqConvItemMessageFnV(UINT id, int i, BOOL quiet);
/* One line in the debug log. */
void TqConvLogFnV(const char *fmt, ...);

/* ---- the routines of the two forms ---- */

/* Reader modes: an optional prefix then the header, or a 32-byte preamble
 * then the header; QUIET added: no message boxes. */
#define TQ5_READ_PREAMBLE 0
#define TQ5_READ_PREFIX   1
#define TQ5_READ_QUIET    0x80000000u

typedef short (*TqConvWriteFn)(const char *path, FmtHeaderSt *hdr, const FmtItemSt *items, const BYTE *data,
                               int withPrefix);
/* A designer format file converted by a writer of a printer form: 0, or -1
 * with the last error set. */
short TqConvFromDesignerFnSW(const char *fmtPath, const char *printerPath, int withPrefix, TqConvWriteFn write);
/* The end of a writer whose items gave rc: the image written when all went
 * well, the wait cursor balanced after a failure that left it set, the
 * image freed; 0, or 0xFFFF with the last error. */
short TqConvFinishWriteFnSW(TqFmtImageSt *img, const char *path, short rc);

short WriteTq5FmtFnSW(const char *path, FmtHeaderSt *hdr, const FmtItemSt *items, const BYTE *data, int withPrefix);
short ReadTq5FmtFnSW(const char *path, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data, DWORD mode);
short ReadTq5FmtRetryFnSW(const char *path, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data);
/* Numeric body bytes 1, 2 and 14 from the designer text item. */
int FillTq5NumBodyFnI(const TextItemSt *t, void *numBody, int kind);
/* Kanji body direction and characters; caps the designer length at 400. */
void KjTextSizeToTq5FnP(TextItemSt *t, void *kanjiBody);
/* Numeric body back: direction, background, option byte, text length. */
void FillNumFromTq5FnP(void *numBody, TextItemSt *t, int kind);
void SetTextDirFromTq5FnV(const void *kanjiBody, TextItemSt *t);

short WriteTqC2FmtFnSW(const char *path, FmtHeaderSt *hdr, const FmtItemSt *items, const BYTE *data, int withPrefix);
short ReadTqC2FmtFnSW(const char *path, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data, DWORD mode);
short ReadTqC2FmtRetryFnSW(const char *path, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data);
/* Common block of roman items; gives the font size kind for the transfer. */
int FillTqC2RomanFnI(const TextItemSt *t, const FmtItemSt *it, void *block, int kind);
/* Common block of kanji items (caps the designer length at 400). */
int FillTqC2KanjiFnI(TextItemSt *t, void *block);
/* Rows (or segments) a GS1 DataBar symbol of symbology bt, class c, data
 * length n and segment setting m takes; 0 for other symbologies. */
WORD GetDataBarCountFnUW(int bt, int c, int n, int m);
