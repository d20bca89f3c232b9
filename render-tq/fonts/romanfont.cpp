// Roman fonts of TQ5000.FNT: the name match, opening a font for an item and
// the glyph entries. The drawing font and the conversion font of the item
// conversions both open their fonts here.
#include "fontint.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Splits a name into its head (without the blanks before the trailing run
// of digits and points) and the value of that run.
static void SplitRomanName(const char *name, size_t *headLength, double *number)
{
    // The run is read backwards from the end: for "Roman 10.5" start stops at 6, the number is
    // 10.5 and the head, without its blank, is 5 long. A name without such a run gets 0.0 and its
    // full length.
    size_t n = strlen(name);
    size_t start = n;
    while (start > 0 && ((name[start - 1] >= '0' && name[start - 1] <= '9') || name[start - 1] == '.')) start--;
    *number = start < n ? atof(name + start) : 0.0;
    size_t head = start;
    while (head > 0 && name[head - 1] == ' ') head--;
    *headLength = head;
}

// Two names match when their heads have the same length and compare equal, with ASCII letters
// folded outside double-byte characters, and their numbers differ by less than 0.0001. So "roman
// 10.5" matches "Roman10.50". A null name never matches.
BOOL RomanFontNameMatches(const char *a, const char *b)
{
    if (!a || !b) return FALSE;
    size_t la, lb;
    double na, nb;
    SplitRomanName(a, &la, &na);
    SplitRomanName(b, &lb, &nb);
    if (la != lb || !SjisEqualNoCase(a, b, la)) return FALSE;
    double d = na - nb;
    return d < 0.0001 && d > -0.0001;
}

static BOOL RomanFilePath(char *path, size_t size)
{
    char folder[MAX_PATH];
    if (!ReadSystemDataText("DevFontPath", folder, sizeof folder)) return FALSE;
    // The setting ends with its backslash: the file name follows directly.
    size_t n = strlen(folder);
    // sizeof the file name counts its terminator, so this check keeps room for it and the second
    // copy ends the path.
    if (n + sizeof RMF_FILE_NAME > size) return FALSE;
    memcpy(path, folder, n);
    memcpy(path + n, RMF_FILE_NAME, sizeof RMF_FILE_NAME);
    return TRUE;
}

HANDLE OpenRomanFontFile(char *failure, size_t size, char *openedPath, const FontImageSt **image)
{
    char path[MAX_PATH], trace[MAX_PATH + 64];
    HANDLE h = INVALID_HANDLE_VALUE;
    if (image) *image = NULL;
    // Without the path setting nothing is opened: the bare file name only goes into the failure
    // trace below.
    if (!RomanFilePath(path, sizeof path)) strcpy(path, RMF_FILE_NAME);
    else if (image) *image = OpenKeptFontFile(path, &h);
    else h = OpenFontFileForRead(path);
    // With an image pointer, the open counts as done when the kept image came back, even when
    // there is no handle.
    if (h != INVALID_HANDLE_VALUE || (image && *image)) {
        if (openedPath) strcpy(openedPath, path);
        return h;
    }
    snprintf(trace, sizeof trace, "OpenDeviceFontFnSW - OpenFileFnHF(%s) failed.\r\n", path);
    s_printd("%s", trace);
    if (failure) snprintf(failure, size, "%s", trace);
    return INVALID_HANDLE_VALUE;
}

int FindRomanFont(const TextItemSt *item, WORD printerType, BOOL tolerant)
{
    const char *face = item->szFaceName;
    // The face field need not end in a terminator, so it is copied into a buffer one byte longer
    // and ended there.
    char faceText[sizeof item->szFaceName + 1];
    memcpy(faceText, face, sizeof item->szFaceName);
    faceText[sizeof item->szFaceName] = '\0';

    int found = -1;
    // Only entries that are both counted in the catalogue and present in the name table are tried,
    // and the first match wins.
    int limit = g_FontCat.wRomanCount < FNT_ROMAN_NAMES ? g_FontCat.wRomanCount : FNT_ROMAN_NAMES;
    // Printer types using the second spelling, or a tolerant caller, get the loose match. The
    // others need the exact first spelling.
    BOOL v2 = UsesV2RomanNames(printerType) || tolerant;
    for (int i = 0; i < limit && found < 0; i++) {
        if (v2 ? RomanFontNameMatches(faceText, RomanFontNames[ROMAN_SPELLING_V2][i])
               : strcmp(faceText, RomanFontNames[ROMAN_SPELLING_V1][i]) == 0)
            found = i;
    }
    if (found < 0) s_printd("OpenDeviceFontFnSW - Bad font num:(%s).\r\n", faceText);
    return found;
}

void SelectRomanFont(RomanFontSt *font, HANDLE h, int number, const TextItemSt *item)
{
    font->hFile = h;
    font->nFont = number;
    font->bDirection = (BYTE)item->wDirection;
    font->bReverse = (item->dwFlags & TXF_REVERSE) != 0;
    font->wWidthRate = item->wWidthPercent;
    font->wHeightRate = item->wHeightPercent;
}

short OpenRomanFont(RomanFontSt *font, const TextItemSt *item, WORD printerType, BOOL tolerant, char *openedPath,
                    const FontImageSt **image)
{
    // The file of an earlier font is closed first, so the structure holds one handle at most.
    CloseRomanFont(font);
    HANDLE h = OpenRomanFontFile(nullptr, 0, openedPath, image);
    if (h == INVALID_HANDLE_VALUE && !(image && *image)) return -1;
    int found = FindRomanFont(item, printerType, tolerant);
    // When the face is unknown, nothing opened by this call is kept: both the handle and the image
    // are given back.
    if (found < 0) {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        if (image) {
            ReleaseFontImage(*image);
            *image = NULL;
        }
        return -1;
    }
    SelectRomanFont(font, h, found, item);
    return 0;
}

void CloseRomanFont(RomanFontSt *font)
{
    // NULL and the invalid value both mean no file. The reset makes a second call do nothing.
    if (font->hFile != INVALID_HANDLE_VALUE && font->hFile != NULL) CloseHandle(font->hFile);
    font->hFile = INVALID_HANDLE_VALUE;
}

BOOL ReadRomanFontGlyphEntry(const FontFileSt *file, int font, BYTE code, RmGlyphEntrySt *entry)
{
    // The index must fit both the fixed directory and the catalogue count before its position is
    // read.
    if (font < 0 || font >= RMF_MAX_FONTS || font >= g_FontCat.wRomanCount) return FALSE;
    return ReadRomanGlyphEntry(file, g_FontCat.dir[font].dwPosition, code, entry);
}
