/* Text import into database record files. */
#include "textimport.h"
#include "dbsroutines.h"
#include "fileio.h"
#include "msgids.h"
#include "storedfile.h"
#include "threadlog.h"
#include "tqlib.h"
#include <shlwapi.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Section of the program's ini file that holds every setting read here: text form, load positions,
// extensions and overwrite modes.
const char kSystemData[] = "SYSTEM DATA";
// Bytes that LineReader asks ReadFile for at a time. A line may span any number of these chunks.
const DWORD kReadChunk = 0x10000;
// Pending records are written once the buffer reaches this many bytes. Add flushes at that point,
// so the buffer holds about one chunk plus one record at most.
const size_t kWriteChunk = 0x40000;
// Records per block are this divided by the record size. For example, 0x40000 / 100 gives 2621
// records per read. A record larger than this is read one at a time.
const DWORD kBlockBytes = 0x40000;   /* records read at once by the duplicate checks */
const int kImportTries = 3;          /* imports of one text while the target is replaced */

/* Lead bytes of Shift-JIS. Drop files are Shift-JIS whatever the user
 * interface language is. */
struct LeadTable {
    // lead[b] is true when byte b starts a two-byte character. The table is filled once, when the
    // program's statics are built, so IsLead is only a table lookup.
    bool lead[256];
    LeadTable()
    {
        for (int i = 0; i < 256; i++) lead[i] = IsDBCSLeadByteEx(932, (BYTE)i) != 0;
    }
};
const LeadTable kLead;

inline bool IsLead(char c) { return kLead.lead[(BYTE)c]; }
// Single-byte half-width katakana range. FindColumns uses it to mark a column wide even when it
// holds no two-byte character.
inline bool IsHalfKana(char c) { return (BYTE)c >= 0xA1 && (BYTE)c <= 0xDF; }

/* The largest n <= limit at which text can be cut without splitting a
 * double-byte character. */
size_t CharBoundary(const char *text, size_t len, size_t limit)
{
    // Walks whole characters from the start, because a trail byte cannot be told from a lead byte
    // on its own. For example, with "a" + lead + trail + "b" (len 4) and limit 2: i goes 0→1, then
    // the two-byte step would reach 3 > 2, so 1 is returned and the character is not split.
    if (limit >= len) return len;
    size_t i = 0;
    while (i < limit) {
        // A lead byte that is the last byte of text counts as one byte, so the walk never steps
        // past len.
        size_t step = (IsLead(text[i]) && i + 1 < len) ? 2 : 1;
        if (i + step > limit) break;
        i += step;
    }
    return i;
}

void CutTrailingBlanks(std::string &s)
{
    // Backs over spaces, then gives one byte back when the cut would fall inside a character. For
    // example, in "ab" + lead + ' ', n stops at 3, CharBoundary returns 2, and n becomes 4 again.
    size_t n = s.size();
    while (n && s[n - 1] == ' ') n--;
    /* A blank that is the trail byte of a character is not a blank. */
    if (n < s.size() && CharBoundary(s.data(), s.size(), n) != n) n++;
    s.resize(n);
}

/* ---- text format ---- */

struct TextFormat {
    // With fixed-width text, LoadRecords' columns each take lLength bytes in field order.
    bool separated = true;  /* false: each column takes its width of the line */
    char sep = '\t';
    bool quoted = true;
    char quote = '"';
    // True when the first line holds column names rather than a record. It is skipped on loading
    // and used as field names when columns are found.
    bool nameLine = false;
};

// Reads TextForm as two hexadecimal words "w1,w2". A missing or unparsable value gives w1 = w2 =
// 0, which selects a tab separator and double quotes, with no name line.
TextFormat ReadTextFormat()
{
    char text[32] = "";
    GetPrivateProfileStringA(kSystemData, "TextForm", "", text, sizeof text, ZOLGetIniFileName());
    unsigned w1 = 0, w2 = 0;
    if (sscanf(text, "%x,%x", &w1, &w2) != 2) w1 = w2 = 0;
    TextFormat f;
    // The high byte of w1 picks the separator: 0..3 from the table, or 6 with a nonzero low byte
    // as its own separator. Anything else, including 6 with a zero low byte, makes the text fixed
    // width. For example, "0100,0" gives ','.
    unsigned choice = (w1 >> 8) & 0xFF;
    static const char kSeps[] = {'\t', ',', ';', ' '};
    if (choice < 4) f.sep = kSeps[choice];
    else if (choice == 6 && (w1 & 0xFF)) f.sep = (char)(w1 & 0xFF);
    else f.separated = false;
    // Bits 8..11 of w2 pick the quote. Case 4 takes the low byte as the quote, and a zero low byte
    // there turns quoting off, as any value not listed does.
    switch ((w2 >> 8) & 0x0F) {
    case 0: f.quote = '"'; break;
    case 1: f.quote = '\''; break;
    case 2: f.quote = ' '; break;
    case 4: f.quote = (char)(w2 & 0xFF); f.quoted = f.quote != 0; break;
    default: f.quoted = false; break;
    }
    // Bit 15 of w2 asks for a name line, but it is only honoured for separated text. For example,
    // w2 = 0x8000 gives double quotes and a name line.
    f.nameLine = f.separated && (w2 & 0x8000);
    return f;
}

/* ---- lines ---- */

