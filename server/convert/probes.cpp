/* File kind probes of stored format and database files. */
#include "probes.h"
#include "dbsfile.h"
#include "fmtfile.h"
#include "tqlib.h"
#include <stdint.h>
#include <string.h>

namespace {

/* Reads from the start of the file: first seeks to 0, then takes n bytes
 * at a time. A read counts only when it gives every byte asked for. */
class Prober {
public:
    // Holds the handle without owning it; opening and closing stay with the caller.
    explicit Prober(HANDLE h) : h_(h) {}
    // With a NULL high part, SetFilePointer reports failure as INVALID_SET_FILE_POINTER, so a
    // probe step that cannot seek back to 0 gives up instead of reading from the wrong position.
    bool Rewind() { return SetFilePointer(h_, 0, NULL, FILE_BEGIN) != INVALID_SET_FILE_POINTER; }
    bool Take(void *buf, DWORD n)
    {
        DWORD got = 0;
        // ReadFile still succeeds on a short read at end of file but leaves got below n, so a file
        // shorter than a layout never matches it.
        return ReadFile(h_, buf, n, &got, NULL) && got == n;
    }

private:
    HANDLE h_;
};

inline uint16_t U16(const BYTE *p) { return (uint16_t)(p[0] | (p[1] << 8)); }
// Little-endian: the bytes 34 12 give 0x1234. The top byte is widened to uint32_t before the shift
// so that a byte of 0x80 or more is not shifted into the sign bit of an int.
inline uint32_t U32(const BYTE *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }

// Writes the offset only on a match and only when out is non-null; when nothing matches, callers
// leave *headerOffset untouched.
int Found(int cls, int offset, int *out)
{
    if (out) *out = offset;
    return cls;
}

/* The TQ5 header: its item count and the flag bit that every such header
 * carries in its last byte. */
bool IsTq5Header(const BYTE *h86) { return U16(h86) <= FMT_MAX_ITEMS_FILE && (h86[85] & 0x10); }

// ProbeDbsFile applies these same bounds to wFieldCount and lRecordCount. Here they are read as
// 16-bit words at offsets 0 and 4 for the short header, and at 4 and 8 for the long one.
bool IsShortDbsHeader(const BYTE *h) { return U16(h) <= 100 && U16(h + 4) <= 18000; }
bool IsLongDbsHeader(const BYTE *h) { return U16(h + 4) <= 100 && U16(h + 8) <= 18000; }
// Four bytes: the letters TSD followed by the byte 8.
bool IsTsdPrefix(const BYTE *p) { return memcmp(p, "TSD", 3) == 0 && p[3] == 8; }

/* Step 1 of both database probes: a DbsFile of the current version. */
int ProbeDbsFile(Prober &f, int *offset, bool *failed)
{
    BYTE head[DBS_HEADER_SIZE];
    *failed = !f.Rewind();
    // failed is set only when seeking fails. A file that is merely short or is not a DbsFile
    // returns DBSVER_NONE with failed false, so the caller goes on to the other layouts.
    if (*failed) return DBSVER_NONE;
    if (f.Take(head, sizeof head) && head[0] == DBS_SIGN_CHAR && head[1] == DBS_SIGN &&
        U16(head + offsetof(DbsHeaderSt, wFieldCount)) <= 100 &&
        U32(head + offsetof(DbsHeaderSt, lRecordCount)) <= 18000)
        return Found(DBSVER_DBSFILE, 32, offset);
    return DBSVER_NONE;
}

// Read-only with read and write sharing, so a probe does not block a process that has the file
// open for writing.
HANDLE OpenForProbe(const char *path)
{
    if (!path) return INVALID_HANDLE_VALUE;
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, NULL);
}

} // namespace

int TqFmtGetFileVer(HANDLE h, int *headerOffset)
{
    Prober f(h);
    BYTE a[FMT_HEADER_SIZE], b[86];

    // Each step rewinds because the previous step's reads moved the position. The first layout
    // that fits wins, so the order decides files that fit several.
    if (!f.Rewind()) return FMTVER_NONE;
    // A 198-byte block that starts with FF FF gives F4 when byte 3 is 4 and F3 otherwise; this
    // path returns without writing headerOffset.
    if (f.Take(a, 198) && U16(a) == 0xFFFF)
        return a[3] == 4 ? FMTVER_F4 : FMTVER_F3;

    if (!f.Rewind()) return FMTVER_NONE;
    if (f.Take(a, FMT_HEADER_SIZE) && U16(a + 2) <= FMT_MAX_ITEMS_FILE &&
        U32(a + 32) <= FMT_MAX_DATA_SIZE && a[0] == FMT_SIGN_CHAR) {
        if (a[1] == FMT_VER_3) return Found(FMTVER_F3, 0, headerOffset);
        if (a[1] == FMT_VER_4) return Found(FMTVER_F4, 0, headerOffset);
    }

    if (!f.Rewind()) return FMTVER_NONE;
    // A 16-byte prefix of TQF and the byte 4, then an 86-byte TQ5 header at offset 16.
    if (f.Take(a, 16) && f.Take(b, 86) && memcmp(a, "TQF", 3) == 0 && a[3] == 4 && IsTq5Header(b))
        return Found(FMTVER_TQ5_TQF, 16, headerOffset);

    if (!f.Rewind()) return FMTVER_NONE;
    if (f.Take(b, 86) && IsTq5Header(b))
        return Found(FMTVER_TQ5_BARE, 0, headerOffset);

    if (!f.Rewind()) return FMTVER_NONE;
    // Last layout: any 32 bytes, then a TQ5 header at offset 32.
    if (f.Take(a, 32) && f.Take(b, 86) && IsTq5Header(b))
        return Found(FMTVER_TQ5_PRE32, 32, headerOffset);
    return FMTVER_NONE;
}

