// Font conversions of text items of the TQ5 and TQC2 families: font name,
// size, ratios and the anchor, which the PC keeps at the top-left corner in
// tenths of a millimetre and the printer on the other side of the text in
// dots, measured from the other end of the label.
#include "fontint.h"
#include "tqfmt.h"
#include <string.h>

namespace {

// The roman fields, the same in both families.
struct RomanFieldsSt {
    // Each member points into the printer item, so one view serves both reading in RomanToPC and
    // writing in RomanToPrinter.
    BYTE *font;
    WORD *widthRatio, *heightRatio;
    short *x, *y, *pitch;
    WORD *count;
};

// Both families are read through the TQ5 roman body layout, so the caller must pass an item of at
// least that layout.
RomanFieldsSt RomanFields(void *item)
{
    Tq5RmTextBodySt *b = (Tq5RmTextBodySt *)item;
    return {&b->bFont, &b->wMagWidth, &b->wMagHeight, &b->nX, &b->nY, &b->nPitch, &b->wChars};
}

// The kanji fields: the font byte and the character count differ.
struct KanjiFieldsSt {
    BYTE *font;
    short *charWidth, *charHeight;
    short *x, *y, *pitch;
    WORD *count;
};

// The TQC2 block keeps the character width and height as WORD. They are viewed as short here so
// that both layouts fill the same signed fields.
KanjiFieldsSt KanjiFields(void *item, bool tqc2)
{
    if (tqc2) {
        TqC2TextBlockSt *b = (TqC2TextBlockSt *)item;
        return {&b->bFont, (short *)&b->wCharWidth, (short *)&b->wCharHeight, &b->nX, &b->nY, &b->nPitch,
                &b->wChars};
    }
    Tq5KjTextBodySt *b = (Tq5KjTextBodySt *)item;
    return {&b->bFont, &b->nCharWidth, &b->nCharHeight, &b->nX, &b->nY, &b->nPitch, &b->wChars};
}



} // namespace

// Returns size as a rounded percentage of cell: 12 in a cell of 24 gives 50. A zero cell gives 0
// instead of dividing.
int PercentOfCell(int size, int cell)
{
    return cell ? RoundConv(size * 100.0 / cell) : 0;
}

// Expects pc->sX and pc->sY to be converted to tenths of a millimetre already. h is the text
// height in dots, L the label length and D the density, and dots become PC units as dots*100/D.
// Example for direction 0: L 1000, yDots 40, h 24 and D 8 give sY = 1000 - 64*100/8 = 200.
void RomanToPCAnchor(TextItemSt *pc, short xDots, short yDots, double h, int L, int D)
{
    // Only the low two bits pick the rotation. Directions 0 and 2 measure y from the far end,
    // shifted by h one way or the other. Directions 1 and 3 mirror the converted y against L and
    // shift x by h instead.
    switch (pc->wDirection & 3) {
    case 0: pc->sY = (short)RoundConv(L - (yDots + h) * 100.0 / D); break;
    case 1:
        pc->sY = (short)(L - pc->sY);
        pc->sX = (short)RoundConv((xDots - h) * 100.0 / D);
        break;
    case 2: pc->sY = (short)RoundConv(L - (yDots - h) * 100.0 / D); break;
    case 3:
        pc->sY = (short)(L - pc->sY);
        pc->sX = (short)RoundConv((xDots + h) * 100.0 / D);
        break;
    }
}

static BOOL RomanToPC(void *prt, TextItemSt *pc, BYTE sizeKind, const FmtHeaderSt *header, WORD type, WORD density)
{
    RomanFieldsSt f = RomanFields(prt);
    // Without a header L is 0. A zero density becomes 1 for the anchor division only, while
    // dot2dmm still gets the raw density.
    int L = header ? header->wLabelLength : 0, D = density ? density : 1;
    char name[TQFONT_NAME_SIZE] = {};
    short size = 0;
    TransTQFontFnB(*f.font, name, &size, nullptr, FALSE, type);
    SetFaceName(pc, name);
    pc->wSize = (WORD)size;
    // The device cell height scaled by the height ratio: a 24-dot cell at 150 gives an h of 36.
    double h = HIWORD(GetDevFontSizeFnDW(*f.font, sizeKind, type)) * (double)*f.heightRatio / 100.0;
    pc->wWidthPercent = *f.widthRatio;
    pc->wHeightPercent = *f.heightRatio;
    pc->sX = dot2dmm(*f.x, (short)density);
    pc->sY = dot2dmm(*f.y, (short)density);
    pc->sCharPitch = dot2dmm(*f.pitch, (short)density);
    pc->wLength = *f.count;
    // Must come after sX and sY are set, since directions 1 and 3 mirror the value already in
    // pc->sY.
    RomanToPCAnchor(pc, *f.x, *f.y, h, L, D);
    return TRUE;
}