class LineReader {
public:
    // Reads sequentially from the handle's current position. A second pass over the same text
    // needs the file pointer set back first, as LoadRecords does after FindColumns.
    explicit LineReader(HANDLE h) : h_(h), buf_(kReadChunk) {}
    /* The next line without its LF and without a leading and a trailing CR,
     * at most limit bytes (*cut tells that the rest was dropped). false at
     * the end of the text or on a read error (failed()). */
    bool Next(std::string &line, size_t limit, bool *cut)
    {
        // Fills the buffer whenever it is used up, and appends each stretch up to an LF or the
        // buffer's end.
        line.clear();
        *cut = false;
        bool any = false;
        for (;;) {
            if (pos_ == end_) {
                if (eof_) break;
                DWORD got = 0;
                if (!ReadFile(h_, buf_.data(), kReadChunk, &got, NULL)) {
                    error_ = true;
                    return false;
                }
                pos_ = 0;
                end_ = got;
                // Zero bytes read means the end of the text. eof_ remembers it so that later calls
                // return false without reading again.
                if (!got) {
                    eof_ = true;
                    break;
                }
            }
            // Tells a last line without an LF apart from no text at all.
            any = true;
            const char *start = buf_.data() + pos_;
            const char *lf = (const char *)memchr(start, '\n', end_ - pos_);
            // n counts the bytes before the LF, so the LF itself is never stored in line.
            size_t n = lf ? (size_t)(lf - start) : end_ - pos_;
            Append(line, start, n, limit, cut);
            pos_ += n;
            if (lf) {
                pos_++;
                // number_ is 1-based, so after Next it is the number of the line just returned.
                number_++;
                Finish(line, limit, *cut);
                return true;
            }
        }
        // Text ending with an LF does not give an extra empty line at the end.
        if (!any) return false;
        // A last line without an LF still counts and is returned.
        number_++;
        Finish(line, limit, *cut);
        return true;
    }
    bool failed() const { return error_; }
    long number() const { return number_; }

private:
    static void Append(std::string &line, const char *p, size_t n, size_t limit, bool *cut)
    {
        /* One byte beyond the limit is kept to tell whether a CR ends the
         * line and where a character boundary lies. */
        size_t room = limit + 1 > line.size() ? limit + 1 - line.size() : 0;
        if (n > room) {
            *cut = true;
            n = room;
        }
        line.append(p, n);
    }
    static void Finish(std::string &line, size_t limit, bool &cut)
    {
        // The CR is only removed when nothing was cut, because the last kept byte of a cut line is
        // not the line's real end.
        if (!line.empty() && line.back() == '\r' && !cut) line.pop_back();
        // A line with limit + 1 bytes ending in CR fitted together with that CR. Otherwise the
        // extra byte marks a cut. For example, with limit 4 and "abcde\n", nothing is cut while
        // appending, but here 'e' sets cut and the line becomes "abcd".
        if (line.size() > limit) {
            if (line.size() == limit + 1 && line.back() == '\r') line.pop_back();
            else cut = true;
        }
        // Cutting at a character boundary drops a two-byte character that straddles the limit
        // whole.
        if (line.size() > limit) line.resize(CharBoundary(line.data(), line.size(), limit));
        // A CR left at the start of the line, as after an LF CR pair, is dropped too.
        if (!line.empty() && line[0] == '\r') line.erase(0, 1);
    }

    HANDLE h_;
    std::vector<char> buf_;
    // pos_ to end_ is the unread part of buf_ after the last ReadFile.
    size_t pos_ = 0, end_ = 0;
    bool eof_ = false, error_ = false;
    long number_ = 0;
};

// quoted tells Put that the value stood in quotes. Too-long quoted values are cut without the
// message.
struct Value {
    std::string text;
    bool quoted = false;
};

/* Splits a separated line. false for a quoted value without a closing
 * quote that stands before a separator or the end of the line. */
bool SplitLine(const std::string &line, const TextFormat &f, std::vector<Value> &out)
{
    // Each pass of the loop emits one value, then steps over one separator.
    out.clear();
    const size_t n = line.size();
    const char S = f.sep, Q = f.quote;
    size_t i = 0;
    for (;;) {
        out.emplace_back();
        Value &v = out.back();
        // A value counts as quoted only when the quote is its first byte. A quote anywhere else is
        // kept as text.
        if (f.quoted && i < n && line[i] == Q) {
            size_t j = i + 1;
            bool closed = false;
            while (j < n) {
                char c = line[j];
                // A lead byte is copied with its trail byte, so a trail byte equal to the quote or
                // separator ends nothing.
                if (IsLead(c) && j + 1 < n) {
                    v.text.append(line, j, 2);
                    j += 2;
                    continue;
                }
                if (c == Q) {
                    // A quote closes the value only before a separator or the end of the line. A
                    // quote followed by other text is kept as a literal. For example, with ',' and
                    // '"', the line "a"b",c splits into a"b and c.
                    if (j + 1 == n || line[j + 1] == S) {
                        closed = true;
                        break;
                    }
                    if (line[j + 1] == Q) {  /* a doubled quote stands for one */
                        v.text += Q;
                        j += 2;
                        continue;
                    }
                }
                v.text += c;
                j++;
            }
            if (!closed) return false;
            v.quoted = true;
            // After a closed quote, i points at the separator or at n.
            i = j + 1;
        } else {
            size_t j = i;
            while (j < n && line[j] != S) j += (IsLead(line[j]) && j + 1 < n) ? 2 : 1;
            if (j > n) j = n;
            v.text.assign(line, i, j - i);
            i = j;
        }
        // Trailing blanks are cut from quoted and unquoted values alike. Leading blanks stay.
        CutTrailingBlanks(v.text);
        if (i >= n) break;
        i++;  /* the separator */
        // For example, "a,b," gives three values, the last empty. An empty line gives one empty
        // value.
        if (i == n) {  /* a separator ends the line: one more, empty value */
            out.emplace_back();
            break;
        }
    }
    return true;
}

/* ---- failures ---- */

struct Failure {
    // Message code later passed to QvSetLastError. Zero means no failure has been recorded.
    DWORD error = 0;
    std::string why;
    long line = 0;
};

// Only the first failure is kept. Later calls from callers further up do not overwrite the deeper
// cause.
void Fail(Failure &f, DWORD error, const char *why, long line = 0)
{
    if (f.error) return;
    f.error = error;
    f.why = why;
    f.line = line;
}

/* ---- column roles ---- */

int FirstOfKind(const DbsHeaderSt *hdr, const DbsFieldSt *fields, WORD kind)
{
    // Index of the first field of that kind, or -1 when there is none.
    for (int i = 0; i < hdr->wFieldCount; i++)
        if (fields[i].wKind == kind) return i;
    return -1;
}

// The key column is the first product-code field flagged DBS_FF_KEY, or -1. Duplicate handling in
// Loader::Run needs it.
int KeyColumn(const DbsHeaderSt *hdr, const DbsFieldSt *fields)
{
    for (int i = 0; i < hdr->wFieldCount; i++)
        if (fields[i].wKind == DBS_FK_PRODUCT_CODE && (fields[i].wFlags & DBS_FF_KEY)) return i;
    return -1;
}

/* The value of a field up to its first NUL, without trailing blanks. */
std::string FieldKey(const char *rec, const DbsFieldSt &f)
{
    // Reads at most lLength bytes from the field's offset. For example, a field of 8 bytes holding
    // "AB  " followed by NULs gives "AB".
    const char *p = rec + f.lOffset;
    size_t n = 0;
    while (n < (size_t)f.lLength && p[n]) n++;
    std::string s(p, n);
    CutTrailingBlanks(s);
    return s;
}

/* ---- finding the columns of a new database ---- */

