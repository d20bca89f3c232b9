/* Header and field records of printer database files, shared by the
 * database and the preset conversions. */
#include "convert/tqdbsparts.h"
#include "convert/probes.h"
#include "fileio.h"
#include "msgids.h"
#include "tqlib.h"
#include <string.h>

short TqFail(DWORD id)
{
    // The error is set both through QvSetLastError and through the system's SetLastError. The
    // function returns -1 so a caller can return it directly.
    QvSetLastError(id);
    SetLastError(id);
    return -1;
}

size_t TqHeaderSize(int form)
{
    return form == TQDBS_FORM_LONG ? sizeof(TqDbsHeaderLongSt) : sizeof(TqDbsHeaderSt);
}

size_t TqFieldSize(int form)
{
    return form == TQDBS_FORM_LONG ? sizeof(TqDbsFieldLongSt) : sizeof(TqDbsFieldSt);
}

// Returns how many bytes of text, up to len or a NUL, fit in max without splitting a two-byte
// character. With max 3 and a lead byte at index 2, it returns 2.
int SjisFit(const char *text, int len, int max)
{
    int i = 0;
    while (i < len && text[i]) {
        // A lead byte at the end of len, or one followed by a NUL, counts as one byte.
        int step = iskanji((BYTE)text[i]) && i + 1 < len && text[i + 1] ? 2 : 1;
        if (i + step > max) break;
        i += step;
    }
    return i;
}

void CopyFieldName(char *dst, size_t dstSize, const char *name, int max)
{
    memset(dst, 0, dstSize);
    // The name is scanned at most as far as the PC field name's size.
    int n = SjisFit(name, (int)strnlen(name, sizeof(DbsFieldSt::szName)), max);
    if (n > 0) qv_strncpy2(dst, name, (UINT)n, (UINT)n);
}

bool ReadTqHead(HANDLE h, int form, TqHeadRec *head, DWORD *error)
{
    *error = ZS_MSG_WRONG_KIND;
    int at = 0;
    // at receives the offset of the header, past any preamble.
    int cls = form == TQDBS_FORM_LONG ? TqDbsGetFileVerEx(h, &at) : TqDbsGetFileVer(h, &at);
    // A file with no printer header, or a PC DbsFile, is refused as the wrong kind.
    if (cls == DBSVER_NONE || cls == DBSVER_DBSFILE) return false;

    *error = ZS_MSG_SHORT_READ;
    LARGE_INTEGER size = {}, pos = {};
    pos.QuadPart = at;
    if (!GetFileSizeEx(h, &size) || !SetFilePointerEx(h, pos, NULL, FILE_BEGIN)) return false;
    head->form = form;
    head->headerAt = at;
    if (form == TQDBS_FORM_LONG) {
        TqDbsHeaderLongSt l;
        if (!ReadWhole(h, &l, sizeof l)) return false;
        // Only the short header inside the long one is kept.
        head->h = l.h;
    } else if (!ReadWhole(h, &head->h, sizeof head->h)) {
        return false;
    }
    const TqDbsHeaderSt &t = head->h;
    if (t.wFieldCount > TQDBS_MAX_FIELDS || t.wRecordCount > TQDBS_MAX_RECORDS) return false;

    size_t fsize = TqFieldSize(form);
    // One extra byte keeps the buffer from being empty when there are no fields.
    std::vector<BYTE> raw(fsize * t.wFieldCount + 1);
    if (!ReadWhole(h, raw.data(), (DWORD)(fsize * t.wFieldCount))) return false;
    head->fields.assign(t.wFieldCount, TqFieldRec());
    int64_t sum = 0;
    for (unsigned i = 0; i < t.wFieldCount; i++) {
        TqFieldRec &f = head->fields[i];
        memset(f.name, 0, sizeof f.name);
        if (form == TQDBS_FORM_LONG) {
            TqDbsFieldLongSt r;
            memcpy(&r, raw.data() + i * fsize, sizeof r);
            f.type = r.wType;
            f.width = r.wWidth;
            f.number = r.wNumber;
            memcpy(f.name, r.szName, sizeof r.szName);
        } else {
            TqDbsFieldSt r;
            memcpy(&r, raw.data() + i * fsize, sizeof r);
            f.type = r.bType;
            f.width = r.bWidth;
            f.number = r.bNumber;
            memcpy(f.name, r.szName, sizeof r.szName);
        }
        sum += f.width;
    }
    // The record size is the sum of the widths, not the header's wRecordSize.
    head->recordSize = (int32_t)sum;
    // For example, the short form at offset 0 with 3 fields puts the records at 32 + 72 = 104.
    head->recordsAt = at + (int64_t)TqHeaderSize(form) + (int64_t)fsize * t.wFieldCount;
    /* A file that ends before its last record is refused rather than
     * filled up with zeros. */
    if (head->recordsAt + sum * t.wRecordCount > size.QuadPart) return false;
    *error = 0;
    return true;
}

