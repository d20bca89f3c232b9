/* Graphic items of the TQ3K form, designer to printer: barcodes, lines and
 * boxes, pictures, QR Codes and PDF417 symbols. Positions go to dots at 120
 * dots per 10 mm, with y counted from the far end of the label. */
#include "tq3kbody.h"
#include "tqlib.h"
#include <stdlib.h>
#include <string.h>

// The designer's 0.1 mm to dots at 120 dots per 10 mm, so 100 becomes 120; the int is cut to short
// first.
static short Dots(int v) { return dmm2dot((short)v, TQ3K_DENSITY); }

/* Module width in dots of a width in micrometres. */
static DWORD ModuleDots(DWORD micrometres) { return (micrometres * TQ3K_DENSITY + 9999) / 10000; }

/* ---- barcodes -------------------------------------------------------- */

#define HRI_HEIGHT        28   /* 0.1 mm under the bars */
#define HRI_HEIGHT_EAN    24   /* EAN-8 and EAN-13 */

// One row of the symbology table: designer number, printer code and the DataBar variant byte.
struct SymbologySt {
    BYTE designer, printer, variant;
};

// Designer numbers missing here (6, 7, 10, 11, 14 and above 19) have no printer code and leave an
// empty entry.
static const SymbologySt s_symbologies[] = {
    {0, TQSYM_CODE39, 0},   {1, TQSYM_ITF, 0},      {2, TQSYM_EAN8, 0},
    {3, TQSYM_EAN13, 0},    {4, TQSYM_UPCA, 0},     {5, TQSYM_NW7, 0},
    {8, TQSYM_CODE128, 0},  {9, TQSYM_MATRIX25, 0}, {12, TQSYM_GS1_128, 0},
    {13, TQSYM_UPCE, 0},    {15, TQSYM_DATABAR, 0}, {16, TQSYM_DATABAR, 1},
    {17, TQSYM_DATABAR, 2}, {18, TQSYM_DATABAR, 3}, {19, TQSYM_DATABAR_EXP, 0},
};

static const SymbologySt *FindSymbology(BYTE designer)
{
    // Linear search; the first match wins, NULL when none.
    for (const SymbologySt &s : s_symbologies)
        if (s.designer == designer) return &s;
    return NULL;
}

static bool IsDataBarCode(BYTE designer) { return designer >= 14 && designer <= 19; }

// Turns a designer corner into a printer position with y from the far end, T being the extent
// across: direction 0 with L 1200, y 240 and T 150 gives 810; direction 1 moves x by +T, 3 by -T;
// other values leave x and y as they are.
static void PlaceByDirection(int direction, int L, int T, int *x, int *y)
{
    switch (direction) {
    case 0: *y = L - T - *y; break;
    case 1: *x = *x + T; *y = L - *y; break;
    case 2: *y = L + T - *y; break;
    case 3: *x = *x - T; *y = L - *y; break;
    default: break;
    }
}