bool FindColumns(HANDLE text, const TextFormat &tf, DbsHeaderSt *hdr, DbsFieldSt *fields,
                 Failure &fail)
{
    // Per column: half is the longest value in bytes, full is twice the most characters, and wide
    // is set once any two-byte or half-width kana byte is seen.
    std::vector<size_t> half(TEXT_IMPORT_MAX_COLUMNS, 0), full(TEXT_IMPORT_MAX_COLUMNS, 0);
    std::vector<bool> wide(TEXT_IMPORT_MAX_COLUMNS, false);
    std::vector<std::string> names;
    size_t columns = 0;
    LineReader reader(text);
    std::string line;
    std::vector<Value> values;
    bool cut = false, first = true;
    while (reader.Next(line, TEXT_IMPORT_FIND_LINE, &cut)) {
        if (cut)
            TqsLog("Text import: line %ld is longer than %d bytes; the rest is dropped\r\n",
                   reader.number(), TEXT_IMPORT_FIND_LINE);
        if (tf.separated) {
            if (!SplitLine(line, tf, values)) {
                Fail(fail, ZS_MSG_WRONG_KIND, "a quoted value is not closed", reader.number());
                return false;
            }
        } else {
            // Fixed-width text is treated as one column that holds the whole line.
            values.assign(1, Value());
            values[0].text = line;
            CutTrailingBlanks(values[0].text);
        }
        // Only the first line can be the name line. Its names are cut to TEXT_IMPORT_NAME_MAX
        // bytes at a character boundary.
        if (first && tf.nameLine) {
            first = false;
            for (size_t k = 0; k < values.size() && k < TEXT_IMPORT_MAX_COLUMNS; k++) {
                std::string &s = values[k].text;
                s.resize(CharBoundary(s.data(), s.size(), TEXT_IMPORT_NAME_MAX));
                names.push_back(s);
            }
            // A name line may give more columns than any data line does.
            if (names.size() > columns) columns = names.size();
            continue;
        }
        first = false;
        // Empty lines neither add columns nor widen them.
        if (line.empty()) continue;
        size_t count = values.size() < TEXT_IMPORT_MAX_COLUMNS ? values.size() : TEXT_IMPORT_MAX_COLUMNS;
        if (count > columns) columns = count;
        for (size_t k = 0; k < count; k++) {
            const std::string &s = values[k].text;
            size_t chars = 0;
            bool dbcs = false, kana = false;
            // Counts characters, with a lead byte and its trail byte counting as one.
            for (size_t i = 0; i < s.size(); chars++) {
                if (IsLead(s[i]) && i + 1 < s.size()) {
                    dbcs = true;
                    i += 2;
                } else {
                    kana = kana || IsHalfKana(s[i]);
                    i++;
                }
            }
            if (s.size() > half[k]) half[k] = s.size();
            /* In a full-width column every character takes two bytes. */
            if (chars * 2 > full[k]) full[k] = chars * 2;
            if (dbcs || kana) wide[k] = true;
        }
    }
    // Next returns false both at the end and on a read error, so the error is checked only after
    // the loop.
    if (reader.failed()) {
        Fail(fail, ZS_MSG_SHORT_READ, "the text cannot be read", reader.number() + 1);
        return false;
    }
    // The header and TEXT_IMPORT_MAX_COLUMNS field entries are cleared, so the caller's field
    // table must hold at least that many. lRecordCount is left at zero.
    memset(hdr, 0, sizeof *hdr);
    memset(fields, 0, TEXT_IMPORT_MAX_COLUMNS * sizeof(DbsFieldSt));
    int32_t offset = 0;
    for (size_t k = 0; k < columns; k++) {
        DbsFieldSt &f = fields[k];
        // Widths are kept between 1 and TEXT_IMPORT_MAX_WIDTH bytes.
        size_t width = wide[k] ? full[k] : half[k];
        if (width > TEXT_IMPORT_MAX_WIDTH) width = TEXT_IMPORT_MAX_WIDTH;
        if (width < 1) width = 1;
        f.wKind = DBS_FK_DATA;
        f.wFlags = wide[k] ? DBS_FF_FULLWIDTH : 0;
        f.lLength = (int32_t)width;
        // Fields are packed in order. For example, widths 3 and 6 give offsets 0 and 3 and a
        // record size of 9.
        f.lOffset = offset;
        offset += (int32_t)width;
        // The name comes from the name line when it is not empty. Otherwise it is "F" followed by
        // the 1-based column number, passed through XferHanToZenExFnV.
        if (k < names.size() && !names[k].empty()) {
            snprintf(f.szName, sizeof f.szName, "%s", names[k].c_str());
        } else {
            char half[16];
            snprintf(half, sizeof half, "F%d", (int)k + 1);
            XferHanToZenExFnV(f.szName, sizeof f.szName - 1, (const BYTE *)half, -1, 0);
        }
    }
    hdr->wFieldCount = (WORD)columns;
    hdr->lRecordSize = offset;
    return true;
}

/* ---- loading the records ---- */

class RecordWriter {
public:
    // base_ is the index of the first record still pending. All records before it are already in
    // the file.
    RecordWriter(HANDLE h, int32_t size, int32_t count) : h_(h), size_(size), base_(count) {}
    bool Add(const char *rec)
    {
        pending_.insert(pending_.end(), rec, rec + size_);
        // Flushes only once the buffer reaches kWriteChunk, so most Adds only copy.
        return pending_.size() < kWriteChunk || Flush();
    }
    /* Puts rec in place of the record of index i. */
    bool Replace(int32_t i, const char *rec)
    {
        // A record still in the buffer is overwritten in memory. An earlier one is written at its
        // own offset in the file.
        if (i >= base_) {
            memcpy(pending_.data() + (size_t)(i - base_) * size_, rec, size_);
            return true;
        }
        return ::SeekTo(h_, (int64_t)i * size_) && WriteWhole(h_, rec, size_);
    }
    bool Flush()
    {
        if (pending_.empty()) return true;
        // Seeks every time, because Replace may have moved the file pointer since the last write.
        if (!::SeekTo(h_, (int64_t)base_ * size_) || !WriteWhole(h_, pending_.data(), (DWORD)pending_.size()))
            return false;
        base_ += (int32_t)(pending_.size() / size_);
        pending_.clear();
        return true;
    }
    // Records written plus records pending. This is also the index the next Add gets.
    int32_t count() const { return base_ + (int32_t)(pending_.size() / size_); }

private:
    HANDLE h_;
    int32_t size_;
    int32_t base_;
    std::vector<char> pending_;
};

struct LoadSettings {
    // Loc is a 1-based value number for separated text or a 1-based byte position for fixed-width
    // text. 0 means the column takes its value in its normal turn. Len is the number of bytes
    // taken.
    long numLoc = 0, numLen = 8, unitLoc = 0, unitLen = 6;
};

