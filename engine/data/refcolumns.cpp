// Reference columns resolved through their linked files.
#include "refcolumns.h"
#include <string.h>
#include <vector>
#include "dbops.h"
#include "dbsscan.h"
#include "fileopen.h"
#include "dbsvalid.h"
#include "engine.h"
#include "engineres.h"
#include "perkey.h"
#include "tqlib.h"

namespace {

// A tag is '^' followed by one of these letters; the c check keeps strchr from matching the
// string's own terminating NUL.
bool IsTagLetter(char c)
{
    return c && strchr("BIUHFRMDK", c) != nullptr;
}

// Bytes of the character at i: 2 for a double-byte lead byte with a byte after it, else 1, so a
// trail byte equal to '^' is never taken for a tag.
size_t CharLen(const std::string &s, size_t i)
{
    return (IsDBCSLeadByte((BYTE)s[i]) && i + 1 < s.size()) ? 2 : 1;
}

void ShowCut()
{
    ErrorMessageFnV(GetFocus(), IDS_QVE_REF_TEXT_CUT, nullptr);
}

// Appends the first n bytes of text to out at *used, kept whole in its
// characters.
void AppendCut(char *out, size_t *used, const char *text, size_t n)
{
    // out must have room for used + n + 1 bytes; n may shrink so that no double-byte character is
    // split.
    n = TextCutFnU(text, n);
    memcpy(out + *used, text, n);
    *used += n;
    out[*used] = '\0';
}

}  // namespace

// Takes a leading and a closing tag off text in place: "^Babc^I" gives lead "^B", text "abc",
// trail "^I". lead and trail need 3 bytes each. Both stay empty and text stays whole when text
// does not start with a tag, or when it holds a '^' with two or more characters after it. A last
// '^' followed by a non-tag letter stays in the text. Always returns 0.
int16_t SplitStrTagsFnSW(char *lead, char *text, char *trail)
{
    lead[0] = trail[0] = '\0';
    std::string s = text;
    if (s.size() < 2 || s[0] != '^' || !IsTagLetter(s[1]))
        return 0;
    std::string body, tail;
    for (size_t i = 2; i < s.size();) {
        size_t n = CharLen(s, i);
        if (n == 1 && s[i] == '^') {
            size_t after = 0;
            for (size_t j = i + 1; j < s.size(); j += CharLen(s, j))
                after++;
            if (after >= 2)
                return 0;  // a tag in the middle: the text stays whole
            if (after == 1 && IsTagLetter(s[i + 1])) {
                tail = s.substr(i, 2);
                break;
            }
        }
        body.append(s, i, n);
        i += n;
    }
    memcpy(lead, s.data(), 2);
    lead[2] = '\0';
    strcpy(trail, tail.c_str());
    strcpy(text, body.c_str());
    return 0;
}

// 0 when the field's link table opens for reading and loads as a record file with the expected
// sign and version and at least one field; -1 otherwise, also for a null field or an empty path.
int16_t CheckLinkFileFnSW(const DbsFieldSt *field)
{
    if (!field)
        return -1;
    std::string path = TextUpToNulFnS(field->szLinkTable, sizeof field->szLinkTable);
    if (path.empty())
        return -1;
    FileHeld file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen())
        return -1;
    DbsScanSt scan;
    bool ok = scan.Load(file.File()) && scan.Header().cSign == DBS_SIGN_CHAR && scan.Header().cVersion == DBS_SIGN &&
              scan.Header().wFieldCount != 0;
    return ok ? 0 : -1;
}

// Reads at most REF_KEY_MAX bytes of the cell, so out needs REF_KEY_MAX + 1; out stays empty for a
// negative row or a field lying outside the record.
void ReadRowFieldFnV(int32_t row, const DbsHeaderSt *header, const DbsFieldSt *field, HFILE file, char *out)
{
    out[0] = '\0';
    if (!header || !field || file == HFILE_ERROR || row < 0 || field->lLength < 0 || field->lOffset < 0 ||
        (int64_t)field->lOffset + field->lLength > header->lRecordSize)
        return;
    DWORD n = (DWORD)(field->lLength < REF_KEY_MAX ? field->lLength : REF_KEY_MAX), got = 0;
    ReadAtFnB(HandleOf(file), DbsCellAtFnLL(header, row, field), out, n, &got);
    out[got] = '\0';
}

