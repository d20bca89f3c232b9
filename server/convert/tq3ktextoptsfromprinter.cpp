/* The option fields of designer text bodies from TQ3K and TQ7K text heads:
 * direction, pitches, option bits, cut mode, extended options and layout. */
#include "convert/tq3kread.h"
#include "tqlib.h"

// Caps the text length copied from the head, so a head length of 500 is stored as 400.
#define MAX_TEXT_LENGTH 400
// Pitch density for every roman head and for kanji heads whose caller passes density 0.
#define READ_DENSITY    120

/* Where a designer kind keeps the option byte whose two low bits come from
 * the printer. */
static BYTE *OptionByte(TextItemSt *text, int designerKind)
{
    switch (designerKind) {
    case ITEM_KIND_TOTAL:    return &text->opt.bRounding;
    case ITEM_KIND_PRTVALUE: return &text->opt.bPrtValueOption;
    case ITEM_KIND_CALC:     return &text->opt.bCalcOption;
    default:                 return &text->opt.bOption;
    }
}

/* Steps both families share: cut mode, extended options and layout. Gives
 * true when the head asks for the box mode on these grounds. */
static bool CommonOptions(const TqTextHeadSt *head, TextItemSt *text)
{
    // Index 0 is never used; cut modes 1 to 4 add 0x04 to 0x10 to the flags, other values add
    // nothing, and existing cut bits are never cleared.
    static const DWORD kCut[5] = {0, 0x04, 0x08, 0x0C, 0x10};
    if (head->bCutMode >= 1 && head->bCutMode <= 4) text->dwFlags |= kCut[head->bCutMode];

    WORD w = text->prt.wPrtOptions;
    w = (WORD)((w & ~TXP_VALIGN_MASK) | ((head->bExtOption & 3) << TXP_VALIGN_SHIFT));
    const WORD ext = head->wExtOptions;
    if (ext & 0x01) w |= TXP_REVERSE_BOX;
    // The printer bit is inverted: a clear 0x02 turns the background on.
    if (!(ext & 0x02)) w |= TXP_BACKGROUND;
    // Extended bits 2-4 move to option bits 1-3, e.g. ext 0x14 gives 5 << 1 = 0x0A.
    w |= (WORD)(((ext >> 2) & 0x07) << 1);  /* character frame, underline, middle line */

    bool layout = false;
    // The top two bits pick the layout; value 3 keeps the body's existing layout bits. In line
    // mode the low ten bits give the characters per line, so 0x4028 gives 40.
    switch (head->wLayout >> 14) {
    case 0:
        w &= (WORD)~TXP_LAYOUT_MASK;
        break;
    case 1:
        w = (WORD)((w & ~TXP_LAYOUT_MASK) | TXP_LAYOUT_LINES);
        text->wCharsPerLine = head->wLayout & 0x3FF;
        layout = true;
        break;
    case 2:
        w = (WORD)((w & ~TXP_LAYOUT_MASK) | TXP_LAYOUT_BOX);
        layout = true;
        break;
    default:
        break;
    }
    text->prt.wPrtOptions = w;
    text->prt.wPrtType = PRT_TYPE_TQ3000A;
    text->wLength = head->wLength > MAX_TEXT_LENGTH ? MAX_TEXT_LENGTH : head->wLength;
    // Each test matches a change made to the options word above; the cut mode alone does not ask
    // for the box mode.
    return layout || head->bExtOption != 0 || (ext & 0x01) || !(ext & 0x02) || (ext & 0x1C);
}

int RmTextOptsFromTq3KFnI(const TqTextHeadSt *head, TextItemSt *text, int designerKind)
{
    const BYTE o = head->bOptions;
    // Only the two direction bits are replaced; the rest of wDirection is kept.
    text->wDirection = (WORD)((text->wDirection & ~TXD_DIRECTION_MASK) | (head->bDirection & 3));
    text->sCharPitch = dot2dmm(head->nCharPitch, READ_DENSITY);
    text->sLinePitch = dot2dmm(head->nLinePitch, READ_DENSITY);
    if (o & TQTH_RM_BACK) text->dwFlags |= TXF_REVERSE;
    BYTE *option = OptionByte(text, designerKind);
    *option = (BYTE)((*option & ~3) | ((o >> 2) & 3));
    if (o & TQTH_RM_PROP) text->prt.wPrtOptions |= TXP_PROPORTIONAL;
    if (o & TQTH_RM_BOLD) text->dwFlags |= TXF_BOLD;
    bool box = CommonOptions(head, text);
    // Any nonzero pitch asks for the box mode here, while the kanji path counts only pitches above
    // zero.
    box = box || (o & (TQTH_RM_BACK | TQTH_RM_PROP | TQTH_RM_BOLD)) || head->nCharPitch != 0 ||
          head->nLinePitch != 0;
    if (box) text->prt.wPrtOptions |= TXP_BOX_MODE;
    return (o & TQTH_RM_FONT2) ? 1 : 0;
}

void KjTextOptsFromTq3KFnV(const TqTextHeadSt *head, TextItemSt *text, WORD density)
{
    const BYTE o = head->bOptions;
    const short r = (short)(density ? density : READ_DENSITY);
    text->wDirection = (WORD)((text->wDirection & ~TXD_DIRECTION_MASK) | (head->bDirection & 3));
    text->sCharPitch = dot2dmm(head->nCharPitch, r);
    text->sLinePitch = dot2dmm(head->nLinePitch, r);
    if (o & TQTH_KJ_BACK) text->dwFlags |= TXF_REVERSE;
    if (o & TQTH_KJ_VERTICAL) text->dwFlags |= TXF_VERTICAL;
    if (o & TQTH_KJ_BOLD) text->dwFlags |= TXF_BOLD;
    if (o & TQTH_KJ_DOUBLE) text->dwFlags |= TXF_KANJI_OPTION;
    bool box = CommonOptions(head, text);
    box = box || (o & 0x0F) || head->nCharPitch > 0 || head->nLinePitch > 0;
    if (box) text->prt.wPrtOptions |= TXP_BOX_MODE;
    // The device-font field is overwritten last, whatever it held before.
    text->dwFlags = (text->dwFlags & ~TXF_DEVFONT_MASK) | ((DWORD)TXF_DEVFONT_KANJI << TXF_DEVFONT_SHIFT);
}
