/* Graphic items of the TQ3K form, printer to designer: the designer bodies
 * of barcodes, lines and boxes, pictures, QR Codes and PDF417 symbols
 * rebuilt from printer bodies. Dots go back to tenths of a millimetre at
 * 120 dots per 10 mm, and y back to the near end of the label. */
#include "tq3kbody.h"
#include "tqlib.h"
#include <stdlib.h>
#include <string.h>

// Printer dots to the designer's 0.1 mm at 120 dots per 10 mm, so 120 dots stand for 100; the int
// is cut to short before converting.
static short Dmm(int v) { return dot2dmm((short)v, TQ3K_DENSITY); }

#define MAX_FIXED_VALUE   400   /* longest value text a designer body takes back */
#define SHAPE_END_ANGLE   3600

/* The designer source and flags nibble of a printer value source. */
static BYTE DesignerSource(WORD source, WORD *nibble)
{
    *nibble = 0;
    // Only the class bits choose the designer source; a database column also yields the flags
    // nibble for its slot, and any class not listed falls back to fixed.
    switch (source & PSRC_CLASS_MASK) {
    case PSRC_DBCOLUMN:
        *nibble = SlotNibbleFromPsrcFnUB((BYTE)(source & PSRC_SLOT_MASK));
        return ITEM_SRC_DBCOLUMN;
    case PSRC_JOIN:    return ITEM_SRC_JOIN;
    case PSRC_PRINTER: return ITEM_SRC_PRINTER;
    default:           return ITEM_SRC_FIXED;
    }
}

/* Length of the NUL-terminated text at off of a printer body of size bytes
 * (a text without NUL ends with the body). */
static DWORD PrinterTextLen(const BYTE *body, DWORD size, DWORD off)
{
    // An offset at or past the end gives 0; memchr is bounded by the body, so size 40, offset 32
    // and no NUL give 8.
    if (off >= size) return 0;
    const BYTE *nul = (const BYTE *)memchr(body + off, 0, size - off);
    return nul ? (DWORD)(nul - (body + off)) : size - off;
}

/* Copies n bytes from offset off of a printer body of size bytes; what
 * lies beyond the body reads as 0. */
static void PrinterRead(const BYTE *body, DWORD size, DWORD off, BYTE *dst, DWORD n)
{
    // have is what the body holds from off, capped at n: size 40, off 32 and n 24 copy 8 bytes and
    // zero 16, and an off past the end copies none.
    DWORD have = off < size ? size - off : 0;
    if (have > n) have = n;
    memcpy(dst, body + off, have);
    memset(dst + have, 0, n - have);
}

/* The value of a barcode, QR or PDF417 body at 32 into the designer body at
 * 64, by source; gives the designer body size or 0 when it does not fit. */
static DWORD ValueToFmt(const TqFmtEntrySt *e, const BYTE *body, BYTE *room, DWORD roomSize,
                        WORD *designerLength)
{
    // Printer sources and unknown classes write no value and keep the bare CODE2D_ITEM_SIZE body;
    // designerLength is then left as the caller set it.
    DWORD size = CODE2D_ITEM_SIZE;
    switch (e->wSource & PSRC_CLASS_MASK) {
    case PSRC_FIXED: {
        DWORD n = e->wValueLength;
        // Fixed text is limited by what the body holds past byte 32 and by 400: a value length of
        // 500 in a 300-byte body gives 268.
        DWORD have = e->dwBodySize > TQ_BODY_VALUE ? e->dwBodySize - TQ_BODY_VALUE : 0;
        if (n > have) n = have;
        if (n > MAX_FIXED_VALUE) n = MAX_FIXED_VALUE;
        // One more byte for the NUL; a size past the room returns 0, which the callers turn into a
        // refusal.
        size = FMT_VALUE_AT_CODE + n + 1;
        if (size > roomSize) return 0;
        memcpy(room + FMT_VALUE_AT_CODE, body + TQ_BODY_VALUE, n);
        room[FMT_VALUE_AT_CODE + n] = 0;
        *designerLength = (WORD)n;
        break;
    }
    case PSRC_DBCOLUMN: {
        DWORD n = PrinterTextLen(body, e->dwBodySize, TQ_BODY_VALUE);
        // A column name runs to its NUL or the body end, at most TQ_COLUMN_SIZE - 1 bytes so the
        // terminator fits.
        if (n > TQ_COLUMN_SIZE - 1) n = TQ_COLUMN_SIZE - 1;
        size = FMT_VALUE_AT_CODE + n + 1;
        if (size > roomSize) return 0;
        memcpy(room + FMT_VALUE_AT_CODE, body + TQ_BODY_VALUE, n);
        room[FMT_VALUE_AT_CODE + n] = 0;
        *designerLength = (WORD)n;
        break;
    }
    case PSRC_JOIN:
        // Joined values are a fixed table of TQ_JOIN_ITEMS item-number words, copied whole; a
        // short body supplies zeros.
        size = FMT_VALUE_AT_CODE + TQ_JOIN_ITEMS * 2;
        if (size > roomSize) return 0;
        PrinterRead(body, e->dwBodySize, TQ_BODY_VALUE, room + FMT_VALUE_AT_CODE, TQ_JOIN_ITEMS * 2);
        break;
    default:
        break;
    }
    return size;
}