static BOOL RomanToPrinter(void *prt, TextItemSt *pc, BYTE sizeKind, const FmtHeaderSt *header, WORD type,
                           WORD density, bool tqc2)
{
    RomanFieldsSt f = RomanFields(prt);
    int L = header ? header->wLabelLength : 0, D = density;
    short r = (short)density;
    char face[sizeof pc->szFaceName + 1];
    GetFaceName(pc, face);
    BYTE number = 0;
    // The number stays 0 when the face is not found, because TransToTQFontFnB clears it first.
    TransToTQFontFnB(face, &number, nullptr, type);
    *f.font = number;
    // Uses the number just found and the PC height ratio, so the shift matches the font actually
    // written.
    double h = HIWORD(GetDevFontSizeFnDW(number, sizeKind, type)) * (double)pc->wHeightPercent / 100.0;
    *f.widthRatio = pc->wWidthPercent;
    *f.heightRatio = pc->wHeightPercent;
    *f.x = dmm2dot(pc->sX, r);
    *f.y = dmm2dot(pc->sY, r);
    *f.pitch = dmm2dot(pc->sCharPitch, r);
    *f.count = pc->wLength;
    // Y is the distance from the far end in dots and X the left offset in dots. Example for
    // direction 0: L 1000, sY 200, D 8 and h 24 give a Y of 64 and a y of 40, the inverse of
    // RomanToPCAnchor.
    double Y = (L - pc->sY) * (double)D / 100.0, X = pc->sX * (double)D / 100.0;
    // TQ5 converts L and y apart, TQC2 their difference.
    short yFar = tqc2 ? dmm2dot((short)(L - pc->sY), r) : (short)(dmm2dot((short)L, r) - dmm2dot(pc->sY, r));
    // Directions 0 and 2 keep the x written above. Directions 1 and 3 replace both coordinates.
    switch (pc->wDirection & 3) {
    case 0: *f.y = (short)RoundConv(Y - h); break;
    case 1:
        *f.y = yFar;
        *f.x = (short)RoundConv(h + X);
        break;
    case 2: *f.y = (short)RoundConv(Y + h); break;
    case 3:
        *f.y = yFar;
        *f.x = (short)RoundConv(X - h);
        break;
    }
    return TRUE;
}

// The kanji ratios are the character size as a percentage of the font cell. The PC length is twice
// the printer character count.
static BOOL KanjiToPC(void *prt, TextItemSt *pc, const FmtHeaderSt *header, WORD type, WORD density, bool tqc2)
{
    KanjiFieldsSt f = KanjiFields(prt, tqc2);
    int L = header ? header->wLabelLength : 0, D = density ? density : 1;
    short r = (short)density;
    char name[TQFONT_NAME_SIZE] = {};
    short cw = 0, ch = 0;
    TransTQFontFnB(*f.font, name, &cw, &ch, TRUE, type);
    SetFaceName(pc, name);
    pc->wWidthPercent = (WORD)PercentOfCell(*f.charWidth, cw);
    pc->wHeightPercent = (WORD)PercentOfCell(*f.charHeight, ch);
    pc->wSize = (WORD)RoundConv(dot2dmm(ch, r) * 2.834645669291339);
    pc->sX = dot2dmm(*f.x, r);
    pc->sY = dot2dmm(*f.y, r);
    pc->sCharPitch = dot2dmm(*f.pitch, r);
    pc->wLength = (WORD)(2 * *f.count);
    // Unlike the roman path, the shift is the item's own character height in dots, which already
    // includes the height ratio.
    int c = *f.charHeight;
    // Vertical text only mirrors y against L. Both x and the direction are left untouched.
    if (pc->dwFlags & TXF_VERTICAL) {
        pc->sY = (short)(L - pc->sY);
        return TRUE;
    }
    switch (pc->wDirection & 3) {
    case 0: pc->sY = (short)RoundConv(L - (*f.y + c) * 100.0 / D); break;
    case 1:
        pc->sY = (short)(L - pc->sY);
        pc->sX = (short)RoundConv((*f.x - c) * 100.0 / D);
        break;
    case 2: pc->sY = (short)RoundConv(L - (*f.y - c) * 100.0 / D); break;
    case 3:
        pc->sY = (short)(L - pc->sY);
        pc->sX = (short)RoundConv((*f.x + c) * 100.0 / D);
        break;
    }
    return TRUE;
}

