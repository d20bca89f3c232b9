/* Presets: the key layouts of a printer's call-up keys. On the PC a
 * DbsFile of twelve columns (key values, caption, font size, colours, grid
 * position and page), on printers of types 3 to 9 a printer database of
 * five fields whose last one packs the button attributes into eight bytes,
 * with eight page records in front of the buttons. */
#include "convert/conversions.h"
#include "convert/tqdbsparts.h"
#include "dbsroutines.h"
#include "fileio.h"
#include "msgids.h"
#include "sessionctx.h"
#include "tqlib.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The printer file keeps PAGES page records in front of the buttons, so SaveTQPresetFnSW adds 8 to
// the PC record count and LoadTqPreFnSW takes 8 away again.
const int PC_FIELDS = 12, TQ_FIELDS = 5, PAGES = 8;
// A printer record is the three key fields, then a 20-byte caption, then an 8-byte tail.
// CAPTION_ROOM is how many bytes of a header page caption are read before they are cut to the
// 20-byte caption.
const int CAPTION_WIDTH = 20, TAIL_WIDTH = 8, CAPTION_ROOM = 128;
const BYTE PAGE_MARK = 0xFE;
// This is added to the button colour on the way to the printer and taken off on the way back. For
// example, PC colour 2 is stored as 0x32.
const int BUTTON_COLOUR_BASE = 0x30;
// Records move in batches of about this many bytes. The count per batch is CHUNK_BYTES divided by
// the larger record size, so a 60-byte record gives 1092 records per batch.
const DWORD CHUNK_BYTES = 0x10000;

/* Columns 3 to 11 of the PC preset (the first three are the key values). */
struct PcColumn {
    uint16_t kind;
    // The caption column has width 0, and LoadTqPreFnSW gives it CAPTION_WIDTH.
    int32_t width;  /* 0: as the printer's caption field */
    const char *name;
};
// The order fixes the column indices used by EncodeButton and DecodeButton: 4 is font size, 5
// button colour, 6 text colour, 7 to 10 the grid position and size, and 11 the page.
const PcColumn PC_COLUMNS[PC_FIELDS - 3] = {
    {DBS_FK_DATA, 0, "プリセットキー名"},
    {DBS_FK_DATA, 3, "ﾌｫﾝﾄｻｲｽﾞ"},
    {DBS_FK_DATA, 3, "ﾎﾞﾀﾝ色"},
    {DBS_FK_DATA, 3, "文字色"},
    {DBS_FK_DATA, 1, "横位置"},
    {DBS_FK_DATA, 1, "縦位置"},
    {DBS_FK_DATA, 1, "横ﾏｽ数"},
    {DBS_FK_DATA, 1, "縦ﾏｽ数"},
    {DBS_FK_DATA, 1, "頁番号"},
};
const char TAIL_NAME[] = "位置";

/* Deletes a temporary file when it goes out of scope. */
struct TempFile {
    char name[MAX_PATH] = "";
    bool Make() { return GetTempFileNameFnPUB(name) != NULL; }
    ~TempFile()
    {
        // Only a name filled by Make is deleted, so a failed Make leaves nothing to remove.
        if (name[0]) DeleteFileA(name);
    }
};

/* A decimal number of a fixed-width text value (optional sign, digits up
 * to the first other byte). */
long DecimalOf(const char *v, int len)
{
    char text[16];
    // At most 15 bytes are copied, so strtol sees a terminated string. strtol skips leading spaces
    // and stops at the first non-digit, so "  7" gives 7 and an all-space value gives 0.
    int n = len < (int)sizeof text - 1 ? len : (int)sizeof text - 1;
    memcpy(text, v, (size_t)n);
    text[n] = '\0';
    return strtol(text, NULL, 10);
}

/* Copies a text of at most len bytes into out of width bytes, cut where a
 * character ends, and fills the rest with fill. */
void PutText(char *out, int width, const char *text, int len, char fill)
{
    // Button key fields are padded with spaces and page captions with NULs.
    int n = SjisFit(text, len, width);
    memcpy(out, text, (size_t)n);
    memset(out + n, fill, (size_t)(width - n));
}

bool PresetColumnsPresent(const DbsHeaderSt *hdr, const DbsFieldSt *fields)
{
    // Only a twelve-column layout whose columns 3 to 11 all have a length counts as a preset. The
    // key columns 0 to 2 may be empty.
    if (hdr->wFieldCount != PC_FIELDS) return false;
    for (int i = 3; i < PC_FIELDS; i++)
        if (fields[i].lLength <= 0) return false;
    return true;
}