/* ---- barcodes -------------------------------------------------------- */

static BYTE DesignerSymbology(const TqBarcodeBodySt *p)
{
    // Printer codes become designer numbers, mirroring s_symbologies of the other direction; a
    // DataBar variant of 0 to 3 gives 15 to 18 and any larger variant gives 15.
    switch (p->bSymbology) {
    case TQSYM_CODE128:     return 8;
    case TQSYM_MATRIX25:    return 9;
    case TQSYM_GS1_128:     return 12;
    case TQSYM_UPCE:        return 13;
    case TQSYM_DATABAR:     return (BYTE)(15 + (p->bDataBarVariant <= 3 ? p->bDataBarVariant : 0));
    case TQSYM_DATABAR_EXP: return 19;
    default:                return p->bSymbology;   /* 0 to 5 as they are, unknown codes kept */
    }
}

static short BarcodeToFmt(const TqFmtEntrySt *e, const BYTE *head, const BYTE *body, short L, FmtItemSt *item,
                          BYTE *room, DWORD roomSize)
{
    const TqBarcodeBodySt *p = (const TqBarcodeBodySt *)head;
    BarcodeItemSt *b = (BarcodeItemSt *)room;
    const BYTE code = DesignerSymbology(p);
    // Designer numbers 14 to 19 are DataBar; those and 12 carry a GS1 value.
    const bool dataBar = code >= 14 && code <= 19;
    const bool gs1 = dataBar || code == 12;

    b->bBarcodeType = code;
    // The two HRI bits land at flag bits 1 and 2, where BarcodeFromFmt reads them back with
    // (dwFlags >> 1) & 3.
    b->dwFlags = (DWORD)(p->bHri & 3) << 1;
    if (p->bOptions & 0x01) b->dwFlags |= BCF_TRIM;
    // Option 0x02 is kept only as a non-zero marker here; Code 128 with text replaces it with the
    // real offset further down.
    b->at32.wHriOffset = (p->bOptions & 0x02) ? 1 : 0;
    if (p->bCheck == 1) b->dwFlags |= BCF_CHECK;
    else if (p->bCheck == 2) b->dwFlags |= BCF_CHECK | BCF_CHECK_VARIANT;
    b->bCheckMethod = p->bCheckMethod;
    // For Code 128 the printer length holds the human-readable text length, so the data length
    // comes from the index entry instead.
    b->wDataLength = code == 8 ? e->wValueLength : p->wLength;
    // Module dots to micrometres: 3 dots give 3 * 10000 / 120 = 250.
    b->wNarrowWidth = (WORD)(p->bModule * 10000 / TQ3K_DENSITY);
    // Wide-to-narrow ratio in tenths: wide 7 over module 3 gives 70 / 3 = 23; a module of 0 gives
    // 25 instead of a division.
    b->wRatio = p->bModule ? (WORD)(p->bWide * 10 / p->bModule) : 25;
    // DataBar heights travel unconverted; others go back to 0.1 mm.
    b->wBarHeight = dataBar ? (WORD)p->nBarHeight : (WORD)Dmm(p->nBarHeight);
    const int direction = p->bDirection;
    b->wDirection = p->bDirection;

    int x = Dmm(p->nX), y = Dmm(p->nY);
    int H = dataBar ? Dmm(p->nExtentAcross) : (short)b->wBarHeight;
    // N is the room of the human-readable line when it is above or below the bars: 24 for designer
    // 2 and 3, 28 otherwise, none for DataBar.
    int N = (!dataBar && (b->dwFlags & (BCF_TEXT_BELOW | BCF_TEXT_ABOVE))) ? (code == 2 || code == 3 ? 24 : 28) : 0;
    // Undoes PlaceByDirection: direction 0 with L 1000, y 200, H 100 and N 28 gives 1000 - 200 -
    // 100 - 28 = 672; directions 1 and 3 move x by the extent instead.
    switch (direction) {
    case 0: y = L - y - H - N; break;
    case 1: x = x - H - N; y = L - y; break;
    case 2: y = L - y + H + N; break;
    case 3: x = x + H + N; y = L - y; break;
    default: break;
    }
    b->sX = (short)x;
    b->sY = (short)y;

    // The DataBar module in dots is scaled by 1000 / 120: 3 dots give 25.
    if (code == 14 || (code >= 16 && code <= 19))
        b->sDataBarParam1 = (short)(p->bDataBarModule * 1000 / TQ3K_DENSITY);
    // Codes 16 and 18 always get 22 segments; only 19 takes the count from the printer.
    if (code == 16 || code == 18) b->wDataBarSegments = 22;
    else if (code == 19) b->wDataBarSegments = p->bDataBarSegment;
    b->bDataBarSetting = p->bDataBarSetting;

    short along = Dmm(p->nExtentAlong), across = Dmm(p->nExtentAcross);
    // Turned symbols swap along and across; negative signs mark directions 1 and 2 for height and
    // 2 and 3 for width, which BarcodeFromFmt strips with abs.
    bool turned = direction == 1 || direction == 3;
    b->sWidth = turned ? across : along;
    b->sHeight = turned ? along : across;
    if (direction == 1 || direction == 2) b->sHeight = (short)-b->sHeight;
    if (direction == 2 || direction == 3) b->sWidth = (short)-b->sWidth;
    if (p->bWrap == 1) b->dwFlags |= BCF_DATABAR_WRAP;

    item->wFlags = 0;
    if (p->bPrinted & 1) item->wFlags |= ITEM_FLAG_PRINT;
    // Flag 0x40 marks a check character, but not for GS1 symbols, whose check byte the writer
    // always sets to 1.
    if (p->bCheck && !gs1) item->wFlags |= 0x40;

    DWORD size;
    WORD nibble = 0;
    if (gs1) {
        /* The GS1 value comes back whole, and its parts' Application
         * Identifiers as numbers beside it. */
        const BYTE *gs = body + TQ_BODY_VALUE;
        DWORD have = e->dwBodySize > TQ_BODY_VALUE ? e->dwBodySize - TQ_BODY_VALUE : 0;
        WORD length = 0;
        // The length word is taken only when the body holds a whole Tq5GsStructSt and
        // CheckTqGsStructFnBL accepts it; otherwise length stays 0, no value bytes are copied and
        // no parts are marked.
        if (have >= sizeof(Tq5GsStructSt) && CheckTqGsStructFnBL(gs, have)) memcpy(&length, gs, 2);
        size = FMT_VALUE_AT_CODE + length;
        if (size > roomSize) return Tq3KRefuseFnSW();
        memcpy(room + FMT_VALUE_AT_CODE, gs, length);
        if (length) {
            Tq5GsStructSt head;
            memcpy(&head, gs, sizeof head);
            // Each present part sets bit k of bGs1Parts, and its AI number is read with atoi from
            // the part's offset within the GS1 value.
            for (int k = 0; k < TQGS_PARTS; k++) {
                if (!head.aPart[k].bPresent) continue;
                b->bGs1Parts |= (BYTE)(1 << k);
                b->sGs1Ai[k] = (short)atoi((const char *)gs + head.aPart[k].wOffset);
            }
        }
        // GS1 values always come back as joined values, whatever the printer source.
        item->bKindSrc = ITEM_KIND_BARCODE | ITEM_SRC_JOIN;
    } else {
        WORD designerLength = e->wValueLength;
        size = ValueToFmt(e, body, room, roomSize, &designerLength);
        if (!size) return Tq3KRefuseFnSW();
        item->bKindSrc = (BYTE)(ITEM_KIND_BARCODE | DesignerSource(e->wSource, &nibble));
        item->wFlags |= nibble;
        // A 10-byte fixed value gives size 64 + 10 + 1 = 75, so a 5-byte text lands at 75 and the
        // body ends at 81.
        if (code == 8 && p->bHriOffset) {
            /* Code 128: the human-readable text follows the value. */
            DWORD n = PrinterTextLen(body, e->dwBodySize, p->bHriOffset);
            if (size + n + 1 > roomSize) return Tq3KRefuseFnSW();
            memcpy(room + size, body + p->bHriOffset, n);
            room[size + n] = 0;
            b->at32.wHriOffset = (WORD)size;
            size += n + 1;
        }
    }
    // The value length is the entry's, even where ValueToFmt clipped the copied text.
    item->wValueLength = e->wValueLength;
    item->wBodySize = (WORD)size;
    return 0;
}