LoadSettings ReadLoadSettings(bool hasQuantity, bool hasUnit)
{
    LoadSettings s;
    const char *ini = ZOLGetIniFileName();
    if (hasQuantity) {
        s.numLoc = (long)GetPrivateProfileIntA(kSystemData, "NumLoc", 0, ini);
        s.numLen = (long)GetPrivateProfileIntA(kSystemData, "NumLen", 8, ini);
    }
    if (hasUnit) {
        s.unitLoc = (long)GetPrivateProfileIntA(kSystemData, "UnitLoc", 0, ini);
        s.unitLen = (long)GetPrivateProfileIntA(kSystemData, "UnitLen", 6, ini);
    }
    // Negative settings are raised to zero.
    if (s.numLoc < 0) s.numLoc = 0;
    if (s.unitLoc < 0) s.unitLoc = 0;
    if (s.numLen < 0) s.numLen = 0;
    if (s.unitLen < 0) s.unitLen = 0;
    return s;
}

class Loader {
public:
    Loader(DbsHeaderSt *hdr, DbsFieldSt *fields, const TextFormat &tf, Failure &fail)
        : hdr_(hdr), fields_(fields), tf_(tf), fail_(fail)
    {
        // Each index is -1 when the field table has no such column.
        qty_ = FirstOfKind(hdr, fields, DBS_FK_QUANTITY);
        unit_ = FirstOfKind(hdr, fields, 11);
        status_ = FirstOfKind(hdr, fields, DBS_FK_STATUS);
        key_ = KeyColumn(hdr, fields);
        ls_ = ReadLoadSettings(qty_ >= 0, unit_ >= 0);
        // When true, Put swaps the full-width and other length limits for its message.
        swapped_ = tf.separated && (ls_.numLoc || ls_.unitLoc);
        // rec_ holds the one record being built. Its size is the header's record size.
        rec_.resize((size_t)hdr->lRecordSize);
    }

    long Run(HANDLE text, HANDLE records, bool replace)
    {
        // Replacing writes from record 0. Otherwise records are appended after the existing
        // lRecordCount.
        int32_t start = replace ? 0 : hdr_->lRecordCount;
        RecordWriter out(records, hdr_->lRecordSize, start);
        // Keys are checked only when appending to a file that has a key column. Replacing starts
        // from an empty file.
        bool checkKeys = !replace && key_ >= 0;
        if (checkKeys && !IndexExisting(records, start)) return -1;

        LineReader reader(text);
        std::string line;
        bool cut = false;
        long taken = 0;  /* lines that gave or replaced a record */
        // The name line is read and thrown away.
        if (tf_.nameLine) reader.Next(line, TEXT_IMPORT_LOAD_LINE, &cut);
        while (reader.Next(line, TEXT_IMPORT_LOAD_LINE, &cut)) {
            // At TEXT_IMPORT_MAX_RECORDS records the rest of the text is logged and dropped, and
            // no failure is recorded.
            if (out.count() >= TEXT_IMPORT_MAX_RECORDS) {
                TqsLog("Text import: %d records reached at line %ld; the rest is not imported\r\n",
                       TEXT_IMPORT_MAX_RECORDS, reader.number());
                break;
            }
            if (cut)
                TqsLog("Text import: line %ld is longer than %d bytes; the rest is dropped\r\n",
                       reader.number(), TEXT_IMPORT_LOAD_LINE);
            // The record number passed on is the 1-based index the record would get, used in the
            // too-long message.
            if (!BuildRecord(line, out.count() + 1, reader.number())) return -1;
            bool ok = true;
            if (checkKeys) {
                std::string key = FieldKey(rec_.data(), fields_[key_]);
                // An empty key never matches and is never indexed, so every line without a key
                // adds a record.
                auto found = key.empty() ? keys_.end() : keys_.find(key);
                // On a duplicate key, the earlier record is replaced when the key field allows it.
                // Otherwise the line is dropped and not counted in taken.
                if (found != keys_.end()) {
                    if (fields_[key_].wFlags & DBS_FF_KEY_REPLACE) {
                        ok = out.Replace(found->second, rec_.data());
                        taken++;
                    }
                } else {
                    // The new key is indexed at the record's index, so a later line of the same
                    // text with this key finds it.
                    if (!key.empty()) keys_.emplace(std::move(key), out.count());
                    ok = out.Add(rec_.data());
                    taken++;
                }
            } else {
                ok = out.Add(rec_.data());
                taken++;
            }
            if (!ok) {
                Fail(fail_, ZS_MSG_SHORT_WRITE, "the records cannot be written", reader.number());
                return -1;
            }
        }
        if (reader.failed()) {
            Fail(fail_, ZS_MSG_SHORT_READ, "the text cannot be read", reader.number() + 1);
            return -1;
        }
        if (!out.Flush()) {
            Fail(fail_, ZS_MSG_SHORT_WRITE, "the records cannot be written", reader.number());
            return -1;
        }
        LARGE_INTEGER end;
        // The file is cut to exactly count records, so a replacing import with fewer records
        // leaves none of the old file's tail.
        end.QuadPart = (int64_t)out.count() * hdr_->lRecordSize;
        if (!SetFilePointerEx(records, end, NULL, FILE_BEGIN) || !SetEndOfFile(records)) {
            Fail(fail_, ZS_MSG_SHORT_WRITE, "the records cannot be written", reader.number());
            return -1;
        }
        hdr_->lRecordCount = out.count();
        // Returns 0 when no line gave or replaced a record, even if the file already held records.
        // ImportTextOnce treats that as nothing to import.
        return taken ? out.count() : 0;
    }

private:
    /* The keys of the records already in the file, each with its first
     * record. */
    bool IndexExisting(HANDLE records, int32_t count)
    {
        const DbsFieldSt &kf = fields_[key_];
        int32_t size = hdr_->lRecordSize;
        // Records per read, with at least one. For example, a record size of 100 gives 2621
        // records per read.
        DWORD per = kBlockBytes / (DWORD)size;
        if (!per) per = 1;
        std::vector<char> block((size_t)per * size);
        LARGE_INTEGER zero = {};
        // Existing records are read from the start of the file.
        if (!SetFilePointerEx(records, zero, NULL, FILE_BEGIN)) return ReadFailed();
        for (int32_t i = 0; i < count;) {
            DWORD n = (DWORD)(count - i) < per ? (DWORD)(count - i) : per;
            if (!ReadWhole(records, block.data(), n * (DWORD)size)) return ReadFailed();
            for (DWORD r = 0; r < n; r++, i++) {
                std::string key = FieldKey(block.data() + (size_t)r * size, kf);
                // emplace keeps the first record of a key, so duplicates already in the file are
                // matched to their first record.
                if (!key.empty()) keys_.emplace(std::move(key), i);
            }
        }
        return true;
    }
    bool ReadFailed()
    {
        Fail(fail_, ZS_MSG_SHORT_READ, "the records of the target cannot be read");
        return false;
    }

