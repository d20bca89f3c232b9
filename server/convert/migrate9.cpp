/* Migration of designer formats to printer type 9: the version '3'
 * settings move into the version '4' block, hidden database fields become
 * unprinted database texts read by an inserted quantity item each, fonts
 * are rescaled and renamed for the 300-dpi head, and room is kept behind
 * GS1 barcode values. */
#include "convert/migrate9.h"
#include "convert/fmtfileio.h"
#include "convert/tqfmtfile.h"
#include "msgids.h"
#include "tqbarcode.h"
#include "tqdrw/fontcat.h"
#include "tqlib.h"
#include "tqfmt/shared.h"
#include <string.h>
#include <string>
#include <vector>

static WORD GetU16(const BYTE *p) { return (WORD)(p[0] | (p[1] << 8)); }
static void PutU16(BYTE *p, WORD v) { p[0] = (BYTE)v; p[1] = (BYTE)(v >> 8); }

void MigrateHeaderSettingsFnV(FmtHeaderSt *hdr)
{
    BYTE *h = (BYTE *)hdr;
    BYTE old[26];
    memcpy(old, h + 964, sizeof old);                 /* bytes 964 to 989 */
    memset(h + 703, 0, 153);
    h[703] = old[0];
    PutU16(h + 854, old[989 - 964]);
    WORD flags = GetU16(old + 987 - 964);
    for (int k = 0; k <= 10; k++) {
        const BYTE *pair = old + 1 + 2 * k;           /* bytes 965 + 2k, 966 + 2k */
        if (flags & (1u << k)) {
            h[824 + k] = 0x80;
            PutU16(h + 704 + 4 * k, GetU16(pair));
        } else {
            PutU16(h + 704 + 4 * k, pair[0]);
            PutU16(h + 706 + 4 * k, pair[1]);
        }
    }
}

void ScaleTextMagnificationFnV(TextItemSt *text, double xFactor, double yFactor)
{
    text->wWidthPercent = (uint16_t)(text->wWidthPercent * xFactor + 0.5);
    text->wHeightPercent = (uint16_t)(text->wHeightPercent * yFactor + 0.5);
}

void MarkTextOptionsFnV(TextItemSt *text, BOOL kanji, WORD printerType)
{
    BYTE *b = (BYTE *)text;
    if (text->sCharPitch != 0 || (text->dwFlags & TXF_BACKGROUND) ||
        (kanji && (text->dwFlags & (TXF_BOLD | TXF_VERTICAL))))
        b[94] |= 0x01;
    b[96] = printerType == PRT_TYPE_TQ3000A ? 8 : 9;
}

DWORD GetItemValuePosFnUL(int index, const FmtItemSt *items)
{
    switch (FMT_ITEM_KIND(&items[index])) {
    case ITEM_KIND_TEXT: case ITEM_KIND_DATE: case ITEM_KIND_SHIFTDATE: case ITEM_KIND_CALC:
    case ITEM_KIND_SERIAL: case ITEM_KIND_TOTAL: case ITEM_KIND_DBLOOKUP:
        return FMT_VALUE_AT_TEXT;
    case ITEM_KIND_BARCODE: case ITEM_KIND_QR: case ITEM_KIND_PDF417:
        return FMT_VALUE_AT_CODE;
    case ITEM_KIND_IMAGE:
        return FMT_VALUE_AT_IMAGE;
    default:
        return 0;
    }
}