/* ---- lines and boxes -------------------------------------------------- */

static short ShapeToFmt(const TqFmtEntrySt *e, const BYTE *head, short L, FmtItemSt *item, BYTE *room)
{
    ShapeItemSt *s = (ShapeItemSt *)room;
    const BYTE code = PKIND_CODE(e->bKind);
    // Byte 1 of every shape head holds the white bit; it gives a white colour, and for filled
    // boxes pattern 1.
    const BYTE white = head[1] & TQ_SHAPE_WHITE;
    const DWORD caption = (e->wSource & PSRC_CAPTION) ? SHF_CAPTION : 0;
    // A printer line becomes a slanted shape under ITEM_KIND_BOX, frames and boxes go under
    // ITEM_KIND_LINE; the other direction picks the printer kind from the shape flags alone, not
    // the item kind.
    if (code == PKIND_CODE(PKIND_LINE)) {
        const TqLineBodySt *p = (const TqLineBodySt *)head;
        s->dwFlags = SHF_SLANTED | caption;
        // Line widths go back through dot2dmm_ru rather than Dmm.
        s->wLineWidth = (WORD)dot2dmm_ru(p->nLineWidth, TQ3K_DENSITY);
        s->sX = Dmm(p->nX1);
        s->sY = (short)(L - Dmm(p->nY1));
        s->sWidth = (short)(Dmm(p->nX2) - Dmm(p->nX1));
        // The height is the difference of the two flipped ends, Dmm(y1) - Dmm(y2), negative when
        // the second end has the larger printer y.
        s->sHeight = (short)((L - Dmm(p->nY2)) - (L - Dmm(p->nY1)));
        item->bKindSrc = ITEM_KIND_BOX;
    } else {
        const TqFrameBodySt *p = (const TqFrameBodySt *)head;
        s->sX = Dmm(p->nX);
        s->sWidth = Dmm(p->nWidth);
        s->sHeight = Dmm(p->nHeight);
        // The designer y is L less the converted y plus height: with L 1000, y 120 and height 60
        // dots, 1000 - 150 = 850.
        s->sY = (short)(L - Dmm(p->nY + p->nHeight));
        if (code == PKIND_CODE(PKIND_FRAME)) {
            s->dwFlags = SHF_BOX | caption;
            s->bPenStyle = p->bPen;
            s->wLineWidth = (WORD)dot2dmm_ru(p->nLineWidth, TQ3K_DENSITY);
            s->wEndAngle = SHAPE_END_ANGLE;
        } else {
            s->dwFlags = SHF_FILLED_BOX | caption;
            s->wLineWidth = 1;
            if (white) s->bPattern = 1;
        }
        item->bKindSrc = ITEM_KIND_LINE;
    }
    s->dwColor = white ? 0xFFFFFF : 0;
    item->wFlags = ITEM_FLAG_PRINT;
    item->wValueLength = 0;
    // Every shape has the same designer body size and no value.
    item->wBodySize = SHAPE_ITEM_SIZE;
    return 0;
}

