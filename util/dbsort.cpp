/* Sorting a record file in place by several key columns, and the shell
 * sort of an index array by key slots. */
#include "fieldvalues.h"
#include "recordio.h"
#include "dbsvalid.h"
#include <stdlib.h>
#include <stdio.h>
#include <string.h>

/* ======================================================================
 * Shell sort of an index array by key slots
 * ====================================================================== */

/* Text keys: unsigned bytes up to the first difference, the NUL of the
 * first key or the slot width; a key that is a prefix of the other is the
 * smaller. Four bytes at a time while they agree and hold no NUL. */
static inline int CompareTextSlots(const BYTE *a, const BYTE *b, UINT32 width)
{
    UINT32 j = 0;
    while (j + 4 <= width) {
        UINT32 x, y;
        memcpy(&x, a + j, 4);
        memcpy(&y, b + j, 4);
        if (x != y) break;
        if ((x - 0x01010101u) & ~x & 0x80808080u) return 0; /* equal through a NUL */
        j += 4;
    }
    for (; j < width; j++) {
        BYTE ca = a[j], cb = b[j];
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
    return 0;
}

static inline double SlotNumber(const BYTE *slot)
{
    double d;
    memcpy(&d, slot, sizeof d);
    return d;
}

/* The gap sequence count/2, count/4, ..., 1; for each gap, passes over the
 * pairs (i, i+gap) swap the pairs that are out of order until a pass swaps
 * none, each pass ending before the pairs that the previous one left in
 * order. Equal keys are never swapped. */
template <class T, class OutOfOrder>
static void ShellSortBy(T *index, UINT32 count, OutOfOrder outOfOrder)
{
    for (INT32 gap = (INT32)(count / 2); gap > 0; gap /= 2) {
        INT32 limit = (INT32)count - gap - 1;
        INT32 last;
        do {
            last = 0;
            for (INT32 i = 0; i <= limit; i++) {
                if (outOfOrder(index[i], index[i + gap])) {
                    T earlier = index[i];
                    index[i] = index[i + gap];
                    index[i + gap] = earlier;
                    last = i;
                }
            }
            limit = last - gap;
        } while (last != 0);
    }
}

TQLIB_API void WINAPI ShellSortFnV(INT32 *index, const BYTE *keySlots, UINT32 slotWidth,
                                   UINT32 count, BYTE flags)
try {
    if (!index || !keySlots || count < 2 || count > 0x7FFFFFFF) return;
    const BYTE *s = keySlots;
    const UINT32 w = slotWidth;
    bool descending = (flags & SORT_KEY_DESCENDING) != 0;
    if (flags & SORT_KEY_NUMERIC) {
        if (descending)
            ShellSortBy(index, count, [=](INT32 e, INT32 l) {
                return SlotNumber(s + (size_t)l * w) > SlotNumber(s + (size_t)e * w);
            });
        else
            ShellSortBy(index, count, [=](INT32 e, INT32 l) {
                return SlotNumber(s + (size_t)e * w) > SlotNumber(s + (size_t)l * w);
            });
    } else {
        if (descending)
            ShellSortBy(index, count, [=](INT32 e, INT32 l) {
                return CompareTextSlots(s + (size_t)e * w, s + (size_t)l * w, w) < 0;
            });
        else
            ShellSortBy(index, count, [=](INT32 e, INT32 l) {
                return CompareTextSlots(s + (size_t)e * w, s + (size_t)l * w, w) > 0;
            });
    }
} catch (...) {
    ExportFailed();
}

/* ======================================================================
 * Multi-key sort through a temporary copy
 * ====================================================================== */

namespace {

/* Records are read and written this many bytes at a time (at least one
 * record). */
const DWORD SORT_IO_BYTES = 0x10000;
/* A temporary copy up to this size is read through a mapped view; a larger
 * one record by record. */
const INT64 SORT_MAP_LIMIT = 256 << 20;

struct SortKey {
    const DbsFieldSt *field;
    BYTE flags;
};

/* A key slot begins with the number of its record; the key follows. */
const UINT32 SLOT_HEAD = 4;

/* The sort's index entry: where its record's key slot is, and the first
 * twenty bytes of that key as five words that order as the key does (text:
 * big-endian bytes up to the NUL, zero after it; numbers: the double's bits
 * made unsigned-ordered; all inverted for a descending key). Most
 * comparisons are decided by these words alone, without going to the key
 * slots; they decide exactly as the slots would, so the shell sort swaps
 * the same pairs. Twenty bytes hold the usual name and code columns whole. */
struct SortEntry {
    UINT32 prefix[5];
    INT32 slot;
};
const UINT32 PREFIX_WORDS = 5, PREFIX_BYTES = 4 * PREFIX_WORDS;

/* Sorting a whole index of at least this many entries by a text key longer
 * than the prefix, the key slots are moved into index order when the
 * comparisons of a gap went to the slots often (at least once per
 * SORT_RELAYOUT_SHARE entries): those of the smaller gaps then read
 * neighbouring memory. */
const UINT32 SORT_RELAYOUT_MIN = 0x4000;
const UINT32 SORT_RELAYOUT_SHARE = 8;

inline bool HasZeroByte(UINT32 x)
{
    return ((x - 0x01010101u) & ~x & 0x80808080u) != 0;
}

/* Copies a key or a record: short ones a word at a time, as a call into
 * the run-time library for each of them costs more than such a copy. */
inline void CopyShort(void *to, const void *from, size_t n)
{
    if (n > 256) {
        memcpy(to, from, n);
        return;
    }
    BYTE *d = (BYTE *)to;
    const BYTE *s = (const BYTE *)from;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        UINT32 w;
        memcpy(&w, s + i, 4);
        memcpy(d + i, &w, 4);
    }
    for (; i < n; i++) d[i] = s[i];
}

void SetPrefix(SortEntry &e, const BYTE *key, UINT32 width, BYTE flags)
{
    if (flags & SORT_KEY_NUMERIC) {
        UINT64 bits;
        memcpy(&bits, key, sizeof bits);
        bits = (bits >> 63) ? ~bits : bits | 0x8000000000000000ULL;
        e.prefix[0] = (UINT32)(bits >> 32);
        e.prefix[1] = (UINT32)bits;
        for (UINT32 w = 2; w < PREFIX_WORDS; w++) e.prefix[w] = 0;
    } else {
        bool ended = false;
        for (UINT32 w = 0; w < PREFIX_WORDS; w++) {
            if (ended) {
                e.prefix[w] = 0;
                continue;
            }
            /* Four bytes without the key's end among them: one load. */
            if (w * 4 + 4 <= width) {
                UINT32 raw;
                memcpy(&raw, key + w * 4, 4);
                if (!HasZeroByte(raw)) {
                    e.prefix[w] = __builtin_bswap32(raw);
                    continue;
                }
            }
            UINT32 v = 0;
            for (UINT32 i = w * 4; i < w * 4 + 4; i++) {
                BYTE c = ended || i >= width ? 0 : key[i];
                if (!c) ended = true;
                v = (v << 8) | c;
            }
            e.prefix[w] = v;
        }
    }
    /* A descending key's words are kept inverted: they compare ascending. */
    if (flags & SORT_KEY_DESCENDING)
        for (UINT32 &w : e.prefix) w = ~w;
}

/* The key of a date or time column: the normalised text, or for an
 * unusable value the text that sorts it last. Apart from the other keys, as
 * its buffers make a large stack frame. */
__attribute__((noinline)) void BuildDateKey(BYTE *key, const char *value, const SortKey &k)
{
    const DbsFieldSt &f = *k.field;
    size_t len = (size_t)f.lLength;
    char text[VALUE_MAX + 1];
    size_t n = len < VALUE_MAX ? len : VALUE_MAX;
    memcpy(text, value, n);
    text[n] = '\0';
    char normal[128] = "";
    if (ChkDateTimeFmtFnBL(text, f.wFlags)) ConvertDateTimeFmtFnV(text, normal, f.wFlags, f.wDateFormat);
    else if (!(k.flags & SORT_KEY_DESCENDING)) normal[0] = (char)0xFF;
    size_t m = strlen(normal);
    if (m > len) m = len;
    memcpy(key, normal, m);
    memset(key + m, 0, len + 1 - m);
}

/* The key of one record: a double for numeric keys; for date and time
 * columns the normalised text; else the field's bytes. Text keys end in a
 * NUL. */
inline void BuildKey(BYTE *key, const BYTE *record, const SortKey &k)
{
    const DbsFieldSt &f = *k.field;
    const char *value = (const char *)record + f.lOffset;
    size_t len = (size_t)f.lLength;
    if (k.flags & SORT_KEY_NUMERIC) {
        UINT64 bits = DecimalBitsOf(value, len);
        memcpy(key, &bits, sizeof bits);
    } else if (f.wFlags & (DBS_FF_DATE | DBS_FF_TIME | DBS_FF_DATETIME)) {
        BuildDateKey(key, value, k);
    } else {
        CopyShort(key, value, len);
        key[len] = '\0';
    }
}

class SortJob {
public:
    SortJob(HANDLE file, const DbsHeaderSt &header, INT64 recordsOffset)
        : file_(file), count_(header.lRecordCount), size_(header.lRecordSize),
          offset_(recordsOffset)
    {
        tempName_[0] = '\0';
    }
    ~SortJob();
    bool Run(const SortKey *keys, int keyCount, UINT32 keyWidth);

private:
    bool Fail(UINT id, const char *extra)
    {
        ErrorMessageFnV(UtilFocusOwner(), id, extra);
        QvSetLastError(id);
        return false;
    }
    bool CreateTemporary();
    bool TakeBlocks(UINT32 keyWidth);
    bool CopyAndFirstKey(const SortKey &key);
    void MapTemporary();
    const BYTE *TempRecords(INT32 first, INT32 n, BYTE *buf);
    bool NextKey(const SortKey &previous, const SortKey &key);
    bool BuildKeys(const SortKey &key);
    void SetPrefixes(const SortKey &key);
    void Relayout();
    bool Tails(const SortKey &key) const
    {
        return !(key.flags & SORT_KEY_NUMERIC) && keyWidth_ > PREFIX_BYTES;
    }
    void SortRange(SortEntry *entries, UINT32 n, const SortKey &key, bool whole);
    bool KeysDiffer(const SortEntry &a, const SortEntry &b, const SortKey &key) const;
    template <bool Descending>
    bool TieOutOfOrder(const SortEntry &e, const SortEntry &l, bool tails);
    template <bool Descending>
    void ShellSortEntries(SortEntry *a, UINT32 count, bool tails, bool whole);
    void SortGroups(const SortKey &key);
    bool Rewrite();
    void Restore(INT32 upTo);

    BYTE *Slot(INT32 slot) const { return slots_ + (size_t)slot * slotWidth_; }
    BYTE *Key(INT32 slot) const { return Slot(slot) + SLOT_HEAD; }
    INT32 RecordOf(const SortEntry &e) const
    {
        if (slotsByRecord_) return e.slot;
        INT32 r;
        memcpy(&r, Slot(e.slot), sizeof r);
        return r;
    }

    HANDLE file_;
    INT32 count_, size_;
    INT64 offset_;
    char tempName_[MAX_PATH];
    HANDLE temp_ = INVALID_HANDLE_VALUE;
    HANDLE mapping_ = NULL;
    const BYTE *view_ = NULL;
    BYTE *block_ = NULL; /* index entries, group marks, I/O buffer */
    BYTE *slots_ = NULL;
    SortEntry *index_ = NULL;
    BYTE *marks_ = NULL;
    BYTE *io_ = NULL;
    INT32 chunk_ = 1;     /* records in the I/O buffer */
    UINT32 keyWidth_ = 0; /* bytes of the widest key */
    UINT32 slotWidth_ = 0;
    UINT32 slotCompares_ = 0; /* comparisons that went to the key slots */
    bool slotsByRecord_ = true; /* slot i holds the key of record i */
    bool waiting_ = false;
};

SortJob::~SortJob()
{
    if (view_) UnmapViewOfFile(view_);
    if (mapping_) CloseHandle(mapping_);
    if (temp_ != INVALID_HANDLE_VALUE) CloseHandle(temp_);
    if (tempName_[0]) DeleteFileA(tempName_);
    FreeTmpBufFnV(slots_);
    FreeTmpBufFnV(block_);
    if (waiting_) SetWaitCursorFnV(0);
}

bool SortJob::CreateTemporary()
{
    if (GetTempFileNameFnPUB(tempName_)) {
        temp_ = CreateFileA(tempName_, GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY, NULL);
        if (temp_ != INVALID_HANDLE_VALUE) return true;
    }
    return Fail(MSG_TEMP_FILE_ERROR, NULL);
}

bool SortJob::TakeBlocks(UINT32 keyWidth)
{
    keyWidth_ = keyWidth;
    slotWidth_ = SLOT_HEAD + keyWidth;
    chunk_ = size_ >= (INT32)SORT_IO_BYTES ? 1 : (INT32)(SORT_IO_BYTES / size_);
    /* The I/O buffer also holds one key slot while the slots are moved. */
    INT64 io = (INT64)chunk_ * size_;
    if (io < slotWidth_) io = slotWidth_;
    INT64 first = (INT64)count_ * sizeof(SortEntry) + count_ + io;
    INT64 second = (INT64)count_ * slotWidth_;
    if (first > 0x7FFFFFF0 || second > 0x7FFFFFF0) return Fail(MSG_NO_MEMORY, NULL);
    /* The pool shows its own message when a block cannot be had. */
    block_ = (BYTE *)GetTmpBufFnPV((INT32)first);
    if (block_) {
        SetWaitCursorFnV(1);
        waiting_ = true;
        slots_ = (BYTE *)GetTmpBufFnPV((INT32)second);
    }
    if (!slots_) {
        QvSetLastError(MSG_NO_MEMORY);
        return false;
    }
    index_ = (SortEntry *)block_;
    marks_ = block_ + (size_t)count_ * sizeof(SortEntry);
    io_ = marks_ + count_;
    return true;
}

/* Every record read once in file order, copied unchanged to the temporary
 * file and given its slot of the first key; then the whole index sorted. */
bool SortJob::CopyAndFirstKey(const SortKey &key)
{
    if (!RecSeek(file_, offset_)) return Fail(MSG_FILE_READ_ERROR, NULL);
    for (INT32 first = 0; first < count_; first += chunk_) {
        INT32 n = count_ - first < chunk_ ? count_ - first : chunk_;
        DWORD bytes = (DWORD)n * (DWORD)size_;
        if (!RecReadExact(file_, io_, bytes)) return Fail(MSG_FILE_READ_ERROR, NULL);
        if (!RecWriteExact(temp_, io_, bytes)) return Fail(MSG_FILE_WRITE_ERROR, tempName_);
        for (INT32 i = 0; i < n; i++) {
            INT32 r = first + i;
            index_[r].slot = r;
            marks_[r] = 0;
            memcpy(Slot(r), &r, sizeof r);
            BuildKey(Key(r), io_ + (size_t)i * size_, key);
        }
    }
    SetPrefixes(key);
    SortRange(index_, (UINT32)count_, key, true);
    return true;
}

void SortJob::SetPrefixes(const SortKey &key)
{
    for (INT32 i = 0; i < count_; i++) SetPrefix(index_[i], Key(index_[i].slot), keyWidth_, key.flags);
}

/* Moves every key slot to the place of its entry in the index, following
 * the cycles of the permutation with one slot held aside. */
void SortJob::Relayout()
{
    slotsByRecord_ = false;
    for (INT32 p = 0; p < count_; p++) {
        if (index_[p].slot == p) continue;
        CopyShort(io_, Slot(p), slotWidth_);
        INT32 at = p;
        for (;;) {
            INT32 from = index_[at].slot;
            index_[at].slot = at;
            if (from == p) {
                CopyShort(Slot(at), io_, slotWidth_);
                break;
            }
            CopyShort(Slot(at), Slot(from), slotWidth_);
            at = from;
        }
    }
}

void SortJob::SortRange(SortEntry *entries, UINT32 n, const SortKey &key, bool whole)
{
    bool tails = Tails(key);
    if (key.flags & SORT_KEY_DESCENDING) ShellSortEntries<true>(entries, n, tails, whole);
    else ShellSortEntries<false>(entries, n, tails, whole);
}

/* Whether the keys of two entries differ, from their prefix words while
 * the keys end inside them. */
bool SortJob::KeysDiffer(const SortEntry &a, const SortEntry &b, const SortKey &key) const
{
    UINT32 differ = 0;
    for (UINT32 w = 0; w < PREFIX_WORDS; w++) differ |= a.prefix[w] ^ b.prefix[w];
    if (differ) return true;
    UINT32 lastWord = a.prefix[PREFIX_WORDS - 1];
    if (!Tails(key) || HasZeroByte((key.flags & SORT_KEY_DESCENDING) ? ~lastWord : lastWord)) return false;
    return CompareTextSlots(Key(a.slot) + PREFIX_BYTES, Key(b.slot) + PREFIX_BYTES, keyWidth_ - PREFIX_BYTES) != 0;
}

/* The order of two entries whose first prefix words agree. */
template <bool Descending>
inline bool SortJob::TieOutOfOrder(const SortEntry &e, const SortEntry &l, bool tails)
{
    /* Mostly the keys are equal: all words are checked at once first. */
    static_assert(PREFIX_WORDS == 5, "the words are compared one by one");
    UINT32 differ = (e.prefix[1] ^ l.prefix[1]) | (e.prefix[2] ^ l.prefix[2]) |
                    (e.prefix[3] ^ l.prefix[3]) | (e.prefix[4] ^ l.prefix[4]);
    if (differ) {
        UINT32 w = 1;
        while (e.prefix[w] == l.prefix[w]) w++;
        return e.prefix[w] > l.prefix[w];
    }
    /* Text that ends inside the prefix has a zero byte in its last word. */
    UINT32 lastWord = e.prefix[PREFIX_WORDS - 1];
    if (!tails || HasZeroByte(Descending ? ~lastWord : lastWord)) return false;
    slotCompares_++;
    int c = CompareTextSlots(Key(e.slot) + PREFIX_BYTES, Key(l.slot) + PREFIX_BYTES,
                             keyWidth_ - PREFIX_BYTES);
    return Descending ? c < 0 : c > 0;
}

/* The shell sort of ShellSortFnV on index entries, written out for the
 * common case of entries that their first words already decide. */
template <bool Descending>
void SortJob::ShellSortEntries(SortEntry *a, UINT32 count, bool tails, bool whole)
{
    bool mayRelayout = whole && tails && count >= SORT_RELAYOUT_MIN;
    UINT32 relayoutAt = count / 128;
    slotCompares_ = 0;
    for (INT32 gap = (INT32)(count / 2); gap > 0; gap /= 2) {
        if (mayRelayout && (UINT32)gap <= relayoutAt && slotCompares_ >= count / SORT_RELAYOUT_SHARE) {
            Relayout();
            relayoutAt = (UINT32)gap / 16;
        }
        slotCompares_ = 0;
        INT32 limit = (INT32)count - gap - 1;
        INT32 last;
        do {
            last = 0;
            if (limit < 0) break;
            SortEntry *p = a, *end = a + limit, *lastSwap = a;
            for (;; p++) {
                /* Pairs that their first words put in order. */
                while (p <= end && p->prefix[0] < p[gap].prefix[0]) p++;
                if (p > end) break;
                SortEntry *q = p + gap;
                if (p->prefix[0] == q->prefix[0] && !TieOutOfOrder<Descending>(*p, *q, tails)) continue;
                SortEntry t = *p;
                *p = *q;
                *q = t;
                lastSwap = p;
            }
            last = (INT32)(lastSwap - a);
            limit = last - gap;
        } while (last != 0);
    }
}

void SortJob::MapTemporary()
{
    if ((INT64)count_ * size_ > SORT_MAP_LIMIT) return;
    mapping_ = CreateFileMappingA(temp_, NULL, PAGE_READONLY, 0, 0, NULL);
    if (mapping_) view_ = (const BYTE *)MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0);
}