static short BarcodeFromFmt(const FmtItemSt *item, const FmtBodyViewSt *body, short labelLength,
                            BYTE *room, DWORD roomSize, Tq3KItemOutSt *out)
{
    BarcodeItemSt b;
    // Read through the padded copy, so fields past a short body are 0.
    FmtBodyReadFnV(body, 0, &b, sizeof b);
    const SymbologySt *sym = FindSymbology(b.bBarcodeType);
    if (!sym) {
        /* A symbology the printers do not know leaves an empty entry. */
        out->bKind = PKIND_NONE;
        // Printer-source items keep TQ3K_NONE_PRINTER_SOURCE even when empty.
        out->wSource = (item->bKindSrc & ITEM_SRC_MASK) == ITEM_SRC_PRINTER ? TQ3K_NONE_PRINTER_SOURCE : 0;
        out->wValueLength = 0;
        out->dwUsed = 0;
        return 0;
    }
    const BYTE code = b.bBarcodeType;
    const bool dataBar = IsDataBarCode(code);
    const bool gs1 = dataBar || sym->printer == TQSYM_GS1_128;
    TqBarcodeBodySt *p = (TqBarcodeBodySt *)room;

    p->bSymbology = sym->printer;
    p->bDataBarVariant = sym->variant;
    // HRI from flag bits 1 and 2, the reverse of BarcodeToFmt.
    p->bHri = (BYTE)((b.dwFlags >> 1) & 3);
    p->bOptions = (BYTE)(((b.dwFlags & BCF_TRIM) ? 0x01 : 0) | (b.at32.wHriOffset ? 0x02 : 0));
    p->bCheckMethod = b.bCheckMethod & BC_CHECK_METHOD_MASK;
    // Check 2 for the variant, 1 otherwise; without BCF_CHECK the byte stays 0 from the zeroed
    // room.
    if (b.dwFlags & BCF_CHECK) p->bCheck = (b.dwFlags & BCF_CHECK_VARIANT) ? 2 : 1;

    /* The human-readable text of Code 128 lies in the body at the offset
     * that offset 32 holds (0: none). */
    DWORD hriAt = code == 8 ? b.at32.wHriOffset : 0;
    // The text runs to its NUL or the end of the body.
    DWORD hriLength = hriAt ? FmtBodyTextLenFnDW(body, hriAt) : 0;
    // Code 128 sends the text length as its length; BarcodeToFmt takes the data length back from
    // the index entry.
    p->wLength = code == 8 ? (WORD)hriLength : b.wDataLength;

    DWORD module = ModuleDots(b.wNarrowWidth);
    // Wide bar in dots from the ratio in tenths, rounded: ratio 25 and module 3 give (75 + 5) / 10
    // = 8; either past 255 is refused.
    DWORD wide = (b.wRatio * module + 5) / 10;
    if (module > 0xFF || wide > 0xFF) return Tq3KRefuseFnSW();
    p->bModule = (BYTE)module;
    p->bWide = (BYTE)wide;

    // DataBar heights are stored as they are, others in dots.
    p->nBarHeight = dataBar ? (short)b.wBarHeight : Dots(b.wBarHeight);
    const int direction = (BYTE)b.wDirection;
    p->bDirection = (BYTE)direction;
    int x = Dots(b.sX), y = Dots(b.sY);

    if (code == 14 || (code >= 16 && code <= 19)) {
        // A value of 25 gives 24.95 * 0.12 = 2.99, cut to 2 and then raised to the module, so the
        // result never falls below the normal module.
        int m = (int)((b.sDataBarParam1 - 0.05) * TQ3K_DENSITY * 0.001);
        if (m < (int)module) m = (int)module;
        if (m > 0xFF) return Tq3KRefuseFnSW();
        p->bDataBarModule = (BYTE)m;
    }
    // Segment byte: 1 for 15, 22 for 16 and 18, 0 for 17, the designer's count for 19.
    switch (code) {
    case 15: p->bDataBarSegment = 1; break;
    case 16:
    case 18: p->bDataBarSegment = 22; break;
    case 17: p->bDataBarSegment = 0; break;
    case 19: p->bDataBarSegment = (BYTE)b.wDataBarSegments; break;
    default: break;
    }

    if (direction >= 0 && direction <= 3) {
        // Designer extents may be negative for turned symbols; abs removes the sign and directions
        // 1 and 3 swap them, while other directions leave both extents 0.
        short w = Dots(abs(b.sWidth)), h = Dots(abs(b.sHeight));
        bool upright = direction == 0 || direction == 2;
        p->nExtentAlong = upright ? w : h;
        p->nExtentAcross = upright ? h : w;
    }
    int L = Dots(labelLength);
    int T = dataBar ? p->nExtentAcross : p->nBarHeight;
    // D, the text room in dots, is added only when text is above or below non-DataBar bars;
    // DataBar uses the extent across as T instead of the bar height.
    int D = (!dataBar && (b.dwFlags & (BCF_TEXT_BELOW | BCF_TEXT_ABOVE)))
                ? Dots(code == 2 || code == 3 ? HRI_HEIGHT_EAN : HRI_HEIGHT)
                : 0;
    PlaceByDirection(direction, L, T + D, &x, &y);
    p->nX = (short)x;
    p->nY = (short)y;

    BYTE kind = PKIND_BARCODE;
    // Printed items set the body byte and the print bit of the kind.
    if (item->wFlags & ITEM_FLAG_PRINT) {
        p->bPrinted = 1;
        kind |= PKIND_PRINT;
    }
    p->bDataBarSetting = b.bDataBarSetting;
    if (b.dwFlags & BCF_DATABAR_WRAP) p->bWrap = 1;

    out->bKind = kind;
    out->wValueLength = item->wValueLength;
    if (gs1) {
        /* The GS1 value travels whole, its length word included. */
        if (body->dwSize <= FMT_VALUE_AT_CODE ||
            !CheckTqGsStructFnBL(body->pCopy + FMT_VALUE_AT_CODE, body->dwSize - FMT_VALUE_AT_CODE))
            return Tq3KRefuseFnSW();
        WORD length = *(const WORD *)(body->pCopy + FMT_VALUE_AT_CODE);
        if ((DWORD)TQ_BODY_VALUE + length > roomSize) return Tq3KRefuseFnSW();
        memcpy(room + TQ_BODY_VALUE, body->pCopy + FMT_VALUE_AT_CODE, length);
        // GS1 symbols always send check 1, add the GS1 option bits of the check method to the HRI
        // byte and go as joined values.
        p->bCheck = 1;
        p->bHri |= b.bCheckMethod & BC_GS1_OPTION_MASK;
        out->wSource = PSRC_JOIN;
        out->dwUsed = TQ_BODY_VALUE + length;
        return 0;
    }

    // A negative source sends the entry with source 0 and no body bytes, though the head fields
    // are already in the room.
    int source = Tq3KValueSourceFnI(item);
    if (source < 0) {
        out->wSource = 0;
        out->dwUsed = 0;
        return 0;
    }
    out->wSource = (WORD)source;
    DWORD end = TQ_BODY_VALUE;
    switch (source & PSRC_CLASS_MASK) {
    case PSRC_FIXED:
        // The room must take the value and one more byte, still 0 from the zeroed room and counted
        // only when Code 128 text follows: 10 bytes give end 42, or 43 with text.
        if ((DWORD)TQ_BODY_VALUE + item->wValueLength + 1 > roomSize) return Tq3KRefuseFnSW();
        FmtBodyReadFnV(body, FMT_VALUE_AT_CODE, room + TQ_BODY_VALUE, item->wValueLength);
        /* A NUL parts the value from a following Code 128 text. */
        end = TQ_BODY_VALUE + item->wValueLength + (hriAt ? 1 : 0);
        break;
    case PSRC_DBCOLUMN:
        // The helper's failure is returned as it is.
        if (Tq3KCopyColumnFnSW(body, FMT_VALUE_AT_CODE, room + TQ_BODY_VALUE) != 0) return -1;
        end = TQ_BODY_VALUE + TQ_COLUMN_SIZE;
        break;
    case PSRC_JOIN:
        FmtBodyReadFnV(body, FMT_VALUE_AT_CODE, room + TQ_BODY_VALUE, TQ_JOIN_ITEMS * 2);
        end = TQ_BODY_VALUE + TQ_JOIN_ITEMS * 2;
        break;
    default:
        break;
    }
    if (code == 8 && hriAt) {
        /* Code 128 carries its human-readable text after the value, found
         * through the offset in byte 28. Behind fixed data the body ends
         * with the text (33 + data + text bytes before rounding): its NUL
         * is the padding's, or the end of the body ends it. */
        if (end > 0xFF || end + hriLength + 1 > roomSize) return Tq3KRefuseFnSW();
        p->bHriOffset = (BYTE)end;
        FmtBodyReadFnV(body, hriAt, room + end, hriLength);
        end += hriLength + ((source & PSRC_CLASS_MASK) == PSRC_FIXED ? 0 : 1);
    }
    out->dwUsed = end;
    return 0;
}