// Finds the row whose product-code cell holds the key with its tags taken off. It gives that row's
// cell in the named column, with the tags put back around it, cut to outSize - 1 bytes on whole
// characters. A -1 after out is checked leaves out empty.
int16_t LookupLinkedValueFnSW(const char *key, const char *linkPath, const char *linkColumn, char *out,
                              int outSize)
{
    if (!out || outSize <= 0)
        return -1;
    out[0] = '\0';
    if (!key || !linkPath || !linkColumn)
        return -1;
    char bare[REF_KEY_MAX + 1], lead[3], trail[3];
    CopyTextCutFnV(bare, sizeof bare, key);
    DbsOpenSt db;
    db.file = OpenFileFnExHF(linkPath, 0, 0);
    DbsScanSt scan;
    if (db.file == HFILE_ERROR || !scan.Load(db.file))
        return -1;
    const DbsHeaderSt &hd = scan.Header();
    const DbsFieldSt *fields = scan.Fields();
    unsigned code = hd.wProductCodeCol;
    if (!DbsColumnIsSoundFnB(&hd, fields, code))
        return -1;
    int column = -1;
    // The column is matched by its exact name, and the first match wins.
    for (int f = 0; f < hd.wFieldCount && column < 0; f++)
        if (TextUpToNulFnS(fields[f].szName, sizeof fields[f].szName) == linkColumn)
            column = f;
    if (column < 0)
        return -1;
    SplitStrTagsFnSW(lead, bare, trail);
    // Keys compare as text here, in numeric columns too: the cell's text
    // (up to its first NUL, at most REF_KEY_MAX bytes) is the key exactly.
    const DbsFieldSt &keyField = fields[code - 1];
    const size_t width = keyField.lLength < REF_KEY_MAX ? (size_t)keyField.lLength : REF_KEY_MAX;
    const size_t keyLen = strlen(bare);
    int32_t row = scan.WalkRecords(0, [&](const char *record, int32_t) {
        return CellEqualsFnB(record + keyField.lOffset, width, bare, keyLen);
    });
    if (row < 0)
        return -1;
    char cell[REF_KEY_MAX + 1];
    ReadRowFieldFnV(row, &hd, &fields[column], db.file, cell);
    std::string text = std::string(lead) + cell + trail;
    size_t n = TextCutFnU(text.c_str(), (size_t)outSize - 1);
    memcpy(out, text.data(), n);
    out[n] = '\0';
    return 0;
}

// Writes lead, the linkColumn cell of row, and trail. When the file has three or more fields, it
// then writes open, the linked values of the data fields from the third on joined by separator,
// and close; open and close go in even when no value is found. For example, "^B", "Tea", linked
// "Green" and "Loose", "(", ",", ")" give "^BTea(Green,Loose)". out needs size + 1 bytes.
void ExpandReferenceFieldFnSW(char *out, const DbsHeaderSt *header, const DbsFieldSt *fields, HFILE file,
                              int32_t row, int linkColumn, const char *open, const char *separator,
                              const char *close, const char *lead, const char *trail, int size)
{
    out[0] = '\0';
    if (!header || !fields || linkColumn < 0 || linkColumn >= header->wFieldCount || size < 0)
        return;
    char value[REF_KEY_MAX + 1];
    ReadRowFieldFnV(row, header, &fields[linkColumn], file, value);
    std::string text = std::string(lead) + value + trail;
    if (header->wFieldCount >= 3) {
        text += open;
        bool any = false;
        // A field adds nothing, not even a separator, when it is not data, when its link file
        // fails the check, or when its lookup fails or is empty.
        for (int f = 2; f < header->wFieldCount; f++) {
            if (fields[f].wKind != DBS_FK_DATA || CheckLinkFileFnSW(&fields[f]) != 0)
                continue;
            char cell[REF_KEY_MAX + 1], second[REF_KEY_MAX];
            ReadRowFieldFnV(row, header, &fields[f], file, cell);
            std::string table = TextUpToNulFnS(fields[f].szLinkTable, sizeof fields[f].szLinkTable);
            std::string column = TextUpToNulFnS(fields[f].szLinkColumn, sizeof fields[f].szLinkColumn);
            if (LookupLinkedValueFnSW(cell, table.c_str(), column.c_str(), second, sizeof second) != 0 || !second[0])
                continue;
            if (any)
                text += separator;
            text += second;
            any = true;
        }
        text += close;
    }
    // A text longer than size is reported, then cut to size bytes on whole characters.
    if (text.size() > (size_t)size)
        ShowCut();
    size_t used = 0;
    AppendCut(out, &used, text.c_str(), text.size() < (size_t)size ? text.size() : (size_t)size);
}

