// Copied and joined item values: a copy of one item (whole, its right
// part, or the continuation of a long text another item began), a join of
// up to five items (optionally as GS1-128 element strings with their FNC1
// mask), and the long join of up to 24 items with separators for QR Codes.
#include "engine.h"
#include <string.h>
#include <string>
#include <vector>
#include "engineres.h"
#include "itembody.h"
#include "qvdrw/barcode.h"
#include "tqlib.h"
#include "valuefmt.h"
#include "valuegen.h"

#define COPY_WHOLE        0   // and 1
#define COPY_RIGHT_PART   2
#define COPY_CONTINUATION 3
#define JOIN_PARTS        5
#define JOIN_LONG_PARTS   24
#define JOIN_LONG_RAW     0x20
#define JOIN_LONG_SEP     0x0F
#define GS1_AI_MAX        4   // characters of one identifier
#define GS1_AI_END        '^'

// The u16 at offset `at` of item i's design text; 0 (no item) when it does
// not lie in the item data.
static unsigned DesignWordFnU(MacRecSt &rec, int i, uint32_t at)
{
    uint32_t offset = rec.GetItemTextOffsetFnU(i) + at;
    if (offset + 2 > MAC_DATA_SIZE)
        return 0;
    uint16_t v;
    memcpy(&v, rec.Data + offset, sizeof v);
    return v;
}

static unsigned SubModeFnU(const FmtItemSt &entry)
{
    return entry.wFlags & ITEM_FLAG_NIBBLE;
}

// Room of a copy: a barcode that adds a check character keeps one place.
static size_t CopyRoomFnU(MacRecSt &rec, int i)
{
    size_t room = rec.Items[i].wValueLength;
    if (FMT_ITEM_KIND(&rec.Items[i]) == ITEM_KIND_BARCODE && room > 0) {
        const BarcodeItemSt *body = (const BarcodeItemSt *)rec.ItemBodyFnP(i, sizeof(BarcodeItemSt));
        if (body && (body->dwFlags & BCF_CHECK))
            room--;
    }
    return room;
}

static bool IsGs1BarcodeFnB(MacRecSt &rec, int i)
{
    if (FMT_ITEM_KIND(&rec.Items[i]) != ITEM_KIND_BARCODE)
        return false;
    const BarcodeItemSt *body = (const BarcodeItemSt *)rec.ItemBodyFnP(i, sizeof(BarcodeItemSt));
    return body && body->bBarcodeType == BT_GS1_128;
}

// Item n's first part laid out at its value length: padded with spaces, or
// its last characters kept.
static std::string LaidOutFnS(MacRecSt &rec, unsigned n)
{
    int len = rec.Items[n - 1].wValueLength;
    std::vector<char> out((size_t)len + 1, '\0');
    LeftJustifyFnV(out.data(), ItemFirstPartFnPCH(rec, (int)n - 1), len);
    return std::string(out.data());
}

BOOL MacRecSt::CopyPrinterValueFnBL(int i)
{
    // Only a copying item has the second part, sized for its source.
    if (i < 0 || i >= MAC_ITEMS_MAX || FMT_ITEM_KIND(&Items[i]) != ITEM_KIND_PRTVALUE ||
        FMT_ITEM_SRC(&Items[i]) != ITEM_SRC_ITEM || !ValuePtr[i])
        return FALSE;
    unsigned n = DesignWordFnU(*this, i, 0);
    if (!ValidItemNoFnB(n))
        return FALSE;
    const char *source = GetItemValueFnP((int)n - 1);
    size_t room = Items[n - 1].wValueLength;
    char *second = ValuePtr[i] + Items[i].wValueLength + 1;
    size_t len = source ? strnlen(source, room) : 0;
    if (len)
        memmove(second, source, len);
    second[len] = '\0';
    return TRUE;
}

void MacRecSt::TextItemFnV(int i)
{
    if (i < 0 || i >= MAC_ITEMS_MAX || !ValuePtr[i])
        return;
    unsigned n = DesignWordFnU(*this, i, 0);
    if (!ValidItemNoFnB(n)) {
        ItemMessageFnV(IDS_QVE_BAD_ITEM_NO, i);
        ClearItemTextFnV(i);
        return;
    }
    if (FMT_ITEM_KIND(&Items[i]) == ITEM_KIND_PRTVALUE)
        CopyPrinterValueFnBL(i);
    unsigned mode = SubModeFnU(Items[i]);
    if (mode > COPY_CONTINUATION)
        return;
    if (mode < COPY_RIGHT_PART) {
        SetItemTextFnU(i, std::string(ItemFirstPartFnPCH(*this, (int)n - 1)).c_str());
        return;
    }
    const size_t room = CopyRoomFnU(*this, i);
    if (mode == COPY_RIGHT_PART) {
        std::string t = ItemFirstPartFnPCH(*this, (int)n - 1);
        SetItemTextFnU(i, (t.size() >= room ? t.substr(t.size() - room) : t).c_str());
        return;
    }
    // The continuation: back along the chain of continuing copies to the
    // item that holds the text, adding up the lengths the items before this
    // one show. A chain that comes round again, or passes through items
    // copying each other, ends after as many steps as there are items.
    unsigned s = n, source = 0;
    size_t offset = Items[s - 1].wValueLength;
    for (unsigned steps = 0; steps <= Header.wItemCount && !source; steps++) {
        if (FMT_ITEM_SRC(&Items[s - 1]) != ITEM_SRC_ITEM) {
            source = s;
            break;
        }
        unsigned t = DesignWordFnU(*this, (int)s - 1, 0);
        if (!ValidItemNoFnB(t))
            break;
        if (SubModeFnU(Items[s - 1]) != COPY_CONTINUATION) {
            source = t;
            break;
        }
        offset += Items[t - 1].wValueLength;
        s = t;
    }
    const size_t c = Items[source ? source - 1 : 0].wValueLength;
    if (!source || c <= offset) {
        ClearItemTextFnV(i);
        return;
    }
    size_t take = c - offset < room ? c - offset : room;
    const char *text = ItemFirstPartFnPCH(*this, (int)source - 1);
    std::string part(text + offset, strnlen(text + offset, take));
    SetItemTextFnU(i, part.c_str());
}