/* ---- lines and boxes -------------------------------------------------- */

static short ShapeFromFmt(const FmtBodyViewSt *body, short labelLength, BYTE *room, Tq3KItemOutSt *out)
{
    ShapeItemSt s;
    FmtBodyReadFnV(body, 0, &s, sizeof s);
    const int L = Dots(labelLength);
    // Only exactly 0xFFFFFF sets the white byte; any other colour leaves it 0.
    const BYTE white = s.dwColor == 0xFFFFFF ? TQ_SHAPE_WHITE : 0;
    const WORD caption = (s.dwFlags & SHF_CAPTION) ? PSRC_CAPTION : 0;
    switch (s.dwFlags & SHF_KIND_MASK) {
    case SHF_SLANTED: {
        TqLineBodySt *p = (TqLineBodySt *)room;
        p->bWhite = white;
        p->nX1 = Dots(s.sX);
        // Both ends are flipped; the second end is the start plus the signed size.
        p->nY1 = (short)(L - Dots(s.sY));
        p->nX2 = Dots(s.sX + s.sWidth);
        p->nY2 = (short)(L - Dots(s.sY + s.sHeight));
        p->nLineWidth = Dots(s.wLineWidth);
        out->bKind = PKIND_LINE;
        out->wSource = caption;
        break;
    }
    default: {
        int x, width;
        // A negative width starts the box at sX + sWidth, held at 0: sX 100 and width -30 give a
        // left edge of 70 and width 30 before conversion.
        if (s.sWidth < 0) {
            int left = s.sX + s.sWidth;
            x = Dots(left > 0 ? left : 0);
            width = Dots(-s.sWidth);
        } else {
            x = Dots(s.sX);
            width = Dots(s.sWidth);
        }
        int height = Dots(abs(s.sHeight));
        // With L 1200, Dots(sY) 120 and height 60 dots, y is 1020 for a positive height and 1080
        // for a negative one.
        int y = s.sHeight >= 0 ? L - Dots(s.sY) - height : L - Dots(s.sY);
        /* Frames and boxes share the places of x, y, width and height. */
        TqFrameBodySt *p = (TqFrameBodySt *)room;
        p->bWhite = white;
        p->nX = (short)x;
        p->nY = (short)y;
        p->nWidth = (short)width;
        p->nHeight = (short)height;
        // Filled boxes take PKIND_BOX with source 0, dropping the caption bit; frames keep it and
        // add pen and line width.
        if ((s.dwFlags & SHF_KIND_MASK) == SHF_FILLED_BOX) {
            out->bKind = PKIND_BOX;
            out->wSource = 0;
        } else {
            p->bPen = s.bPenStyle;
            p->nLineWidth = Dots(s.wLineWidth);
            out->bKind = PKIND_FRAME;
            out->wSource = caption;
        }
        break;
    }
    }
    out->wValueLength = 0;
    // Lines report the frame body size too.
    out->dwUsed = sizeof(TqFrameBodySt);
    return 0;
}