WORD GetItemRefsFnUW(int index, WORD **refs, const FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data)
{
    if (refs) *refs = NULL;
    if (!refs || !hdr || !items || !data || index < 0 || index >= (int)hdr->wItemCount) return 0;
    FmtItemSt *item = &items[index];
    BYTE *body = GetFmtItemBodyFnPUB(hdr, item, data);
    if (!body) return 0;
    const DWORD size = item->wBodySize;
    /* References lie wholly within the body, or the item has none. */
    auto at = [&](DWORD pos, WORD count) -> WORD {
        if (count == 0 || pos > size || size - pos < 2u * count) return 0;
        *refs = (WORD *)(body + pos);
        return count;
    };
    const BYTE kind = FMT_ITEM_KIND(item), src = FMT_ITEM_SRC(item);
    const bool newForm = hdr->wPrtType == PRT_TYPE_TQ3000A || hdr->wPrtType == PRT_TYPE_TQ7000;
    if (newForm) {
        if (kind == ITEM_KIND_QUANTITY && size > 71) {
            if (body[69] == 2) {
                if (body[70] == 2 && body[71] == 2) return at(83, 2);
                if (body[70] == 2) return at(83, 1);
                if (body[71] == 2) return at(85, 1);
                return 0;
            }
            if (body[69] == 1 && body[70] == 2) return at(83, 1);
        }
        if (kind == ITEM_KIND_PRTVALUE) return at(73, 2);
        if (kind == ITEM_KIND_IFTEXT) return at(4, 2);
    }
    const DWORD pos = GetItemValuePosFnUL(index, items);
    if (src == ITEM_SRC_JOIN)
        return at(pos, kind == ITEM_KIND_QR && size > 135 ? 24 : 6);
    if (src != ITEM_SRC_ITEM) return 0;
    if (kind == ITEM_KIND_CALC || kind == ITEM_KIND_SERIAL) {
        if (size <= 71) return 0;
        switch (body[71] & 3) {
        case 1: return newForm ? at(76, 1) : at(pos, 1);
        case 2: return newForm ? at(78, 1) : at(pos + 2, 1);
        case 3: return newForm ? at(76, 2) : at(pos, 2);
        default: return 0;
        }
    }
    /* A link names its item at the start of its body. */
    return at(pos, 1);
}