// The GS1 application identifiers of a joining item: its list at the body
// offset given at body offset 32, each ended by '^'.
static void ReadGs1IdentifiersFnV(MacRecSt &rec, int i, std::string ai[JOIN_PARTS])
{
    const BarcodeItemSt *body = (const BarcodeItemSt *)rec.ItemBodyFnP(i, sizeof(BarcodeItemSt));
    if (!body)
        return;
    uint32_t at = rec.Items[i].dwBodyOffset + body->at32.wControlOffset;
    if (at >= MAC_DATA_SIZE)
        return;
    const char *list = (const char *)rec.Data + at;
    size_t len = strnlen(list, MAC_DATA_SIZE - at);
    std::string current;
    int k = 0;
    for (size_t p = 0; p < len && k < JOIN_PARTS; p++) {
        if (list[p] == GS1_AI_END) {
            ai[k++] = current;
            current.clear();
        } else if (current.size() < GS1_AI_MAX) {
            current += list[p];
        }
    }
}

void MacRecSt::TextItemModeFnV(int i)
{
    char *dest = GetItemValueFnP(i);
    if (!dest)
        return;
    const size_t len = Items[i].wValueLength;
    const bool gs1 = IsGs1BarcodeFnB(*this, i);
    std::string ai[JOIN_PARTS];
    if (gs1)
        ReadGs1IdentifiersFnV(*this, i, ai);
    // The mask holds one character per character of the value: a raw part
    // (not a GS1-128 barcode of its own) is followed by a separator, which
    // marks the first character of the part after it; after the last part
    // none is needed.
    std::string value, mask;
    bool rawUsed = false, full = false, separator = false;
    for (int k = 0; k < JOIN_PARTS && !full; k++) {
        unsigned n = DesignWordFnU(*this, i, 2u * k);
        if (!ValidItemNoFnB(n))
            continue;
        const bool raw = (Items[i].wFlags >> k) & 1;
        std::string text = raw ? std::string(ItemFirstPartFnPCH(*this, (int)n - 1)) : LaidOutFnS(*this, n);
        rawUsed = rawUsed || raw;
        if (gs1 && !ai[k].empty())
            text = "(" + ai[k] + ")" + text;
        std::string partMask;
        bool separatorAfter = false;
        if (gs1) {
            bool explicitFnc1 = text.size() >= 2 && text.compare(text.size() - 2, 2, "^1") == 0;
            if (raw && !explicitFnc1 && IsGs1BarcodeFnB(*this, (int)n - 1)) {
                partMask = std::string(Fnc1Mask[n - 1], strnlen(Fnc1Mask[n - 1], MAC_FNC1_MASK));
            } else {
                partMask = std::string(text.size(), '0');
                separatorAfter = raw && !explicitFnc1;
            }
        }
        if (value.size() + text.size() > len) {
            size_t keep = len - value.size();
            text.resize(keep);
            if (partMask.size() > keep)
                partMask.resize(keep);
            full = true;
        }
        if (separator && !partMask.empty()) {
            partMask[0] = '^';
            separator = false;
        }
        separator = separator || separatorAfter;
        mask += partMask;
        value += text;
    }
    if (gs1) {
        size_t keep = mask.size() < MAC_FNC1_MASK - 1 ? mask.size() : MAC_FNC1_MASK - 1;
        memcpy(Fnc1Mask[i], mask.data(), keep);
        memset(Fnc1Mask[i] + keep, 0, MAC_FNC1_MASK - keep);
    }
    memcpy(dest, value.data(), value.size());
    memset(dest + value.size(), rawUsed ? '\0' : ' ', len - value.size());
    dest[len] = '\0';
}

// Separators of the long join by the low nibble of a part's flags; codes 8
// to 15 append nothing.
static const char *const kJoinSeparators[16] = {"", " ", "\r\n", "\t", ",", "\x1E", "\x1D", "\x04"};

void MacRecSt::TextItemAltFnV(int i)
{
    char *dest = GetItemValueFnP(i);
    if (!dest)
        return;
    const size_t len = Items[i].wValueLength;
    std::string value;
    bool rawUsed = false;
    for (int k = 0; k < JOIN_LONG_PARTS && value.size() < len; k++) {
        unsigned n = DesignWordFnU(*this, i, 2u * k);
        if (!ValidItemNoFnB(n))
            continue;
        uint32_t flagAt = GetItemTextOffsetFnU(i) + 2 * JOIN_LONG_PARTS + k;
        uint8_t flags = flagAt < MAC_DATA_SIZE ? Data[flagAt] : 0;
        const bool raw = flags & JOIN_LONG_RAW;
        std::string text = raw ? std::string(ItemFirstPartFnPCH(*this, (int)n - 1)) : LaidOutFnS(*this, n);
        rawUsed = rawUsed || raw;
        if (value.size() + text.size() > len) {
            value += text.substr(0, len - value.size());
            break;
        }
        value += text;
        const char *sep = kJoinSeparators[flags & JOIN_LONG_SEP];
        value += std::string(sep ? sep : "").substr(0, len - value.size());
    }
    memcpy(dest, value.data(), value.size());
    memset(dest + value.size(), rawUsed ? '\0' : ' ', len - value.size());
    dest[len] = '\0';
}
