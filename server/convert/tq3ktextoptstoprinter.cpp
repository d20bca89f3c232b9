/* The option fields of the TQ3K text head from a designer text body:
 * direction, cut mode, option bits, extended options and layout word. */
#include "tq3kconv.h"
#include <string.h>

/* Where a designer kind keeps the option byte whose two low bits go to the
 * printer. */
static BYTE OptionByte(const TextItemSt *text, int designerKind)
{
    switch (designerKind) {
    case ITEM_KIND_TOTAL:    return text->opt.bRounding;
    case ITEM_KIND_PRTVALUE: return text->opt.bPrtValueOption;
    case ITEM_KIND_CALC:     return text->opt.bCalcOption;
    default:                 return text->opt.bOption;
    }
}

static BYTE CutMode(DWORD flags)
{
    switch (flags & TXF_ALIGN_MASK) {
    case 4:  return 1;
    case 8:  return 2;
    case 12: return 3;
    case 16: return 4;
    default: return 0;
    }
}

/* Steps common to both families: direction, cut mode, the extended option
 * word and, in box mode, the extended option, its bits and the layout. */
static void CommonOptions(const TextItemSt *text, TqTextHeadSt *head)
{
    const WORD w = text->prt.wPrtOptions;
    head->bDirection = (BYTE)(text->wDirection & TXD_DIRECTION_MASK);
    head->bCutMode = CutMode(text->dwFlags);
    head->bExtOption = 0;
    head->wExtOptions = (w & TXP_BACKGROUND) ? 0 : 2;
    head->wLayout = 0;
    if (w & TXP_BOX_MODE) {
        head->bExtOption = (BYTE)((w >> 6) & 3);
        if (w & TXP_REVERSE_BOX) head->wExtOptions |= 0x01;
        head->wExtOptions |= (WORD)((w & (TXP_CHAR_FRAME | TXP_CHAR_UNDERLINE | TXP_CHAR_MIDDLE)) << 1);
        switch ((w & TXP_LAYOUT_MASK) >> 4) {
        case 1:  head->wLayout = (WORD)(TQTH_LAYOUT_CHARS + (text->wCharsPerLine & 0x3FF)); break;
        case 2:
        case 3:  head->wLayout = TQTH_LAYOUT_BOX; break;
        default: break;
        }
    }
    head->wLength = text->wLength;
}

int RmTextOptsToTq3KFnI(const TextItemSt *text, TqTextHeadSt *head, int romanMode, int designerKind)
{
    const BYTE option = OptionByte(text, designerKind);
    BYTE bits = 0;
    if (text->dwFlags & TXF_REVERSE) bits |= TQTH_RM_BACK;
    if (romanMode) bits |= TQTH_RM_FONT2;
    if (option & 0x01) bits |= TQTH_RM_OPT0;
    if (option & 0x02) bits |= TQTH_RM_OPT1;
    if (text->prt.wPrtOptions & TXP_BOX_MODE) {
        if (text->prt.wPrtOptions & TXP_PROPORTIONAL) bits |= TQTH_RM_PROP;
        if (text->dwFlags & TXF_BOLD) bits |= TQTH_RM_BOLD;
    }
    head->bOptions = bits;
    CommonOptions(text, head);
    return bits;
}

void KjTextOptsToTq3KFnV(const TextItemSt *text, TqTextHeadSt *head)
{
    BYTE bits = (text->dwFlags & TXF_KANJI_OPTION) ? TQTH_KJ_DOUBLE : 0;
    if (text->prt.wPrtOptions & TXP_BOX_MODE) {
        if (text->dwFlags & TXF_REVERSE) bits |= TQTH_KJ_BACK;
        if (text->dwFlags & TXF_VERTICAL) bits |= TQTH_KJ_VERTICAL;
        if (text->dwFlags & TXF_BOLD) bits |= TQTH_KJ_BOLD;
    }
    head->bOptions = bits;
    CommonOptions(text, head);
}