// The character width and height are the PC ratios applied to the device cell: 150 percent of a
// 24-dot cell height gives 36. An odd PC length loses its last byte in the count.
static BOOL KanjiToPrinter(void *prt, TextItemSt *pc, BYTE sizeKind, const FmtHeaderSt *header, WORD type,
                           WORD density, bool tqc2)
{
    KanjiFieldsSt f = KanjiFields(prt, tqc2);
    int L = header ? header->wLabelLength : 0, D = density;
    short r = (short)density;
    char face[sizeof pc->szFaceName + 1];
    GetFaceName(pc, face);
    BYTE number = 0;
    TransToTQFontFnB(face, &number, nullptr, type);
    *f.font = number;
    DWORD cell = GetDevFontSizeFnDW(number, sizeKind, type);
    int cw = LOWORD(cell), ch = HIWORD(cell);
    *f.charWidth = (short)RoundConv(pc->wWidthPercent * cw / 100.0);
    *f.charHeight = (short)RoundConv(pc->wHeightPercent * ch / 100.0);
    *f.x = dmm2dot(pc->sX, r);
    *f.y = dmm2dot(pc->sY, r);
    *f.pitch = dmm2dot(pc->sCharPitch, r);
    *f.count = (WORD)(pc->wLength / 2);
    // The unrounded form of the height written above, so the shift matches KanjiToPC up to
    // rounding.
    double c = ch * (double)pc->wHeightPercent / 100.0;
    // Both kanji families convert the difference L - sY, unlike roman TQ5.
    short yFar = dmm2dot((short)(L - pc->sY), r);
    if (pc->dwFlags & TXF_VERTICAL) {
        *f.y = yFar;
        return TRUE;
    }
    double Y = (L - pc->sY) * (double)D / 100.0, X = pc->sX * (double)D / 100.0;
    switch (pc->wDirection & 3) {
    case 0: *f.y = (short)RoundConv(Y - c); break;
    case 1:
        *f.y = yFar;
        *f.x = (short)RoundConv(X + c);
        break;
    case 2: *f.y = (short)RoundConv(Y + c); break;
    case 3:
        *f.y = yFar;
        *f.x = (short)RoundConv(X - c);
        break;
    }
    return TRUE;
}

// Every export turns any exception into ExportFailed and a FALSE result. The two roman-to-PC
// entries share one path because their roman fields are alike.
TQDRW_API BOOL WINAPI TransferRmFontTQ5ToPCMc(TRANSFER_FONT_ARGS)
try {
    return RomanToPC(prtItem, pcItem, sizeKind, header, printerType, density);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQDRW_API BOOL WINAPI TransferRmFontTQC2ToPCMc(TRANSFER_FONT_ARGS)
try {
    return RomanToPC(prtItem, pcItem, sizeKind, header, printerType, density);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

// The kanji cell comes from the font table, so this direction has no use for sizeKind.
TQDRW_API BOOL WINAPI TransferKjFontTQ5ToPCMc(TRANSFER_FONT_ARGS)
try {
    (void)sizeKind;
    return KanjiToPC(prtItem, pcItem, header, printerType, density, false);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQDRW_API BOOL WINAPI TransferKjFontTQC2ToPCMc(TRANSFER_FONT_ARGS)
try {
    (void)sizeKind;
    return KanjiToPC(prtItem, pcItem, header, printerType, density, true);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQDRW_API BOOL WINAPI TransferRmFontPCToTQ5Mc(TRANSFER_FONT_ARGS)
try {
    return RomanToPrinter(prtItem, pcItem, sizeKind, header, printerType, density, false);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQDRW_API BOOL WINAPI TransferRmFontPCToTQC2Mc(TRANSFER_FONT_ARGS)
try {
    return RomanToPrinter(prtItem, pcItem, sizeKind, header, printerType, density, true);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQDRW_API BOOL WINAPI TransferKjFontPCToTQ5Mc(TRANSFER_FONT_ARGS)
try {
    return KanjiToPrinter(prtItem, pcItem, sizeKind, header, printerType, density, false);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQDRW_API BOOL WINAPI TransferKjFontPCToTQC2Mc(TRANSFER_FONT_ARGS)
try {
    return KanjiToPrinter(prtItem, pcItem, sizeKind, header, printerType, density, true);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}