namespace {

bool IsTextLike(BYTE kind)
{
    switch (kind) {
    case ITEM_KIND_TEXT: case ITEM_KIND_DATE: case ITEM_KIND_SHIFTDATE: case ITEM_KIND_COUNTER:
    case ITEM_KIND_CALC: case ITEM_KIND_SERIAL: case ITEM_KIND_TOTAL: case ITEM_KIND_QUANTITY:
    case ITEM_KIND_DBLOOKUP: case ITEM_KIND_PRTVALUE: case ITEM_KIND_DBFIELD:
        return true;
    default:
        return false;
    }
}

bool IsCopiedGraphic(BYTE kind)
{
    switch (kind) {
    case ITEM_KIND_BARCODE: case ITEM_KIND_LINE: case ITEM_KIND_IMAGE: case ITEM_KIND_LINK:
    case ITEM_KIND_BOX: case ITEM_KIND_QR: case ITEM_KIND_PDF417:
        return true;
    default:
        return false;
    }
}

/* Kanji faces are Shift-JIS names; roman faces are ASCII. */
bool IsKanjiFace(const TextItemSt *text)
{
    BYTE c = (BYTE)text->szFaceName[0];
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool IsGs1Barcode(BYTE kind, const BYTE *body, DWORD size)
{
    if (kind != ITEM_KIND_BARCODE || size <= 16) return false;
    BYTE bt = body[16];
    return bt == BT_GS1_128 || (bt >= 14 && bt <= BT_DATABAR_EXPANDED);
}

/* Bytes kept free behind a GS1 barcode's body: one per component of type
 * 4 in every part of a known AI. */
DWORD Gs1Reserve(const BYTE *body, DWORD size)
{
    if (size <= FMT_VALUE_AT_CODE) return 0;
    const BYTE *gs = body + FMT_VALUE_AT_CODE;
    if (!CheckTqGsStructFnBL(gs, size - FMT_VALUE_AT_CODE)) return 0;
    Tq5GsStructSt head;
    memcpy(&head, gs, sizeof head);
    DWORD reserve = 0;
    for (const Tq5GsPartSt &p : head.aPart) {
        if (!p.bPresent) continue;
        Gs1PartSt part;
        ParseGs1PartFnV(gs + p.wOffset, head.wLength - p.wOffset, &part);
        for (int k = 0; k < part.nComponents; k++)
            if (GS1_PART_COMP_TYPE(part.bFlag[k]) == 4) reserve++;
    }
    return reserve;
}

struct KanjiRename {
    const char *from, *to;
    bool doubled;
};

const KanjiRename kKanjiRenames[] = {
    {"標準１６×１６", "標準１５×１５", false},
    {"標準３２×３２", "標準１５×１５", true},
    {"標準２４×２４", "標準２３×２３", false},
    {"ゴシック１５×１５", "標準１５×１５", false},
    {"ゴシック１８×２１", "標準１８×２１", false},
    {"ゴシック２３×２３", "標準２３×２３", false},
    {"ゴシック３５×３６", "標準３５×３６", false},
    {"ゴシック２７×３２", "標準２７×３２", false},
    {"ゴシック２６×５４", "標準２６×５４", false},
    {"ゴシック５３×５４", "標準５３×５４", false},
};

void SetFace(TextItemSt *text, const char *face)
{
    memset(text->szFaceName, 0, sizeof text->szFaceName);
    memcpy(text->szFaceName, face, strnlen(face, sizeof text->szFaceName - 1));
}

/* Fonts of a text-like body for the 300-dpi head of type 9. */
void MigrateFont(TextItemSt *text, WORD sourceType)
{
    const bool kanji = IsKanjiFace(text);
    if (sourceType == 0 || sourceType == 2 || sourceType == 3 || sourceType == 5 || sourceType == 6)
        ScaleTextMagnificationFnV(text, 1.5, 1.5);
    if (sourceType != 4 && sourceType != 7 && !kanji) {
        char name[64] = {};
        memcpy(name, text->szFaceName, sizeof text->szFaceName);
        name[sizeof text->szFaceName - 1] = 0;
        if (RmFontNameV1ToV2(name)) SetFace(text, name);
    }
    for (const KanjiRename &r : kKanjiRenames) {
        if (strncmp(text->szFaceName, r.from, sizeof text->szFaceName) != 0) continue;
        SetFace(text, r.to);
        if (r.doubled) ScaleTextMagnificationFnV(text, 2.0, 2.0);
        break;
    }
}

/* A body worked on through the text record: at least a whole TextItemSt,
 * of which only the body's own bytes are written back. */
struct WorkBody {
    std::vector<BYTE> b;
    DWORD size;
    WorkBody(const BYTE *body, DWORD n) : b(n < 136 ? 136 : n, 0), size(n) { memcpy(b.data(), body, n); }
    TextItemSt *text() { return (TextItemSt *)b.data(); }
};

/* The body of a converted item as type 9 reads it: text options marked for
 * the target, and what each kind changes. reserve gives the bytes kept
 * free behind the body. */
void MigrateBody(FmtItemSt *entry, WorkBody &w, WORD targetType, bool quantitiesMove, DWORD *reserve)
{
    const BYTE kind = FMT_ITEM_KIND(entry);
    BYTE *b = w.b.data();
    *reserve = 0;
    if (IsTextLike(kind)) MarkTextOptionsFnV(w.text(), IsKanjiFace(w.text()), targetType);
    switch (kind) {
    case ITEM_KIND_CALC:
        b[71] = 3;
        memcpy(b + 76, b + FMT_VALUE_AT_TEXT, 4);
        break;
    case ITEM_KIND_QUANTITY:
        if (quantitiesMove) {
            b[69] = 2; b[70] = 0; b[71] = 0; b[73] = 4; b[74] = 4;
            DWORD one = 1;
            memcpy(b + 75, &one, 4);
            memcpy(b + 79, &one, 4);
        }
        break;
    case ITEM_KIND_PRTVALUE:
        if (b[68] > 3) b[68] = 3;
        break;
    case ITEM_KIND_DBFIELD:
        entry->bKindSrc = ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN;
        entry->bReserved1 = 0;
        entry->wFlags &= ~ITEM_FLAG_PRINT;
        break;
    case ITEM_KIND_BARCODE:
        if (IsGs1Barcode(kind, b, w.size)) *reserve = Gs1Reserve(b, w.size);
        break;
    default:
        break;
    }
}

/* One migration of a format's items into new tables: the hidden database
 * fields before the end marker (listed) each get a quantity item that
 * reads them, inserted before the end marker (or at the end). */
struct ItemMigration {
    const FmtHeaderSt *hdr;
    const FmtItemSt *items;
    const BYTE *data;
    WORD targetType;
    int count, end;
    std::vector<int> listed{};
    std::vector<FmtItemSt> out = std::vector<FmtItemSt>(FMT_SERVER_MAX_ITEMS);
    std::vector<BYTE> outData = std::vector<BYTE>(FMT_MAX_DATA_SIZE);
    std::vector<int> quantitySlot{};
    std::vector<bool> isInserted = std::vector<bool>(FMT_SERVER_MAX_ITEMS);
    int slot = 0, lastFilled = -1, newEnd = -1;
    DWORD packed = 0;

    int Inserted() const { return (int)listed.size(); }

    /* Places an item and its body (with reserve bytes behind) in the next
     * slot; false when the tables are full. */
    bool Put(FmtItemSt entry, const BYTE *body, DWORD size, DWORD reserve)
    {
        if (slot >= FMT_SERVER_MAX_ITEMS || FMT_MAX_DATA_SIZE - packed < size + reserve) return false;
        memcpy(outData.data() + packed, body, size);
        entry.dwBodyOffset = packed;
        out[slot] = entry;
        packed += size + reserve;
        lastFilled = slot++;
        return true;
    }

    /* The quantity items that stand for the listed database fields. */
    bool InsertQuantities()
    {
        for (int k = 0; k < Inserted(); k++) {
            int d = listed[k];
            FmtItemSt entry = items[d];
            WorkBody w(data + entry.dwBodyOffset, entry.wBodySize < TEXT_ITEM_SIZE ? entry.wBodySize : TEXT_ITEM_SIZE);
            w.size = TEXT_ITEM_SIZE;
            entry.bKindSrc = ITEM_KIND_QUANTITY | ITEM_SRC_PRINTER;
            entry.wBodySize = TEXT_ITEM_SIZE;
            MarkTextOptionsFnV(w.text(), IsKanjiFace(w.text()), targetType);
            BYTE *b = w.b.data();
            b[69] = 2; b[70] = 3; b[71] = 2; b[72] = 2; b[74] = 2;
            PutU16(b + 85, (WORD)(d + 1));   /* the database field it reads */
            if (!Put(entry, b, TEXT_ITEM_SIZE, 0)) return false;
            quantitySlot[k] = slot - 1;
            isInserted[slot - 1] = true;
        }
        return true;
    }

    /* Every item in its new slot: the end marker after the inserted
     * quantities, kinds type 9 does not know as empty slots. 0 or the
     * message. */
    DWORD CopyItems()
    {
        for (int i = 0; i < count; i++) {
            FmtItemSt entry = items[i];
            const BYTE kind = FMT_ITEM_KIND(&entry);
            if (i == end) {
                if (!InsertQuantities()) return ZS_MSG_OVERFLOW;
                if (!Put(entry, data + entry.dwBodyOffset, entry.wBodySize, 0)) return ZS_MSG_OVERFLOW;
                newEnd = slot - 1;
                continue;
            }
            if (kind != ITEM_KIND_END && !IsTextLike(kind) && !IsCopiedGraphic(kind)) {
                /* Kinds type 9 does not know: the slot stays, empty. */
                if (slot >= FMT_SERVER_MAX_ITEMS) return ZS_MSG_OVERFLOW;
                slot++;
                continue;
            }
            WorkBody w(data + entry.dwBodyOffset, entry.wBodySize);
            DWORD reserve;
            MigrateBody(&entry, w, targetType, Inserted() > 0 || (end >= 0 && end < i), &reserve);
            if (!Put(entry, w.b.data(), w.size, reserve)) return ZS_MSG_OVERFLOW;
        }
        if (end < 0 && !InsertQuantities()) return ZS_MSG_OVERFLOW;
        return 0;
    }

    /* References: the hidden fields' readers now read the quantity items
     * that stand for them, and everything naming the end marker or an item
     * behind it follows the move. The inserted items name their database
     * field on purpose and are left alone. */
    void FollowReferences(FmtHeaderSt *newHdr)
    {
        for (int j = 0; j <= lastFilled; j++) {
            if (isInserted[j] || j == newEnd) continue;
            FmtItemSt *e = &out[j];
            const BYTE kind = FMT_ITEM_KIND(e);
            if (kind == ITEM_KIND_NONE) continue;
            const bool beforeEnd = end < 0 || j < newEnd;
            if (beforeEnd && IsGs1Barcode(kind, outData.data() + e->dwBodyOffset, e->wBodySize)) continue;
            WORD *refs = NULL;
            WORD n = GetItemRefsFnUW(j, &refs, newHdr, out.data(), outData.data());
            for (WORD r = 0; r < n; r++) {
                WORD ref;
                memcpy(&ref, refs + r, 2);
                if (ref == 0 || ref > count) continue;
                bool done = false;
                if (beforeEnd) {
                    for (int k = 0; k < Inserted(); k++)
                        if (ref == listed[k] + 1) {
                            ref = (WORD)(quantitySlot[k] + 1);
                            done = true;
                            break;
                        }
                }
                if (!done && end >= 0 && ref > end) ref = (WORD)(ref + Inserted());
                memcpy(refs + r, &ref, 2);
            }
            /* Type 9 reads a calculation's operands from their second copy. */
            if (kind == ITEM_KIND_CALC && e->wBodySize >= FMT_VALUE_AT_TEXT + 4) {
                BYTE *b = outData.data() + e->dwBodyOffset;
                memcpy(b + 76, b + FMT_VALUE_AT_TEXT, 4);
            }
        }
    }

    /* The fonts of every text-like body for the 300-dpi head. */
    void MigrateFonts(WORD sourceType)
    {
        for (int j = 0; j <= lastFilled; j++) {
            FmtItemSt *e = &out[j];
            if (!IsTextLike(FMT_ITEM_KIND(e)) || e->wBodySize < TEXT_ITEM_SIZE) continue;
            MigrateFont((TextItemSt *)(outData.data() + e->dwBodyOffset), sourceType);
        }
    }
};

DWORD MigrateItemsChecked(FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data, WORD targetType)
{
    const WORD sourceType = hdr->wPrtType;
    const int count = hdr->wItemCount;
    if (count > FMT_SERVER_MAX_ITEMS || hdr->dwDataSize > FMT_MAX_DATA_SIZE) return ZS_MSG_OVERFLOW;
    int end = hdr->sEndItem;
    if (end < 0 || end >= count || FMT_ITEM_KIND(&items[end]) != ITEM_KIND_END) end = -1;

    ItemMigration m{hdr, items, data, targetType, count, end};
    for (int i = 0; i < count; i++) {
        BYTE kind = FMT_ITEM_KIND(&items[i]);
        if (kind == ITEM_KIND_DBFIELD && (end < 0 || i < end)) m.listed.push_back(i);
        if (kind != ITEM_KIND_NONE && !GetFmtItemBodyFnPUB(hdr, &items[i], data)) return ZS_MSG_BAD_FORMAT_HEADER;
    }
    m.quantitySlot.resize(m.listed.size());

    DWORD error = m.CopyItems();
    if (error) return error;

    FmtHeaderSt newHdr = *hdr;
    newHdr.wItemCount = (WORD)(m.lastFilled + 1);
    newHdr.dwDataSize = m.packed;
    newHdr.sEndItem = (int16_t)(end >= 0 ? m.newEnd : hdr->sEndItem);
    m.FollowReferences(&newHdr);
    m.MigrateFonts(sourceType);

    *hdr = newHdr;
    PutU16((BYTE *)hdr + 868, targetType == PRT_TYPE_TQ3000A ? 305 : 463);
    memcpy(items, m.out.data(), sizeof(FmtItemSt) * FMT_SERVER_MAX_ITEMS);
    memcpy(data, m.outData.data(), FMT_MAX_DATA_SIZE);
    return 0;
}

/* The embedded pictures that follow the item data area, as they are: the
 * image items keep their order, so the blocks still belong to them. */
bool ReadPictureBlocks(const char *path, DWORD from, std::vector<BYTE> *tail)
{
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD size = GetFileSize(h, NULL);
    bool ok = size != INVALID_FILE_SIZE;
    if (ok && size > from) {
        tail->resize(size - from);
        DWORD got = 0;
        ok = SetFilePointer(h, (LONG)from, NULL, FILE_BEGIN) == from &&
             ReadFile(h, tail->data(), (DWORD)tail->size(), &got, NULL) && got == tail->size();
    }
    CloseHandle(h);
    return ok;
}

bool AppendPictureBlocks(const char *path, const std::vector<BYTE> &tail)
{
    if (tail.empty()) return true;
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    bool ok = SetFilePointer(h, 0, NULL, FILE_END) != INVALID_SET_FILE_POINTER &&
              WriteFile(h, tail.data(), (DWORD)tail.size(), &put, NULL) && put == tail.size();
    CloseHandle(h);
    return ok;
}

} // namespace

void MigrateItemsFnV(FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data, WORD targetType)
{
    if (!hdr || !items || !data) return;
    DWORD error = MigrateItemsChecked(hdr, items, data, targetType);
    QvSetLastError(error);
}

short MigrateFmtToType9FnSW(const char *source, const char *target)
{
    if (!source || !target) return -1;
    FmtHeaderSt hdr;
    std::vector<FmtItemSt> items(FMT_SERVER_MAX_ITEMS);
    std::vector<BYTE> data(FMT_MAX_DATA_SIZE);
    short read = ReadZolFmtFileFnSW(source, &hdr, items.data(), FMT_SERVER_MAX_ITEMS, data.data(),
                                    FMT_MAX_DATA_SIZE);
    if (read != 0) return read;
    const WORD type = hdr.wPrtType;
    if (type == PRT_TYPE_TQ7000) return 0;
    std::vector<BYTE> pictures;
    if (!ReadPictureBlocks(source, FMT_HEADER_SIZE + (DWORD)hdr.wItemCount * FMT_ITEM_SIZE + hdr.dwDataSize,
                           &pictures)) {
        QvSetLastError(ZS_MSG_SHORT_READ);
        return -1;
    }
    if (type == PRT_TYPE_TQ3000A) {
        PutU16((BYTE *)&hdr + 868, 463);
    } else {
        if (type == 3 || type == 4 || type == 6 || type == 7) MigrateHeaderSettingsFnV(&hdr);
        if (hdr.wItemCount > 0) {
            DWORD error = MigrateItemsChecked(&hdr, items.data(), data.data(), PRT_TYPE_TQ7000);
            if (error) {
                QvSetLastError(error);
                return -1;
            }
        }
    }
    hdr.wPrtType = PRT_TYPE_TQ7000;

    /* Written beside the target and moved into place whole, so a failed
     * write leaves the old target as it was. */
    std::string temp = std::string(target) + ".~mg";
    const bool written = WriteZolFmtFileVerFnSW(temp.c_str(), &hdr, items.data(), data.data(), FMT_VER_4) == 0;
    if (!written || !AppendPictureBlocks(temp.c_str(), pictures)) {
        DWORD error = written ? 0 : QvGetLastError();
        DeleteFileA(temp.c_str());
        QvSetLastError(error ? error : ZS_MSG_SHORT_WRITE);
        return -1;
    }
    if (!MoveFileExA(temp.c_str(), target, MOVEFILE_REPLACE_EXISTING)) {
        DWORD error = GetLastError();
        DeleteFileA(temp.c_str());
        QvSetLastError(error);
        return -1;
    }
    QvSetLastError(0);
    return 0;
}