/* One PC button record as a printer record; false when a value does not
 * fit the attribute tail or the page is not one of the eight. */
bool EncodeButton(const char *rec, const DbsFieldSt *f, char *out)
{
    // Each key column keeps its own width, so the caption starts at the sum of the key widths.
    // SaveTQPresetFnSW calls this sum keys.
    for (int i = 0; i < 3; i++) {
        PutText(out, f[i].lLength, rec + f[i].lOffset, f[i].lLength, ' ');
        out += f[i].lLength;
    }
    /* the caption: "^R" is its line break, CR LF on the printer */
    char caption[CAPTION_WIDTH];
    const char *c = rec + f[3].lOffset;
    int len = f[3].lLength, n = 0;
    // Copying stops at the end of the column, at a NUL, or at 20 output bytes. A kanji pair or a
    // "^R" that would not fit whole ends the caption early, and the rest is padded with spaces.
    // For example, "AB^RCD" becomes "AB\r\nCD" followed by 14 spaces.
    for (int i = 0; i < len && c[i] && n < CAPTION_WIDTH;) {
        // A lead byte and the byte after it are copied together, so a two-byte character is never
        // split.
        if (iskanji((BYTE)c[i]) && i + 1 < len && c[i + 1]) {
            if (n + 2 > CAPTION_WIDTH) break;
            caption[n++] = c[i++];
            caption[n++] = c[i++];
        } else if (c[i] == '^' && i + 1 < len && c[i + 1] == 'R') {
            if (n + 2 > CAPTION_WIDTH) break;
            caption[n++] = '\r';
            caption[n++] = '\n';
            i += 2;
        } else {
            caption[n++] = c[i++];
        }
    }
    memset(caption + n, ' ', (size_t)(CAPTION_WIDTH - n));
    memcpy(out, caption, CAPTION_WIDTH);
    out += CAPTION_WIDTH;

    long font = DecimalOf(rec + f[4].lOffset, f[4].lLength);
    long button = DecimalOf(rec + f[5].lOffset, f[5].lLength) + BUTTON_COLOUR_BASE;
    long text = DecimalOf(rec + f[6].lOffset, f[6].lLength);
    // Each value must fit in one byte. The button colour is checked after 0x30 is added, so PC
    // colours from -48 to 207 are accepted.
    if (font < 0 || font > 255 || button < 0 || button > 255 || text < 0 || text > 255) return false;
    // The page must be one ASCII digit from '0' to '7'.
    char page = rec[f[11].lOffset];
    if (page < '0' || page >= '0' + PAGES) return false;
    BYTE *tail = (BYTE *)out;
    // Two grid values share one byte, taken from the low four bits of each column's first byte.
    // For example, a horizontal position of '3' and a vertical position of '5' give 0x53.
    auto digit = [&](int i) { return (BYTE)(rec[f[i].lOffset] & 0x0F); };
    tail[0] = (BYTE)(page - '0');
    tail[1] = (BYTE)(digit(7) | (digit(8) << 4));
    tail[2] = (BYTE)(digit(9) | (digit(10) << 4));
    tail[3] = (BYTE)font;
    tail[4] = (BYTE)text;
    tail[5] = (BYTE)button;
    tail[6] = tail[7] = 0;
    return true;
}