    /* The n bytes (whole characters) of text from byte from, or the rest. */
    static std::string Slice(const std::string &text, size_t from, size_t n)
    {
        // A start past the text gives an empty value, which BuildRecord later replaces by "1".
        if (from >= text.size()) return std::string();
        /* A slice that starts on a trail byte starts with its character. */
        if (CharBoundary(text.data(), text.size(), from) != from) from--;
        size_t len = CharBoundary(text.data() + from, text.size() - from, n);
        std::string s(text, from, len);
        CutTrailingBlanks(s);
        return s;
    }

    /* Cuts, converts and stores one value in column c. */
    void Put(int c, const Value &v, long recordNo)
    {
        const DbsFieldSt &f = fields_[c];
        // An over-long value is always cut to the field width at a character boundary. The message
        // appears only for unquoted values longer than the limit.
        size_t width = (size_t)f.lLength;
        std::string s = v.text;
        if (s.size() > width) {
            size_t full = swapped_ ? TEXT_IMPORT_LONG_OTHER : TEXT_IMPORT_LONG_FULL;
            size_t other = swapped_ ? TEXT_IMPORT_LONG_FULL : TEXT_IMPORT_LONG_OTHER;
            size_t limit = f.wFlags == DBS_FF_FULLWIDTH ? full : other;
            if (!v.quoted && s.size() > limit) {
                char where[64];
                snprintf(where, sizeof where, "列  %d, 行　%ld", c + 1, recordNo);
                ErrorMessageFnV(GetFocus(), ZS_MSG_VALUE_TOO_LONG, where);
            }
            s.resize(CharBoundary(s.data(), s.size(), width));
        }
        // conv_ is cleared to width + 1 NULs for each value.
        conv_.assign(width + 1, '\0');
        size_t n;
        // Full-width fields other than DBS_FK_FORMAT_NAME go through XferHanToZenExFnV with
        // HANZEN_KEEP_CONTROL, and n is its return value. The others go through XferZenToHanEXFnV,
        // and n is the length found by strnlen.
        if ((f.wFlags & DBS_FF_FULLWIDTH) && f.wKind != DBS_FK_FORMAT_NAME) {
            n = (size_t)XferHanToZenExFnV(&conv_[0], (INT32)width, (const BYTE *)s.c_str(),
                                          (INT32)s.size(), HANZEN_KEEP_CONTROL);
        } else {
            XferZenToHanEXFnV(&conv_[0], s.c_str(), (WORD)width, 1);
            n = strnlen(conv_.data(), width);
        }
        // Only n bytes are copied, so the rest of the field keeps the zeros set by BuildRecord.
        memcpy(rec_.data() + f.lOffset, conv_.data(), n);
    }

    void PutText(int c, const char *text, long recordNo)
    {
        Value v;
        v.text = text;
        Put(c, v, recordNo);
    }

    bool BuildRecord(const std::string &line, long recordNo, long lineNo)
    {
        // An empty line gives an all-zero record and returns before the quantity and unit defaults
        // below.
        std::fill(rec_.begin(), rec_.end(), 0);
        if (line.empty()) return true;
        const int count = hdr_->wFieldCount;
        // When a position is set, that column takes no value in turn and the following columns
        // move up. For example, with fields code, quantity and name, numLoc 3 and values A, X, 5:
        // code = A, name = X, and the quantity comes from value 3, "5".
        bool numLoc = qty_ >= 0 && ls_.numLoc > 0, unitLoc = unit_ >= 0 && ls_.unitLoc > 0;
        Value qty, unit;
        bool qtyGiven = false, unitGiven = false;
        if (tf_.separated) {
            if (!SplitLine(line, tf_, values_)) {
                Fail(fail_, ZS_MSG_WRONG_KIND, "a quoted value is not closed", lineNo);
                return false;
            }
            size_t vi = 0;
            for (int c = 0; c < count; c++) {
                if ((numLoc && c == qty_) || (unitLoc && c == unit_)) continue;
                if (vi < values_.size()) {
                    const Value &v = values_[vi++];
                    if (c == qty_) { qty = v; qtyGiven = true; }
                    else if (c == unit_) { unit = v; unitGiven = true; }
                    else Put(c, v, recordNo);
                } else if (c == status_) {
                    PutText(c, "1", recordNo);
                }
            }
            // A position past the last value leaves the quantity unset, so it becomes "1".
            if (numLoc && (size_t)ls_.numLoc <= values_.size()) {
                qty.text = Slice(values_[ls_.numLoc - 1].text, 0, (size_t)ls_.numLen);
                qtyGiven = true;
            }
            if (unitLoc && (size_t)ls_.unitLoc <= values_.size()) {
                unit.text = Slice(values_[ls_.unitLoc - 1].text, 0, (size_t)ls_.unitLen);
                unitGiven = true;
            }
        } else {
            size_t pos = 0;
            for (int c = 0; c < count; c++) {
                if ((numLoc && c == qty_) || (unitLoc && c == unit_)) continue;
                if (pos >= line.size()) {
                    if (c == status_) PutText(c, "1", recordNo);
                    continue;
                }
                // Each column takes its field length in bytes from pos, cut at a character
                // boundary.
                size_t len = CharBoundary(line.data() + pos, line.size() - pos, (size_t)fields_[c].lLength);
                Value v;
                v.text.assign(line, pos, len);
                CutTrailingBlanks(v.text);
                pos += len;
                if (c == qty_) { qty = v; qtyGiven = true; }
                else if (c == unit_) { unit = v; unitGiven = true; }
                else Put(c, v, recordNo);
            }
            if (numLoc) {
                // Positions here are 1-based byte offsets into the whole line.
                qty.text = Slice(line, (size_t)ls_.numLoc - 1, (size_t)ls_.numLen);
                qtyGiven = true;
            }
            if (unitLoc) {
                unit.text = Slice(line, (size_t)ls_.unitLoc - 1, (size_t)ls_.unitLen);
                unitGiven = true;
            }
        }
        /* The quantity and the unit are at least one. */
        if (qty_ >= 0) {
            // A missing or empty quantity or unit becomes "1". They are stored after the other
            // columns.
            if (!qtyGiven || qty.text.empty()) qty.text = "1";
            Put(qty_, qty, recordNo);
        }
        if (unit_ >= 0) {
            if (!unitGiven || unit.text.empty()) unit.text = "1";
            Put(unit_, unit, recordNo);
        }
        return true;
    }