bool FillTqHeader(TqDbsHeaderSt *t, const DbsHeaderSt *hdr, int mode, int titleBytes)
{
    memset(t, 0, sizeof *t);
    // The header is zeroed first, so unused title and counter bytes stay 0.
    if (hdr->wFieldCount > TQDBS_MAX_FIELDS || hdr->lRecordCount < 0 ||
        hdr->lRecordCount > TQDBS_MAX_RECORDS)
        return false;
    t->wFieldCount = hdr->wFieldCount;
    t->wRecordCount = (uint16_t)hdr->lRecordCount;
    if (mode == TQDBS_MODE_SCHEDULE || mode == TQDBS_MODE_PRESET) {
        char *title = (char *)t + offsetof(TqDbsHeaderSt, u.szTitle);
        // The title is cut to titleBytes without splitting a two-byte character.
        int n = SjisFit(hdr->szTitle, (int)sizeof hdr->szTitle, titleBytes);
        if (n > 0) qv_strncpy2(title, hdr->szTitle, (UINT)n, (UINT)n);
    }
    t->bEndMark = TQDBS_END_MARK;
    // The counter values are written after the title and overwrite the title bytes they share. A
    // 1-based column becomes a 0-based index, and the limit of 256 keeps it within a byte.
    if (hdr->wCounterCol[0]) {
        if (hdr->wCounterCol[0] > 256 || hdr->lCounterDefault[0] < 0 || hdr->lCounterDefault[0] > 0xFFFF)
            return false;
        t->u.c.bCounterIndex = (uint8_t)(hdr->wCounterCol[0] - 1);
        t->u.c.wCounter2 = (uint16_t)hdr->lCounterDefault[0];
        t->u.c.dwCounter3 = (uint32_t)hdr->lCounterDefault[1];
        t->u.c.dwCounter4 = (uint32_t)hdr->lCounterDefault[2];
    }
    return true;
}

std::string EncodeTqHead(const TqDbsHeaderSt &t, const std::vector<TqFieldRec> &fields, int form)
{
    std::string out;
    // The long form puts FF FF 01 00 before the short header, and its field values stay 16-bit.
    // The short form cuts each field value to a byte.
    if (form == TQDBS_FORM_LONG) {
        TqDbsHeaderLongSt l;
        l.wLongMark = TQDBS_LONG_MARK;
        l.bOne = 1;
        l.bZero = 0;
        l.h = t;
        out.append((const char *)&l, sizeof l);
    } else {
        out.append((const char *)&t, sizeof t);
    }
    for (const TqFieldRec &f : fields) {
        if (form == TQDBS_FORM_LONG) {
            TqDbsFieldLongSt r;
            r.wType = (uint16_t)f.type;
            r.wWidth = (uint16_t)f.width;
            r.wNumber = (uint16_t)f.number;
            memcpy(r.szName, f.name, sizeof r.szName);
            out.append((const char *)&r, sizeof r);
        } else {
            TqDbsFieldSt r;
            r.bType = (uint8_t)f.type;
            r.bWidth = (uint8_t)f.width;
            r.bNumber = (uint8_t)f.number;
            memcpy(r.szName, f.name, sizeof r.szName);
            out.append((const char *)&r, sizeof r);
        }
    }
    return out;
}