int TqDbsGetFileVer(HANDLE h, int *headerOffset)
{
    Prober f(h);
    bool failed;
    // A current DbsFile wins outright, and a seek failure there ends the probe with DBSVER_NONE.
    int cls = ProbeDbsFile(f, headerOffset, &failed);
    if (cls != DBSVER_NONE || failed) return cls;
    BYTE a[36], b[36];

    if (!f.Rewind()) return DBSVER_NONE;
    if (f.Take(a, 32) && f.Take(b, 32) && IsTsdPrefix(a) && IsShortDbsHeader(b))
        return Found(DBSVER_TQ_TSD, 32, headerOffset);

    if (!f.Rewind()) return DBSVER_NONE;
    // A long header at 0 counts as TSD only when its first word is FFFF; the Ex probe drops that
    // test.
    if (f.Take(a, 36) && IsLongDbsHeader(a) && U16(a) == 0xFFFF)
        return Found(DBSVER_TQ_TSD, 0, headerOffset);

    if (!f.Rewind()) return DBSVER_NONE;
    if (f.Take(a, 32) && IsShortDbsHeader(a))
        return Found(DBSVER_TQ_BARE, 0, headerOffset);

    if (!f.Rewind()) return DBSVER_NONE;
    // Example: 32 arbitrary bytes followed by the words 5 and 200 at offsets 32 and 36 give
    // DBSVER_TQ_PRE32 with offset 32.
    if (f.Take(a, 32) && f.Take(b, 32) && IsShortDbsHeader(b))
        return Found(DBSVER_TQ_PRE32, 32, headerOffset);
    return DBSVER_NONE;
}

int TqDbsGetFileVerEx(HANDLE h, int *headerOffset)
{
    Prober f(h);
    bool failed;
    int cls = ProbeDbsFile(f, headerOffset, &failed);
    if (cls != DBSVER_NONE || failed) return cls;
    BYTE a[36], b[36];

    if (!f.Rewind()) return DBSVER_NONE;
    if (f.Take(a, 32) && f.Take(b, 32) && IsTsdPrefix(a) && IsLongDbsHeader(b))
        return Found(DBSVER_TQ_TSD, 32, headerOffset);

    if (!f.Rewind()) return DBSVER_NONE;
    if (f.Take(a, 36) && IsLongDbsHeader(a))
        return Found(DBSVER_TQ_TSD, 0, headerOffset);

    if (!f.Rewind()) return DBSVER_NONE;
    // Behind the 32-byte preamble the long layout is again read as 36 bytes, so a file needs 68
    // bytes to match here.
    if (f.Take(a, 32) && f.Take(b, 36) && IsLongDbsHeader(b))
        return Found(DBSVER_TQ_PRE32, 32, headerOffset);
    return DBSVER_NONE;
}

int TqFmtGetFileVerByName(const char *path, int *headerOffset)
{
    HANDLE h = OpenForProbe(path);
    // A null path or a failed open gives FMTVER_NONE and leaves headerOffset unwritten; otherwise
    // the handle is closed after the probe.
    if (h == INVALID_HANDLE_VALUE) return FMTVER_NONE;
    int cls = TqFmtGetFileVer(h, headerOffset);
    CloseHandle(h);
    return cls;
}

int TqDbsGetFileVerByName(const char *path, int *headerOffset)
{
    HANDLE h = OpenForProbe(path);
    if (h == INVALID_HANDLE_VALUE) return DBSVER_NONE;
    int cls = TqDbsGetFileVer(h, headerOffset);
    CloseHandle(h);
    return cls;
}

namespace {

/* The first n bytes of a file; false when it has fewer. */
bool FirstBytes(const char *path, BYTE *sign, DWORD n)
{
    HANDLE h = OpenForProbe(path);
    if (h == INVALID_HANDLE_VALUE) return false;
    Prober f(h);
    // A freshly opened handle starts at offset 0, so the single read needs no rewind.
    bool ok = f.Take(sign, n);
    CloseHandle(h);
    return ok;
}

} // namespace

BOOL HasDbsSignatureFnBL(const char *path)
{
    BYTE sign[2];
    return FirstBytes(path, sign, 2) && sign[0] == DBS_SIGN_CHAR && sign[1] == DBS_SIGN;
}

BOOL HasScrambleMarkerFnBL(const char *path)
{
    BYTE mark[SCRAMBLE_MARKER_SIZE];
    return FirstBytes(path, mark, sizeof mark) && memcmp(mark, SCRAMBLE_MARKER, sizeof mark) == 0;
}

BOOL HasFmtSignatureFnBL(const char *path)
{
    BYTE sign[2];
    // Only the two signature bytes are compared; any second byte other than FMT_VER_3 or FMT_VER_4
    // gives FALSE.
    return FirstBytes(path, sign, 2) && sign[0] == FMT_SIGN_CHAR && (sign[1] == FMT_VER_3 || sign[1] == FMT_VER_4);
}

short CheckDbsRecordCountFnSW(const char *path)
{
    HANDLE h = OpenForProbe(path);
    if (h == INVALID_HANDLE_VALUE) return -1;
    DbsHeaderSt hdr;
    DWORD got = 0;
    // The whole DbsHeaderSt must be read. The uint32_t cast turns a negative count into a large
    // value, so it fails the bound of 10 just like a count of 11 or more.
    bool ok = ReadFile(h, &hdr, sizeof hdr, &got, NULL) && got == sizeof hdr &&
              (uint32_t)hdr.lRecordCount <= 10;
    CloseHandle(h);
    return ok ? 0 : -1;
}
