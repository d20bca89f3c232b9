/* Designer label formats (FmtFile version '4') to the TQ3K form of the
 * printers' label format file, for TQ3K printers (type 8) and TQ7K printers
 * (type 9), and the graphic items of that form in both directions.
 *
 * The writer fills an image of the TQ3K form (tqfmtfile.h) item by item and
 * writes it. Text-class items get their font number, sizes, position and
 * block size from the device-font conversions of the printer type (one
 * routing function, Tq3KTextFontFnSW); everything else is converted here. */
#pragma once
#include <windows.h>
#include "fmtfile.h"
#include "itembody.h"
#include "tqfmtfile.h"

#define TQ3K_DENSITY       120     /* dots per 10 mm of both printer families */

/* Writes the TQ3K (WriteTq3KFmtFnSW) or TQ7K form of a designer format to
 * printerPath: header, item data and index, behind a TqfPrefixSt when
 * prefixFlag is set. Sets the printer type of the caller's header (8 or 9)
 * and trims its database references in place; date and shifted-date bodies
 * of the caller's data get byte 68 cleared, PDF417 bodies keep only bit
 * 0x04 of byte 32. 0, or 0xFFFF with the reason in the last error. */
short WriteTq3KFmtFnSW(const char *printerPath, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data,
                       int prefixFlag);
short WriteTq7KFmtFnSW(const char *printerPath, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data,
                       int prefixFlag);

/* The option fields of a text head (bytes 1, 2, 16 and 22 to 27) from a
 * designer text body: roman fonts with the roman mode bit and the designer
 * kind (which names the kind's option byte), kanji fonts. */
int RmTextOptsToTq3KFnI(const TextItemSt *text, TqTextHeadSt *head, int romanMode, int designerKind);
void KjTextOptsToTq3KFnV(const TextItemSt *text, TqTextHeadSt *head);

/* ---- the text fonts ------------------------------------------------------ */

/* Fills the font number, character size, position, pitches, length and
 * block size of a printer text head from the designer text body, by the
 * device-font conversions of the printer type (kanji or roman; size kind 0
 * kanji, 1 or 2 roman), at 120 dots per 10 mm with the label length of
 * hdr. 0, or -1 when the conversion is not available (the last error says
 * why; a message has been raised). */
typedef short (*Tq3KTextFontFn)(BYTE *printerBody, TextItemSt *text, BYTE sizeKind,
                                FmtHeaderSt *hdr, WORD printerType, BOOL kanji);
short Tq3KTextFontFnSW(BYTE *printerBody, TextItemSt *text, BYTE sizeKind, FmtHeaderSt *hdr,
                       WORD printerType, BOOL kanji);
/* Loads the device-font lists of the printer type before any conversion. */
void Tq3KLoadFontListsFnV(WORD printerType);

/* The writer with its text fonts named: the two exports above pass
 * Tq3KTextFontFnSW. */
short WriteTq3KFormFnSW(const char *printerPath, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data,
                        int prefixFlag, WORD printerType, Tq3KTextFontFn textFont);

/* ---- graphic items ------------------------------------------------------- */

/* A designer body as the conversions read it: size bytes that lie in the
 * caller's item data, and a copy of them followed by zero bytes, so that a
 * field past the end of a short body reads as 0. */
typedef struct FmtBodyViewSt {
    const BYTE *pCopy;         /* the copy, TQ3K_BODY_PAD zero bytes past size */
    BYTE       *pOrig;         /* the caller's bytes (NULL when none) */
    DWORD       dwSize;
} FmtBodyViewSt;

#define TQ3K_BODY_PAD      1024

/* Copies up to n bytes from offset off of the body into out; what lies
 * beyond the body reads as 0. */
void FmtBodyReadFnV(const FmtBodyViewSt *body, DWORD off, void *out, DWORD n);
/* Length of the NUL-terminated text at off within the body (text that
 * reaches the end of the body ends there). */
DWORD FmtBodyTextLenFnDW(const FmtBodyViewSt *body, DWORD off);

/* What a converted item leaves in its index entry. */
typedef struct Tq3KItemOutSt {
    BYTE  bKind;
    WORD  wSource;
    WORD  wValueLength;
    DWORD dwUsed;              /* body bytes written */
} Tq3KItemOutSt;

/* Designer to printer, one graphic item: ITEM_KIND_BARCODE, ITEM_KIND_LINE,
 * ITEM_KIND_BOX, ITEM_KIND_IMAGE, ITEM_KIND_QR, ITEM_KIND_PDF417. Writes
 * the printer body into the zeroed room and the index fields into out.
 * labelLength is the designer label length (0.1 mm). 0, or -1 (last error
 * 20075) for a value that the printer field cannot hold or a body that is
 * not of its kind; nothing is shown. */
short Tq3KGraphicFromFmtFnSW(const FmtItemSt *item, const FmtBodyViewSt *body, short labelLength,
                             BYTE *room, DWORD roomSize, Tq3KItemOutSt *out);

/* Printer to designer, one graphic item: PKIND_BARCODE, PKIND_FRAME,
 * PKIND_BOX, PKIND_LINE, PKIND_IMAGE, PKIND_QR, PKIND_PDF417. Fills the
 * FmtItemSt (kind and source, flags, value length, body size; the body
 * offset is the caller's) and the designer body in room, with labelLength
 * the designer label length already rebuilt. 0, or -1 (last error 20075)
 * when the designer body would not fit the room. */
short Tq3KGraphicToFmtFnSW(const TqFmtEntrySt *entry, const BYTE *body, short labelLength,
                           FmtItemSt *item, BYTE *room, DWORD roomSize);
