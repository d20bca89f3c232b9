// Format comparison and the column list of a database slot.
#include "fmtcompare.h"
#include <stdio.h>
#include <string.h>
#include "engineres.h"
#include "fmtload.h"
#include "tqlib.h"

// Loads the format at path into a temporary record for the same labeller and compares nine header
// fields with this record's: 0 for same, 1 for different, -1 when the record cannot be made or
// path does not load.
int16_t CompareFormatSizeFnSW(MacRecSt *r, const char *path, char *text)
{
    // A record with zero width or length is reported as the same without opening path.
    if (!r->Header.wLabelWidth || !r->Header.wLabelLength)
        return 0;
    HeldMacRecord other(NewMacRecordFnP());
    if (!other)
        return -1;
    // The load reads the labeller number and index, so the other format is checked against this
    // labeller.
    other->LabellerNo = r->LabellerNo;
    other->LabellerIndex = r->LabellerIndex;
    other->SetMacOpenFnV(1);
    if (OpenFormatFnSW(other.get(), path) != 0)
        return -1;
    const FmtHeaderSt &a = r->Header, &b = other->Header;
    bool same = a.wLabelWidth == b.wLabelWidth && a.wLabelLength == b.wLabelLength && a.wFactorX == b.wFactorX &&
                a.wFactorY == b.wFactorY && a.sOffsetX == b.sOffsetX && a.sOffsetY == b.sOffsetY &&
                a.sSide80 == b.sSide80 && a.sPrePrintHeight == b.sPrePrintHeight && a.wSide84 == b.wSide84;
    if (!same && text) {
        char format[FMT_COMPARE_TEXT_SIZE + 1] = "";
        if (LoadStringFnI(IDS_QVE_SIZE_DIFFERS, format, sizeof format) <= 0)
            format[0] = '\0';
        // Sizes are passed in tenths: a width of 450 prints as 45.0. At most 79 characters and a
        // terminator are written.
        snprintf(text, FMT_COMPARE_TEXT_SIZE, format, b.wLabelWidth * 0.1, b.wLabelLength * 0.1);
        // The text's "\n" marks become line breaks.
        for (char *p = text; p[0] && p[1]; p++) {
            // Each backslash-n pair becomes CR LF in place, so the length does not change; the
            // extra p++ steps past the LF just written.
            if (p[0] == '\\' && p[1] == 'n') {
                p[0] = '\r';
                p[1] = '\n';
                p++;
            }
        }
    }
    return same ? 0 : 1;
}

std::vector<std::string> GetDbSlotItemNameListFnV(MacRecSt *r, int slot)
{
    std::vector<std::string> names;
    // Slots 0 to 2 match the item flag nibble values 1 to 3.
    if (slot < 0 || slot > 2)
        return names;
    int count = r->Header.wItemCount < MAC_ITEMS_MAX ? r->Header.wItemCount : MAC_ITEMS_MAX;
    for (int i = 0; i < count; i++) {
        const FmtItemSt &e = r->Items[i];
        if (FMT_ITEM_SRC(&e) != ITEM_SRC_DBCOLUMN || (int)(e.wFlags & ITEM_FLAG_NIBBLE) != slot + 1)
            continue;
        const char *name = r->GetItemTextFnP(i);
        if (!name)
            continue;
        // A name that runs to the end of the data area is not a name.
        size_t room = MAC_DATA_SIZE - (size_t)((const uint8_t *)name - r->Data);
        size_t len = strnlen(name, room);
        if (len < room)
            names.emplace_back(name, len);
    }
    return names;
}

uint32_t GetDbSlotItemNamesFnBL(MacRecSt *r, int slot, char *text, size_t size)
{
    if (!text || size == 0 || slot < 0 || slot > 2)
        return 0;
    uint32_t found = 0;
    // Names are appended after what text already holds. A buffer with no terminator gives used ==
    // size, so nothing fits.
    size_t used = strnlen(text, size);
    for (const std::string &name : GetDbSlotItemNameListFnV(r, slot)) {
        size_t len = name.size();
        // A name needs len bytes plus a comma and a terminator. With size 10 and used 3, a 5-byte
        // name just fits. A name that does not fit is skipped, but a shorter one after it may
        // still be added.
        if (used + len + 2 > size)
            continue;
        memcpy(text + used, name.data(), len);
        text[used + len] = ',';
        used += len + 1;
        text[used] = '\0';
        found = 1;
    }
    return found;
}