/* ---- pictures --------------------------------------------------------- */

static short ImageToFmt(const TqFmtEntrySt *e, const BYTE *head, const BYTE *body, short L, FmtItemSt *item, BYTE *room,
                        DWORD roomSize)
{
    const TqImageBodySt *p = (const TqImageBodySt *)head;
    ImageItemSt *m = (ImageItemSt *)room;
    m->sBoxWidth = Dmm(p->nWidth);
    m->sBoxHeight = Dmm(p->nHeight);
    m->wDirection = p->bDirection;
    // Bit 0 of the printer invert byte becomes the invert flag, and IMF_STRETCH is always added.
    m->dwFlags = (DWORD)(p->bInvert & 1) + IMF_STRETCH;
    // The two reserved words pass as width and height without dot conversion.
    m->sWidth = (short)(p->wReserved0);
    m->sHeight = (short)(p->wReserved2);
    int x = Dmm(p->nX), y = Dmm(p->nY), h = m->sBoxHeight;
    // The same placement as barcodes, with the box height as the extent across.
    switch (p->bDirection) {
    case 0: y = L - y - h; break;
    case 1: x = x - h; y = L - y; break;
    case 2: y = L - y + h; break;
    case 3: x = x + h; y = L - y; break;
    default: break;
    }
    m->sX = (short)x;
    m->sY = (short)y;

    item->wFlags = ITEM_FLAG_PRINT;
    DWORD size = IMAGE_ITEM_SIZE;
    switch (e->wSource & PSRC_CLASS_MASK) {
    case PSRC_FIXED: {
        // A fixed picture keeps its file reference up to TQ_REF_SIZE - 1 bytes with a NUL after
        // it.
        DWORD n = PrinterTextLen(body, e->dwBodySize, TQ_BODY_VALUE);
        if (n > TQ_REF_SIZE - 1) n = TQ_REF_SIZE - 1;
        size = IMAGE_AT_PATH + n + 1;
        if (size > roomSize) return Tq3KRefuseFnSW();
        memcpy(room + IMAGE_AT_PATH, body + TQ_BODY_VALUE, n);
        room[IMAGE_AT_PATH + n] = 0;
        item->bKindSrc = ITEM_KIND_IMAGE | ITEM_SRC_FIXED;
        item->wValueLength = (WORD)n;
        break;
    }
    case PSRC_DBCOLUMN: {
        WORD nibble;
        DWORD n = PrinterTextLen(body, e->dwBodySize, TQ_BODY_VALUE);
        if (n > TQ_COLUMN_SIZE - 1) n = TQ_COLUMN_SIZE - 1;
        // Column names get a zeroed 25-byte area whatever their length, and value length 24.
        size = IMAGE_AT_PATH + 24 + 1;
        if (size > roomSize) return Tq3KRefuseFnSW();
        memset(room + IMAGE_AT_PATH, 0, size - IMAGE_AT_PATH);
        memcpy(room + IMAGE_AT_PATH, body + TQ_BODY_VALUE, n);
        item->bKindSrc = (BYTE)(ITEM_KIND_IMAGE | DesignerSource(e->wSource, &nibble));
        item->wFlags |= nibble;
        item->wValueLength = 24;
        break;
    }
    // Other sources carry no path; the body stays IMAGE_ITEM_SIZE.
    default: {
        WORD nibble;
        item->bKindSrc = (BYTE)(ITEM_KIND_IMAGE | DesignerSource(e->wSource, &nibble));
        item->wValueLength = 0;
        break;
    }
    }
    item->wBodySize = (WORD)size;
    return 0;
}