/* One printer button record as a PC record; false for a page out of range. */
bool DecodeButton(const BYTE *rec, const std::vector<DbsFieldSt> &f, char *out)
{
    // The PC record is zeroed up to the page column, so trimmed keys and short numbers leave NULs
    // behind them.
    memset(out, 0, (size_t)(f[PC_FIELDS - 1].lOffset + 1));
    const char *in = (const char *)rec;
    for (int i = 0; i < 3; i++) {
        // Spaces and NULs are trimmed from both ends of each key before it goes into its PC
        // column.
        int len = f[i].lLength, s = 0, e = len;
        while (s < e && (in[s] == ' ' || in[s] == '\0')) s++;
        while (e > s && (in[e - 1] == ' ' || in[e - 1] == '\0')) e--;
        memcpy(out + f[i].lOffset, in + s, (size_t)(e - s));
        in += len;
    }
    // The caption loses its trailing padding. CR LF turns back into "^R" in place, and since both
    // are two bytes, the caption keeps its length.
    int e = CAPTION_WIDTH;
    while (e > 0 && (in[e - 1] == ' ' || in[e - 1] == '\0')) e--;
    char *caption = out + f[3].lOffset;
    for (int i = 0; i < e; i++) {
        if (in[i] == '\r' && i + 1 < e && in[i + 1] == '\n') {
            caption[i] = '^';
            caption[i + 1] = 'R';
            i++;
        } else {
            caption[i] = in[i];
        }
    }
    const BYTE *tail = (const BYTE *)in + CAPTION_WIDTH;
    // tail[0] is the page, and a value of 8 or more rejects the record.
    if (tail[0] >= PAGES) return false;
    char num[8];
    // The numbers are written as decimal text without padding. The button colour has 0x30 taken
    // off, so a stored 0x20 gives "-16".
    snprintf(num, sizeof num, "%d", (int)tail[3]);
    memcpy(out + f[4].lOffset, num, strlen(num));
    snprintf(num, sizeof num, "%d", (int)tail[5] - BUTTON_COLOUR_BASE);
    memcpy(out + f[5].lOffset, num, strlen(num));
    snprintf(num, sizeof num, "%d", (int)tail[4]);
    memcpy(out + f[6].lOffset, num, strlen(num));
    // Each nibble becomes one character by adding '0', and the page is stored as a plain number.
    out[f[7].lOffset] = (char)('0' + (tail[1] & 0x0F));
    out[f[8].lOffset] = (char)('0' + (tail[1] >> 4));
    out[f[9].lOffset] = (char)('0' + (tail[2] & 0x0F));
    out[f[10].lOffset] = (char)('0' + (tail[2] >> 4));
    out[f[11].lOffset] = (char)('0' + tail[0]);
    return true;
}

int FormOfType(int printerType)
{
    // Types 8 and 9 use the long printer form, and every other type uses the short one.
    return printerType == 8 || printerType == 9 ? TQDBS_FORM_LONG : TQDBS_FORM_SHORT;
}

} // namespace

short ReadZolPreFnSW(const char *path, DbsHeaderSt *hdr, DbsFieldSt *fields, const char *recordFile)
{
    if (!path || !hdr) return TqFail(ZS_MSG_WRONG_KIND);
    std::vector<DbsFieldSt> table(DBS_MAX_FIELDS);
    // The header is read into a table of DBS_MAX_FIELDS entries, and the caller's fields are
    // filled only when the layout passes the preset check.
    if (ReadDbsHeader(path, hdr, table.data(), recordFile) != 0) return TqFail(QvGetLastError());
    if (!PresetColumnsPresent(hdr, table.data())) return TqFail(ZS_MSG_WRONG_KIND);
    if (fields) memcpy(fields, table.data(), table.size() * sizeof(DbsFieldSt));
    return 0;
}