    DbsHeaderSt *hdr_;
    DbsFieldSt *fields_;
    TextFormat tf_;
    Failure &fail_;
    // Column indices of quantity, unit, status and key, each -1 when missing.
    int qty_, unit_, status_, key_;
    LoadSettings ls_;
    bool swapped_;
    std::vector<char> rec_;
    std::string conv_;
    std::vector<Value> values_;
    // Maps each key to the index of its first record.
    std::unordered_map<std::string, int32_t> keys_;
};

HANDLE OpenText(const char *path)
{
    // Reads with shared read access, sequentially.
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN, NULL);
}

long LoadRecords(DbsHeaderSt *hdr, DbsFieldSt *fields, const char *textPath, int replace,
                 const char *recordFile, int existing, Failure &fail)
{
    // Missing input is a failure, so the result is -1 rather than 0.
    if (!hdr || !fields || !textPath || !recordFile) {
        Fail(fail, ZS_MSG_CANNOT_OPEN, "no text or record file");
        return -1;
    }
    HANDLE text = OpenText(textPath);
    if (text == INVALID_HANDLE_VALUE) {
        Fail(fail, ZS_MSG_CANNOT_OPEN, "the text cannot be opened");
        return -1;
    }
    TextFormat tf = ReadTextFormat();
    long result = -1;
    HANDLE records = INVALID_HANDLE_VALUE;
    try {
        bool found = false;
        // A new database without columns gets them from a first pass over the text. The file
        // pointer then goes back to the start for loading.
        if (!existing && hdr->wFieldCount == 0) {
            if (!FindColumns(text, tf, hdr, fields, fail)) goto done;
            found = true;
            LARGE_INTEGER zero = {};
            if (!SetFilePointerEx(text, zero, NULL, FILE_BEGIN)) {
                Fail(fail, ZS_MSG_SHORT_READ, "the text cannot be read");
                goto done;
            }
        }
        // With no columns or a zero record size there is nothing to load. This gives 0, not a
        // failure.
        if (hdr->wFieldCount == 0 || hdr->lRecordSize <= 0) {
            result = 0;
            goto done;
        }
        // A fresh record file is created empty, and one for appending must already exist.
        bool fresh = found || replace;
        records = CreateFileA(recordFile, GENERIC_READ | GENERIC_WRITE, 0, NULL,
                              fresh ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        if (records == INVALID_HANDLE_VALUE) {
            Fail(fail, ZS_MSG_CANNOT_OPEN, "the record file cannot be opened");
            goto done;
        }
        // The count is reset so that Run starts writing at record 0.
        if (fresh) hdr->lRecordCount = 0;
        Loader loader(hdr, fields, tf, fail);
        result = loader.Run(text, records, fresh);
    } catch (const std::bad_alloc &) {
        Fail(fail, ZS_MSG_NO_MEMORY, "no working memory");
        result = -1;
    }
done:
    // Both handles are closed on every path out.
    if (records != INVALID_HANDLE_VALUE) CloseHandle(records);
    CloseHandle(text);
    return result;
}

void LogFailure(const char *target, const char *textPath, const Failure &fail)
{
    if (fail.line)
        TqsLog("<ER>Text import of %s into %s failed at line %ld: %s\r\n", textPath, target,
               fail.line, fail.why.c_str());
    else
        TqsLog("<ER>Text import of %s into %s failed: %s\r\n", textPath, target, fail.why.c_str());
}

enum TargetKind { TARGET_NONE, TARGET_DATABASE, TARGET_SCHEDULE, TARGET_PRESET };

// The ini setting overrides the default extension, and an empty setting falls back to it. The
// comparison ignores case and includes the dot.
bool ExtensionIs(const char *path, const char *key, const char *def)
{
    char ext[MAX_PATH] = "";
    GetPrivateProfileStringA(kSystemData, key, def, ext, sizeof ext, ZOLGetIniFileName());
    if (!ext[0]) snprintf(ext, sizeof ext, "%s", def);
    return lstrcmpiA(PathFindExtensionA(path), ext) == 0;
}

// The kinds are tried in order, so when two settings name the same extension the earlier kind
// wins.
TargetKind KindOf(const char *path)
{
    if (ExtensionIs(path, "DB_EXT", ".DBS")) return TARGET_DATABASE;
    if (ExtensionIs(path, "SCH_EXT", ".BTH")) return TARGET_SCHEDULE;
    if (ExtensionIs(path, "PRE_EXT", ".TSP")) return TARGET_PRESET;
    return TARGET_NONE;
}

/* Replaces target, while it is the file that was read, by the finished
 * file, its data on the disk first; a session reading the target keeps it
 * for a moment. */
StoredMoveResult ReplaceTarget(const char *finished, const char *target, const StoredFileIdSt *read)
{
    // The finished file is flushed to disk before the move. The move itself goes through
    // MoveOverSameStoredFile with the identity seen at the start.
    if (!FlushFileAt(finished)) return STORED_NOT_MOVED;
    return MoveOverSameStoredFile(finished, target, MOVEFILE_REPLACE_EXISTING, read);
}

} // namespace

// Logs and sets the last error only on -1. A result of 0 sets no error.
long LoadTextRecordsFnSL(DbsHeaderSt *hdr, DbsFieldSt *fields, const char *textPath, int replace,
                         const char *recordFile, int existing)
{
    Failure fail;
    long n = LoadRecords(hdr, fields, textPath, replace, recordFile, existing, fail);
    if (n < 0) {
        LogFailure(recordFile ? recordFile : "", textPath ? textPath : "", fail);
        QvSetLastError(fail.error);
    }
    return n;
}

// Returned by ImportTextOnce when the target changed under it. It is kept apart from the 0 and 1
// results.
#define IMPORT_AGAIN (-1)

/* One import of the text into the target: 1, 0, or IMPORT_AGAIN when the
 * target was replaced by another writer while the import worked on its copy
 * (nothing is written then). */
