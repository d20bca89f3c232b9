// Reading the device font files: exact reads from a handle or kept bytes,
// the roman font file's header, directory and glyph entries, the kanji font
// header, and the roman names.
#include "fontfile.h"
#include <string.h>

HANDLE OpenFontFileForRead(const char *path)
{
    // Sharing for writing lets the file be opened while another process has it open for writing.
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, NULL);
}

FontFileSt FontFileOfHandle(HANDLE h)
{
    // A NULL pbBytes makes ReadFontFileAt read from the handle.
    FontFileSt file = {h, NULL, 0};
    return file;
}

BOOL ReadFontFileAt(const FontFileSt *file, DWORD pos, void *buf, DWORD n)
{
    if (file->pbBytes) {
        // pos is checked first, so dwBytes - pos cannot wrap. For example, dwBytes 100, pos 90 and
        // n 20 fail because 20 > 10.
        if (pos > file->dwBytes || n > file->dwBytes - pos) return FALSE;
        memcpy(buf, file->pbBytes + pos, n);
        return TRUE;
    }
    // A read that comes short ends at the file's end.
    if (file->hFile == INVALID_HANDLE_VALUE) return FALSE;
    // Each read moves the handle's file pointer, so reads on a shared handle are not independent.
    if (SetFilePointer(file->hFile, (LONG)pos, NULL, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return FALSE;
    DWORD got = 0;
    // A short read returns FALSE, so every successful read is exact.
    return ReadFile(file->hFile, buf, n, &got, NULL) && got == n;
}

BOOL ReadRomanFileHeader(const FontFileSt *file, RmFontFileHeaderSt *head)
{
    // The marker is tested only after a successful read.
    return ReadFontFileAt(file, 0, head, sizeof *head) && head->abMarker[0] == RMF_MARKER0 &&
           head->abMarker[1] == RMF_MARKER1;
}

BOOL ReadRomanFontEntry(const FontFileSt *file, int index, RmFontDirEntrySt *entry)
{
    if (index < 0 || index >= RMF_MAX_FONTS) return FALSE;
    // Directory entries follow the file header back to back. The index bound keeps the offset
    // small.
    return ReadFontFileAt(file, sizeof(RmFontFileHeaderSt) + sizeof *entry * (DWORD)index, entry, sizeof *entry);
}

BOOL RomanFontPosition(const RmFontDirEntrySt *entry, DWORD *position)
{
    // Rejecting positions below the bias keeps the subtraction from wrapping.
    if (entry->dwPosition < RMF_POSITION_BIAS) return FALSE;
    *position = entry->dwPosition - RMF_POSITION_BIAS;
    return TRUE;
}

BOOL ReadRomanDirectory(const FontFileSt *file, int count, RomanFontInfoSt *fonts)
{
    if (count < 0 || count > RMF_MAX_FONTS) return FALSE;
    for (int i = 0; i < count; i++) {
        RmFontDirEntrySt entry;
        RomanFontInfoSt &font = fonts[i];
        // The loop stops at the first failing font. Earlier fonts stay filled and later ones
        // untouched.
        if (!ReadRomanFontEntry(file, i, &entry) || !RomanFontPosition(&entry, &font.dwPosition) ||
            !ReadFontFileAt(file, font.dwPosition, &font.header, sizeof font.header))
            return FALSE;
        // The stored name need not be terminated, so a fixed size is copied and a terminator
        // added.
        memcpy(font.szName, entry.szName, RMF_NAME_SIZE);
        font.szName[RMF_NAME_SIZE] = '\0';
    }
    return TRUE;
}

BOOL ReadRomanGlyphEntries(const FontFileSt *file, DWORD position, BYTE firstCode, int count,
                           RmGlyphEntrySt *entries)
{
    // The sum is taken in int, so it cannot wrap as a byte would. The codes firstCode to firstCode
    // + count - 1 must all lie in RMF_FIRST_CODE to RMF_LAST_CODE.
    if (firstCode < RMF_FIRST_CODE || count < 0 || firstCode + count > RMF_LAST_CODE + 1) return FALSE;
    // Glyph entries follow the font header, one per code from RMF_FIRST_CODE.
    DWORD at = position + sizeof(RmFontHeaderSt) + sizeof(RmGlyphEntrySt) * (DWORD)(firstCode - RMF_FIRST_CODE);
    // A position near the top of the 32-bit range wraps past it.
    if (at < position) return FALSE;
    return ReadFontFileAt(file, at, entries, sizeof(RmGlyphEntrySt) * (DWORD)count);
}

BOOL ReadRomanGlyphEntry(const FontFileSt *file, DWORD position, BYTE code, RmGlyphEntrySt *entry)
{
    if (code < RMF_FIRST_CODE || code > RMF_LAST_CODE) return FALSE;
    // The last code reads the entry kept for RMF_CODE_7F_ENTRY.
    if (code == RMF_LAST_CODE) code = RMF_CODE_7F_ENTRY;
    return ReadRomanGlyphEntries(file, position, code, 1, entry);
}

BOOL ReadKanjiFontHeader(const FontFileSt *file, KjFontHeaderSt *head)
{
    // The signature is compared over a fixed length, not as a terminated string.
    return ReadFontFileAt(file, 0, head, sizeof *head) &&
           memcmp(head->szSignature, KJF_SIGNATURE, KJF_SIGNATURE_SIZE) == 0 && (head->glyph.bFlags & KJF_VALID);
}

// Rows are indexed by RomanSpelling, columns by font number.
const char *const RomanFontNames[2][ROMAN_FONT_NAMES] = {{ROMAN_FONT_NAMES_V1}, {ROMAN_FONT_NAMES_V2}};

WORD RomanFontFixedSize(int number)
{
    static const WORD kSizes[ROMAN_FONT_NAMES] = {80, 100, 120, 140, 160, 240, 300, 80, 100, 120, 140, 60, 80, 100};
    // Number 0 and out-of-range numbers both give 80.
    return number >= 1 && number < ROMAN_FONT_NAMES ? kSizes[number] : 80;
}

namespace {

// Equality of two names ignoring the case of ASCII letters. The names of
// the table are ASCII: a double-byte character never equals one of them.
bool SameNameIgnoringCase(const char *a, const char *b)
{
    for (;; a++, b++) {
        char x = *a >= 'a' && *a <= 'z' ? (char)(*a - 'a' + 'A') : *a;
        char y = *b >= 'a' && *b <= 'z' ? (char)(*b - 'a' + 'A') : *b;
        if (x != y) return false;
        // Reaching here means the characters matched, so both names ended together.
        if (!x) return true;
    }
}

}  // namespace

BOOL RenameRomanFont(char *name, RomanSpelling from)
{
    if (!name) return FALSE;
    RomanSpelling to = from == ROMAN_SPELLING_V1 ? ROMAN_SPELLING_V2 : ROMAN_SPELLING_V1;
    for (int i = 0; i < ROMAN_FONT_NAMES; i++) {
        // Names are tried in number order, and the first match wins.
        if (SameNameIgnoringCase(name, RomanFontNames[from][i])) {
            // name must have room for the other spelling and its terminator.
            strcpy(name, RomanFontNames[to][i]);
            return TRUE;
        }
    }
    return FALSE;
}