/* ---- QR Code and PDF417 ------------------------------------------------ */

#define QR_JOIN_ITEMS      24
#define QR_SHORT_JOIN_BODY 104  /* printer bodies below this hold one-byte item numbers */
// 64 + 24 * 2 + 24: the value offset, 24 item words and 24 raw bytes.
#define QR_JOIN_DESIGNER   136

static short Code2DToFmt(const TqFmtEntrySt *e, const BYTE *head, const BYTE *body, FmtItemSt *item, BYTE *room,
                         DWORD roomSize)
{
    const bool qr = PKIND_CODE(e->bKind) == PKIND_CODE(PKIND_QR);
    Code2DItemSt *c = (Code2DItemSt *)room;
    // Bit 0 of byte 16 is the printed flag in both heads.
    item->wFlags = (head[16] & 1) ? ITEM_FLAG_PRINT : 0;
    // Byte 1 holds the module in dots: 4 dots give 333 micrometres.
    c->wCellWidth = (WORD)(head[1] * 10000 / TQ3K_DENSITY);
    if (qr) {
        const TqQrBodySt *p = (const TqQrBodySt *)head;
        c->bErrorLevel = p->bEcc & 3;
        // Check setting 1 sets flag 0x01, setting 2 sets 0x11.
        BYTE check = head[6] & 3;
        if (check == 1) c->dwFlags |= 0x01;
        else if (check == 2) c->dwFlags |= 0x11;
        if (p->bOptions & 1) c->dwFlags |= C2F_TRIM;
        /* A module of 0 dots gives ratio 0. */
        c->wModuleRatio = p->bModule ? (WORD)(p->bRatio * 10 / p->bModule) : 0;
        c->wRowHeight = (WORD)Dmm(p->nHeight);
        c->sX = Dmm(p->nX);
        c->sY = Dmm(p->nY);
        c->sWidth = Dmm(p->nWidth);
        c->sHeight = Dmm(p->nHeightDots);
        c->wDataLength = p->wLength;
        c->wDirection = p->bDirection & 3;
    } else {
        const TqPdf417BodySt *p = (const TqPdf417BodySt *)head;
        const BYTE opt = p->bOptions;
        if (opt & 0x01) {
            // With option bit 0 the row height is the factor times the cell width, e.g. 4 * 250 =
            // 1000; without it the factor is 3.
            c->wRowHeight = (WORD)(p->bRowFactor * c->wCellWidth);
            c->bPdfOptions |= 0x10;
            c->pdf.bAspectRatio = p->bRowFactor;
        } else {
            c->wRowHeight = (WORD)(3 * c->wCellWidth);
            c->pdf.bAspectRatio = 3;
        }
        if (opt & 0x10) c->bPdfOptions |= 0x04;
        c->sX = Dmm(p->nX);
        c->sY = Dmm(p->nY);
        c->wDataLength = p->wLength;
        c->wDirection = p->bDirection & 3;
        // Each setting is taken only when its option bit is set, the same bits Code2DFromFmt
        // builds from non-zero settings.
        c->pdf.bPdfValue33 = (opt & 0x02) ? p->bSetting33 : 0;
        c->pdf.bPdfValue34 = (opt & 0x04) ? p->bSetting34 : 0;
        c->bErrorLevel = (opt & 0x08) ? p->bEcc : 0;
        // The row count travels in wModuleRatio.
        c->wModuleRatio = p->wRows;
    }

    const BYTE kind = qr ? ITEM_KIND_QR : ITEM_KIND_PDF417;
    DWORD size;
    WORD nibble = 0;
    if ((e->wSource & PSRC_CLASS_MASK) == PSRC_JOIN) {
        if (qr) {
            size = QR_JOIN_DESIGNER;
            if (size > roomSize) return Tq3KRefuseFnSW();
            // Clears the 24 item words and 24 raw bytes, 72 bytes in all.
            memset(room + FMT_VALUE_AT_CODE, 0, 72);
            WORD *numbers = (WORD *)(room + FMT_VALUE_AT_CODE);
            BYTE *raw = room + FMT_VALUE_AT_CODE + QR_JOIN_ITEMS * 2;
            // Older bodies hold one byte per number from 32 and the raw bytes from 56; bytes past
            // the body read 0.
            if (e->dwBodySize < QR_SHORT_JOIN_BODY) {
                /* An older body: one byte for each item number. */
                for (int k = 0; k < QR_JOIN_ITEMS; k++) {
                    DWORD at = TQ_BODY_VALUE + k, rawAt = 56 + k;
                    numbers[k] = at < e->dwBodySize ? body[at] : 0;
                    raw[k] = rawAt < e->dwBodySize ? body[rawAt] : 0;
                }
            } else {
                // Newer bodies: 24 words at 32, then 24 raw bytes at 80, the 104-byte layout that
                // Code2DFromFmt writes.
                PrinterRead(body, e->dwBodySize, TQ_BODY_VALUE, (BYTE *)numbers, QR_JOIN_ITEMS * 2);
                PrinterRead(body, e->dwBodySize, TQ_BODY_VALUE + QR_JOIN_ITEMS * 2, raw, QR_JOIN_ITEMS);
            }
        } else {
            size = FMT_VALUE_AT_CODE + TQ_JOIN_ITEMS * 2;
            if (size > roomSize) return Tq3KRefuseFnSW();
            PrinterRead(body, e->dwBodySize, TQ_BODY_VALUE, room + FMT_VALUE_AT_CODE, TQ_JOIN_ITEMS * 2);
            BYTE flags[6];
            PrinterRead(body, e->dwBodySize, TQ_BODY_VALUE + TQ_JOIN_ITEMS * 2, flags, sizeof flags);
            // Six flag bytes pack two to a byte, low nibble first, the reverse of JoinRawNibbles:
            // flags 1 and 2 give 0x21, and the shift into a BYTE drops the high bits of the odd
            // flag.
            for (int j = 0; j < 3; j++)
                c->bJoinRaw[j] = (BYTE)((flags[2 * j] & 0x0F) | (flags[2 * j + 1] << 4));
        }
        item->bKindSrc = kind | ITEM_SRC_JOIN;
    } else {
        WORD designerLength = e->wValueLength;
        size = ValueToFmt(e, body, room, roomSize, &designerLength);
        if (!size) return Tq3KRefuseFnSW();
        // Printer values keep the printer's length; other sources take the length of the text
        // copied.
        if ((e->wSource & PSRC_CLASS_MASK) != PSRC_PRINTER) c->wDataLength = designerLength;
        item->bKindSrc = (BYTE)(kind | DesignerSource(e->wSource, &nibble));
        item->wFlags |= nibble;
    }
    if (qr && (c->dwFlags & C2F_CHECK)) item->wFlags |= 0x40;
    // PDF417 bodies are marked as having come from the printer.
    if (!qr) c->bSymbology = C2_SYMBOL_PDF_FROM_PRINTER;
    // The item value length follows the symbol's data length.
    item->wValueLength = c->wDataLength;
    item->wBodySize = (WORD)size;
    return 0;
}