/* n records of the temporary copy from record first: in the mapped view, or
 * read into buf. */
const BYTE *SortJob::TempRecords(INT32 first, INT32 n, BYTE *buf)
{
    if (view_) return view_ + (size_t)first * size_;
    if (!RecSeek(temp_, (INT64)first * size_) || !RecReadExact(temp_, buf, (DWORD)n * (DWORD)size_))
        return NULL;
    return buf;
}

/* The keys of every record, read in file order into the slot of the same
 * number; each entry is pointed at its record's slot. */
bool SortJob::BuildKeys(const SortKey &key)
{
    for (INT32 i = 0; i < count_; i++) index_[i].slot = RecordOf(index_[i]);
    slotsByRecord_ = true;
    for (INT32 first = 0; first < count_; first += chunk_) {
        INT32 n = count_ - first < chunk_ ? count_ - first : chunk_;
        const BYTE *records = TempRecords(first, n, io_);
        if (!records) return Fail(MSG_FILE_READ_ERROR, tempName_);
        for (INT32 i = 0; i < n; i++) {
            INT32 r = first + i;
            memcpy(Slot(r), &r, sizeof r);
            BuildKey(Key(r), records + (size_t)i * size_, key);
        }
    }
    return true;
}

/* Sorts each run of positions between group marks by the key. */
void SortJob::SortGroups(const SortKey &key)
{
    INT32 start = 0;
    for (INT32 i = 1; i <= count_; i++) {
        if (i < count_ && !marks_[i]) continue;
        if (i - start > 1) SortRange(index_ + start, (UINT32)(i - start), key, false);
        start = i;
    }
}