static int ImportTextOnce(const char *target, const char *textPath, TargetKind kind)
{
    StoredFileIdSt seen;
    // The target's identity is taken before it is read, so a replacement made afterwards is seen
    // when moving.
    IdentifyStoredFile(target, &seen);
    bool exists = GetFileAttributesA(target) != INVALID_FILE_ATTRIBUTES;
    // Only a database may be created from text. Schedules and presets must already exist.
    if (!exists && kind != TARGET_DATABASE) {
        TqsLog("Text import: %s does not exist; %s is not imported\r\n", target, textPath);
        return 0;
    }

    char records[MAX_PATH];
    // The records are built in a temporary file, not in the target.
    if (!GetTempFileNameFnPUB(records)) {
        TqsLog("<ER>Text import of %s: no temporary file\r\n", textPath);
        return 0;
    }
    /* The temporary files go however the import ends. */
    TempFileGuard recordsGuard(records);
    char finished[MAX_PATH] = "";
    TempFileGuard finishedGuard(finished);
    DbsHeaderSt hdr;
    std::vector<DbsFieldSt> fields(DBS_MAX_FIELDS);
    memset(&hdr, 0, sizeof hdr);
    memset(fields.data(), 0, fields.size() * sizeof(DbsFieldSt));
    Failure fail;
    // A target that does not exist yet is a new database: replace and not existing make
    // LoadRecords find its columns.
    int replace = 1, existing = 0;
    if (exists) {
        /* A target that cannot be read is never rebuilt from the text: its
         * records and columns would be lost. */
        if (ReadDbsHeader(target, &hdr, fields.data(), records) != 0) {
            // The error from ReadDbsHeader is kept when it set one.
            Fail(fail, QvGetLastError() ? QvGetLastError() : ZS_MSG_CANNOT_OPEN,
                 "the target cannot be read");
            goto failed;
        }
        static const char *const kModes[] = {"", "TEXT_LOAD_OVERWRITE", "TEXT_LOAD_OVERWRITE2",
                                             "TEXT_LOAD_OVERWRITE3"};
        // kModes is indexed by the target kind, so each kind has its own overwrite setting,
        // defaulting to append.
        replace = GetPrivateProfileIntA(kSystemData, kModes[kind], 0, ZOLGetIniFileName()) != 0;
        existing = 1;
    }
    {
        long count = LoadRecords(&hdr, fields.data(), textPath, replace, records, existing, fail);
        if (count < 0) goto failed;
        // Text that gives no record fails here instead of replacing the target.
        if (count == 0) {
            Fail(fail, ZS_MSG_WRONG_KIND, "nothing to import");
            goto failed;
        }
    }
    {
        /* The new file is made beside the target and takes its place only
         * when it is whole. */
        char folder[MAX_PATH];
        snprintf(folder, sizeof folder, "%s", target);
        PathRemoveFileSpecA(folder);
        // A target given without a folder gets its new file in the current folder.
        if (!folder[0]) snprintf(folder, sizeof folder, ".");
        if (!GetTempFileNameA(folder, "tqi", 0, finished)) {
            finished[0] = '\0';
            Fail(fail, ZS_MSG_CANNOT_OPEN, "no temporary file beside the target");
            goto failed;
        }
        HANDLE in = CreateFileA(records, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, NULL);
        // The write mode follows the target's kind.
        int mode = kind == TARGET_PRESET ? WRITEDBS_PRESET
                 : kind == TARGET_SCHEDULE ? WRITEDBS_SCHEDULE : WRITEDBS_DATABASE;
        bool written = in != INVALID_HANDLE_VALUE &&
                       WriteDbs(finished, &hdr, fields.data(), (HFILE)(INT_PTR)in, mode) == 0;
        if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
        if (!written) {
            Fail(fail, ZS_MSG_SHORT_WRITE, "the new file cannot be written");
            goto failed;
        }
        /* The target is replaced only while it is the file that was read:
         * no other writer that takes its turn comes between the look and the
         * replacing, and one that does not (another program) is seen before
         * each try. */
        int replaced;
        {
            // The target's turn is held only for the move itself.
            StoredFileTurn turn(target);
            StoredMoveResult r = ReplaceTarget(finished, target, &seen);
            // Maps STORED_CHANGED to another try, STORED_MOVED to success, and anything else to
            // failure.
            replaced = r == STORED_CHANGED ? IMPORT_AGAIN : r == STORED_MOVED ? 1 : 0;
        }
        // After a successful move the finished file is told to be kept by its guard.
        if (replaced == 1) finishedGuard.Keep();
        // No failure is logged for a retry. The caller logs it and tries again.
        if (replaced == IMPORT_AGAIN) return IMPORT_AGAIN;
        if (replaced != 1) {
            Fail(fail, ZS_MSG_CANNOT_OPEN, "the target is in use and cannot be replaced");
            goto failed;
        }
    }
    return 1;

failed:
    LogFailure(target, textPath, fail);
    QvSetLastError(fail.error);
    return 0;
}

int ImportTextToDatabase(const char *target, const char *textPath)
{
    if (!target || !textPath) return 0;
    TargetKind kind = KindOf(target);
    if (kind == TARGET_NONE) {
        TqsLog("<ER>Text import into %s: not a database, schedule or preset file\r\n", target);
        QvSetLastError(ZS_MSG_WRONG_KIND);
        return 0;
    }
    /* A session may store an upload of the target while the import works
     * on its copy: the import is then done again on the new file, so that
     * neither change is lost. The last try holds the target's turn from the
     * reading to the replacing, so that no other writer comes between. */
    for (int attempt = 1;; attempt++) {
        // Tries 1 and 2 hold no turn. Only try kImportTries, 3, holds the target's turn
        // throughout.
        bool last = attempt == kImportTries;
        int r;
        {
            /* Given back however the import ends, also by an exception. */
            StoredFileTurn turn(last ? target : NULL);
            r = ImportTextOnce(target, textPath, kind);
        }
        if (r != IMPORT_AGAIN) return r;
        // Each retry is logged. The third change in a row ends the import with a failure.
        TqsLog("Text import of %s: %s was replaced meanwhile\r\n", textPath, target);
        if (last) {
            TqsLog("<ER>Text import of %s into %s failed: the target keeps changing\r\n", textPath, target);
            QvSetLastError(ZS_MSG_CANNOT_OPEN);
            return 0;
        }
    }
}

/* ---- duplicate checks ---- */