short SaveTQPresetFnSW(const char *printerPath, const DbsHeaderSt *hdr, const DbsFieldSt *fields,
                       HFILE recordFile, int mode, int form)
{
    if (!printerPath || !hdr || !fields) return TqFail(ZS_MSG_WRONG_KIND);
    if (!PresetColumnsPresent(hdr, fields)) return TqFail(ZS_MSG_WRONG_KIND);
    /* the counters of a preset sit side by side, in order */
    const uint16_t *cc = hdr->wCounterCol;
    // When the first counter column is set, any other counter that is set must be the column next
    // in order. For example, cc[0]=2 allows cc[1] to be 3 or 0.
    if (cc[0])
        for (int k = 1; k < 4; k++)
            if (cc[k] && cc[k] != cc[0] + k) return TqFail(ZS_MSG_WRONG_KIND);
    // Every column must lie inside the PC record, so EncodeButton never reads past a record.
    for (int i = 0; i < PC_FIELDS; i++)
        if (fields[i].lOffset < 0 || (int64_t)fields[i].lOffset + fields[i].lLength > hdr->lRecordSize)
            return TqFail(ZS_MSG_WRONG_KIND);

    // The printer header is sized for 5 fields and for the page records plus the buttons.
    DbsHeaderSt counts = *hdr;
    counts.wFieldCount = TQ_FIELDS;
    counts.lRecordCount = hdr->lRecordCount + PAGES;
    TqDbsHeaderSt t;
    if (hdr->lRecordCount < 0 || !FillTqHeader(&t, &counts, mode, TQDBS_TITLE_LEN + 1))
        return TqFail(ZS_MSG_OVERFLOW);
    /* The record buffers are sized by the PC record. */
    if (!DbsLayoutIsSoundFnBL(hdr, fields)) return TqFail(ZS_MSG_WRONG_KIND);

    // A key width must fit in 16 bits in the long form and in 8 bits in the short form.
    unsigned wide = form == TQDBS_FORM_LONG ? 0xFFFF : 0xFF;
    std::vector<TqFieldRec> recs(TQ_FIELDS);
    int32_t keys = 0;
    for (int i = 0; i < TQ_FIELDS; i++) {
        TqFieldRec &r = recs[i];
        r.number = (unsigned)i;
        if (i < 3) {
            if ((unsigned)fields[i].lLength > wide) return TqFail(ZS_MSG_OVERFLOW);
            r.type = TQFT_TEXT;
            r.width = (unsigned)fields[i].lLength;
            keys += fields[i].lLength;
        } else {
            r.type = i == 3 ? TQFT_PRESET_CAPTION : TQFT_PRESET_TAIL;
            r.width = i == 3 ? CAPTION_WIDTH : TAIL_WIDTH;
        }
        CopyFieldName(r.name, sizeof r.name, i == 4 ? TAIL_NAME : fields[i].szName, 20);
    }
    // For example, key widths of 10, 10 and 4 give a 52-byte printer record.
    int32_t size = keys + CAPTION_WIDTH + TAIL_WIDTH;
    if (size > 0xFFFF) return TqFail(ZS_MSG_OVERFLOW);
    t.wRecordSize = (uint16_t)size;

    HANDLE in = HandleOf(recordFile);
    int32_t srcSize = hdr->lRecordSize;
    // The batch size comes from the larger of the two record sizes and is at least one record.
    DWORD per = CHUNK_BYTES / (DWORD)(size > srcSize ? size : (srcSize > 0 ? srcSize : 1));
    if (!per) per = 1;
    std::vector<char> src((size_t)per * (size_t)(srcSize > 0 ? srcSize : 1)), dst((size_t)per * (size_t)size);
    if (hdr->lRecordCount > 0 && SetFilePointer(in, 0, NULL, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
        OutputDebugStringA("SaveTQDatabaseFnSW_Err: record file seek\n");
        return TqFail(ZS_MSG_SHORT_READ);
    }

    // The printer file is created only after every check, so a rejected layout writes nothing.
    HFILE hf = CreateFileFnHF(printerPath);
    if (hf == HFILE_ERROR) return -1;
    HANDLE out = HandleOf(hf);
    std::string head = EncodeTqHead(t, recs, form);
    // Each page record has zeroed keys, then the page's caption padded with NULs, then PAGE_MARK
    // and the page number. All eight page records go out with the head in a single write.
    for (int page = 0; page < PAGES; page++) {
        std::string rec((size_t)size, '\0');
        const char *caption = hdr->u.preset.szCaption[page];
        PutText(&rec[(size_t)keys], CAPTION_WIDTH, caption, CAPTION_ROOM, '\0');
        rec[(size_t)keys + CAPTION_WIDTH] = (char)PAGE_MARK;
        rec[(size_t)keys + CAPTION_WIDTH + 1] = (char)page;
        head += rec;
    }
    DWORD failure = WriteWhole(out, head.data(), (DWORD)head.size()) ? 0 : ZS_MSG_SHORT_WRITE;
    // SessionQuitting is checked before each batch and ends the copy with ERROR_OPERATION_ABORTED.
    // A button that fails EncodeButton stops the loop, and its batch is not written.
    for (int32_t done = 0; !failure && done < hdr->lRecordCount;) {
        if (SessionQuitting()) {
            failure = ERROR_OPERATION_ABORTED;
            break;
        }
        DWORD n = (DWORD)(hdr->lRecordCount - done) < per ? (DWORD)(hdr->lRecordCount - done) : per;
        if (!ReadWhole(in, src.data(), n * (DWORD)srcSize)) {
            failure = ZS_MSG_SHORT_READ;
            break;
        }
        for (DWORD r = 0; r < n && !failure; r++)
            if (!EncodeButton(&src[(size_t)r * srcSize], fields, &dst[(size_t)r * size]))
                failure = ZS_MSG_OVERFLOW;
        if (!failure && !WriteWhole(out, dst.data(), n * (DWORD)size)) failure = ZS_MSG_SHORT_WRITE;
        done += (int32_t)n;
    }
    CloseHandle(out);
    if (failure) {
        OutputDebugStringA("SaveTQDatabaseFnSW_Err: records\n");
        return TqFail(failure);
    }
    return 0;
}

short LoadTqPreFnSW(const char *printerPath, DbsHeaderSt *hdr, DbsFieldSt *fields,
                    const char *recordFile, int form)
{
    if (!printerPath || !hdr) return TqFail(ZS_MSG_WRONG_KIND);
    HANDLE h = CreateFileA(printerPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return TqFail(GetLastError());
    TqHeadRec head;
    DWORD error = 0;
    if (!ReadTqHead(h, form, &head, &error)) {
        CloseHandle(h);
        // A head of the wrong kind is reported with error 0 rather than ZS_MSG_WRONG_KIND.
        return TqFail(error == ZS_MSG_WRONG_KIND ? 0 : error);
    }
    const std::vector<TqFieldRec> &tf = head.fields;
    // Only five fields with a 20-byte caption and an 8-byte tail, and at least 8 records, are
    // taken as a preset.
    if (tf.size() != TQ_FIELDS || tf[3].width != CAPTION_WIDTH || tf[4].width != TAIL_WIDTH ||
        head.h.wRecordCount < PAGES) {
        CloseHandle(h);
        return TqFail(ZS_MSG_SHORT_READ);
    }

    DbsHeaderSt pc;
    memset(&pc, 0, sizeof pc);
    pc.wFieldCount = PC_FIELDS;
    pc.lRecordCount = head.h.wRecordCount - PAGES;
    // The printer's counters 2 to 4 become the PC counter defaults 0 to 2.
    pc.lCounterDefault[0] = head.h.u.c.wCounter2;
    pc.lCounterDefault[1] = (int32_t)head.h.u.c.dwCounter3;
    pc.lCounterDefault[2] = (int32_t)head.h.u.c.dwCounter4;
    memcpy(pc.szTitle, head.h.u.szTitle, TQDBS_TITLE_LEN + 1);
    pc.bAttr |= DBS_HA_FROM_PRINTER_DB;

    std::vector<DbsFieldSt> table(DBS_MAX_FIELDS);
    memset(table.data(), 0, table.size() * sizeof(DbsFieldSt));
    int32_t offset = 0;
    int nameLen = form == TQDBS_FORM_LONG ? 22 : 21;
    // The PC layout is rebuilt with offsets packed in order. For example, key widths of 10, 10 and
    // 4 put the caption at 24 and the font at 44, and give a record size of 58.
    for (int i = 0; i < PC_FIELDS; i++) {
        DbsFieldSt &f = table[i];
        if (i < 3) {
            f.wKind = (uint16_t)(DBS_FK_REFERENCE + i);
            f.lLength = (int32_t)tf[i].width;
            snprintf(f.szName, sizeof f.szName, "%.*s", nameLen, tf[i].name);
        } else {
            const PcColumn &c = PC_COLUMNS[i - 3];
            f.wKind = c.kind;
            f.lLength = c.width ? c.width : CAPTION_WIDTH;
            lstrcpynA(f.szName, c.name, sizeof f.szName);
        }
        f.lOffset = offset;
        offset += f.lLength;
    }
    pc.lRecordSize = offset;

    HANDLE out = INVALID_HANDLE_VALUE;
    DWORD failure = 0;
    // Without a record file the buttons are still decoded and checked, but they are not written.
    if (recordFile) {
        out = CreateFileA(recordFile, GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, NULL);
        if (out == INVALID_HANDLE_VALUE) failure = GetLastError();
    }
    LARGE_INTEGER pos;
    pos.QuadPart = head.recordsAt;
    if (!failure && !SetFilePointerEx(h, pos, NULL, FILE_BEGIN)) failure = ZS_MSG_SHORT_READ;
    int32_t size = head.recordSize;
    DWORD per = CHUNK_BYTES / (DWORD)(size > offset ? size : offset);
    if (!per) per = 1;
    std::vector<BYTE> src((size_t)per * size);
    std::vector<char> dst((size_t)per * offset);
    // The keys take up whatever the caption and tail leave, so the caption starts at byte keys.
    int32_t keys = size - CAPTION_WIDTH - TAIL_WIDTH;
    for (int32_t done = 0; !failure && done < (int32_t)head.h.wRecordCount;) {
        DWORD n = (DWORD)(head.h.wRecordCount - done) < per ? (DWORD)(head.h.wRecordCount - done) : per;
        if (!ReadWhole(h, src.data(), n * (DWORD)size)) {
            failure = ZS_MSG_SHORT_READ;
            break;
        }
        DWORD buttons = 0;
        for (DWORD r = 0; r < n && !failure; r++) {
            const BYTE *rec = &src[(size_t)r * size];
            // The first 8 records are page records. Their page byte, right after PAGE_MARK,
            // chooses the caption slot, so the pages may come in any order. Buttons are packed
            // into dst through the buttons count.
            if (done + (int32_t)r < PAGES) {
                BYTE page = rec[keys + CAPTION_WIDTH + 1];
                if (page >= PAGES) failure = ZS_MSG_SHORT_READ;
                else memcpy(pc.u.preset.szCaption[page], rec + keys, CAPTION_WIDTH);
            } else if (!DecodeButton(rec, table, &dst[(size_t)buttons++ * offset])) {
                failure = ZS_MSG_SHORT_READ;
            }
        }
        if (!failure && out != INVALID_HANDLE_VALUE && !WriteWhole(out, dst.data(), buttons * (DWORD)offset))
            failure = ZS_MSG_SHORT_WRITE;
        done += (int32_t)n;
    }
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    CloseHandle(h);
    if (failure) return TqFail(failure);
    *hdr = pc;
    if (fields) memcpy(fields, table.data(), table.size() * sizeof(DbsFieldSt));
    QvSetLastError(0);
    return 0;
}

short WriteZolPreFnSW(const char *path, DbsHeaderSt *hdr, const DbsFieldSt *fields, HFILE recordFile)
{
    /* A PC preset is a plain DbsFile; its columns are of no trimmed kind. */
    return WriteDbs(path, hdr, fields, recordFile, WRITEDBS_DATABASE);
}

short LoadZolOrTqPreFnSW(const char *path, DbsHeaderSt *hdr, DbsFieldSt *fields, const char *recordFile)
{
    // The PC preset is tried first, then the short printer form, then the long one. A failure
    // leaves the error of the long-form attempt.
    if (ReadZolPreFnSW(path, hdr, fields, recordFile) == 0) return 0;
    if (LoadTqPreFnSW(path, hdr, fields, recordFile, TQDBS_FORM_SHORT) == 0) return 0;
    return LoadTqPreFnSW(path, hdr, fields, recordFile, TQDBS_FORM_LONG);
}

short ZolPre2TqPre(const char *presetPath, const char *printerPath, int mode, int printerType)
{
    // The PC records go through a temporary file, which TempFile deletes on every return.
    TempFile records;
    if (!records.Make()) return TqFail(GetLastError());
    DbsHeaderSt hdr;
    std::vector<DbsFieldSt> fields(DBS_MAX_FIELDS);
    if (ReadZolPreFnSW(presetPath, &hdr, fields.data(), records.name) != 0) return -1;
    HFILE rf = OpenFileFnHF(records.name, TQ_OPEN_READ);
    if (rf == HFILE_ERROR) return TqFail(ZS_MSG_CANNOT_OPEN);
    short r = SaveTQPresetFnSW(printerPath, &hdr, fields.data(), rf, mode, FormOfType(printerType));
    // The error is read before the handle is closed, so it is the one the save left.
    DWORD ec = QvGetLastError();
    CloseHandle(HandleOf(rf));
    return r == 0 ? 0 : TqFail(ec);
}

short TqPre2ZolPre(const char *printerPath, const char *presetPath, int, int printerType)
{
    TempFile records;
    if (!records.Make()) return TqFail(GetLastError());
    DbsHeaderSt hdr;
    std::vector<DbsFieldSt> fields(DBS_MAX_FIELDS);
    if (LoadTqPreFnSW(printerPath, &hdr, fields.data(), records.name, FormOfType(printerType)) != 0)
        return -1;
    HFILE rf = OpenFileFnHF(records.name, TQ_OPEN_READ);
    if (rf == HFILE_ERROR) return TqFail(ZS_MSG_CANNOT_OPEN);
    short r = WriteZolPreFnSW(presetPath, &hdr, fields.data(), rf);
    DWORD ec = QvGetLastError();
    CloseHandle(HandleOf(rf));
    // If the writer left no error, ZS_MSG_SHORT_WRITE is reported instead.
    return r == 0 ? 0 : TqFail(ec ? ec : ZS_MSG_SHORT_WRITE);
}