/* ---- pictures --------------------------------------------------------- */

static short ImageFromFmt(const FmtItemSt *item, const FmtBodyViewSt *body, short labelLength,
                          BYTE *room, Tq3KItemOutSt *out)
{
    ImageItemSt m;
    FmtBodyReadFnV(body, 0, &m, sizeof m);
    TqImageBodySt *p = (TqImageBodySt *)room;
    const int direction = (BYTE)m.wDirection;
    const int L = Dots(labelLength);
    p->nWidth = Dots(m.sBoxWidth);
    p->nHeight = Dots(m.sBoxHeight);
    p->bDirection = (BYTE)direction;
    // Only the designer invert bit reaches the printer byte.
    p->bInvert = (BYTE)(m.dwFlags & IMF_INVERT);
    int x = Dots(m.sX), y = Dots(m.sY);
    // Placed like barcodes, with the box height as the extent across.
    PlaceByDirection(direction, L, p->nHeight, &x, &y);
    p->nX = (short)x;
    p->nY = (short)y;

    out->bKind = PKIND_IMAGE;
    // Pictures always send TQ_IMAGE_VALUE_LENGTH, even without a source.
    out->wValueLength = TQ_IMAGE_VALUE_LENGTH;
    int source = Tq3KValueSourceFnI(item);
    if (source < 0) {
        out->wSource = 0;
        out->dwUsed = 0;
        return 0;
    }
    out->wSource = (WORD)source;
    out->dwUsed = TQ_BODY_VALUE;
    switch (source & PSRC_CLASS_MASK) {
    case PSRC_FIXED:
        // Fixed pictures send a TQ_REF_SIZE-byte reference made by Tq3KFileRefFnSW from the path
        // at IMAGE_AT_PATH with ".BMP"; its failure returns -1.
        if (Tq3KFileRefFnSW(body, IMAGE_AT_PATH, ".BMP", (char *)room + TQ_BODY_VALUE) != 0) return -1;
        out->dwUsed = TQ_BODY_VALUE + TQ_REF_SIZE;
        break;
    case PSRC_DBCOLUMN:
        if (Tq3KCopyColumnFnSW(body, IMAGE_AT_PATH, room + TQ_BODY_VALUE) != 0) return -1;
        out->dwUsed = TQ_BODY_VALUE + TQ_COLUMN_SIZE;
        break;
    default:
        break;
    }
    return 0;
}

