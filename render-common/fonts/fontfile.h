/* The printers' device font files (devfont.h) read as both renderers read
 * them: a file to read as an open handle or as its bytes kept in memory,
 * exact reads that never pass the file's end, the roman font file
 * "TQ5000.FNT" (its header, directory, font headers and glyph entries),
 * the header of a kanji font file, and the roman font names in their two
 * spellings with their fixed sizes. Plain code over Windows files: no
 * settings, no utility library and nothing of either renderer; where each
 * file lies, and what each side lists or draws, stays with the side. */
#pragma once
#include <windows.h>
#include "devfont.h"

/* A font file to read: its bytes kept in memory when pbBytes is set (then
 * dwBytes of them), otherwise the open handle hFile, read where asked. */
struct FontFileSt {
    HANDLE      hFile;
    const BYTE *pbBytes;
    DWORD       dwBytes;
};

/* Opens a file for reading, shared for reading and writing, without
 * showing anything; INVALID_HANDLE_VALUE when it cannot be opened. */
HANDLE OpenFontFileForRead(const char *path);
/* A FontFileSt of an open handle. */
FontFileSt FontFileOfHandle(HANDLE h);
/* Exactly n bytes at pos into buf; FALSE when they do not all lie in the
 * file or cannot be read. */
BOOL ReadFontFileAt(const FontFileSt *file, DWORD pos, void *buf, DWORD n);

/* ---- TQ5000.FNT -------------------------------------------------------- */

/* The file header; FALSE when it cannot be read or lacks the marker. The
 * font count is the caller's to check (RMF_MAX_FONTS). */
BOOL ReadRomanFileHeader(const FontFileSt *file, RmFontFileHeaderSt *head);
/* Directory entry index, as it is in the file. */
BOOL ReadRomanFontEntry(const FontFileSt *file, int index, RmFontDirEntrySt *entry);
/* The file position of an entry's font header; FALSE when the stored
 * position lies below RMF_POSITION_BIAS. */
BOOL RomanFontPosition(const RmFontDirEntrySt *entry, DWORD *position);

/* One font of the directory as the catalogues keep it. */
struct RomanFontInfoSt {
    char           szName[RMF_NAME_SIZE + 1];   /* the entry's name, terminated */
    DWORD          dwPosition;                  /* of the font header in the file */
    RmFontHeaderSt header;                      /* its cells */
};
/* The entries and font headers of fonts 0 to count - 1 (count at most
 * RMF_MAX_FONTS) into fonts; FALSE when any of them cannot be read or
 * names a position below the bias or outside the file. */
BOOL ReadRomanDirectory(const FontFileSt *file, int count, RomanFontInfoSt *fonts);
/* count glyph entries from the entry of firstCode (0x20-0x7F) of the font
 * whose header lies at position, as they stand in the file. */
BOOL ReadRomanGlyphEntries(const FontFileSt *file, DWORD position, BYTE firstCode, int count,
                           RmGlyphEntrySt *entries);
/* The glyph entry of a code 0x20-0x7F; 0x7F takes the entry of 0x78. */
BOOL ReadRomanGlyphEntry(const FontFileSt *file, DWORD position, BYTE code, RmGlyphEntrySt *entry);

/* ---- Kanji font files ---------------------------------------------------- */

/* The 64-byte header of a kanji font file; FALSE when it cannot be read,
 * lacks the signature or its glyph header lacks KJF_VALID. */
BOOL ReadKanjiFontHeader(const FontFileSt *file, KjFontHeaderSt *head);

/* ---- Roman font names ---------------------------------------------------- */

/* The roman fonts by number in their old (V1) and new (V2) spelling. The
 * V1 names with a one-digit size carry two blanks before it. The lists are
 * also macros, so that a side's name table of its own layout takes the
 * same names. */
#define ROMAN_FONT_NAMES 14
#define ROMAN_FONT_NAMES_V1                                                                                     \
    "Sans-Narrow-Bold  8", "Sans-Narrow-Bold 10", "Sans-Narrow-Bold 12", "Sans-Narrow-Bold 14",                 \
        "Sans-Narrow-Bold 18", "Sans-Narrow-Bold 24", "Sans-Narrow-Bold 30", "OCRB-Standard  8",                \
        "OCRB-Standard 10", "OCRB-Standard 12", "OCRB-Standard 14", "Arial-Regular  6", "Arial-Regular  8",     \
        "Arial-Regular 10"
#define ROMAN_FONT_NAMES_V2                                                                                     \
    "Sans-Narrow-Bold 5.5", "Sans-Narrow-Bold 6.5", "Sans-Narrow-Bold 8", "Sans-Narrow-Bold 9.5",               \
        "Sans-Narrow-Bold 12", "Sans-Narrow-Bold 16", "Sans-Narrow-Bold 20", "OCRB-Standard 5.5",               \
        "OCRB-Standard 6.5", "OCRB-Standard 8", "OCRB-Standard 9.5", "Arial-Regular 4", "Arial-Regular 5.5",    \
        "Arial-Regular 6.5"
enum RomanSpelling { ROMAN_SPELLING_V1, ROMAN_SPELLING_V2 };
extern const char *const RomanFontNames[2][ROMAN_FONT_NAMES];
/* The fixed size (tenths of a point) of roman font numbers 1 to 13; 80 for
 * 0 and every other number. Number 4 is 160 although its V1 name ends in
 * 18. */
WORD RomanFontFixedSize(int number);
/* Replaces a roman name (case of letters ignored) in place by the other
 * spelling of the same number; FALSE, the name unchanged, when it is none
 * of the names of spelling from. */
BOOL RenameRomanFont(char *name, RomanSpelling from);