// Unlike LookupLinkedValueFnSW, the key is found by SearchDbsKeyFnI: a numeric product-code column
// compares as numbers, and a file without one takes the key as a row number. Reference item i
// gives the brackets and the separator. out needs size + 1 bytes, all cleared first.
int16_t LookupRefColumnFnSW(MacRecSt *r, int i, const char *linkPath, const char *linkColumn, const char *key,
                            char *out, int size)
{
    if (!out || size < 0)
        return -1;
    memset(out, 0, (size_t)size + 1);
    if (!key || !linkPath || !linkColumn)
        return -1;
    char bare[REF_KEY_MAX + 1], lead[3], trail[3];
    CopyTextCutFnV(bare, sizeof bare, key);
    DbsOpenSt db;
    if (!OpenLookupDbsFnBL(linkPath, &db))
        return -1;
    WORD column = SearchDataNoFnSW(linkColumn, &db.header, db.fields.data());
    // A result past the field table means the named column is not in the file.
    if (column >= db.fields.size())
        return -1;
    SplitStrTagsFnSW(lead, bare, trail);
    int32_t row = SearchDbsKeyFnI(db.file, bare, &db.header, db.fields.data(), DBOPS_KEY_PRODUCT);
    if (row < 0)
        return -1;
    char open[3], close[3], separator[3];
    r->GetRefItemParamFnV(i, open, close, separator, nullptr);
    ExpandReferenceFieldFnSW(out, &db.header, db.fields.data(), db.file, row, column, open, separator, close, lead,
                             trail, size);
    return 0;
}

// Joins the looked-up texts of consecutive reference columns from firstColumn with item i's
// joiner, writing into out (size + 1 bytes). It stops at the first column of another kind or one
// lying outside the record. A key that is not found goes in as itself; an empty text adds nothing.
// For example, joiner ", " with "Apple" and "Bean" gives "Apple, Bean". The result is TRUE even
// when cut.
BOOL ExpandRefColumnsFnBL(MacRecSt *r, int i, const DbsHeaderSt *header, const DbsFieldSt *fields,
                          const char *record, int firstColumn, char *out, int size)
{
    if (!out || size < 0)
        return FALSE;
    // Each lookup writes up to size + 1 bytes here before its text is joined.
    char *work = (char *)GetTmpBufFnPV(2 * size + 2);
    if (!work)
        return FALSE;
    out[0] = '\0';
    char joiner[3];
    r->GetRefItemParamFnV(i, nullptr, nullptr, nullptr, joiner);
    const size_t J = strlen(joiner), limit = (size_t)size;
    size_t used = 0;
    for (int c = firstColumn; header && fields && c >= 0 && c < header->wFieldCount; c++) {
        const DbsFieldSt &f = fields[c];
        if (f.wKind != DBS_FK_REFERENCE)
            break;
        if (f.lLength < 0 || f.lOffset < 0 || (int64_t)f.lOffset + f.lLength > header->lRecordSize)
            break;
        std::string key = TextUpToNulFnS(record + f.lOffset, (size_t)f.lLength);
        if (key.size() > REF_KEY_MAX)
            key.resize(TextCutFnU(key.c_str(), REF_KEY_MAX));
        std::string table = TextUpToNulFnS(f.szLinkTable, sizeof f.szLinkTable);
        std::string column = TextUpToNulFnS(f.szLinkColumn, sizeof f.szLinkColumn);
        bool found = LookupRefColumnFnSW(r, i, table.c_str(), column.c_str(), key.c_str(), work, size) == 0;
        const char *text = found ? work : key.c_str();
        size_t len = strlen(text);
        if (len == 0)
            continue;
        bool cut = false;
        if (c != firstColumn) {
            // After a found column, no room for the joiner is reported and ends the join.
            if (used + J > limit) {
                if (found) {
                    ShowCut();
                    break;
                }
                cut = true;
            } else {
                AppendCut(out, &used, joiner, J);
            }
        }
        if (!cut || !found) {
            // A text that does not fit is cut to the room left; the cut is reported and ends the
            // join.
            if (used + len > limit) {
                len = limit - used;
                cut = true;
            }
            AppendCut(out, &used, text, len);
        }
        if (cut) {
            ShowCut();
            break;
        }
    }
    FreeTmpBufFnV(work);
    return TRUE;
}