/* ---- QR Code and PDF417 ------------------------------------------------ */

#define QR_JOIN_ITEMS      24
#define QR_JOIN_SIZE       104   /* body size of a joined QR value */
#define QR_LONG_JOIN_BODY  135   /* designer bodies above this hold 24 joined items */
#define PDF_JOIN_SIZE      50

/* The six raw-part flags of a designer join (two a byte from body byte 54)
 * as one byte each: low nibble first. */
static void JoinRawNibbles(const Code2DItemSt &c, BYTE out[6])
{
    for (int j = 0; j < 3; j++) {
        out[2 * j] = c.bJoinRaw[j] & 0x0F;
        out[2 * j + 1] = (BYTE)(c.bJoinRaw[j] >> 4);
    }
}

static short Code2DFromFmt(const FmtItemSt *item, const FmtBodyViewSt *body, BYTE *room,
                           DWORD roomSize, Tq3KItemOutSt *out)
{
    Code2DItemSt c;
    FmtBodyReadFnV(body, 0, &c, sizeof c);
    const bool qr = (item->bKindSrc & ITEM_KIND_MASK) == ITEM_KIND_QR;
    const bool printed = (item->wFlags & ITEM_FLAG_PRINT) != 0;
    DWORD module = ModuleDots(c.wCellWidth);
    if (module > 0xFF) return Tq3KRefuseFnSW();

    if (qr) {
        TqQrBodySt *p = (TqQrBodySt *)room;
        // Ratio in tenths back to dots: 30 with module 3 gives 9; past 255 is refused.
        DWORD ratio = c.wModuleRatio * module / 10;
        if (ratio > 0xFF) return Tq3KRefuseFnSW();
        p->bMark = TQ_QR_MARK;
        p->bModule = (BYTE)module;
        p->bRatio = (BYTE)ratio;
        p->bDirection = (BYTE)c.wDirection;
        p->nHeight = Dots(c.wRowHeight);
        p->nX = Dots(c.sX);
        p->nY = Dots(c.sY);
        p->wLength = c.wDataLength;
        p->bEcc = c.bErrorLevel & 3;
        p->bOptions = (c.dwFlags & C2F_TRIM) ? 1 : 0;
        p->bPrinted = printed ? 1 : 0;
        p->nWidth = Dots(c.sWidth);
        p->nHeightDots = Dots(c.sHeight);
        out->bKind = (BYTE)(PKIND_QR | (printed ? PKIND_PRINT : 0));
    } else {
        TqPdf417BodySt *p = (TqPdf417BodySt *)room;
        const BYTE opt = c.bPdfOptions;
        p->bModule = (BYTE)module;
        // The row factor is the designer's only with option 0x10, otherwise 3.
        p->bRowFactor = (opt & 0x10) ? c.pdf.bAspectRatio : 3;
        p->bDirection = (BYTE)c.wDirection;
        p->wRows = c.wModuleRatio;
        p->bSetting33 = c.pdf.bPdfValue33;
        p->bSetting34 = c.pdf.bPdfValue34;
        p->nX = Dots(c.sX);
        p->nY = Dots(c.sY);
        p->wLength = c.wDataLength;
        // Option bits: 0x01 for a row factor of its own, 0x02 and 0x04 for non-zero settings, 0x08
        // for an error level, 0x10 from designer option 0x04; Code2DToFmt reads them back.
        p->bOptions = (BYTE)(((opt & 0x10) ? 0x01 : 0) | (c.pdf.bPdfValue33 ? 0x02 : 0) |
                             (c.pdf.bPdfValue34 ? 0x04 : 0) | (c.bErrorLevel ? 0x08 : 0) |
                             ((opt & 0x04) ? 0x10 : 0));
        p->bEcc = c.bErrorLevel;
        p->bPrinted = printed ? 1 : 0;
        out->bKind = (BYTE)(PKIND_PDF417 | (printed ? PKIND_PRINT : 0));
        /* The designer keeps only the one option bit once the symbol has
         * gone to the printer. */
        if (body->pOrig && body->dwSize > offsetof(Code2DItemSt, bPdfOptions))
            body->pOrig[offsetof(Code2DItemSt, bPdfOptions)] &= 0x04;
    }

    out->wValueLength = item->wValueLength;
    int source = Tq3KValueSourceFnI(item);
    if (source < 0) {
        out->wSource = 0;
        out->dwUsed = 0;
        return 0;
    }
    out->wSource = (WORD)source;
    out->dwUsed = TQ_BODY_VALUE;
    BYTE nibbles[6];
    switch (source & PSRC_CLASS_MASK) {
    case PSRC_FIXED:
        // Fixed values go without a terminating NUL.
        if ((DWORD)TQ_BODY_VALUE + item->wValueLength > roomSize) return Tq3KRefuseFnSW();
        FmtBodyReadFnV(body, FMT_VALUE_AT_CODE, room + TQ_BODY_VALUE, item->wValueLength);
        out->dwUsed = TQ_BODY_VALUE + item->wValueLength;
        break;
    case PSRC_DBCOLUMN:
        if (Tq3KCopyColumnFnSW(body, FMT_VALUE_AT_CODE, room + TQ_BODY_VALUE) != 0) return -1;
        out->dwUsed = TQ_BODY_VALUE + TQ_COLUMN_SIZE;
        break;
    case PSRC_JOIN:
        JoinRawNibbles(c, nibbles);
        // Designer QR bodies longer than 135 bytes, such as the 136 that Code2DToFmt builds, hold
        // 24 words and 24 raw bytes copied straight to 32 and 80.
        if (qr && item->wBodySize > QR_LONG_JOIN_BODY) {
            FmtBodyReadFnV(body, FMT_VALUE_AT_CODE, room + TQ_BODY_VALUE, QR_JOIN_ITEMS * 2);
            FmtBodyReadFnV(body, FMT_VALUE_AT_CODE + QR_JOIN_ITEMS * 2,
                           room + TQ_BODY_VALUE + QR_JOIN_ITEMS * 2, QR_JOIN_ITEMS);
        } else {
            FmtBodyReadFnV(body, FMT_VALUE_AT_CODE, room + TQ_BODY_VALUE, TQ_JOIN_ITEMS * 2);
            /* QR: the flags follow the 24 item places; PDF417: they share
             * bytes 44 to 49 with whatever the value left there. */
            BYTE *flags = room + (qr ? TQ_BODY_VALUE + QR_JOIN_ITEMS * 2 : TQ_BODY_VALUE + TQ_JOIN_ITEMS * 2);
            // Shorter bodies get only the TQ_JOIN_ITEMS words, with the six raw nibbles ORed into
            // the flag bytes.
            for (int j = 0; j < 6; j++) flags[j] |= nibbles[j];
        }
        // Joined bodies are 104 bytes for QR, 50 for PDF417.
        out->dwUsed = qr ? QR_JOIN_SIZE : PDF_JOIN_SIZE;
        break;
    default:
        break;
    }
    return 0;
}

short Tq3KGraphicFromFmtFnSW(const FmtItemSt *item, const FmtBodyViewSt *body, short labelLength,
                             BYTE *room, DWORD roomSize, Tq3KItemOutSt *out)
{
    // The output starts zeroed, so a refused or empty item leaves no kind or size.
    memset(out, 0, sizeof *out);
    switch (item->bKindSrc & ITEM_KIND_MASK) {
    case ITEM_KIND_BARCODE: return BarcodeFromFmt(item, body, labelLength, room, roomSize, out);
    // Lines and boxes share ShapeFromFmt, where the shape flags alone decide the printer kind.
    case ITEM_KIND_LINE:
    case ITEM_KIND_BOX:     return ShapeFromFmt(body, labelLength, room, out);
    case ITEM_KIND_IMAGE:   return ImageFromFmt(item, body, labelLength, room, out);
    case ITEM_KIND_QR:
    case ITEM_KIND_PDF417:  return Code2DFromFmt(item, body, room, roomSize, out);
    default:                return Tq3KRefuseFnSW();
    }
}
