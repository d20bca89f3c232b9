// Font conversions of text items of the TQ3K and TQ7K families, which also
// carry a line pitch, the size of the whole text block, a vertical flag and
// a layout word whose block mode changes the anchor. The two families share
// every body.
#include "fontint.h"
#include "tqfmt.h"
#include <stdlib.h>
#include <string.h>

namespace {

const BYTE kPrtVertical = 0x02;   // TqTextHeadSt.bOptions: vertical kanji, fixed roman cells

// The top two bits of the layout word. The conversions below treat modes 1 and 2 apart from the
// rest.
int BlockMode(const TqTextHeadSt *p)
{
    return p->wLayout >> 14;
}

// Kanji numbers of the printers and of the catalogue (types 8, 9).
BYTE KanjiNumberToCatalogue(BYTE n)
{
    // Printer numbers 0-4 become 2-6, 5-12 become 10-17, and 20-22 become 7-9; 23 and 24 become 0
    // and 1. Any other number is kept.
    if (n <= 4) return (BYTE)(n + 2);
    if (n >= 5 && n <= 12) return (BYTE)(n + 5);
    if (n >= 20 && n <= 22) return (BYTE)(n - 13);
    if (n == 23) return 0;
    if (n == 24) return 1;
    return n;
}

BYTE KanjiNumberToPrinter(BYTE n)
{
    // Undoes KanjiNumberToCatalogue for printer numbers 0-12 and 20-24; for example, catalogue 8
    // gives printer 21.
    if (n >= 2 && n <= 6) return (BYTE)(n - 2);
    if (n >= 10 && n <= 17) return (BYTE)(n - 5);
    if (n >= 7 && n <= 9) return (BYTE)(n + 13);
    if (n == 0) return 23;
    if (n == 1) return 24;
    return n;
}



// Fills the PC item from a printer roman item. Face and size come from the font number, and
// positions and pitches become dmm at the given density. The anchor is then moved by block mode
// and direction.
BOOL RomanToPC(TqTextHeadSt *p, TextItemSt *pc, BYTE sizeKind, const FmtHeaderSt *header, WORD type, WORD density)
{
    // L is 0 when there is no header. D uses 1 in place of a zero density, so the division below
    // never divides by zero.
    int L = header ? header->wLabelLength : 0, D = density ? density : 1;
    short r = (short)density;
    char name[TQFONT_NAME_SIZE] = {};
    short size = 0;
    TransTQFontFnB(p->bFont, name, &size, nullptr, FALSE, type);
    SetFaceName(pc, name);
    pc->wSize = (WORD)size;
    pc->wWidthPercent = p->wCharWidth;
    pc->wHeightPercent = p->wCharHeight;
    pc->sX = dot2dmm(p->nX, r);
    pc->sY = dot2dmm(p->nY, r);
    pc->sCharPitch = dot2dmm(p->nCharPitch, r);
    pc->sLinePitch = dot2dmm(p->nLinePitch, r);
    pc->wLength = p->wLength;

    // The measured size is written back into the printer item p. If the conversion font cannot be
    // opened, both values stay as they were.
    if (p->nBlockWidth == 0 || p->nBlockHeight == 0) {
        // The printer item names no block: measure it in the conversion font.
        if (OpenConversionRomanFont(pc, type, FALSE) == 0) {
            // Fixed cells are used when the printer's vertical option bit is set. The low word is
            // the width and the high word the height, unless pc's direction is odd, when they
            // swap.
            DWORD block = RomanTextBlockSize(pc, (p->bOptions & kPrtVertical) != 0);
            p->nBlockWidth = (short)LOWORD(block);
            p->nBlockHeight = (short)HIWORD(block);
        }
        // No font file stays open past the item that measured.
        CloseConversionRomanHandle();
    }
    short wb = dot2dmm(p->nBlockWidth, r), hb = dot2dmm(p->nBlockHeight, r);
    pc->sWidth = wb;
    pc->sHeight = hb;

    int B = BlockMode(p);
    int dir = pc->wDirection & 3;
    // Mode 1 counts as a block only when the text runs over more than one line.
    bool multi = B == 1 && pc->wCharsPerLine < pc->wLength;
    if (multi || B == 2) {
        switch (dir) {
        // The y axis is flipped against the label length. For example, L = 500, y = 100 and a
        // block height of 50 give 350.
        case 0: pc->sY = (short)(L - pc->sY - hb); break;
        case 1:
            pc->sY = (short)(L - pc->sY);
            // x is taken from the printer's dots minus the block's width (for several lines) or
            // its height, scaled by 100 / D.
            pc->sX = (short)RoundConv((p->nX - (multi ? p->nBlockWidth : p->nBlockHeight)) * 100.0 / D);
            break;
        case 2: pc->sY = (short)(multi ? L - pc->sY - hb : L - pc->sY + hb); break;
        case 3:
            pc->sY = (short)(L - pc->sY);
            pc->sX = (short)(multi ? pc->sX - wb : pc->sX + hb);
            break;
        }
        return TRUE;
    }
    // A single-line item is anchored at its cell height, scaled by the height percent, through
    // RomanToPCAnchor.
    double h = HIWORD(GetDevFontSizeFnDW(p->bFont, sizeKind, type)) * (double)p->wCharHeight / 100.0;
    RomanToPCAnchor(pc, p->nX, p->nY, h, L, D);
    return TRUE;
}

// Reverses RomanToPC: the font number comes from the face name, dmm become dots and the block is
// copied from the PC size. y is then flipped, and x is moved by direction and block mode.
BOOL RomanToPrinter(TqTextHeadSt *p, TextItemSt *pc, BYTE sizeKind, const FmtHeaderSt *header, WORD type,
                    WORD density)
{
    int L = header ? header->wLabelLength : 0, D = density;
    short r = (short)density;
    char face[sizeof pc->szFaceName + 1];
    GetFaceName(pc, face);
    BYTE number = 0;
    TransToTQFontFnB(face, &number, nullptr, type);
    p->bFont = number;
    p->wCharWidth = pc->wWidthPercent;
    p->wCharHeight = pc->wHeightPercent;
    p->nX = dmm2dot(pc->sX, r);
    p->nY = dmm2dot(pc->sY, r);
    p->nCharPitch = dmm2dot(pc->sCharPitch, r);
    p->nLinePitch = dmm2dot(pc->sLinePitch, r);
    p->wLength = pc->wLength;
    p->nBlockWidth = dmm2dot(pc->sWidth, r);
    p->nBlockHeight = dmm2dot(pc->sHeight, r);

    double h = HIWORD(GetDevFontSizeFnDW(number, sizeKind, type)) * (double)pc->wHeightPercent / 100.0;
    // Y is the distance from the label's far edge and X the x position, both in dots and kept as
    // doubles.
    double Y = (L - pc->sY) * (double)D / 100.0, X = pc->sX * (double)D / 100.0;
    int Wb = p->nBlockWidth, Hb = p->nBlockHeight;
    // yFar converts after subtracting, while yApart subtracts two converted values, so their
    // roundings can differ by a dot. Direction 1 uses yFar and direction 3 uses yApart.
    short yFar = dmm2dot((short)(L - pc->sY), r);
    short yApart = (short)(dmm2dot((short)L, r) - dmm2dot(pc->sY, r));
    int B = BlockMode(p);
    bool multi = B == 1 && pc->wCharsPerLine < pc->wLength;
    switch (pc->wDirection & 3) {
    // Block anchors truncate and single-line anchors round. For example, L = 500, y = 100 and D =
    // 200 give Y = 800, and a 40-dot block then gives 760.
    case 0: p->nY = (short)(multi || B == 2 ? (int)(Y - Hb) : RoundConv(Y - h)); break;
    case 1:
        p->nY = yFar;
        p->nX = (short)(multi ? (int)(X + Wb) : B == 2 ? (int)(X + Hb) : RoundConv(X + h));
        break;
    case 2: p->nY = (short)(multi ? (int)(Y - Hb) : B == 2 ? (int)(Y + Hb) : RoundConv(Y + h)); break;
    case 3:
        p->nY = yApart;
        p->nX = (short)(multi ? (int)(X + Wb) : B == 2 ? (int)(X - Hb) : RoundConv(X - h));
        break;
    }
    return TRUE;
}

// Fills the PC item from a printer kanji item. The printer's font number is replaced in place by
// the catalogue number before the face and cell size are read.
BOOL KanjiToPC(TqTextHeadSt *p, TextItemSt *pc, const FmtHeaderSt *header, WORD type, WORD density)
{
    int L = header ? header->wLabelLength : 0, D = density ? density : 1;
    short r = (short)density;
    p->bFont = KanjiNumberToCatalogue(p->bFont);
    char name[TQFONT_NAME_SIZE] = {};
    short cw = 0, ch = 0;
    TransTQFontFnB(p->bFont, name, &cw, &ch, TRUE, type);
    SetFaceName(pc, name);
    // The printer's character sizes become percents of the cell, raised to at least 100.
    int wp = PercentOfCell(p->wCharWidth, cw), hp = PercentOfCell(p->wCharHeight, ch);
    pc->wWidthPercent = (WORD)(wp < 100 ? 100 : wp);
    pc->wHeightPercent = (WORD)(hp < 100 ? 100 : hp);
    pc->wSize = (WORD)RoundConv(dot2dmm(ch, r) * 2.834645669291339);
    pc->sX = dot2dmm(p->nX, r);
    pc->sY = dot2dmm(p->nY, r);
    pc->sCharPitch = dot2dmm(p->nCharPitch, r);
    pc->sLinePitch = dot2dmm(p->nLinePitch, r);
    short wb = dot2dmm(p->nBlockWidth, r), hb = dot2dmm(p->nBlockHeight, r);
    pc->wLength = p->wLength;

    // With the vertical bit set, the block height is not applied to y in directions 0 and 2. It is
    // added to x in direction 1 and left out of x in direction 3.
    bool V = (p->bOptions & kPrtVertical) != 0;
    int dir = pc->wDirection & 3;
    int Hb = p->nBlockHeight;
    switch (dir) {
    case 0: pc->sY = (short)(V ? L - pc->sY : L - hb - pc->sY); break;
    case 1:
        pc->sY = (short)(L - pc->sY);
        // x is the printer's dots less the block height, scaled by 100 / D, plus the block height
        // in dmm for vertical text.
        pc->sX = (short)(RoundConv((p->nX - Hb) * 100.0 / D) + (V ? abs(hb) : 0));
        break;
    case 2: pc->sY = (short)(V ? L - pc->sY : L - pc->sY + hb); break;
    case 3:
        pc->sY = (short)(L - pc->sY);
        if (!V) pc->sX = (short)(pc->sX + hb);
        break;
    }

    int B = BlockMode(p);
    // The PC block size is signed, with its signs and order following direction and block mode.
    // For example, direction 2 with a 300 by 100 block gives -300 by -100.
    short w = wb, h = hb;
    if (B == 1 && pc->wCharsPerLine < pc->wLength) {
        if (dir == 1) { w = hb; h = (short)-wb; }
        else if (dir == 2) { w = (short)-wb; h = (short)-hb; }
        else if (dir == 3) { w = (short)-hb; h = wb; }
    } else if (B == 2) {
        // In mode 2 only vertical text swaps width and height, whatever the direction.
        if (V) { w = hb; h = wb; }
    } else {
        if (dir == 1) { w = hb; h = wb; }
        else if (dir == 2) { w = (short)-wb; h = (short)-hb; }
        else if (dir == 3) { w = (short)-hb; h = (short)-wb; }
    }
    pc->sWidth = w;
    pc->sHeight = h;
    return TRUE;
}

// Reverses KanjiToPC. The printer's character size in dots is the percent of the font's cell,
// truncated; for example, 150 percent of a 24-dot cell is 36.
BOOL KanjiToPrinter(TqTextHeadSt *p, TextItemSt *pc, BYTE sizeKind, const FmtHeaderSt *header, WORD type,
                    WORD density)
{
    int L = header ? header->wLabelLength : 0, D = density;
    short r = (short)density;
    char face[sizeof pc->szFaceName + 1];
    GetFaceName(pc, face);
    BYTE number = 0;
    TransToTQFontFnB(face, &number, nullptr, type);
    DWORD cell = GetDevFontSizeFnDW(number, sizeKind, type);
    int cw = LOWORD(cell), ch = HIWORD(cell);
    // The catalogue number of the face becomes the printer's number.
    p->bFont = KanjiNumberToPrinter(number);
    p->wCharWidth = (WORD)(int)(pc->wWidthPercent * cw * 0.01);
    p->wCharHeight = (WORD)(int)(pc->wHeightPercent * ch * 0.01);
    p->nX = dmm2dot(pc->sX, r);
    p->nY = dmm2dot(pc->sY, r);
    p->nCharPitch = dmm2dot(pc->sCharPitch, r);
    p->nLinePitch = dmm2dot(pc->sLinePitch, r);
    p->wLength = pc->wLength;

    // A missing block is measured into pc's width and height in the units of DmmToDots120, then
    // turned back into dmm before the dot conversion below.
    if (pc->sWidth == 0 || pc->sHeight == 0) {
        KanjiTextBlockSize(pc, cw, ch);
        pc->sWidth = (short)Dots120ToDmm(pc->sWidth);
        pc->sHeight = (short)Dots120ToDmm(pc->sHeight);
    }
    p->nBlockWidth = dmm2dot(pc->sWidth, r);
    p->nBlockHeight = dmm2dot(pc->sHeight, r);
    int Wb = p->nBlockWidth, Hb = p->nBlockHeight;

    int Y = (int)((L - pc->sY) * (double)D / 100.0), X = (int)(pc->sX * (double)D / 100.0);
    // Vertical here needs both the PC item's option bit 0 and its vertical flag. KanjiToPC instead
    // reads the printer's option byte.
    bool V = (pc->prt.wPrtOptions & 1) && (pc->dwFlags & TXF_VERTICAL);
    int B = BlockMode(p);
    int dir = pc->wDirection & 3;
    short yFar = dmm2dot((short)(L - pc->sY), r);
    switch (dir) {
    case 0: p->nY = (short)(V ? Y : Y - Hb); break;
    case 1:
        p->nY = yFar;
        // (X - Hb) + |Hb| is X for a non-negative block height and X - 2*Hb for a negative one.
        if (B == 2) p->nX = (short)(V ? (X - Hb) + abs(Hb) : X + Hb);
        else if (!V) p->nX = (short)(Wb + X);
        break;
    case 2: p->nY = (short)(V ? Y : B == 2 ? Y + Hb : Y - Hb); break;
    case 3:
        p->nY = yFar;
        if (!V) p->nX = (short)(B == 2 ? X - Hb : Wb + X);
        break;
    }

    // Sets the printer's block size. Mode 2 swaps it for vertical text, directions 1 and 3 swap it
    // and drop its signs, and direction 2 drops its signs.
    if (B == 2) {
        if (V) {
            short t = p->nBlockWidth;
            p->nBlockWidth = p->nBlockHeight;
            p->nBlockHeight = t;
        }
    } else if (dir == 1 || dir == 3) {
        // Read again from pc's signed size, so the swap uses its magnitudes.
        p->nBlockWidth = (short)abs(dmm2dot(pc->sHeight, r));
        p->nBlockHeight = (short)abs(dmm2dot(pc->sWidth, r));
    } else if (dir == 2) {
        p->nBlockWidth = (short)abs(p->nBlockWidth);
        p->nBlockHeight = (short)abs(p->nBlockHeight);
    }
    return TRUE;
}

} // namespace