short Tq3KGraphicToFmtFnSW(const TqFmtEntrySt *entry, const BYTE *body, short labelLength,
                           FmtItemSt *item, BYTE *room, DWORD roomSize)
{
    BYTE code = PKIND_CODE(entry->bKind);
    /* The fixed fields lie in the first 32 bytes; a shorter body reads as
     * zeros past its end. */
    BYTE head[TQ_BODY_VALUE];
    // Every converter reads fixed fields from this zero-padded copy, so a short body never reads
    // past its end.
    PrinterRead(body, entry->dwBodySize, 0, head, sizeof head);
    // Pictures clear IMAGE_ITEM_SIZE, all other kinds CODE2D_ITEM_SIZE, before any field is set; a
    // smaller room is refused.
    DWORD cleared = code == PKIND_CODE(PKIND_IMAGE) ? IMAGE_ITEM_SIZE : CODE2D_ITEM_SIZE;
    if (roomSize < cleared) return Tq3KRefuseFnSW();
    memset(room, 0, cleared);
    // An unknown kind is refused with the item left blank.
    item->bKindSrc = 0;
    item->wFlags = 0;
    item->wValueLength = 0;
    item->wBodySize = 0;
    switch (code) {
    case PKIND_CODE(PKIND_BARCODE): return BarcodeToFmt(entry, head, body, labelLength, item, room, roomSize);
    case PKIND_CODE(PKIND_FRAME):
    case PKIND_CODE(PKIND_BOX):
    case PKIND_CODE(PKIND_LINE):    return ShapeToFmt(entry, head, labelLength, item, room);
    case PKIND_CODE(PKIND_IMAGE):   return ImageToFmt(entry, head, body, labelLength, item, room, roomSize);
    case PKIND_CODE(PKIND_QR):
    case PKIND_CODE(PKIND_PDF417):  return Code2DToFmt(entry, head, body, item, room, roomSize);
    default:                        return Tq3KRefuseFnSW();
    }
}