/* A further key: the positions where the previous key changes start new
 * groups (marks of earlier keys stay), then each group is sorted by the new
 * key. */
bool SortJob::NextKey(const SortKey &previous, const SortKey &key)
{
    INT32 start = 0;
    for (INT32 i = 1; i < count_; i++) {
        if (!marks_[i] && KeysDiffer(index_[i], index_[start], previous))
            marks_[i] = 1;
        if (marks_[i]) start = i;
    }
    if (!BuildKeys(key)) return false;
    SetPrefixes(key);
    if (Tails(key) && (UINT32)count_ >= SORT_RELAYOUT_MIN) Relayout();
    SortGroups(key);
    return true;
}

/* Writes the records back in sorted order. The original is touched only
 * here, after every read of it and every write of the copy succeeded; a
 * failure part of the way puts the original order back from the copy. */
bool SortJob::Rewrite()
{
    if (!RecSeek(file_, offset_)) return Fail(MSG_FILE_WRITE_ERROR, NULL);
    for (INT32 first = 0; first < count_; first += chunk_) {
        INT32 n = count_ - first < chunk_ ? count_ - first : chunk_;
        for (INT32 i = 0; i < n; i++) {
            BYTE *dst = io_ + (size_t)i * size_;
            const BYTE *src = TempRecords(RecordOf(index_[first + i]), 1, dst);
            if (!src) {
                Restore(first);
                return Fail(MSG_FILE_READ_ERROR, tempName_);
            }
            if (src != dst) CopyShort(dst, src, size_);
        }
        if (!RecWriteExact(file_, io_, (DWORD)n * (DWORD)size_)) {
            DWORD err = GetLastError();
            Restore(first + n);
            SetLastError(err);
            return Fail(MSG_FILE_WRITE_ERROR, NULL);
        }
    }
    return true;
}