namespace {

// The column must lie wholly within the record. For example, offset 90 with length 20 in a
// 100-byte record is refused.
bool ColumnUsable(const DbsHeaderSt *hdr, const DbsFieldSt *fields, int column)
{
    return hdr && fields && column >= 0 && column < hdr->wFieldCount && hdr->lRecordSize > 0 &&
           fields[column].lOffset >= 0 && fields[column].lLength > 0 &&
           (int64_t)fields[column].lOffset + fields[column].lLength <= hdr->lRecordSize;
}

/* Calls each(index, record) for the first count records of a record file,
 * read in blocks. false when the file cannot be read. */
template <class Each>
bool ForEachRecord(const char *recordFile, const DbsHeaderSt *hdr, int32_t count, Each each)
{
    // Shared write access lets the file be read while another handle writes to it.
    HANDLE h = CreateFileA(recordFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    if (h == INVALID_HANDLE_VALUE) return false;
    int32_t size = hdr->lRecordSize;
    // Records per read, with at least one. For example, a record size of 100 gives 2621.
    DWORD per = kBlockBytes / (DWORD)size;
    if (!per) per = 1;
    bool ok = true;
    try {
        std::vector<char> block((size_t)per * size);
        for (int32_t i = 0; ok && i < count;) {
            DWORD n = (DWORD)(count - i) < per ? (DWORD)(count - i) : per;
            if (!ReadWhole(h, block.data(), n * (DWORD)size)) {
                ok = false;
                break;
            }
            for (DWORD r = 0; r < n; r++, i++)
                if (!each(i, block.data() + (size_t)r * size)) {
                    i = count;
                    break;
                }
        }
    } catch (const std::bad_alloc &) {
        // The handle is closed before the out-of-memory exception goes on to the caller.
        CloseHandle(h);
        throw;
    }
    CloseHandle(h);
    return ok;
}

} // namespace

int CheckKeyDuplicateFnBL(const DbsHeaderSt *hdr, const DbsFieldSt *fields, const char *key,
                          const char *recordFile, int column, long *found, int)
{
    // The key is compared only against the first lRecordCount - 1 records, so fewer than two
    // records can never hold a duplicate. Returns 0 with *found set on a match, 1 on none, and -1
    // on a read or memory failure.
    if (!ColumnUsable(hdr, fields, column) || !key || !recordFile || hdr->lRecordCount < 2) return 1;
    std::string want(key);
    CutTrailingBlanks(want);
    // An empty key is never a duplicate.
    if (want.empty()) return 1;
    long at = -1;
    bool ok;
    try {
        const DbsFieldSt &f = fields[column];
        ok = ForEachRecord(recordFile, hdr, hdr->lRecordCount - 1, [&](int32_t i, const char *rec) {
            if (FieldKey(rec, f) != want) return true;
            at = i;
            return false;
        });
    } catch (const std::bad_alloc &) {
        QvSetLastError(ZS_MSG_NO_MEMORY);
        return -1;
    }
    // A match counts even when it was found before a read failure.
    if (at >= 0) {
        if (found) *found = at;
        return 0;
    }
    if (!ok) {
        QvSetLastError(ZS_MSG_SHORT_READ);
        return -1;
    }
    return 1;
}

int FindDuplicateKeysFnBL(const DbsHeaderSt *hdr, const DbsFieldSt *fields, const char *recordFile,
                          int column, int)
{
    // Returns 0 when two records share a non-empty key, 1 when none do, and -1 when the file
    // cannot be read or memory runs out.
    if (!ColumnUsable(hdr, fields, column) || !recordFile) return 1;
    bool dup = false;
    try {
        std::unordered_map<std::string, int32_t> seen;
        // The table is reserved for every record, so inserts do not rehash while scanning.
        seen.reserve((size_t)hdr->lRecordCount);
        const DbsFieldSt &f = fields[column];
        bool ok = ForEachRecord(recordFile, hdr, hdr->lRecordCount, [&](int32_t i, const char *rec) {
            std::string k = FieldKey(rec, f);
            if (k.empty()) return true;
            if (!seen.emplace(std::move(k), i).second) {
                dup = true;
                return false;
            }
            return true;
        });
        // A read failure after a duplicate was found still gives 0.
        if (!ok && !dup) {
            QvSetLastError(ZS_MSG_SHORT_READ);
            return -1;
        }
    } catch (const std::bad_alloc &) {
        QvSetLastError(ZS_MSG_NO_MEMORY);
        return -1;
    }
    return dup ? 0 : 1;
}

/* ---- CSV helpers ---- */

short GetCsvFieldFnSW(const char *line, char *out, int n)
{
    // n is the 1-based field number. Commas inside double quotes and inside two-byte characters do
    // not count.
    if (!line || !out || n < 1) return -1;
    out[0] = '\0';
    const char *p = line;
    for (int k = 1; k < n; k++) {
        bool inQuotes = false;
        while (*p && (inQuotes || *p != ',')) {
            if (IsLead(*p) && p[1]) {
                p += 2;
                continue;
            }
            if (*p == '"') inQuotes = !inQuotes;
            p++;
        }
        // A line with fewer than n fields gives -1 and an empty out.
        if (!*p) return -1;
        p++;
    }
    const char *start = p;
    bool inQuotes = false;
    while (*p && (inQuotes || *p != ',')) {
        if (IsLead(*p) && p[1]) {
            p += 2;
            continue;
        }
        if (*p == '"') inQuotes = !inQuotes;
        p++;
    }
    std::string field;
    for (const char *q = start; q < p; q++)
        if (*q != '\n') field += *q;
    // A field in surrounding quotes loses them, and its doubled quotes collapse. For example, with
    // the line a,"x""y",b and n = 2, out is x"y and 3 is returned.
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
        std::string inner = field.substr(1, field.size() - 2);
        UnquoteCsvFnSW(inner.c_str(), out);
    } else {
        // An unquoted field is copied as it stands, with its NUL.
        memcpy(out, field.c_str(), field.size() + 1);
    }
    return (short)strlen(out);
}

short RemoveCharFnSW(const char *text, char *out, int ch)
{
    // Copies every byte except ch and returns how many were kept. Two-byte characters are not
    // considered.
    if (!text || !out) return 0;
    size_t n = 0;
    for (const char *p = text; *p; p++)
        if (*p != (char)ch) out[n++] = *p;
    out[n] = '\0';
    return (short)n;
}

// Counts ch in the first length bytes, stopping early at a NUL.
long CountCharFnSL(const char *text, long length, int ch)
{
    if (!text) return 0;
    long count = 0;
    for (long i = 0; i < length && text[i]; i++)
        if (text[i] == (char)ch) count++;
    return count;
}

short UnquoteCsvFnSW(const char *text, char *out)
{
    if (!text || !out) return 0;
    size_t n = 0;
    for (const char *p = text; *p; p++) {
        out[n++] = *p;
        // Of a doubled quote, the first is copied and the second is skipped. For example, a""b
        // becomes a"b.
        if (*p == '"' && p[1] == '"') p++;
    }
    out[n] = '\0';
    return (short)n;
}