// The TQ3K and TQ7K exports share their bodies. An exception from a body returns FALSE through
// ExportFailed.
TQDRW_API BOOL WINAPI TransferRmFontTQ3KToPCMc(TRANSFER_FONT_ARGS)
try {
    return RomanToPC((TqTextHeadSt *)prtItem, pcItem, sizeKind, header, printerType, density);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQDRW_API BOOL WINAPI TransferRmFontTQ7KToPCMc(TRANSFER_FONT_ARGS)
try {
    return RomanToPC((TqTextHeadSt *)prtItem, pcItem, sizeKind, header, printerType, density);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQDRW_API BOOL WINAPI TransferRmFontPCToTQ3KMc(TRANSFER_FONT_ARGS)
try {
    return RomanToPrinter((TqTextHeadSt *)prtItem, pcItem, sizeKind, header, printerType, density);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQDRW_API BOOL WINAPI TransferRmFontPCToTQ7KMc(TRANSFER_FONT_ARGS)
try {
    return RomanToPrinter((TqTextHeadSt *)prtItem, pcItem, sizeKind, header, printerType, density);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

// The kanji conversion to the PC takes no size kind.
TQDRW_API BOOL WINAPI TransferKjFontTQ3KToPCMc(TRANSFER_FONT_ARGS)
try {
    (void)sizeKind;
    return KanjiToPC((TqTextHeadSt *)prtItem, pcItem, header, printerType, density);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQDRW_API BOOL WINAPI TransferKjFontTQ7KToPCMc(TRANSFER_FONT_ARGS)
try {
    (void)sizeKind;
    return KanjiToPC((TqTextHeadSt *)prtItem, pcItem, header, printerType, density);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQDRW_API BOOL WINAPI TransferKjFontPCToTQ3KMc(TRANSFER_FONT_ARGS)
try {
    return KanjiToPrinter((TqTextHeadSt *)prtItem, pcItem, sizeKind, header, printerType, density);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQDRW_API BOOL WINAPI TransferKjFontPCToTQ7KMc(TRANSFER_FONT_ARGS)
try {
    return KanjiToPrinter((TqTextHeadSt *)prtItem, pcItem, sizeKind, header, printerType, density);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}