void SortJob::Restore(INT32 upTo)
{
    if (upTo <= 0 || !RecSeek(file_, offset_)) return;
    for (INT32 first = 0; first < upTo; first += chunk_) {
        INT32 n = upTo - first < chunk_ ? upTo - first : chunk_;
        const BYTE *records = TempRecords(first, n, io_);
        if (!records || !RecWriteExact(file_, records, (DWORD)n * (DWORD)size_)) return;
    }
}

bool SortJob::Run(const SortKey *keys, int keyCount, UINT32 keyWidth)
{
    if (!CreateTemporary() || !TakeBlocks(keyWidth) || !CopyAndFirstKey(keys[0])) return false;
    MapTemporary();
    for (int k = 1; k < keyCount; k++)
        if (!NextKey(keys[k - 1], keys[k])) return false;
    return Rewrite();
}

} // namespace

TQLIB_API void WINAPI SortMultiColumnFnV(HFILE file, DbsHeaderSt header, const DbsFieldSt *fields,
                                         INT32 recordsOffset, const INT32 *keys,
                                         const BYTE *keyFlags)
try {
    if (file == HFILE_ERROR || !fields || !keys || !keyFlags) return;
    if (header.lRecordCount == 0 || keys[0] < 0) return;

    /* The keys, and a header and key fields that describe real records. */
    int keyCount = 0;
    while (keys[keyCount] >= 0) keyCount++;
    bool sound = header.lRecordCount > 0 && header.lRecordSize > 0 && recordsOffset >= 0;
    for (int k = 0; sound && k < keyCount; k++)
        sound = keys[k] < header.wFieldCount && DbsFieldIsSoundFnB(&header, &fields[keys[k]]);
    SortKey *list = sound ? (SortKey *)malloc(sizeof(SortKey) * keyCount) : NULL;
    if (!list) {
        UINT id = sound ? MSG_NO_MEMORY : MSG_FILE_READ_ERROR;
        ErrorMessageFnV(UtilFocusOwner(), id, NULL);
        QvSetLastError(id);
        return;
    }
    UINT32 width = 0;
    for (int k = 0; k < keyCount; k++) {
        list[k].field = &fields[keys[k]];
        list[k].flags = keyFlags[k];
        UINT32 w = (keyFlags[k] & SORT_KEY_NUMERIC) ? 8 : (UINT32)list[k].field->lLength + 1;
        if (w > width) width = w;
    }

    SortJob job(RecHandleOf(file), header, recordsOffset);
    job.Run(list, keyCount, width);
    free(list);
} catch (...) {
    ExportFailed();
}
